#pragma once
// Small questions about X windows that the host's parts share.

#include <X11/Xlib.h>

namespace x11 {

// A pointer shape that shows nothing.
Cursor makeBlankCursor(Display* dpy, Window window);
// The window's size; false when it is gone.
bool windowSize(Display* dpy, Window window, int& width, int& height);
// The window that window lies in; 0 when that is the root (or on an error).
Window parentBelowRoot(Display* dpy, Window window);

}  // namespace x11
