#pragma once
// The viewer's window and its OpenGL drawing context on GLX: a
// double-buffered RGBA visual with the deepest depth buffer offered.

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <stdexcept>

namespace x11 {

class GlxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GlxWindow {
 public:
  // An unmapped window of the given parent and size; throws GlxError when
  // no visual fits or no context can be made.
  GlxWindow(Display* dpy, Window parent, int width, int height);
  ~GlxWindow();
  GlxWindow(const GlxWindow&) = delete;
  GlxWindow& operator=(const GlxWindow&) = delete;

  Window window() const { return window_; }
  int depthBits() const { return depthBits_; }
  int colourBits() const { return colourBits_; }  // red + green + blue
  void makeCurrent();
  void swapBuffers();

 private:
  Display* dpy_;
  Window window_ = 0;
  Colormap colormap_ = 0;
  GLXContext context_ = nullptr;
  int depthBits_ = 0;
  int colourBits_ = 0;
};

}  // namespace x11
