// The settings file's lock and atomic replace on Windows.
#include "settings/file_ops.h"

#include <windows.h>

namespace settings::fileops {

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

}  // namespace settings::fileops
