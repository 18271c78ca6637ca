#pragma once
// What both Linux shells tell the core about the machine the same way.

#include <string>

namespace linux_shell {

// The current local time in the locale's time format ("21:07:45").
std::string longTimeText();

// The horizontal resolution for a screen of that many pixels and
// millimetres: fallback where the screen reports no size.
int pixelsPerInch(int pixels, int millimetres, int fallback = 96);

}  // namespace linux_shell
