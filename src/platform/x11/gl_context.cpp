/*
 * Looks up six glX entry points through the caller's resolve function, then makes an X window,
 * with a current context if all six were found. The visual ties the steps together: it is chosen
 * first, and colormap, window and context are made from it, because X and GLX refuse mismatched
 * ones. Without a context, makeCurrent and swapBuffers do nothing, so they can be called either
 * way. The destructor undoes the steps in reverse.
 */
#include "platform/x11/gl_context.h"

#include <string>
#include <type_traits>

namespace x11 {

// One missing entry counts as having none, so code past this test calls the pointers without null
// checks.
bool GlxWindow::Glx::complete() const {
  return chooseVisual && getConfig && createContext && destroyContext && makeCurrent && swapBuffers;
}

GlxWindow::GlxWindow(Display* dpy, Window parent, int width, int height, bool overrideRedirect, Resolve resolve,
                     const void* from)
    : dpy_(dpy) {
  // decltype(entry) is a reference type here; the reference must come off before the cast to a
  // function pointer.
  const auto find = [&](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(resolve(name, from));
  };
  find(glx_.chooseVisual, "glXChooseVisual");
  find(glx_.getConfig, "glXGetConfig");
  find(glx_.createContext, "glXCreateContext");
  find(glx_.destroyContext, "glXDestroyContext");
  find(glx_.makeCurrent, "glXMakeCurrent");
  find(glx_.swapBuffers, "glXSwapBuffers");
  const int screen = DefaultScreen(dpy_);
  // This path leaves context_ null and colourBits_ 0, and skips the extension query below, so a
  // display without GLX still gets its window.
  if (!glx_.complete()) {
    createWindow(parent, width, height, overrideRedirect, DefaultVisual(dpy_, screen), DefaultDepth(dpy_, screen));
    return;
  }
  // Said in words a user can act on: without the extension no visual of
  // any kind can be had.
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(dpy_, "GLX", &opcode, &event, &error))
    throw GlxError(std::string("The X server of display \"") + DisplayString(dpy_) +
                   "\" offers no OpenGL (it has no GLX extension), so the saver cannot draw there.  Start the "
                   "X server with GLX, or run the saver on a display that has it.");
  XVisualInfo* visual = chooseVisual();
  createWindow(parent, width, height, overrideRedirect, visual->visual, visual->depth);
  context_ = glx_.createContext(dpy_, visual, nullptr, True);
  XFree(visual);
  if (!context_) {
    // The destructor does not run when a constructor throws, so window and colormap are released
    // by hand.
    XDestroyWindow(dpy_, window_);
    XFreeColormap(dpy_, colormap_);
    throw GlxError("Could not make an OpenGL drawing context");
  }
  makeCurrent();
}

XVisualInfo* GlxWindow::chooseVisual() {
  // A nonzero GLX_DEPTH_SIZE asks for the largest depth buffer offered;
  // the stencil size left at 0 asks for none.
  int attributes[] = {GLX_RGBA,       GLX_DOUBLEBUFFER, GLX_RED_SIZE,  1, GLX_GREEN_SIZE, 1,
                      GLX_BLUE_SIZE,  1,                GLX_DEPTH_SIZE, 1, None};
  XVisualInfo* visual = glx_.chooseVisual(dpy_, DefaultScreen(dpy_), attributes);
  if (!visual) throw GlxError("No double-buffered RGBA visual with a depth buffer");
  int red = 0, green = 0, blue = 0;
  glx_.getConfig(dpy_, visual, GLX_RED_SIZE, &red);
  glx_.getConfig(dpy_, visual, GLX_GREEN_SIZE, &green);
  glx_.getConfig(dpy_, visual, GLX_BLUE_SIZE, &blue);
  // Alpha is not counted: 8 bits each of red, green and blue give 24.
  colourBits_ = red + green + blue;
  return visual;
}

void GlxWindow::createWindow(Window parent, int width, int height, bool overrideRedirect, Visual* visual,
                             int depth) {
  colormap_ = XCreateColormap(dpy_, RootWindow(dpy_, DefaultScreen(dpy_)), visual, AllocNone);
  XSetWindowAttributes wa{};
  wa.colormap = colormap_;
  // Needed even at border width 0: the default copies the parent's border, which fails with
  // BadMatch when the depths differ.
  wa.border_pixel = 0;
  // Every paint draws a whole frame: the server never clears the window.
  wa.background_pixmap = None;
  wa.override_redirect = overrideRedirect ? True : False;
  wa.event_mask = StructureNotifyMask | ExposureMask | KeyPressMask | ButtonPressMask | FocusChangeMask |
                  VisibilityChangeMask;
  // X refuses a zero size, and a negative one would turn huge as unsigned; 0 or -5 becomes 1.
  window_ = XCreateWindow(dpy_, parent, 0, 0, unsigned(width > 0 ? width : 1), unsigned(height > 0 ? height : 1),
                          0, depth, InputOutput, visual, CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask | CWOverrideRedirect,
                          &wa);
}

GlxWindow::~GlxWindow() {
  if (context_) {
    glx_.makeCurrent(dpy_, None, nullptr);
    glx_.destroyContext(dpy_, context_);
  }
  if (window_) XDestroyWindow(dpy_, window_);
  if (colormap_) XFreeColormap(dpy_, colormap_);
}

void GlxWindow::makeCurrent() {
  if (context_) glx_.makeCurrent(dpy_, window_, context_);
}

void GlxWindow::swapBuffers() {
  if (context_) glx_.swapBuffers(dpy_, window_);
}

}  // namespace x11
