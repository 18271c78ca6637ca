/*
 * Lists the monitors and keeps black popup windows over the rectangles it is given. Each cover
 * stores the main window's handle in its user data, which is how the static window procedure knows
 * where to send a click. The handles live in windows_, and shown_ remembers a call of show() so
 * that covers made later appear at once.
 */
#include "platform/win32/monitor_covers.h"

#include <algorithm>

namespace win32 {
namespace {

constexpr const char* kCoverClass = "TSaverCover";

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM out) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(monitor, &info)) {
    // Left of the primary monitor the coordinates are negative: left -1920 and right 0 give x
    // -1920 and width 1920.
    const RECT& r = info.rcMonitor;
    reinterpret_cast<std::vector<MonitorArea>*>(out)->push_back(
        {{int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)},
         (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  // TRUE keeps the enumeration going, even past a monitor that gave no data.
  return TRUE;
}

}  // namespace

std::vector<MonitorArea> monitorAreas() {
  std::vector<MonitorArea> found;
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&found));
  return found;
}

void MonitorCovers::cover(HINSTANCE instance, HWND mainWindow, const std::vector<ScreenRect>& rectangles) {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = coverProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kCoverClass;
  RegisterClassExA(&wc);  // fails harmlessly when registered already
  std::vector<HWND> made;
  for (const ScreenRect& r : rectangles) {
    HWND w = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kCoverClass, "", WS_POPUP,
                             r.x, r.y, r.width, r.height, nullptr, nullptr, instance,
                             nullptr);
    if (!w) continue;
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(mainWindow));
    // A new topmost window goes to the top of the band: put it right below
    // the scene's, which stays above every cover whatever they overlap.
    if (mainWindow)
      SetWindowPos(w, mainWindow, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (shown_ ? SWP_SHOWWINDOW : 0));
    else if (shown_)
      ShowWindow(w, SW_SHOWNOACTIVATE);
    made.push_back(w);
  }
  destroy();
  windows_ = std::move(made);
}

void MonitorCovers::show() {
  shown_ = true;
  for (HWND w : windows_) ShowWindow(w, SW_SHOWNOACTIVATE);
}

// Leaves shown_ as it was, so a later cover() still shows its windows.
void MonitorCovers::destroy() {
  for (HWND w : windows_) DestroyWindow(w);
  windows_.clear();
}

LRESULT CALLBACK MonitorCovers::coverProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  HWND mainWindow = reinterpret_cast<HWND>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;  // the keyboard stays with the scene's window
    case WM_SETCURSOR:
      SetCursor(nullptr);
      return TRUE;
    case WM_LBUTTONDOWN:
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      // Read before ReleaseCapture() clears it. A release counts as a click only if the press
      // began on this cover and ended inside it.
      const bool captured = GetCapture() == hwnd;
      ReleaseCapture();
      RECT rc;
      GetClientRect(hwnd, &rc);
      // Under capture the pointer may be left of or above the window; short keeps such coordinates
      // negative, so 0xFFFF is -1 and not 65535.
      const POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
      if (captured && PtInRect(&rc, p) && mainWindow) SendMessageA(mainWindow, kCoverClickMessage, 0, 0);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, message, wp, lp);
}

}  // namespace win32
