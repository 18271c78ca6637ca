/*
 * Turns raw power-setting and session-change records into sight events and keeps no state; a
 * record it does not recognise gives an empty optional.
 */
#include "platform/win32/sight_events.h"

namespace win32 {

const GUID kConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

std::optional<app::ShellEvent::Type> sightOfPowerSetting(const POWERBROADCAST_SETTING& setting) {
  if (!IsEqualGUID(setting.PowerSetting, kConsoleDisplayState) || setting.DataLength != sizeof(DWORD)) return {};
  DWORD state = 0;
  // Data is declared as a byte array, so the DWORD is copied out rather than read through a cast
  // pointer.
  CopyMemory(&state, setting.Data, sizeof state);
  return state == 0 ? app::ShellEvent::Type::MonitorOff : app::ShellEvent::Type::MonitorOn;
}

std::optional<app::ShellEvent::Type> sightOfSessionChange(WPARAM code) {
  if (code == WTS_SESSION_LOCK) return app::ShellEvent::Type::Locked;
  if (code == WTS_SESSION_UNLOCK) return app::ShellEvent::Type::Unlocked;
  return {};
}

}  // namespace win32
