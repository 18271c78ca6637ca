#pragma once
// Run mode's black windows over whatever the primary monitor does not show,
// so that no desktop shows beside the scene: topmost but always below the
// scene's window, never activated, no pointer.  A left click on one is sent
// to the main window as kCoverClickMessage.

#include <windows.h>

#include <vector>

#include "app/monitor_covers.h"

namespace win32 {

constexpr UINT kCoverClickMessage = WM_APP + 2;

using app::MonitorArea;
using app::ScreenRect;

// The monitors' rectangles in physical pixels, in the system's order; what
// the covers hide of them is app::coverRects.
std::vector<MonitorArea> monitorAreas();

class MonitorCovers {
 public:
  MonitorCovers() = default;
  ~MonitorCovers() { destroy(); }
  MonitorCovers(const MonitorCovers&) = delete;
  MonitorCovers& operator=(const MonitorCovers&) = delete;

  // Covers over exactly these rectangles, below mainWindow in the topmost
  // band; clicks on them go to mainWindow.  New covers are made (and shown,
  // once show() was called) before the old ones go, so a change of layout
  // never lets the desktop through.
  void cover(HINSTANCE instance, HWND mainWindow, const std::vector<ScreenRect>& rectangles);
  void show();
  void destroy();
  std::size_t count() const { return windows_.size(); }

 private:
  static LRESULT CALLBACK coverProc(HWND, UINT, WPARAM, LPARAM);
  std::vector<HWND> windows_;
  bool shown_ = false;
};

}  // namespace win32
