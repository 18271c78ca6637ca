#pragma once
// What the X server says about whether the saver's window can be seen,
// as the core's sight events.  No X connection: the unit tests read it.

#include "app/shell_event.h"

namespace x11 {

// A VisibilityNotify state (VisibilityUnobscured, ...PartiallyObscured,
// ...FullyObscured): Covered only when nothing of the window shows.
app::ShellEvent::Type sightOfVisibility(int state);

// DPMSInfo's answer: the monitor is off in standby, suspend and off while
// DPMS is enabled; with DPMS disabled the server keeps it on.
app::ShellEvent::Type sightOfMonitor(bool dpmsEnabled, int powerLevel);

}  // namespace x11
