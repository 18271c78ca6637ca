#pragma once
// Run mode's black windows over every monitor but the primary one, so that
// no desktop shows beside the scene.  Override-redirect, pointer hidden;
// their clicks count as clicks on the scene.

#include <X11/Xlib.h>

#include <vector>

#include "platform/x11/display_modes.h"

namespace x11 {

class MonitorCovers {
 public:
  explicit MonitorCovers(Display* dpy) : dpy_(dpy) {}
  ~MonitorCovers();
  MonitorCovers(const MonitorCovers&) = delete;
  MonitorCovers& operator=(const MonitorCovers&) = delete;

  // One unmapped cover per monitor, showing cursor over it.
  void cover(const std::vector<Monitor>& monitors, Cursor cursor);
  void map();
  void raise();
  // Whether window is one of the covers.
  bool owns(Window window) const;
  void destroy();

 private:
  Display* dpy_;
  std::vector<Window> windows_;
};

}  // namespace x11
