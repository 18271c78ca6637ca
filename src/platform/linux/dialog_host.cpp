#include "platform/linux/dialog_host.h"

#include <cstdio>

#include "platform/linux/message_box.h"
#include "platform/linux/password.h"
#include "platform/linux/properties_dialog.h"

namespace linux_shell {

void DialogHost::changeScreenSavePassword(app::WindowHandle) { sayNoPasswordOfItsOwn(); }

void DialogHost::showMessage(const std::string& text) {
  if (messagesAreBoxes()) return showMessageBox(text);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// The GTK dialog stands alone: an owner named on the command line is not used here.
void DialogHost::showPropertiesDialog(app::WindowHandle) {
  runPropertiesDialog(store_);
  // The dialog told the user of any settings problem; what the program
  // finds after it goes to standard error, not into a second box.
  dialogShown_ = true;
}

}  // namespace linux_shell
