/*
 * Answers reads from the overrides first and from the stored settings second. storedOpen_, set by
 * openOrCreate and cleared by close, decides whether the stored settings are consulted at all.
 */
#include "app/setting_overrides.h"

namespace app {

bool OverridingKeyStore::openOrCreate(const std::string& keyPath) {
  storedOpen_ = stored_.openOrCreate(keyPath);
  return storedOpen_ || overrides_.any();
}

settings::StoredValue OverridingKeyStore::read(const std::string& name) {
  // The value names of the settings key.
  const std::optional<std::int32_t>* given = name == "Resolutions" ? &overrides_.speed
                                             : name == "Clock"     ? &overrides_.clock
                                             : name == "Rot"       ? &overrides_.rot
                                             : name == "Star"      ? &overrides_.star
                                                                   : nullptr;
  // Tests whether a value was given, not its size, so an override of 0 still wins.
  if (given && *given) return {settings::StoredValue::Type::Int32, **given, 4};
  return storedOpen_ ? stored_.read(name) : settings::StoredValue{};
}

void OverridingKeyStore::close() {
  // A second close does not reach the stored settings again.
  if (storedOpen_) stored_.close();
  storedOpen_ = false;
}

}  // namespace app
