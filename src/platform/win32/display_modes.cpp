#include "platform/win32/display_modes.h"

#include <windows.h>

namespace win32 {
namespace {

DEVMODEA devmodeFor(const ScreenMode& mode) {
  DEVMODEA dm = {};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  dm.dmPelsWidth = mode.width;
  dm.dmPelsHeight = mode.height;
  dm.dmBitsPerPel = mode.bitsPerPixel;
  return dm;
}

}  // namespace

ScreenMode desktopScreenMode() {
  ScreenMode mode;
  if (HDC dc = GetDC(nullptr)) {
    mode.width = GetDeviceCaps(dc, HORZRES);
    mode.height = GetDeviceCaps(dc, VERTRES);
    mode.bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(nullptr, dc);
  }
  return mode;
}

std::vector<ScreenMode> enumerateScreenModes() {
  std::vector<ScreenMode> modes;
  DEVMODEA dm = {};
  dm.dmSize = sizeof dm;
  for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &dm); ++i) {
    modes.push_back({dm.dmPelsWidth, dm.dmPelsHeight, dm.dmBitsPerPel});
    dm = {};
    dm.dmSize = sizeof dm;
  }
  return modes;
}

bool canSwitchToScreenMode(const ScreenMode& mode) {
  DEVMODEA dm = devmodeFor(mode);
  return ChangeDisplaySettingsA(&dm, CDS_TEST | CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

bool switchScreenMode(const ScreenMode& mode) {
  DEVMODEA dm = devmodeFor(mode);
  return ChangeDisplaySettingsA(&dm, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void restoreScreenMode() { ChangeDisplaySettingsA(nullptr, CDS_FULLSCREEN); }

}  // namespace win32
