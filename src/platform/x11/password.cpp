/*
 * Prints one fixed line on standard error and touches no password or setting.
 */
#include "platform/x11/password.h"

#include <cstdio>

namespace x11 {

void sayNoPasswordOfItsOwn() {
  std::fprintf(stderr,
               "This host has no screen-saver password of the saver's own: the screen locker "
               "checks the user's password.\n");
}

}  // namespace x11
