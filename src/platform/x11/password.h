#pragma once
// Passwords on this host: the screen locker checks the user's password, so
// the saver has none of its own to check or change.

namespace x11 {

// Says so on standard error: what the password change does on this host.
void sayNoPasswordOfItsOwn();

}  // namespace x11
