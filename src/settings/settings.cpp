#include "settings/settings.h"

#include <string>

namespace settings {

namespace {

struct Field {
  const char* name;
  std::int32_t Settings::*member;
  std::int32_t fallback;
};

constexpr Field kFields[] = {
    {"Resolutions", &Settings::speed, 3},
    {"Clock", &Settings::clock, 1},
    {"Rot", &Settings::rot, 0},
    {"Star", &Settings::star, 0},
};

// Closes the store when the operation ends, by return or by error.
struct Closer {
  KeyStore& store;
  ~Closer() { store.close(); }
};

}  // namespace

void LoadSettings(KeyStore& store, Settings& s) {
  bool opened = false;
  try {
    opened = store.openOrCreate(kSettingsKey);
  } catch (const SettingsError& e) {
    // The record is whole whatever the store does.
    for (const auto& f : kFields) s.*f.member = f.fallback;
    throw SettingsUnavailable(e.what());
  }
  if (!opened) {
    for (const auto& f : kFields) s.*f.member = f.fallback;
    return;
  }
  Closer closer{store};
  // A bad value costs only itself: it takes its default and the rest still
  // load; the message names every bad one.
  std::string problems;
  for (const auto& f : kFields) {
    const StoredValue v = store.read(f.name);
    switch (v.type) {
      case StoredValue::Type::Missing: s.*f.member = f.fallback; break;
      case StoredValue::Type::Int32: s.*f.member = v.value; break;
      case StoredValue::Type::Other:
        s.*f.member = f.fallback;
        if (!problems.empty()) problems += '\n';
        problems += std::string(v.size <= 4 ? "Invalid data type for '" : "Failed to get data for '") + f.name + "'";
        break;
    }
  }
  if (!problems.empty()) throw SettingsError(problems);
}

void SaveSettings(KeyStore& store, const Settings& s) {
  const bool opened = store.openOrCreate(kSettingsKey);
  Closer closer{store};
  for (const auto& f : kFields)
    if (!opened || !store.writeInt32(f.name, s.*f.member))
      throw SettingsError(std::string("Failed to set data for '") + f.name + "'");
}

}  // namespace settings
