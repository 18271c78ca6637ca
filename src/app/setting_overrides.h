#pragma once
// Settings given on the command line for one run: a key store that answers
// them in place of the stored values and refuses every write, so they are
// never kept.  Values that were not given come from the user's store.

#include <cstdint>
#include <optional>
#include <string>

#include "settings/key_store.h"

namespace app {

struct SettingOverrides {
  std::optional<std::int32_t> speed{}, clock{}, rot{}, star{};
  bool any() const { return speed || clock || rot || star; }
  friend bool operator==(const SettingOverrides&, const SettingOverrides&) = default;
};

class OverridingKeyStore final : public settings::KeyStore {
 public:
  OverridingKeyStore(settings::KeyStore& stored, const SettingOverrides& overrides)
      : stored_(stored), overrides_(overrides) {}

  // A store that cannot be opened still answers the given values; the others
  // then read as missing and take their defaults.
  bool openOrCreate(const std::string& keyPath) override;
  settings::StoredValue read(const std::string& name) override;
  bool writeInt32(const std::string& name, std::int32_t value) override { return false; }
  void close() override;
  std::string location(const std::string& keyPath) const override { return stored_.location(keyPath); }

 private:
  settings::KeyStore& stored_;
  SettingOverrides overrides_;
  bool storedOpen_ = false;
};

}  // namespace app
