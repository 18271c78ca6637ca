// Windows' own records about the display and the session, read as the
// core's sight events.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/win32/sight_events.h"

using T = app::ShellEvent::Type;

namespace {

// A PBT_POWERSETTINGCHANGE record as Windows lays it out: the data follows
// the header.
std::vector<unsigned char> record(const GUID& setting, const void* data, DWORD size) {
  std::vector<unsigned char> bytes(sizeof(POWERBROADCAST_SETTING) + size);
  auto* s = reinterpret_cast<POWERBROADCAST_SETTING*>(bytes.data());
  s->PowerSetting = setting;
  s->DataLength = size;
  std::memcpy(s->Data, data, size);
  return bytes;
}

std::optional<T> read(const std::vector<unsigned char>& bytes) {
  return win32::sightOfPowerSetting(*reinterpret_cast<const POWERBROADCAST_SETTING*>(bytes.data()));
}

}  // namespace

TEST(Win32SightEvents, TheDisplayStateSettingTurnsTheMonitorOffAndOnDimmedStillShows) {
  struct Case {
    DWORD state;
    T sight;
  };
  for (const Case& c : {Case{0, T::MonitorOff}, Case{1, T::MonitorOn}, Case{2, T::MonitorOn}})
    EXPECT_EQ(read(record(win32::kConsoleDisplayState, &c.state, sizeof c.state)), c.sight) << c.state;

  // Another setting (the power scheme), or a record too short for a DWORD.
  const GUID scheme = {0x245d8541, 0x3943, 0x4422, {0xb0, 0x25, 0x13, 0xa7, 0x84, 0xf6, 0x79, 0xb7}};
  const DWORD off = 0;
  EXPECT_EQ(read(record(scheme, &off, sizeof off)), std::nullopt);
  EXPECT_EQ(read(record(win32::kConsoleDisplayState, &off, 2)), std::nullopt);
}

TEST(Win32SightEvents, OnlyLockAndUnlockOfTheSessionCount) {
  EXPECT_EQ(win32::sightOfSessionChange(WTS_SESSION_LOCK), T::Locked);
  EXPECT_EQ(win32::sightOfSessionChange(WTS_SESSION_UNLOCK), T::Unlocked);
  for (WPARAM other : {WTS_CONSOLE_CONNECT, WTS_CONSOLE_DISCONNECT, WTS_REMOTE_CONNECT, WTS_SESSION_LOGON,
                       WTS_SESSION_LOGOFF, WTS_SESSION_REMOTE_CONTROL})
    EXPECT_EQ(win32::sightOfSessionChange(other), std::nullopt) << other;
}
