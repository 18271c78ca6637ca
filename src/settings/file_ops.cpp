#include "settings/file_ops.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace settings::fileops {

ReadResult readWholeFile(const std::filesystem::path& file, std::string& content) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return ec ? ReadResult::Failed : ReadResult::Missing;
  std::ifstream in(file, std::ios::binary);
  if (!in) return ReadResult::Failed;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return ReadResult::Failed;
  content = buffer.str();
  return ReadResult::Read;
}

#ifdef _WIN32

std::unique_ptr<ExclusiveLock> ExclusiveLock::acquire(const std::filesystem::path& lockFile) {
  HANDLE h = CreateFileW(lockFile.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  OVERLAPPED at{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    CloseHandle(h);
    return nullptr;
  }
  return std::unique_ptr<ExclusiveLock>(new ExclusiveLock(reinterpret_cast<std::intptr_t>(h)));
}

ExclusiveLock::~ExclusiveLock() {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED at{};
  UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
}

bool replaceAtomically(const std::filesystem::path& target, const std::string& content) {
  std::filesystem::path temp = target;
  temp += ".tmp";
  HANDLE h = CreateFileW(temp.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(h, content.data(), DWORD(content.size()), &written, nullptr) &&
                  written == content.size() && FlushFileBuffers(h);
  CloseHandle(h);
  // A reader that holds the file open for a moment (one without our lock)
  // makes the replace fail with a sharing violation; wait for it briefly.
  for (int attempt = 0; ok && attempt < 100; ++attempt) {
    if (MoveFileExW(temp.wstring().c_str(), target.wstring().c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) break;
    Sleep(10);
  }
  DeleteFileW(temp.wstring().c_str());
  return false;
}

#else

std::unique_ptr<ExclusiveLock> ExclusiveLock::acquire(const std::filesystem::path& lockFile) {
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  int r;
  do r = ::flock(fd, LOCK_EX);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<ExclusiveLock>(new ExclusiveLock(fd));
}

ExclusiveLock::~ExclusiveLock() { ::close(int(handle_)); }  // closing releases the lock

namespace {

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

bool replaceAtomically(const std::filesystem::path& target, const std::string& content) {
  std::filesystem::path temp = target;
  temp += ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A leftover temporary file may carry a wider mode.
  bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  // The folder is not synced: after a crash the old file or the new one is
  // there, whole, either of which is a good state.
  if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

#endif

}  // namespace settings::fileops
