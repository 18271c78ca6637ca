#pragma once
// The arithmetic of run mode's monitors, apart from any X connection: the
// layout as XRandR reports it, where the black covers go beside the scene,
// and which layout takes back the saver's own mode switch and nothing else.

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <functional>
#include <optional>
#include <vector>

namespace x11 {

// A rectangle of the screen, in pixels.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A monitor's rectangle on the screen.
struct Monitor {
  int x = 0, y = 0, width = 0, height = 0;
  bool primary = false;
  Rect rect() const { return {x, y, width, height}; }
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// One CRTC as it was: what it showed, where, and through which outputs.
struct CrtcState {
  RRCrtc crtc = 0;
  RRMode mode = 0;  // 0: off
  int x = 0, y = 0;
  Rotation rotation = RR_Rotate_0;
  std::vector<RROutput> outputs;
  friend bool operator==(const CrtcState&, const CrtcState&) = default;
};

// What the screen showed, all of it: the screen's size, every CRTC, the
// primary output and the CRTC of the monitor the saver draws on.
struct ScreenLayout {
  bool valid = false;
  int width = 0, height = 0;      // screen size in pixels
  int mmWidth = 0, mmHeight = 0;  // and in millimetres
  RROutput primary = 0;
  RRCrtc main = 0;
  std::vector<CrtcState> crtcs;
  // The state of one CRTC, or nullptr when the layout has none such.
  const CrtcState* find(RRCrtc crtc) const;
  friend bool operator==(const ScreenLayout&, const ScreenLayout&) = default;
};

// The parts of area that hole leaves: up to four rectangles that do not
// overlap (bands above and below the hole, then strips left and right of
// it); area itself when they do not meet, nothing when hole holds it all.
std::vector<Rect> subtract(const Rect& area, const Rect& hole);

// Where run mode's black covers go: whatever another monitor shows outside
// the primary's rectangle.  A mirror of the primary needs none; one that
// shows more than the primary (a larger mode, an offset) gets the rest.
// The same rectangle is never listed twice.
std::vector<Rect> coverRects(const Monitor& primary, const std::vector<Monitor>& others);

// The size in pixels of a mode as a CRTC shows it (false for an unknown mode).
using ModeSize = std::function<bool(RRMode mode, int& width, int& height)>;

// The layout that takes back the saver's switch of the main CRTC to
// switchedTo, taken over now: that CRTC shows what before had there, every
// other CRTC and the primary stay as now has them (someone may have turned a
// monitor on or off meanwhile).  The screen gets before's size when every
// other CRTC is as it was, else the size that holds every lit CRTC.  Nothing
// (nullopt) when the main CRTC no longer shows switchedTo: someone else set
// it since, and it stays theirs.
std::optional<ScreenLayout> undoSwitch(const ScreenLayout& before, const ScreenLayout& now, RRMode switchedTo,
                                       const ModeSize& modeSize);

}  // namespace x11
