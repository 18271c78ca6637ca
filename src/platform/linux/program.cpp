/*
 * Chooses the access the settings store is opened with, then runs the portable program over a host
 * and turns an exception into a message and a ProgramEnd. The override store refers to the
 * caller's store and lives for one call only.
 */
#include "platform/linux/program.h"

#include <exception>

#include "app/diagnostics.h"
#include "app/failure_text.h"
#include "app/main_window.h"
#include "app/setting_overrides.h"

namespace linux_shell {

std::unique_ptr<settings::FileKeyStore> openSettings(app::Mode mode) {
  const bool draws = mode == app::Mode::Run || mode == app::Mode::Preview;
  return settings::FileKeyStore::forCurrentUser(draws ? settings::FileKeyStore::Access::ReadOnly
                                                      : settings::FileKeyStore::Access::ReadWrite);
}

ProgramEnd runProgramOn(app::Host& host, settings::KeyStore& store, const app::LinuxCommandLine& line) {
  app::OverridingKeyStore runStore(store, line.overrides);
  ProgramEnd end;
  try {
    end.status =
        app::runProgram(host, line.overrides.any() ? static_cast<settings::KeyStore&>(runStore) : store, line.cmd);
    // Reached only when runProgram returned; after an exception the end keeps status 1 and
    // completed false.
    end.completed = true;
  } catch (const std::exception& e) {
    host.showMessage(app::failureMessage(e, "running"));
  } catch (...) {
    host.showMessage(app::unknownFailureMessage("running"));
  }
  return end;
}

void diagnosticsLine(app::Host& host, const std::string& line) {
  if (app::Diagnostics::enabledByEnvironment()) host.writeDiagnosticsLine(line.c_str());
}

}  // namespace linux_shell
