#pragma once
// Run mode's black windows over whatever the monitors beside the primary
// show outside the scene, so that no desktop shows.  Override-redirect,
// pointer hidden; their clicks count as clicks on the scene.  They follow
// the layout as it changes and always stand below the scene's window.

#include <X11/Xlib.h>

#include <vector>

#include "platform/x11/monitor_layout.h"

namespace x11 {

class MonitorCovers {
 public:
  explicit MonitorCovers(Display* dpy) : dpy_(dpy) {}
  ~MonitorCovers();
  MonitorCovers(const MonitorCovers&) = delete;
  MonitorCovers& operator=(const MonitorCovers&) = delete;

  // One cover per rectangle, showing cursor over it: the covers there are
  // moved, missing ones made (unmapped), spare ones destroyed.
  void place(const std::vector<Rect>& rects, Cursor cursor);
  // Maps every cover; shown() stays true from then until destroy().
  void map();
  bool shown() const { return shown_; }
  // Restacks the covers right below top, a sibling of theirs.
  void stackBelow(Window top);
  // Whether window is one of the covers.
  bool owns(Window window) const;
  void destroy();

 private:
  struct Cover {
    Window window;
    Rect rect;
  };
  Display* dpy_;
  std::vector<Cover> covers_;
  bool shown_ = false;
};

}  // namespace x11
