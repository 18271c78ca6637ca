#pragma once
// The saver's message box (modal, an OK button and the error icon) and the
// system's text for an error.

#include <windows.h>

#include <string>

namespace win32 {

// Owned by owner when it is shown; without an owner the box stays on top,
// so that it is seen over a full-screen window of another program.
void showMessageBox(HWND owner, const std::string& text);

// Text of the calling thread's last system error (FormatMessage).
std::string lastErrorText();

}  // namespace win32
