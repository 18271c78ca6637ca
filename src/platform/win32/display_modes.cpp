/*
 * Reads the desktop's mode, lists and tests others, and switches the primary monitor with a way
 * back. PrimaryModeSwitch remembers the device and its mode at the first accepted switch, and
 * later switches leave that record alone. restore() then uses it to undo them all in one step.
 */
#include "platform/win32/display_modes.h"

namespace win32 {
namespace {

DEVMODEA devmodeFor(const ScreenMode& mode) {
  DEVMODEA dm = {};
  dm.dmSize = sizeof dm;
  // Only the fields flagged here are requested; the refresh rate is left to the system.
  dm.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  dm.dmPelsWidth = mode.width;
  dm.dmPelsHeight = mode.height;
  dm.dmBitsPerPel = mode.bitsPerPixel;
  return dm;
}

}  // namespace

// Without a screen device context the mode stays all zeros.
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
    // Cleared so that nothing of the previous mode carries over; dmSize has to be set again before
    // the next call.
    dm = {};
    dm.dmSize = sizeof dm;
  }
  return modes;
}

bool canSwitchToScreenMode(const ScreenMode& mode) {
  DEVMODEA dm = devmodeFor(mode);
  return ChangeDisplaySettingsA(&dm, CDS_TEST | CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

std::string primaryDisplayDevice() {
  DISPLAY_DEVICEA device = {};
  device.cb = sizeof device;
  for (DWORD i = 0; EnumDisplayDevicesA(nullptr, i, &device, 0); ++i) {
    if (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) return device.DeviceName;
    device = {};
    device.cb = sizeof device;
  }
  return {};
}

bool PrimaryModeSwitch::switchTo(const ScreenMode& mode) {
  const std::string device = primaryDisplayDevice();
  // A null name makes the system use its default display device.
  const char* name = device.empty() ? nullptr : device.c_str();
  DEVMODEA before = {};
  before.dmSize = sizeof before;
  // This has to be read before the change below. Once switched, the current mode is one set here
  // and not the one to return to, so it is not read again.
  const bool known = !switched_ && EnumDisplaySettingsExA(name, ENUM_CURRENT_SETTINGS, &before, 0);
  DEVMODEA dm = devmodeFor(mode);
  if (ChangeDisplaySettingsExA(name, &dm, nullptr, CDS_FULLSCREEN, nullptr) != DISP_CHANGE_SUCCESSFUL)
    return false;
  // Recorded only after the host accepted, so a refused first switch leaves restore() with nothing
  // to do.
  if (!switched_) {
    device_ = device;
    saved_ = before;
    savedKnown_ = known;
    switched_ = true;
  }
  return true;
}

bool PrimaryModeSwitch::restore() {
  if (!switched_) return false;
  // Cleared before the attempt, so a second call returns false without touching the display,
  // whatever the result here.
  switched_ = false;
  // Its size, depth, frequency and place as they were, as a dynamic change
  // that leaves the stored settings alone.
  // Should the mode before have been unreadable, that device's stored mode.
  DEVMODEA dm = saved_;
  return ChangeDisplaySettingsExA(device_.empty() ? nullptr : device_.c_str(), savedKnown_ ? &dm : nullptr, nullptr,
                                  0, nullptr) == DISP_CHANGE_SUCCESSFUL;
}

}  // namespace win32
