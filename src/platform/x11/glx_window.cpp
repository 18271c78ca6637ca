/*
 * Makes an X window and its OpenGL context by calling glX directly. Construction either ends with
 * the context current or throws, so the other methods use the context without testing for it. One
 * visual serves colormap, window and context, which must agree on it.
 */
#include "platform/x11/glx_window.h"

namespace x11 {

GlxWindow::GlxWindow(Display* dpy, Window parent, int width, int height) : dpy_(dpy) {
  const int screen = DefaultScreen(dpy_);
  // A nonzero GLX_DEPTH_SIZE asks for the largest depth buffer offered;
  // the stencil size left at 0 asks for none.
  int attributes[] = {GLX_RGBA,         GLX_DOUBLEBUFFER, GLX_RED_SIZE,   1,
                      GLX_GREEN_SIZE,   1,                GLX_BLUE_SIZE,  1,
                      GLX_DEPTH_SIZE,   1,                None};
  XVisualInfo* visual = glXChooseVisual(dpy_, screen, attributes);
  if (!visual) throw GlxError("No double-buffered RGBA visual with a depth buffer");
  // The 1 in the request was only a minimum, so the depth actually granted is read back.
  glXGetConfig(dpy_, visual, GLX_DEPTH_SIZE, &depthBits_);
  int red = 0, green = 0, blue = 0;
  glXGetConfig(dpy_, visual, GLX_RED_SIZE, &red);
  glXGetConfig(dpy_, visual, GLX_GREEN_SIZE, &green);
  glXGetConfig(dpy_, visual, GLX_BLUE_SIZE, &blue);
  colourBits_ = red + green + blue;

  colormap_ = XCreateColormap(dpy_, RootWindow(dpy_, screen), visual->visual, AllocNone);
  XSetWindowAttributes wa{};
  wa.colormap = colormap_;
  // Without an explicit border pixel, a visual whose depth differs from the parent's makes
  // XCreateWindow fail with BadMatch.
  wa.border_pixel = 0;
  // Every paint draws a whole frame: the server never clears the window.
  wa.background_pixmap = None;
  wa.event_mask = StructureNotifyMask | ExposureMask | KeyPressMask | ButtonPressMask |
                  FocusChangeMask | VisibilityChangeMask;
  window_ = XCreateWindow(dpy_, parent, 0, 0, unsigned(width > 0 ? width : 1),
                          unsigned(height > 0 ? height : 1), 0, visual->depth, InputOutput,
                          visual->visual, CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask,
                          &wa);
  context_ = glXCreateContext(dpy_, visual, nullptr, True);
  // Freed only after its last use, yet before the check, so success and failure both release it.
  XFree(visual);
  if (!context_) {
    // A throwing constructor skips the destructor, hence the cleanup here.
    XDestroyWindow(dpy_, window_);
    XFreeColormap(dpy_, colormap_);
    throw GlxError("Could not make an OpenGL drawing context");
  }
  makeCurrent();
}

GlxWindow::~GlxWindow() {
  // Detached first, since GLX puts off destroying a context while it is still current.
  glXMakeCurrent(dpy_, None, nullptr);
  if (context_) glXDestroyContext(dpy_, context_);
  if (window_) XDestroyWindow(dpy_, window_);
  if (colormap_) XFreeColormap(dpy_, colormap_);
}

void GlxWindow::makeCurrent() { glXMakeCurrent(dpy_, window_, context_); }

void GlxWindow::swapBuffers() { glXSwapBuffers(dpy_, window_); }

}  // namespace x11
