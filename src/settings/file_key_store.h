#pragma once
// The key store of hosts without a registry: each key is one file under a
// per-user folder, its path mirroring the key path
// (root/Software/Quenvold/ScreenSaver1.reg), in the registry's own
// text-export syntax.  A value of any registry type can therefore be present,
// and it is reported exactly as the registry reports it.
//
// The key is locked against other processes from openOrCreate to close, so
// that a whole load or save is one step for them; each write replaces the
// file atomically and keeps every other line of it.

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
  // root: the per-user configuration folder; empty for none, in which case
  // no key can be opened.
  explicit FileKeyStore(std::filesystem::path root);
  ~FileKeyStore() override;

  // False when the key's file or folder can neither be read nor created.
  // Throws SettingsError naming the file and the line when the file is not
  // in the export syntax; the file is then left as it is.
  bool openOrCreate(const std::string& keyPath) override;
  StoredValue read(const std::string& name) override;
  bool writeInt32(const std::string& name, std::int32_t value) override;
  void close() override;

  static std::filesystem::path fileFor(const std::filesystem::path& root, const std::string& keyPath);
  // $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
  static std::optional<std::filesystem::path> userConfigRoot();
  // The store of the user running this process (under userConfigRoot());
  // with no home folder at all no key opens: loads give the defaults and
  // saves report that they failed.
  static std::unique_ptr<FileKeyStore> forCurrentUser();

 private:
  std::filesystem::path root_;
  std::filesystem::path file_;
  std::string keyPath_;
  std::unique_ptr<fileops::ExclusiveLock> lock_;
  regtext::Document doc_;
};

}  // namespace settings
