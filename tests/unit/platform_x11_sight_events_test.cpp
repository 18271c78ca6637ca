// The X server's answers about the saver's window and monitor, read as
// the core's sight events.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/extensions/dpmsconst.h>

#include "platform/x11/sight_events.h"

using T = app::ShellEvent::Type;

TEST(X11SightEvents, OnlyAWhollyObscuredWindowIsCovered) {
  EXPECT_EQ(x11::sightOfVisibility(VisibilityFullyObscured), T::Covered);
  EXPECT_EQ(x11::sightOfVisibility(VisibilityPartiallyObscured), T::Uncovered);
  EXPECT_EQ(x11::sightOfVisibility(VisibilityUnobscured), T::Uncovered);
}

TEST(X11SightEvents, TheMonitorIsOffInEveryPowerSavingLevelWhileDpmsIsEnabled) {
  struct Case {
    bool enabled;
    int level;
    T sight;
  };
  const Case cases[] = {
      {true, DPMSModeOn, T::MonitorOn},       {true, DPMSModeStandby, T::MonitorOff},
      {true, DPMSModeSuspend, T::MonitorOff}, {true, DPMSModeOff, T::MonitorOff},
      // Disabled, the server does not power the monitor down whatever it says.
      {false, DPMSModeOff, T::MonitorOn},     {false, DPMSModeOn, T::MonitorOn},
  };
  for (const Case& c : cases)
    EXPECT_EQ(x11::sightOfMonitor(c.enabled, c.level), c.sight) << c.enabled << " level " << c.level;
}
