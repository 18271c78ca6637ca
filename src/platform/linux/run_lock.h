#pragma once
// Run mode's claim on a display: while one saver runs full screen there, a
// second one started on the same display ends at once instead of taking
// the first one's switched mode for the desktop's own.

#include <string>

namespace linux_shell {

class RunLock {
 public:
  RunLock() = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock();

  // False when another saver holds the display.  Where no lock file can be
  // made the saver runs anyway (true): a missing folder must not stop it.
  bool take(const std::string& displayName);

 private:
  int fd_ = -1;
};

}  // namespace linux_shell
