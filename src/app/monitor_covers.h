#pragma once
// Where run mode's black covers go, the same on every system: whatever
// another monitor shows outside the primary's rectangle.

#include <vector>

namespace app {

// A rectangle of the screen (the virtual screen on Windows), in pixels.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// A monitor's rectangle and whether it is the primary one.
struct MonitorArea {
  ScreenRect rect;
  bool primary = false;
  friend bool operator==(const MonitorArea&, const MonitorArea&) = default;
};

// The parts of area that hole leaves: up to four rectangles that do not
// overlap (bands above and below the hole across the whole area, then
// strips left and right of it between those bands); area itself when they
// do not meet, nothing when hole holds it all.
std::vector<ScreenRect> subtract(const ScreenRect& area, const ScreenRect& hole);

// The covers: every other monitor's area outside the first primary's, each
// as at most four bands.  A mirror of the primary, or a monitor inside it,
// needs none; one that shows more than the primary (a larger mode, an
// offset) gets the rest.  The same rectangle is never listed twice.
// Without a primary nothing is covered: the scene's window is then where
// the system put it, and black over every monitor would hide it.
std::vector<ScreenRect> coverRects(const std::vector<MonitorArea>& monitors);

}  // namespace app
