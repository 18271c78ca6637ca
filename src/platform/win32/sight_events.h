#pragma once
// What Windows says about whether the saver's frames can be seen, as the
// core's sight events: the display's power state and the session's lock.
// The unit tests feed it Windows' own records.

#include <windows.h>

#include <optional>

#include "app/shell_event.h"

namespace win32 {

// The display-state setting (GUID_CONSOLE_DISPLAY_STATE): 0 off, 1 on,
// 2 dimmed, which is still seen.
extern const GUID kConsoleDisplayState;

// A PBT_POWERSETTINGCHANGE record: MonitorOff or MonitorOn for the display
// state; nothing for another setting or a record of the wrong size.
std::optional<app::ShellEvent::Type> sightOfPowerSetting(const POWERBROADCAST_SETTING& setting);

// WM_WTSSESSION_CHANGE's code: Locked, Unlocked, or nothing for the rest
// (log-ons, remote connections).
std::optional<app::ShellEvent::Type> sightOfSessionChange(WPARAM code);

}  // namespace win32
