#pragma once
// A small process that outlives the saver and puts the display mode back
// when the saver ends without doing so itself: killed, crashed or ended by
// a signal whose handler could not safely talk to the X server.  It takes
// back the saver's own switch of the main monitor and nothing else.

#include <string>

namespace x11 {

class ModeGuardian {
 public:
  ModeGuardian() = default;
  ModeGuardian(const ModeGuardian&) = delete;
  ModeGuardian& operator=(const ModeGuardian&) = delete;
  ~ModeGuardian();

  // Forks the guardian, which notes the display's layout through a
  // connection of its own and then waits for this process to end.  Call
  // while the process has one thread and before it opens the display, so
  // the guardian holds no copy of the saver's connection.  False when no
  // guardian runs (no display, no RandR, fork failed).
  bool start(const std::string& displayName);

  // The saver is about to switch the main monitor to that mode (an RRMode);
  // should it end without putting it back, the guardian does, and only that.
  void switching(unsigned long mode);

  // The saver has put the mode back itself: the guardian ends quietly.
  void release();

 private:
  int pipe_ = -1;  // write end; its closing wakes the guardian
};

}  // namespace x11
