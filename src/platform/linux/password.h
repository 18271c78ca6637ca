#pragma once
// Passwords on this host: the screen locker checks the user's password, so
// the saver has none of its own to check or change.

namespace linux_shell {

// Says so on standard error: what the password change does on this host.
void sayNoPasswordOfItsOwn();

}  // namespace linux_shell
