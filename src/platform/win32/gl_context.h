#pragma once
// The viewer's drawing context: a WGL context on the main window's own
// client area.  It draws into the main window itself rather than a child
// window of its own, because a child window's OpenGL picture is drawn off
// screen under Wine and never shows.  The wgl entry points come from the GL
// library loaded at run time.

#include <windows.h>

#include <string>

#include "render/scene_view.h"

namespace win32 {

class GlViewer {
 public:
  GlViewer() = default;
  ~GlViewer();
  GlViewer(const GlViewer&) = delete;
  GlViewer& operator=(const GlViewer&) = delete;

  // Takes over the client area of window (whose class has CS_OWNDC),
  // chooses the pixel format and makes the context current, with the wgl
  // routines of the OpenGL library that view loaded; without one (view
  // null) there is no context and nothing is painted.  Throws
  // std::runtime_error with the system's message when the format or the
  // context cannot be made.
  void attach(HWND window, const render::SceneView* view);
  bool hasContext() const { return context_ != nullptr; }
  // Makes the context current again (before releasing what lives in it).
  void makeCurrent();
  // Releases the context and the device context (the window stays).
  void destroy();
  // Shows the frame just drawn.
  void swapBuffers();

  HWND handle() const { return window_; }
  // Asks for one frame; requests merge while one is pending.
  void requestRepaint();
  // Horizontal pixels per inch of the window's device.
  int pixelsPerInchX() const;
  // The chosen format's colour bits.
  int colorBits() const { return colorBits_; }

 private:
  void choosePixelFormat();

  using CreateContextFn = HGLRC(WINAPI*)(HDC);
  using MakeCurrentFn = BOOL(WINAPI*)(HDC, HGLRC);
  using DeleteContextFn = BOOL(WINAPI*)(HGLRC);
  CreateContextFn createContext_ = nullptr;
  MakeCurrentFn makeCurrent_ = nullptr;
  DeleteContextFn deleteContext_ = nullptr;

  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
  int colorBits_ = 0;
};

}  // namespace win32
