#pragma once
// The viewer: a child window filling the main window, with a WGL drawing
// context.  Repaint requests merge into one WM_PAINT; each paint draws one
// whole frame through the callback and swaps the buffers.

#include <windows.h>

#include <functional>
#include <string>

namespace win32 {

class GlViewer {
 public:
  GlViewer() = default;
  ~GlViewer();
  GlViewer(const GlViewer&) = delete;
  GlViewer& operator=(const GlViewer&) = delete;

  // Makes the window inside parent (filling its client area), chooses the
  // pixel format and makes the context current.  Throws std::runtime_error
  // with the system's message when the format or the context cannot be made.
  void create(HINSTANCE instance, HWND parent);
  // Releases the context and destroys the window.
  void destroy();

  HWND handle() const { return window_; }
  // Asks for one frame; requests merge while one is pending.
  void requestRepaint();
  // Horizontal pixels per inch of the window's device.
  int pixelsPerInchX() const;
  // Preview mode: no mouse-pointer shape over the viewer.
  void hidePointerShape() { noPointer_ = true; }
  // The chosen format's bits, for diagnostics and tests.
  int colorBits() const { return colorBits_; }
  int depthBits() const { return depthBits_; }

  // Called with the context current; the viewer swaps afterwards.
  std::function<void(int width, int height)> onPaint;
  std::function<void()> onClick;              // left click on the viewer
  std::function<bool(wchar_t)> onCharacter;   // true when taken
  std::function<void()> onFrameShown;         // after each swap

 private:
  static LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT handle(UINT message, WPARAM wp, LPARAM lp);
  void paint();
  void choosePixelFormat();

  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
  int colorBits_ = 0;
  int depthBits_ = 0;
  bool painting_ = false;
  bool leftDown_ = false;
  bool noPointer_ = false;
};

// Text of the calling thread's last system error (FormatMessage).
std::string LastErrorText();

}  // namespace win32
