#pragma once
// What both Linux shells do around the portable program entry: the
// settings store for the mode and the run over a host with the command
// line's options laid over the settings.

#include <memory>
#include <string>

#include "app/host.h"
#include "app/linux_command_line.h"
#include "settings/file_key_store.h"

namespace linux_shell {

// The one settings store of the process.  Run mode and previews only read
// it (they make no folder, file or lock); the dialog writes.
std::unique_ptr<settings::FileKeyStore> openSettings(app::Mode mode);

struct ProgramEnd {
  int status = 1;
  bool completed = false;  // false: it stopped half-way (a failure the host told)
};

// app::runProgram over host, with the options of the command line holding
// for this run only (never saved); a failure is told through the host.
ProgramEnd runProgramOn(app::Host& host, settings::KeyStore& store, const app::LinuxCommandLine& line);

// Writes line through the host's diagnostics writer while diagnostics are
// switched on (SAVER_DIAGNOSTICS=1); nothing otherwise.
void diagnosticsLine(app::Host& host, const std::string& line);

}  // namespace linux_shell
