#include "platform/linux/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace linux_shell {

namespace {

// $XDG_RUNTIME_DIR/quenvold-run-<display>.lock, or the same in the
// temporary folder with the user's id where there is no runtime folder.
std::filesystem::path lockPath(const std::string& displayName) {
  std::string name;
  for (char c : displayName)
    name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && std::filesystem::path(runtime).is_absolute())
    return std::filesystem::path(runtime) / ("quenvold-run-" + name + ".lock");
  return std::filesystem::temp_directory_path() /
         ("quenvold-" + std::to_string(getuid()) + "-run-" + name + ".lock");
}

}  // namespace

bool RunLock::take(const std::string& displayName) {
  // Without a display name no display opens: there is nothing to share,
  // and whatever runs on :0 must not make this saver end as a second one.
  if (displayName.empty()) return true;
  const std::filesystem::path path = lockPath(displayName);
  // O_NOFOLLOW and O_NONBLOCK: nothing planted at that name can redirect
  // or hold the saver.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd_ < 0) return true;
  int r;
  do r = ::flock(fd_, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r == 0) return true;
  const bool busy = errno == EWOULDBLOCK;
  ::close(fd_);
  fd_ = -1;
  return !busy;
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace linux_shell
