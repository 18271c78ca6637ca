#pragma once
// Run mode's black windows over every monitor but the primary one, so that
// no desktop shows beside the scene: topmost, never activated, no pointer.
// A left click on one is sent to the main window as kCoverClickMessage.

#include <windows.h>

#include <vector>

namespace win32 {

constexpr UINT kCoverClickMessage = WM_APP + 2;

// The monitors' rectangles in physical pixels, the primary's first.
std::vector<RECT> monitorRectangles();

class MonitorCovers {
 public:
  MonitorCovers() = default;
  ~MonitorCovers() { destroy(); }
  MonitorCovers(const MonitorCovers&) = delete;
  MonitorCovers& operator=(const MonitorCovers&) = delete;

  // One hidden cover over each rectangle; clicks go to mainWindow.
  void cover(HINSTANCE instance, HWND mainWindow, const std::vector<RECT>& rectangles);
  void show();
  void destroy();

 private:
  static LRESULT CALLBACK coverProc(HWND, UINT, WPARAM, LPARAM);
  std::vector<HWND> windows_;
};

}  // namespace win32
