#pragma once
// The Properties dialog drawn with GTK 3 from the portable dialog model:
// a fixed layout at the described places and sizes, frames for the group
// boxes, and a link label that opens the maker's address with the
// desktop's default handler.

#include "settings/key_store.h"

namespace linux_shell {

// Shows the dialog modally and returns when it is closed.  Without a
// display it says so on standard error and returns.
void runPropertiesDialog(settings::KeyStore& store);

}  // namespace linux_shell
