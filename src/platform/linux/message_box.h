#pragma once
// GTK for the message box and the Properties dialog, started only when
// first needed and only where a display is available.

#include <string>

namespace linux_shell {

// True when GTK could be started on the display.
bool gtkAvailable();

// A modal message box with an OK button; standard error where GTK cannot
// start.  With SAVER_DIAGNOSTICS=1 the text also goes to standard error.
void showMessageBox(const std::string& text);

}  // namespace linux_shell
