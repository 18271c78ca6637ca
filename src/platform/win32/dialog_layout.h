#pragma once
// The Properties dialog's layout at the monitor's density: the portable
// layout of dialog/layout.h, under the names the Win32 view uses.

#include "dialog/layout.h"

namespace win32 {

using dialog::LayoutBox;
using dialog::layoutControl;
using dialog::TextSize;

}  // namespace win32
