#pragma once
// The viewer's window and its OpenGL drawing context on GLX: a
// double-buffered RGBA visual with the deepest depth buffer offered.  The
// glX entry points come from the GL library loaded at run time (the
// program links none); without them the window is made with the screen's
// own visual and no context, and nothing is drawn.

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <stdexcept>

#include "app/host.h"

namespace x11 {

class GlxError : public app::HostError {
 public:
  using app::HostError::HostError;
};

class GlxWindow {
 public:
  // Finds a glX entry point by name in the loaded GL library (nullptr when
  // there is none).
  using Resolve = void* (*)(const char* name, const void* from);

  // An unmapped window of the given parent and size, its context current;
  // throws GlxError when the server has no GLX, no visual fits or no
  // context can be made.
  // overrideRedirect: no window manager between the window and the screen,
  // given at creation because compositors look at it only then.
  GlxWindow(Display* dpy, Window parent, int width, int height, bool overrideRedirect, Resolve resolve,
            const void* from);
  ~GlxWindow();
  GlxWindow(const GlxWindow&) = delete;
  GlxWindow& operator=(const GlxWindow&) = delete;

  Window window() const { return window_; }
  bool hasContext() const { return context_ != nullptr; }
  int colourBits() const { return colourBits_; }  // red + green + blue
  void makeCurrent();
  void swapBuffers();

 private:
  struct Glx {
    decltype(&::glXChooseVisual) chooseVisual = nullptr;
    decltype(&::glXGetConfig) getConfig = nullptr;
    decltype(&::glXCreateContext) createContext = nullptr;
    decltype(&::glXDestroyContext) destroyContext = nullptr;
    decltype(&::glXMakeCurrent) makeCurrent = nullptr;
    decltype(&::glXSwapBuffers) swapBuffers = nullptr;
    bool complete() const;
  };
  XVisualInfo* chooseVisual();
  void createWindow(Window parent, int width, int height, bool overrideRedirect, Visual* visual, int depth);

  Display* dpy_;
  Glx glx_;
  Window window_ = 0;
  Colormap colormap_ = 0;
  GLXContext context_ = nullptr;
  int colourBits_ = 0;
};

}  // namespace x11
