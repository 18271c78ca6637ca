#include "platform/win32/monitor_covers.h"

#include <algorithm>

namespace win32 {
namespace {

constexpr const char* kCoverClass = "TSaverCover";

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM out) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(monitor, &info)) {
    const RECT& r = info.rcMonitor;
    reinterpret_cast<std::vector<MonitorArea>*>(out)->push_back(
        {{r.left, r.top, r.right, r.bottom}, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  return TRUE;
}

// The parts of area outside hole: bands above and below the hole across the
// whole area, then left and right of it between those bands.
void addOutside(const ScreenRect& area, const ScreenRect& hole, std::vector<ScreenRect>& out) {
  const ScreenRect overlap = {std::max(area.left, hole.left), std::max(area.top, hole.top),
                              std::min(area.right, hole.right), std::min(area.bottom, hole.bottom)};
  if (overlap.empty()) {
    if (!area.empty()) out.push_back(area);
    return;
  }
  const ScreenRect bands[] = {
      {area.left, area.top, area.right, overlap.top},
      {area.left, overlap.bottom, area.right, area.bottom},
      {area.left, overlap.top, overlap.left, overlap.bottom},
      {overlap.right, overlap.top, area.right, overlap.bottom},
  };
  for (const ScreenRect& b : bands)
    if (!b.empty()) out.push_back(b);
}

}  // namespace

std::vector<MonitorArea> monitorAreas() {
  std::vector<MonitorArea> found;
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<ScreenRect> coverRectangles(const std::vector<MonitorArea>& monitors) {
  const MonitorArea* primary = nullptr;
  for (const MonitorArea& m : monitors)
    if (m.primary && !primary) primary = &m;
  std::vector<ScreenRect> out;
  if (!primary) return out;
  for (const MonitorArea& m : monitors)
    if (&m != primary) addOutside(m.rect, primary->rect, out);
  return out;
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
                             r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance,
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
      const bool captured = GetCapture() == hwnd;
      ReleaseCapture();
      RECT rc;
      GetClientRect(hwnd, &rc);
      const POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
      if (captured && PtInRect(&rc, p) && mainWindow) SendMessageA(mainWindow, kCoverClickMessage, 0, 0);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, message, wp, lp);
}

}  // namespace win32
