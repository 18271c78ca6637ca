// Where the X11 host's window stands: full screen over the primary monitor
// with covers over the others, or inside a preview's or XScreenSaver's
// window.
#include "platform/x11/host.h"

#include <X11/Xatom.h>

#include <algorithm>

#include "platform/x11/gl_context.h"
#include "platform/x11/window_tree.h"
#include "platform/x11/x_errors.h"

namespace x11 {

void X11Host::setNormalBounds(int left, int top, int width, int height) {
  // Only a window that is not maximized uses them; the full-screen window
  // follows the screen instead.
  if (viewer_ && placement_ == Placement::TopLevel)
    XMoveResizeWindow(dpy_, viewer_->window(), left, top, unsigned(width), unsigned(height));
}

void X11Host::makeFullScreenWindow() {
  if (!viewer_) return;
  if (embedInto_) {
    placement_ = Placement::Embedded;
    follow(embedInto_);
    return;
  }
  placement_ = Placement::FullScreen;
  if (randr_.emulated()) askForFullScreen();  // XWayland
  if (!blank_) blank_ = makeBlankCursor(dpy_, viewer_->window());
  // Monitors that come, go or change while it runs are followed.
  randr_.watchChanges();
  arrangeMonitors();
}

void X11Host::arrangeMonitors() {
  arrangePending_ = false;
  // The scene on the primary monitor, black over whatever the others show
  // beside it.
  const std::vector<Monitor> monitors = randr_.monitors();
  const Monitor primary = monitors.front();
  if (!(primary == primary_)) {
    primary_ = primary;
    XMoveResizeWindow(dpy_, viewer_->window(), primary_.x, primary_.y, unsigned(std::max(1, primary_.width)),
                      unsigned(std::max(1, primary_.height)));
  }
  covers_.place(coverRects(primary_, {monitors.begin() + 1, monitors.end()}), blank_);
  keepSceneOnTop();
  if (covers_.shown()) covers_.map();
}

void X11Host::keepSceneOnTop() {
  if (!viewer_) return;
  // The covers stand right below the scene's window (or the frame a window
  // manager put around it), never above: where a cover and the scene meet
  // (a mirror of the primary), the scene shows.
  Window top = viewer_->window();
  ErrorTrap trap(dpy_);
  while (const Window parent = parentBelowRoot(dpy_, top)) top = parent;
  XRaiseWindow(dpy_, top);
  covers_.stackBelow(top);
  XFlush(dpy_);
}

void X11Host::askForFullScreen() {
  // Read by the window manager when the window is first mapped.
  const Window w = viewer_->window();
  Atom states[] = {XInternAtom(dpy_, "_NET_WM_STATE_FULLSCREEN", False),
                   XInternAtom(dpy_, "_NET_WM_STATE_ABOVE", False)};
  XChangeProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(states), 2);
  // No frame: _MOTIF_WM_HINTS with the decorations flag and none of them.
  long motif[5] = {2, 0, 0, 0, 0};
  const Atom hints = XInternAtom(dpy_, "_MOTIF_WM_HINTS", False);
  XChangeProperty(dpy_, w, hints, hints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
}

void X11Host::becomePreviewChild(app::WindowHandle preview) {
  if (!viewer_) return;
  placement_ = Placement::Preview;
  follow(Window(preview));
  applyCursor();
}

void X11Host::follow(Window parent) {
  int width = 1, height = 1;
  if (!windowSize(dpy_, parent, width, height)) {
    quit_ = true;  // the window is already gone
    return;
  }
  parent_ = parent;
  ErrorTrap trap(dpy_);
  // Its size changes and its end reach the saver.
  XSelectInput(dpy_, parent_, StructureNotifyMask);
  XReparentWindow(dpy_, viewer_->window(), parent_, 0, 0);
  if (placement_ == Placement::Embedded) {
    // Keys and clicks pass through to XScreenSaver's window.
    XSelectInput(dpy_, viewer_->window(), StructureNotifyMask | ExposureMask | VisibilityChangeMask);
  }
  XMoveResizeWindow(dpy_, viewer_->window(), 0, 0, unsigned(width), unsigned(height));
  if (trap.failed()) quit_ = true;
}

}  // namespace x11
