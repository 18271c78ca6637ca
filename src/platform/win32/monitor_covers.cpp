#include "platform/win32/monitor_covers.h"

#include <algorithm>

namespace win32 {
namespace {

constexpr const char* kCoverClass = "TSaverCover";

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM out) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(monitor, &info)) {
    auto& list = *reinterpret_cast<std::vector<std::pair<RECT, bool>>*>(out);
    list.emplace_back(info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0);
  }
  return TRUE;
}

}  // namespace

std::vector<RECT> monitorRectangles() {
  std::vector<std::pair<RECT, bool>> found;
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&found));
  std::stable_partition(found.begin(), found.end(), [](const auto& m) { return m.second; });
  std::vector<RECT> out;
  for (const auto& m : found) out.push_back(m.first);
  return out;
}

void MonitorCovers::cover(HINSTANCE instance, HWND mainWindow, const std::vector<RECT>& rectangles) {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = coverProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kCoverClass;
  RegisterClassExA(&wc);  // fails harmlessly when registered already
  for (const RECT& r : rectangles) {
    HWND w = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kCoverClass, "", WS_POPUP,
                             r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance,
                             nullptr);
    if (!w) continue;
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(mainWindow));
    windows_.push_back(w);
  }
}

void MonitorCovers::show() {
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
