/*
 * Prints one fixed sentence to standard error, and neither reads nor changes any setting.
 */
#include "platform/linux/password.h"

#include <cstdio>

namespace linux_shell {

void sayNoPasswordOfItsOwn() {
  std::fprintf(stderr,
               "This host has no screen-saver password of the saver's own: the screen locker "
               "checks the user's password.\n");
}

}  // namespace linux_shell
