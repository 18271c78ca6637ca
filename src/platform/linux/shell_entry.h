#pragma once
// The Linux program's choice of shell, before any display is opened.

#include <optional>

#include "app/linux_command_line.h"

namespace linux_shell {

// Runs the saver on the Wayland shell where that is the choice and returns
// the exit status; nullopt when the X11 shell is to run (chosen, or the
// fallback after Wayland failed with $DISPLAY set).
std::optional<int> runUnlessX11(const app::LinuxCommandLine& line);

}  // namespace linux_shell
