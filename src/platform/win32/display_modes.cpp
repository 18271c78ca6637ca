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

ScreenMode DesktopScreenMode() {
  ScreenMode mode;
  if (HDC dc = GetDC(nullptr)) {
    mode.width = GetDeviceCaps(dc, HORZRES);
    mode.height = GetDeviceCaps(dc, VERTRES);
    mode.bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(nullptr, dc);
  }
  return mode;
}

std::vector<ScreenMode> EnumerateScreenModes() {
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

bool CanSwitchToScreenMode(const ScreenMode& mode) {
  DEVMODEA dm = devmodeFor(mode);
  return ChangeDisplaySettingsA(&dm, CDS_TEST | CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

bool SwitchScreenMode(const ScreenMode& mode) {
  DEVMODEA dm = devmodeFor(mode);
  return ChangeDisplaySettingsA(&dm, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void RestoreScreenMode() { ChangeDisplaySettingsA(nullptr, CDS_FULLSCREEN); }

}  // namespace win32
