#include "settings/user_key_store.h"

#ifdef _WIN32
#include "settings/registry_key_store.h"
#else
#include "settings/file_key_store.h"
#endif

namespace settings {

std::unique_ptr<KeyStore> makeUserKeyStore() {
#ifdef _WIN32
  return std::make_unique<RegistryKeyStore>();
#else
  // With no home folder at all, no key opens: loads give the defaults and
  // saves report that they failed.
  return std::make_unique<FileKeyStore>(FileKeyStore::userConfigRoot().value_or(std::filesystem::path()));
#endif
}

}  // namespace settings
