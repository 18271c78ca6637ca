#pragma once
// Display modes through XRandR 1.2: the modes the main output offers, a
// switch of its CRTC to one of them, and putting back what was there.
//
// XWayland only emulates mode changes, for the client that asks, on
// outputs it marks with the property "RANDR Emulation": there the CRTC is
// switched alone and the screen keeps its size (the compositor scales the
// picture to the output).

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <string>
#include <vector>

#include "platform/x11/monitor_layout.h"

namespace x11 {

struct OutputMode {
  unsigned width = 0;
  unsigned height = 0;
  RRMode id = 0;
};

class RandrScreen {
 public:
  explicit RandrScreen(Display* dpy);
  RandrScreen(const RandrScreen&) = delete;
  RandrScreen& operator=(const RandrScreen&) = delete;

  // False where the server has no RandR 1.2 or no active output.
  bool available() const { return crtc_ != 0; }
  // True where the main output's mode changes are emulated (XWayland).
  bool emulated() const { return emulated_; }
  int rootDepth() const;
  ScreenLayout current() const;
  // The main output's modes in the server's order.
  const std::vector<OutputMode>& modes() const { return modes_; }
  // The main (primary) output's CRTC.
  RRCrtc mainCrtc() const { return crtc_; }
  // The monitors now, the primary first: RandR's, or Xinerama's heads
  // where it joins more than RandR lists (one for the whole screen where
  // there are neither).
  std::vector<Monitor> monitors() const;
  // Whether the main CRTC could be driven at that size: the output offers
  // such a mode, the screen may take that size and the switch can be taken
  // back (see keepReason).  Changes nothing.
  bool canSet(unsigned width, unsigned height) const;
  // Sets the main CRTC, where it stands, to the first offered mode of that
  // size; the other CRTCs keep their modes and places, and the screen takes
  // the size that holds them all.
  bool set(unsigned width, unsigned height);
  // The mode set() would put on the main CRTC for that size (0: none).
  RRMode modeFor(unsigned width, unsigned height) const;
  // Takes back a switch of the main CRTC to switchedTo made over the layout
  // before (taken with current()): that CRTC alone gets its mode and place
  // back, see undoSwitch.  True when there was nothing to do or the screen
  // shows it now.
  bool undo(const ScreenLayout& before, RRMode switchedTo);
  // Why no switch is made at all, empty when one may be: the server could
  // not put back what the screen shows now (its size lies outside the
  // sizes the server sets, the primary shows a mode its output does not
  // offer) or the layout is not RandR's (Xinerama joins heads it does not
  // list).  Worked out once, at the start.
  const std::string& keepReason() const { return keepReason_; }
  // The first event number of RandR, which the layout's changes come as
  // (0 without RandR 1.2).
  int eventBase() const { return eventBase_; }
  // Asks for the events of the root window's layout changes (the screen,
  // CRTCs, outputs).
  void watchChanges() const;

 private:
  // Sets the CRTCs that differ from the server's to the given states, and
  // the screen to the given size (kept as it is where modes are emulated).
  bool apply(int width, int height, int mmWidth, int mmHeight, const std::vector<CrtcState>& crtcs,
             RROutput primary);
  void screenSize(int& width, int& height, int& mmWidth, int& mmHeight) const;
  const OutputMode* find(unsigned width, unsigned height) const;
  std::string whySwitchCannotBeUndone() const;

  Display* dpy_;
  Window root_;
  RRCrtc crtc_ = 0;
  RROutput output_ = 0;
  std::vector<OutputMode> modes_;
  bool emulated_ = false;
  int eventBase_ = 0;
  int minW_ = 0, minH_ = 0, maxW_ = 0, maxH_ = 0;
  std::string keepReason_;
};

}  // namespace x11
