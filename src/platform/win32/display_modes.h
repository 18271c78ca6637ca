#pragma once
// The host's display modes: the desktop's own, the enumeration, the test
// switch, the full-screen switch and the return to the stored mode.

#include <cstdint>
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

// ChangeDisplaySettingsA with CDS_FULLSCREEN to width, height and depth (no
// refresh rate); true when the host accepted.
bool switchScreenMode(const ScreenMode& mode);

// Back to the host's stored mode (no mode, CDS_FULLSCREEN).
void restoreScreenMode();

}  // namespace win32
