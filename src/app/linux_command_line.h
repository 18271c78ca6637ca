#pragma once
// The Linux program's command line: the screen-saver modes in their
// Windows spelling (/s, /c, /p ID, /a ID) and the switches XScreenSaver
// gives its hacks (-root, -window-id ID, the hack's own options, -fps).
// Unlike Windows, where any other switch is run mode, an unknown switch here
// is a usage error, so a typing mistake never grabs the screen.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/setting_overrides.h"
#include "app/xscreensaver_list_command.h"

namespace app {

struct LinuxCommandLine {
  // XScreenSaverList: --add-to-xscreensaver or --remove-from-xscreensaver,
  // which edit the user's XScreenSaver list and start nothing.
  enum class Action { Start, Help, UsageError, XScreenSaverList };
  Action action = Action::Start;
  xscreensaver::ListChange listChange = xscreensaver::ListChange::Add;
  std::string error;  // for UsageError: what was wrong
  CommandLine cmd;    // the mode, as the portable program takes it
  std::optional<WindowHandle> windowId;   // -window-id ID
  bool root = false;                      // -root
  std::string display;                    // -display NAME, empty for $DISPLAY
  SettingOverrides overrides;             // for this run only
  bool fps = false;
};

LinuxCommandLine parseLinuxCommandLine(const std::vector<std::string>& args);

// X window ids are 32 bits with the top three clear.
inline constexpr WindowHandle kLargestXWindowId = 0x1FFFFFFF;

// A window id as the X tools print it (0x hexadecimal) or in decimal.
struct WindowIdText {
  enum Problem { Valid, NotANumber, OutOfRange };
  WindowHandle id = 0;
  Problem problem = Valid;
};
// NotANumber for anything but such a number, zero included (no window has
// it); OutOfRange for a number beyond kLargestXWindowId.
WindowIdText readWindowId(const std::string& text);
// The id, or empty for either problem.
std::optional<WindowHandle> parseWindowId(const std::string& text);

// The text --help prints (and a usage error repeats on standard error).
std::string usageText(const std::string& program);

}  // namespace app
