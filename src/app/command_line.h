#pragma once
// The screen-saver command line: which mode the host wants, and the window
// handle that goes with it.

#include <optional>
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
// Control Panel starts a saver's settings.  A handle that no window can have
// (a number beyond the width of a handle) is a usage error: usageError, when
// given, then says what was wrong, and nothing may be started from the line.
CommandLine parseCommandLine(const std::vector<std::string>& args, std::string* usageError = nullptr);

// A decimal window handle, signed as a host may print one (the bits
// identify the window): text that is not a number gives 0; a number that
// does not fit a pointer-sized handle, signed or unsigned, gives nullopt.
std::optional<WindowHandle> parseHandle(const std::string& text);

// What the Windows program prints for a usage error.
std::string windowsUsageText();

const char* modeName(Mode m);

}  // namespace app
