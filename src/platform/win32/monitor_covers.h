#pragma once
// Run mode's black windows over whatever the primary monitor does not show,
// so that no desktop shows beside the scene: topmost but always below the
// scene's window, never activated, no pointer.  A left click on one is sent
// to the main window as kCoverClickMessage.

#include <windows.h>

#include <vector>

namespace win32 {

constexpr UINT kCoverClickMessage = WM_APP + 2;

// A rectangle of the virtual screen, right and bottom exclusive.
struct ScreenRect {
  long left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct MonitorArea {
  ScreenRect rect;
  bool primary = false;
  friend bool operator==(const MonitorArea&, const MonitorArea&) = default;
};

// The monitors' rectangles in physical pixels, in the system's order.
std::vector<MonitorArea> monitorAreas();

// What the covers must hide: every monitor's area outside the primary's,
// each as at most four bands (above, below, left of and right of the
// primary's rectangle).  A monitor that shows the same as the primary, or
// lies inside it, needs none.  Without a primary nothing is covered (the
// scene's window is then where the system put it, and black over every
// monitor would hide it).
std::vector<ScreenRect> coverRectangles(const std::vector<MonitorArea>& monitors);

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
