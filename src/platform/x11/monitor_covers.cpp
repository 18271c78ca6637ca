/*
 * Keeps black windows in step with a list of rectangles, matching the two by index so that a
 * changed layout reuses windows. New ones start unmapped, which lets the caller stack them with
 * stackBelow() before map() shows them. The destructor destroys whatever is left, so the display
 * connection must outlive the object.
 */
#include "platform/x11/monitor_covers.h"

#include <algorithm>

#include "platform/x11/x_errors.h"

namespace x11 {

MonitorCovers::~MonitorCovers() { destroy(); }

void MonitorCovers::place(const std::vector<Rect>& rects, Cursor cursor) {
  const int screen = DefaultScreen(dpy_);
  while (covers_.size() > rects.size()) {
    XDestroyWindow(dpy_, covers_.back().window);
    covers_.pop_back();
  }
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Rect& r = rects[i];
    // X refuses a window of zero width or height.
    const unsigned width = unsigned(std::max(1, r.width)), height = unsigned(std::max(1, r.height));
    if (i < covers_.size()) {
      // The rectangle is kept as given, not as clamped, so an unchanged one sends no request. A
      // reused window keeps the cursor it was made with.
      if (!(covers_[i].rect == r)) XMoveResizeWindow(dpy_, covers_[i].window, r.x, r.y, width, height);
      covers_[i].rect = r;
      continue;
    }
    XSetWindowAttributes wa{};
    wa.override_redirect = True;
    wa.background_pixel = BlackPixel(dpy_, screen);
    wa.cursor = cursor;
    wa.event_mask = KeyPressMask | ButtonPressMask | VisibilityChangeMask;
    const Window w = XCreateWindow(dpy_, RootWindow(dpy_, screen), r.x, r.y, width, height, 0, CopyFromParent,
                                   InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask, &wa);
    XStoreName(dpy_, w, "Form1 cover");
    covers_.push_back({w, r});
  }
}

void MonitorCovers::map() {
  shown_ = true;
  for (const Cover& c : covers_) XMapWindow(dpy_, c.window);
}

void MonitorCovers::stackBelow(Window top) {
  if (covers_.empty()) return;
  // XRestackWindows leaves the first window where it is and puts the rest beneath it in order.
  std::vector<Window> order{top};
  for (const Cover& c : covers_) order.push_back(c.window);
  // Fails harmlessly where top is no sibling of theirs.
  ErrorTrap trap(dpy_);
  XRestackWindows(dpy_, order.data(), int(order.size()));
  // Makes any error arrive while the trap still stands.
  XSync(dpy_, False);
}

bool MonitorCovers::owns(Window window) const {
  return std::any_of(covers_.begin(), covers_.end(), [&](const Cover& c) { return c.window == window; });
}

void MonitorCovers::destroy() {
  for (const Cover& c : covers_) XDestroyWindow(dpy_, c.window);
  covers_.clear();
  shown_ = false;
}

}  // namespace x11
