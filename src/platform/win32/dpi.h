#pragma once
// Pixels per inch of a window and the frame around a client area at that
// density.  The per-monitor calls are looked up at run time, so the program
// still starts on systems older than them (the screen's density then).

#include <windows.h>

#include "dialog/layout.h"

namespace win32 {

using dialog::kDesignDpi;
// v design pixels at dpi, rounded to the nearest pixel.
using dialog::scaleToDpi;

// The density of the monitor the window is on (the system's for nullptr).
unsigned windowDpi(HWND window);

// The window size that gives a client area of width x height with this frame.
SIZE frameSizeFor(int width, int height, DWORD style, DWORD exStyle, unsigned dpi);

// A system metric (SM_CXMENUCHECK and the like) at that density.
int systemMetricForDpi(int index, unsigned dpi);

}  // namespace win32
