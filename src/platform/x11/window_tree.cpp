/*
 * Helpers that query or create X resources on the caller's connection and keep nothing themselves.
 */
#include "platform/x11/window_tree.h"

#include "platform/x11/x_errors.h"

namespace x11 {

Cursor makeBlankCursor(Display* dpy, Window window) {
  static const char bits[1] = {0};
  // The single clear bit serves as both shape and mask; a clear mask bit leaves its pixel undrawn.
  Pixmap empty = XCreateBitmapFromData(dpy, window, bits, 1, 1);
  XColor black{};
  Cursor cursor = XCreatePixmapCursor(dpy, empty, empty, &black, &black, 0, 0);
  XFreePixmap(dpy, empty);
  return cursor;
}

bool windowSize(Display* dpy, Window window, int& width, int& height) {
  ErrorTrap trap(dpy);
  XWindowAttributes wa{};
  const Status ok = XGetWindowAttributes(dpy, window, &wa);
  // On failure width and height keep the caller's values.
  if (trap.failed() || !ok) return false;
  width = wa.width;
  height = wa.height;
  return true;
}

Window parentBelowRoot(Display* dpy, Window window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, window, &root, &parent, &children, &count)) return 0;
  // Xlib allocates the child list even though only the parent is wanted.
  if (children) XFree(children);
  return parent == root ? 0 : parent;
}


}  // namespace x11
