#pragma once
// Run mode on the Wayland shell, for the Linux program's entry point.

#include <string>

#include "app/linux_command_line.h"

namespace wayland {

struct RunResult {
  bool ran = false;     // false: the shell could not start (failure says why)
  int status = 0;       // the program's exit status when it ran
  std::string failure;  // why it could not start, a sentence
};

// Connects to $WAYLAND_DISPLAY and runs the saver there: the layer shell
// where offered (unless forceXdg), else xdg-shell.  One saver per Wayland
// display: a second one ends at once with status 0.
RunResult runSaver(const app::LinuxCommandLine& line, bool forceXdg);

}  // namespace wayland
