#pragma once
// The saver on the X11 shell, for the Linux program's entry point.

#include "app/linux_command_line.h"

namespace x11 {

// Every mode on $DISPLAY (or -display): run mode full screen or in
// XScreenSaver's window, the preview, the dialog and the password change.
// Returns the exit status.
int runSaver(const app::LinuxCommandLine& line);

}  // namespace x11
