// The settings file's lock, read and atomic replace on POSIX systems.
#include "settings/file_ops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace settings::fileops {

namespace {

std::string systemReason(int error) { return std::generic_category().message(error); }

// What kind of file is in the way, for a message.
std::string notRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a pipe, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  return "it is not a regular file";
}

// The file a chain of symbolic links finally names (the path itself when it
// is no link); a link's relative target is relative to the link's folder.
std::filesystem::path followLinks(std::filesystem::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

bool writeAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

}  // namespace

std::unique_ptr<ExclusiveLock> ExclusiveLock::waitFor(const std::filesystem::path& lockFile, Outcome& outcome,
                                                         std::string& reason) {
  outcome = Outcome::Failed;
  // Non-blocking open: whatever stands at the lock file's name cannot hold us.
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) {
    reason = systemReason(errno);
    return nullptr;
  }
  int r;
  do r = ::flock(fd, LOCK_EX);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    reason = systemReason(errno);
    ::close(fd);
    return nullptr;
  }
  outcome = Outcome::Held;
  return std::unique_ptr<ExclusiveLock>(new ExclusiveLock(fd));
}

ExclusiveLock::~ExclusiveLock() { ::close(int(handle_)); }  // closing releases the lock

ReadResult readWholeFile(const std::filesystem::path& file, std::string& content, std::string& reason) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // A file where a folder on the way should be: this file is not there.
    if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
    reason = systemReason(errno);
    return ReadResult::Failed;
  }
  struct stat st {};
  ReadResult result = ReadResult::Failed;
  if (::fstat(fd, &st) != 0) {
    reason = systemReason(errno);
  } else if (!S_ISREG(st.st_mode)) {
    reason = notRegular(st.st_mode);
  } else if (std::uintmax_t(st.st_size) > kMaxFileSize) {
    reason = "it is larger than 1 MiB";
  } else {
    // Read up to one byte past the limit: a file that grew meanwhile is
    // refused too, never read without end.
    std::string data;
    std::vector<char> buffer(64 * 1024);
    result = ReadResult::Read;
    while (data.size() <= kMaxFileSize) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reason = systemReason(errno);
        result = ReadResult::Failed;
        break;
      }
      if (n == 0) break;
      data.append(buffer.data(), std::size_t(n));
    }
    if (result == ReadResult::Read && data.size() > kMaxFileSize) {
      reason = "it is larger than 1 MiB";
      result = ReadResult::Failed;
    }
    if (result == ReadResult::Read) content = std::move(data);
  }
  ::close(fd);
  return result;
}

bool replaceAtomically(const std::filesystem::path& target, const std::string& content, std::string& reason) {
  const std::filesystem::path file = followLinks(target);
  mode_t mode = 0600;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      reason = notRegular(st.st_mode);
      return false;
    }
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    reason = systemReason(errno);
    return false;
  }
  std::string temp = file.string() + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    reason = systemReason(errno);
    return false;
  }
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // The folder is not synced: after a crash the old file or the new one is
  // there, whole, either of which is a good state.
  if (ok && ::rename(temp.c_str(), file.c_str()) == 0) return true;
  if (ok) error = errno;
  ::unlink(temp.c_str());
  reason = systemReason(error ? error : EIO);
  return false;
}

bool canCreate(const std::filesystem::path& path, std::string& reason) {
  std::filesystem::path folder = path.parent_path();
  while (!folder.empty()) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        reason = "'" + folder.string() + "' is not a folder";
        return false;
      }
      if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        reason = "the folder '" + folder.string() + "' cannot be written (" + systemReason(errno) + ")";
        return false;
      }
      return true;
    }
    if (errno != ENOENT && errno != ENOTDIR) {
      reason = "the folder '" + folder.string() + "' cannot be reached (" + systemReason(errno) + ")";
      return false;
    }
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  reason = "no folder on its way exists";
  return false;
}

bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::string& reason) {
  // A second name first, which fails on an existing one; then the old name
  // goes.  A symbolic link is moved as the link itself.
  if (::link(from.c_str(), to.c_str()) != 0) {
    reason = systemReason(errno);
    return false;
  }
  if (::unlink(from.c_str()) != 0) {
    reason = systemReason(errno);
    ::unlink(to.c_str());
    return false;
  }
  return true;
}

}  // namespace settings::fileops
