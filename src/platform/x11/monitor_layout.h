#pragma once
// The arithmetic of run mode's monitors, apart from any X connection: the
// layout as XRandR reports it, where the black covers go beside the scene,
// and which layout takes back the saver's own mode switch and nothing else.

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/monitor_covers.h"

namespace x11 {

// A rectangle of the screen, in pixels.
using Rect = app::ScreenRect;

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

// Where run mode's black covers go (app::coverRects): whatever the others
// show outside the primary's rectangle.
std::vector<Rect> coverRects(const Monitor& primary, const std::vector<Monitor>& others);

// Xinerama's heads as monitors, for a server where Xinerama joins more
// heads than RandR lists: the primary is the head where the primary of
// listed (RandR's monitors) starts, else the first head.
std::vector<Monitor> headsAsMonitors(const std::vector<Rect>& heads, const std::vector<Monitor>& listed);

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
