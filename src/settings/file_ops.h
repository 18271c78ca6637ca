#pragma once
// The few file operations the file store needs, on POSIX and on Windows:
// an exclusive lock between processes, a whole-file read and an atomic
// replace.

#include <filesystem>
#include <memory>
#include <string>

namespace settings::fileops {

// An exclusive lock on a lock file, held by this process until destroyed;
// other processes wait for it.
class ExclusiveLock {
 public:
  // Creates the lock file when missing (owner-only) and waits for the lock;
  // nullptr when the file cannot be opened or locked.
  static std::unique_ptr<ExclusiveLock> acquire(const std::filesystem::path& lockFile);
  ~ExclusiveLock();
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  explicit ExclusiveLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

enum class ReadResult { Read, Missing, Failed };
ReadResult readWholeFile(const std::filesystem::path& file, std::string& content);

// Writes content to a temporary file in the target's folder, flushes it to
// the disk and renames it over the target, so that a reader sees either the
// old or the new file whole.  The file is readable and writable by its owner
// only.  False on any failure, the target then unchanged.
bool replaceAtomically(const std::filesystem::path& target, const std::string& content);

}  // namespace settings::fileops
