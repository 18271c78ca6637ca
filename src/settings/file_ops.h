#pragma once
// The few file operations the file store needs, on POSIX and on Windows:
// an exclusive lock between processes, a whole-file read and an atomic
// replace.  None of them blocks for long: the lock is waited for a bounded
// time, and only regular files of a bounded size are read.  Failures come
// with the system's reason, to be shown to the user.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace settings::fileops {

// Larger than any settings file a person writes; a bigger one is not read.
inline constexpr std::uintmax_t kMaxFileSize = std::uintmax_t(1) << 20;

// An exclusive lock on a lock file, held by this process until destroyed.
class ExclusiveLock {
 public:
  enum class Outcome { Held, Busy, Failed };
  // Creates the lock file when missing (owner-only) and tries for the lock
  // until wait has passed.  nullptr with Busy when another process kept
  // it, with Failed (and reason) when the file cannot be opened or locked.
  static std::unique_ptr<ExclusiveLock> acquire(const std::filesystem::path& lockFile,
                                                std::chrono::milliseconds wait, Outcome& outcome,
                                                std::string& reason);
  ~ExclusiveLock();
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  explicit ExclusiveLock(std::intptr_t handle) : handle_(handle) {}
  // Waits for the lock as long as it takes (Held or Failed).
  static std::unique_ptr<ExclusiveLock> waitFor(const std::filesystem::path& lockFile, Outcome& outcome,
                                                   std::string& reason);
  std::intptr_t handle_;
};

enum class ReadResult { Read, Missing, Failed };
// Reads a regular file of at most kMaxFileSize bytes, opened without
// blocking (a FIFO or a device in its place never holds the caller);
// anything else is Failed with the reason.  A symbolic link is followed.
ReadResult readWholeFile(const std::filesystem::path& file, std::string& content, std::string& reason);

// Writes content to a temporary file in the target's folder, flushes it to
// the disk and renames it over the target, so that a reader sees either the
// old or the new file whole.  A symbolic link is followed and the file it
// names is replaced (in that file's folder), so the link stays a link.  An
// existing file keeps its permission bits; a new one is its owner's only.
// False with the reason on any failure, the target then unchanged.
bool replaceAtomically(const std::filesystem::path& target, const std::string& content, std::string& reason);

// Whether a file could be made at path: its nearest existing folder can be
// written.  False with the reason when not.
bool canCreate(const std::filesystem::path& path, std::string& reason);

// Renames from to the name to, never over an existing file: false with the
// reason (also when to exists), from then unchanged.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::string& reason);

}  // namespace settings::fileops
