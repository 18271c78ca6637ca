#pragma once
// The host's display modes: the desktop's own, the enumeration, the test
// switch, and the primary monitor's full-screen switch with its way back.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

struct ScreenMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bitsPerPixel = 0;
  friend bool operator==(const ScreenMode&, const ScreenMode&) = default;
};

// The desktop's mode now: its size, and bits per pixel times colour planes.
ScreenMode desktopScreenMode();

// Every mode EnumDisplaySettingsA lists, in its order.
std::vector<ScreenMode> enumerateScreenModes();

// A test switch (CDS_TEST) that changes nothing: whether a full-screen switch
// to the mode would succeed.
bool canSwitchToScreenMode(const ScreenMode& mode);

// The primary display device's name ("\\.\DISPLAY1"), empty when the system
// names none.
std::string primaryDisplayDevice();

// The switch of the primary monitor's mode and its undoing.  Only that
// device's own mode is put back, as it was before the first switch and by
// name, never the system's stored settings for every monitor: a monitor
// someone turned on or off meanwhile stays as they left it.
class PrimaryModeSwitch {
 public:
  // A full-screen change (CDS_FULLSCREEN) of the primary device to width,
  // height and depth (no refresh rate); true when the host accepted.
  bool switchTo(const ScreenMode& mode);
  // The primary's mode from before the first accepted switch, on the same
  // device; nothing when no switch was accepted.  True when put back.
  bool restore();
  bool switched() const { return switched_; }

 private:
  std::string device_;
  DEVMODEA saved_ = {};
  bool savedKnown_ = false;
  bool switched_ = false;
};

}  // namespace win32
