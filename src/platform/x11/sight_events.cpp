/*
 * Two stateless mappings from X server codes to the core's shell events, so a repeated code simply
 * gives the same event again.
 */
#include "platform/x11/sight_events.h"

#include <X11/X.h>
#include <X11/extensions/dpmsconst.h>

namespace x11 {

app::ShellEvent::Type sightOfVisibility(int state) {
  return state == VisibilityFullyObscured ? app::ShellEvent::Type::Covered : app::ShellEvent::Type::Uncovered;
}

app::ShellEvent::Type sightOfMonitor(bool dpmsEnabled, int powerLevel) {
  // A power level outside these three counts as on.
  const bool off = dpmsEnabled && (powerLevel == DPMSModeStandby || powerLevel == DPMSModeSuspend ||
                                   powerLevel == DPMSModeOff);
  return off ? app::ShellEvent::Type::MonitorOff : app::ShellEvent::Type::MonitorOn;
}

}  // namespace x11
