// The X11 host's hold on the keyboard and the pointer in run mode, and the
// pointer's shape.
#include "platform/x11/host.h"

#include <chrono>
#include <thread>

#include "app/diagnostics.h"
#include "platform/x11/gl_context.h"
#include "platform/x11/window_tree.h"

namespace x11 {

// --- pointer, password -------------------------------------------------------

void X11Host::cursorStep(int delta) {
  cursorCount_ += delta;
  applyCursor();
}

void X11Host::applyCursor() {
  if (!viewer_) return;
  const bool hidden = cursorCount_ < 0 || placement_ == Placement::Preview;
  if (hidden) {
    if (!blank_) blank_ = makeBlankCursor(dpy_, viewer_->window());
    XDefineCursor(dpy_, viewer_->window(), blank_);
  } else {
    XUndefineCursor(dpy_, viewer_->window());
  }
  if (grabbed_) XChangeActivePointerGrab(dpy_, ButtonPressMask, hidden ? blank_ : None, CurrentTime);
  XFlush(dpy_);
}

// The screen locker checks passwords on this host; the saver has none.

X11Host::HeldElsewhere X11Host::grabInput() {
  // On the root window: it is always viewable, so the grabs can be had
  // before the saver's own window is shown, and they stay the same when it
  // is.  Events on the saver's windows still reach them (owner events); a
  // click on another monitor's cover ends the saver as one on the scene does.
  const Window root = DefaultRootWindow(dpy_);
  // Another client may hold a grab for a moment; screen lockers give it
  // about a second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  bool told = false;
  for (;;) {
    const int keyboard = XGrabKeyboard(dpy_, root, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    const int pointer = XGrabPointer(dpy_, root, True, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                                     cursorCount_ < 0 ? blank_ : None, CurrentTime);
    if (keyboard == GrabSuccess && pointer == GrabSuccess) {
      grabbed_ = true;
      XFlush(dpy_);
      return {};
    }
    if (keyboard == GrabSuccess) XUngrabKeyboard(dpy_, CurrentTime);
    if (pointer == GrabSuccess) XUngrabPointer(dpy_, CurrentTime);
    const HeldElsewhere held{keyboard != GrabSuccess, pointer != GrabSuccess};
    if (std::chrono::steady_clock::now() >= deadline) {
      XFlush(dpy_);
      return held;
    }
    if (!told && app::Diagnostics::enabledByEnvironment()) {
      told = true;
      writeDiagnosticsLine("waiting for the keyboard and pointer grabs");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string X11Host::claimInput() {
  if (grabbed_) return {};
  const HeldElsewhere held = grabInput();
  if (!held.keyboard && !held.pointer) return {};
  const char* what = held.keyboard && held.pointer ? "both the keyboard and the pointer"
                     : held.keyboard               ? "the keyboard"
                                                   : "the pointer";
  return std::string("The screen saver does not start: another program holds ") + what +
         " (an X input grab).  Run mode covers the screen only when it has both, so that a key or a click "
         "always ends it.";
}

void X11Host::takeInput() {
  if (placement_ != Placement::FullScreen || !viewer_) return;
  if (mapped_) {
    const Window w = viewer_->window();
    XRaiseWindow(dpy_, w);
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
  }
  // Held since the start, unless a message box borrowed them; a grab that
  // another client took meanwhile leaves the saver running without.
  if (!grabbed_) grabInput();
  XFlush(dpy_);
}

void X11Host::releaseInput() {
  if (!grabbed_) return;
  XUngrabKeyboard(dpy_, CurrentTime);
  XUngrabPointer(dpy_, CurrentTime);
  XFlush(dpy_);
  grabbed_ = false;
}

}  // namespace x11
