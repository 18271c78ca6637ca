#pragma once
// The Windows key store: the registry, under HKEY_CURRENT_USER unless told
// another root (the tests use a key of their own).

#include <windows.h>

#include "settings/key_store.h"

namespace win32 {

class RegistryKeyStore : public settings::KeyStore {
 public:
  explicit RegistryKeyStore(HKEY root = HKEY_CURRENT_USER) : root_(root) {}
  ~RegistryKeyStore() override { close(); }
  RegistryKeyStore(const RegistryKeyStore&) = delete;
  RegistryKeyStore& operator=(const RegistryKeyStore&) = delete;

  bool openOrCreate(const std::string& keyPath) override;
  settings::StoredValue read(const std::string& name) override;
  bool writeInt32(const std::string& name, std::int32_t value) override;
  void close() override;

 private:
  HKEY root_;
  HKEY key_ = nullptr;
};

}  // namespace win32
