#pragma once
// The screen-saver command line: which mode the host wants, and the window
// handle that goes with it.

#include <string>
#include <vector>

#include "app/host.h"

namespace app {

enum class Mode { Run, Configure, Preview, ChangePassword };

struct CommandLine {
  Mode mode = Mode::Configure;
  WindowHandle handle = 0;  // preview window, password-change parent or the dialog's owner
  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// args excludes the program name.  Only the second character of the first
// argument counts, upper-cased; a handle is a decimal number (0 otherwise).
// Configure mode takes its owner window from "/c:HWND" or "/c HWND", as the
// Control Panel starts a saver's settings.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// A decimal window handle; text that is not a number gives 0.
WindowHandle parseHandle(const std::string& text);

const char* modeName(Mode m);

}  // namespace app
