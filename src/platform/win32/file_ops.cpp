// The settings file's lock, read and atomic replace on Windows.
#include "settings/file_ops.h"

#include <windows.h>

namespace settings::fileops {

namespace {

// The system's message for the code, or "error 5" for a code 5 that has no text. Callers read
// GetLastError() before any clean-up that could change it.
std::string systemReason(DWORD error) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = n && text ? std::string(text, n) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  // System messages end in a full stop and a line break; both go, so the reason can stand inside a
  // longer sentence.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  return out;
}

}  // namespace

// Blocks until the lock is held. On failure it returns null with a reason, and outcome stays
// Failed, as set at the start.
std::unique_ptr<ExclusiveLock> ExclusiveLock::waitFor(const std::filesystem::path& lockFile, Outcome& outcome,
                                                         std::string& reason) {
  outcome = Outcome::Failed;
  // Full sharing lets other processes open the same file and queue at the lock instead of failing
  // here. OPEN_ALWAYS creates the file when it is missing.
  HANDLE h = CreateFileW(lockFile.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason = systemReason(GetLastError());
    return nullptr;
  }
  OVERLAPPED at{};
  // Without LOCKFILE_FAIL_IMMEDIATELY the call waits for the current holder. It locks one byte at
  // offset 0, which Windows allows even when the file is empty.
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    reason = systemReason(GetLastError());
    CloseHandle(h);
    return nullptr;
  }
  outcome = Outcome::Held;
  // From here the object owns the handle and closes it in its destructor.
  return std::unique_ptr<ExclusiveLock>(new ExclusiveLock(reinterpret_cast<std::intptr_t>(h)));
}

ExclusiveLock::~ExclusiveLock() {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED at{};
  // The range must be exactly the one that was locked: one byte at offset 0.
  UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
}

// Changes content only when the whole file was read; a missing file is reported apart from a
// failure and sets no reason.
ReadResult readWholeFile(const std::filesystem::path& file, std::string& content, std::string& reason) {
  HANDLE h = CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder on the way that is not there: the file is missing too, as POSIX says.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ReadResult::Missing;
    // Opening a folder this way fails with a mere access error, so the attributes are asked for a
    // clearer reason. INVALID_FILE_ATTRIBUTES has all bits set and would pass the folder test,
    // hence the second comparison.
    reason = (GetFileAttributesW(file.wstring().c_str()) & FILE_ATTRIBUTE_DIRECTORY) &&
                     GetFileAttributesW(file.wstring().c_str()) != INVALID_FILE_ATTRIBUTES
                 ? "it is a folder, not a file"
                 : systemReason(error);
    return ReadResult::Failed;
  }
  ReadResult result = ReadResult::Failed;
  LARGE_INTEGER size{};
  // Pipes and devices have no fixed size to read up to, so they are turned away before the size is
  // asked.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    reason = "it is not a regular file";
  } else if (!GetFileSizeEx(h, &size)) {
    reason = systemReason(GetLastError());
  } else if (std::uintmax_t(size.QuadPart) > kMaxFileSize) {
    reason = "it is larger than 1 MiB";
  } else {
    std::string data(std::size_t(size.QuadPart), '\0');
    DWORD got = 0;
    // An empty file counts as read without a ReadFile call. The size limit above keeps the cast to
    // DWORD lossless.
    if (data.empty() || (ReadFile(h, data.data(), DWORD(data.size()), &got, nullptr) && got == data.size())) {
      content = std::move(data);
      result = ReadResult::Read;
    } else {
      reason = systemReason(GetLastError());
    }
  }
  CloseHandle(h);
  return result;
}

// Writes the content to a file beside the target, flushes it, then moves it over the target, so a
// failed write leaves the old file as it was. The shared folder keeps the move on one volume. The
// name is fixed, target plus ".tmp", so two writers at once would collide; callers need to take
// turns.
bool replaceAtomically(const std::filesystem::path& target, const std::string& content, std::string& reason) {
  std::filesystem::path temp = target;
  temp += ".tmp";
  // Nobody else may open the file while it is written, and CREATE_ALWAYS empties one left over
  // from an earlier run.
  HANDLE h = CreateFileW(temp.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason = systemReason(GetLastError());
    return false;
  }
  DWORD written = 0;
  const bool ok = WriteFile(h, content.data(), DWORD(content.size()), &written, nullptr) &&
                  written == content.size() && FlushFileBuffers(h);
  // Taken before CloseHandle, which may change the last error.
  DWORD error = ok ? 0 : GetLastError();
  // The handle shares nothing, so it must be closed before the file can be moved.
  CloseHandle(h);
  // A reader that holds the file open for a moment (one without our lock)
  // makes the replace fail with a sharing violation; wait for it briefly.
  for (int attempt = 0; ok && attempt < 100; ++attempt) {
    if (MoveFileExW(temp.wstring().c_str(), target.wstring().c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    error = GetLastError();
    // Only errors that a passing reader can cause are retried, up to 100 times 10 ms apart, about
    // a second in all; others end the loop at once.
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) break;
    Sleep(10);
  }
  // Reached after a failed write, which skips the loop, as well as after a failed move; neither
  // leaves the temporary file behind on purpose.
  DeleteFileW(temp.wstring().c_str());
  reason = systemReason(error);
  return false;
}

bool canCreate(const std::filesystem::path& path, std::string& reason) {
  // Windows tells by trying; only a file in the way of a folder is known here.
  std::filesystem::path folder = path.parent_path();
  // Climbs to the nearest thing that exists: for C:\a\b\c.ini with only C:\a present, b is passed
  // over and C:\a gives true. Permissions are not looked at.
  while (!folder.empty()) {
    const DWORD attributes = GetFileAttributesW(folder.wstring().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
      reason = "'" + folder.string() + "' is not a folder";
      return false;
    }
    // A root is its own parent, so without this the climb would never end.
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  reason = "no folder on its way exists";
  return false;
}

bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::string& reason) {
  // MOVEFILE_REPLACE_EXISTING is left out, so an existing target makes the call fail and both
  // files stay.
  if (MoveFileExW(from.wstring().c_str(), to.wstring().c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  reason = systemReason(GetLastError());
  return false;
}

}  // namespace settings::fileops
