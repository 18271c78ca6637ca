#include "platform/x11/monitor_covers.h"

#include <algorithm>

namespace x11 {

MonitorCovers::~MonitorCovers() { destroy(); }

void MonitorCovers::cover(const std::vector<Monitor>& monitors, Cursor cursor) {
  const int screen = DefaultScreen(dpy_);
  for (const Monitor& m : monitors) {
    XSetWindowAttributes wa{};
    wa.override_redirect = True;
    wa.background_pixel = BlackPixel(dpy_, screen);
    wa.cursor = cursor;
    wa.event_mask = KeyPressMask | ButtonPressMask | VisibilityChangeMask;
    const Window w = XCreateWindow(dpy_, RootWindow(dpy_, screen), m.x, m.y, unsigned(std::max(1, m.width)),
                                   unsigned(std::max(1, m.height)), 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask, &wa);
    XStoreName(dpy_, w, "Form1 cover");
    windows_.push_back(w);
  }
}

void MonitorCovers::map() {
  for (Window w : windows_) XMapRaised(dpy_, w);
}

void MonitorCovers::raise() {
  for (Window w : windows_) XRaiseWindow(dpy_, w);
}

bool MonitorCovers::owns(Window window) const {
  return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

void MonitorCovers::destroy() {
  for (Window w : windows_) XDestroyWindow(dpy_, w);
  windows_.clear();
}

}  // namespace x11
