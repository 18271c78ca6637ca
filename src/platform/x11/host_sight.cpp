// Whether anybody can see the X11 host's window: its mapping and that of
// the windows it lies in, and the monitor's power state.
#include "platform/x11/host.h"

#include <X11/extensions/dpms.h>

#include <algorithm>
#include <chrono>

#include "platform/x11/sight_events.h"
#include "platform/x11/gl_context.h"
#include "platform/x11/window_tree.h"
#include "platform/x11/x_errors.h"

namespace x11 {

int X11Host::msUntilMonitorLook() const {
  if (!dpms_) return -1;
  const auto due = monitorLookedAt_ + std::chrono::seconds(1);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
  return int(std::clamp<std::chrono::milliseconds::rep>(left.count() + 1, 0, 1000));
}

void X11Host::lookAtMonitor() {
  if (!dpms_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - monitorLookedAt_ < std::chrono::seconds(1)) return;
  monitorLookedAt_ = now;
  CARD16 level = DPMSModeOn;
  BOOL enabled = False;
  if (DPMSInfo(dpy_, &level, &enabled)) report(sightOfMonitor(enabled, level));
}

void X11Host::watchAncestors() {
  if (!viewer_) return;
  ancestors_.clear();
  ErrorTrap trap(dpy_);
  Window window = viewer_->window();
  while (const Window parent = parentBelowRoot(dpy_, window)) {
    // Their mapping and their own moves to other parents reach the saver
    // (the preview's or XScreenSaver's window has this mask already).
    XSelectInput(dpy_, parent, StructureNotifyMask);
    ancestors_.push_back(parent);
    window = parent;
  }
}

bool X11Host::isAncestor(Window window) const {
  return std::find(ancestors_.begin(), ancestors_.end(), window) != ancestors_.end();
}

void X11Host::lookAgain() {
  if (!viewer_) return;
  // Viewable: the window and every window it lies in are mapped.
  ErrorTrap trap(dpy_);
  XWindowAttributes wa{};
  const bool viewable = XGetWindowAttributes(dpy_, viewer_->window(), &wa) && !trap.failed() &&
                        wa.map_state == IsViewable;
  report(viewable ? app::ShellEvent::Type::Shown : app::ShellEvent::Type::Hidden);
}

}  // namespace x11
