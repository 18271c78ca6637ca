#pragma once
// The key store of hosts without a registry: each key is one file under a
// per-user folder, its path mirroring the key path
// (root/Software/Quenvold/ScreenSaver1.reg), in the registry's own
// text-export syntax.  A value of any registry type can therefore be present,
// and it is reported exactly as the registry reports it.
//
// The key is locked against other processes from openOrCreate to close, so
// that a whole load or save is one step for them; each write replaces the
// file atomically and keeps every other line of it, its version line and
// its permission bits.  A symbolic link in the file's place is followed
// and stays.  Nothing here waits long: another process's lock is waited
// for a bounded time, and only a regular file of at most 1 MiB is read.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "settings/file_ops.h"
#include "settings/key_store.h"
#include "settings/reg_text.h"

namespace settings {

class FileKeyStore : public KeyStore {
 public:
  // ReadOnly: the store of a saver that only reads its settings (run mode,
  // a preview): it never makes a folder, a file or a lock, and never waits,
  // since every write of the file replaces it whole.
  enum class Access { ReadWrite, ReadOnly };
  // root: the per-user configuration folder; empty for none, in which case
  // no key can be opened.
  explicit FileKeyStore(std::filesystem::path root, Access access = Access::ReadWrite);
  ~FileKeyStore() override;

  // How long another process's hold on the key is waited for.
  static constexpr std::chrono::milliseconds kLockWait{2000};

  // Throws SettingsUnavailable naming the file, the file then left as it
  // is, when the key's folder cannot be created, another process keeps the
  // lock beyond kLockWait, the file is not a regular file, larger than
  // 1 MiB, unreadable, not in the export syntax (with the line, cause
  // Malformed), or the key's section must be added and the file cannot be
  // written.  ReadOnly: a missing file opens as an empty key, with
  // SettingsUnavailable only when no file could be made there either.
  bool openOrCreate(const std::string& keyPath) override;
  StoredValue read(const std::string& name) override;
  // Throws SettingsUnavailable naming the file and the reason when the file
  // cannot be written.
  bool writeInt32(const std::string& name, std::int32_t value) override;
  void close() override;
  std::string location(const std::string& keyPath) const override;
  // A malformed file goes to "<name>.malformed" beside itself (".malformed.2"
  // and on when taken); never over another file.  nullopt when the file
  // reads (someone mended it meanwhile) or is missing.
  std::optional<std::string> setAside(const std::string& keyPath) override;

  static std::filesystem::path fileFor(const std::filesystem::path& root, const std::string& keyPath);
  // $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
  static std::optional<std::filesystem::path> userConfigRoot();
  // The store of the user running this process (under userConfigRoot());
  // with no home folder at all no key opens: loads give the defaults and
  // saves report that they failed.
  static std::unique_ptr<FileKeyStore> forCurrentUser(Access access = Access::ReadWrite);

 private:
  std::filesystem::path root_;
  Access access_;
  std::filesystem::path file_;
  std::string keyPath_;
  // Writes doc (with a version line) over the file; the document as
  // stored.  Throws SettingsUnavailable when it cannot.
  regtext::Document store(regtext::Document doc);
  bool open(const std::filesystem::path& file, const std::string& keyPath);
  bool write(const std::string& name, std::int32_t value);

  std::unique_ptr<fileops::ExclusiveLock> lock_;
  std::string writeRefusal_;  // why the file cannot be written, when known at open
  regtext::Document doc_;
};

}  // namespace settings
