#include "platform/linux/dialog_host.h"

#include "platform/linux/message_box.h"
#include "platform/linux/password.h"
#include "platform/linux/properties_dialog.h"

namespace linux_shell {

void DialogHost::changeScreenSavePassword(app::WindowHandle) { sayNoPasswordOfItsOwn(); }

void DialogHost::showMessage(const std::string& text) { showMessageBox(text); }

// The GTK dialog stands alone: an owner named on the command line is not used here.
void DialogHost::showPropertiesDialog(app::WindowHandle) { runPropertiesDialog(store_); }

}  // namespace linux_shell
