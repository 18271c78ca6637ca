#include "settings/settings.h"

#include <string>

namespace settings {

namespace {

struct Field {
  const char* name;
  std::int32_t Settings::*member;
  std::int32_t fallback;
  const char* fallbackText;  // the default, as the user sees it
};

constexpr Field kFields[] = {
    {"Resolutions", &Settings::speed, 3, "speed 3"},
    {"Clock", &Settings::clock, 1, "the clock shown"},
    {"Rot", &Settings::rot, 0, "Balance"},
    {"Star", &Settings::star, 0, "the star sphere hidden"},
};

std::string sentence(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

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
    const auto* unavailable = dynamic_cast<const SettingsUnavailable*>(&e);
    throw SettingsUnavailable(e.what(), unavailable ? unavailable->cause() : SettingsUnavailable::Cause::Other);
  }
  if (!opened) {
    for (const auto& f : kFields) s.*f.member = f.fallback;
    return;
  }
  Closer closer{store};
  // A bad value costs only itself: it takes its default and the rest still
  // load; the message names every bad one.
  std::string problems;
  std::vector<std::string> names;
  for (const auto& f : kFields) {
    const StoredValue v = store.read(f.name);
    switch (v.type) {
      case StoredValue::Type::Missing: s.*f.member = f.fallback; break;
      case StoredValue::Type::Int32: s.*f.member = v.value; break;
      case StoredValue::Type::Other:
        s.*f.member = f.fallback;
        names.emplace_back(f.name);
        if (!problems.empty()) problems += '\n';
        problems += std::string(v.size <= 4 ? "Invalid data type for '" : "Failed to get data for '") + f.name + "'";
        break;
    }
  }
  if (!problems.empty()) throw BadSettingValues(problems, std::move(names));
}

void SaveSettings(KeyStore& store, const Settings& s) {
  const bool opened = store.openOrCreate(kSettingsKey);
  Closer closer{store};
  for (const auto& f : kFields)
    if (!opened || !store.writeInt32(f.name, s.*f.member))
      throw SettingsError(std::string("Failed to set data for '") + f.name + "'");
}

std::string describeFallback(const SettingsError& problem, const KeyStore& store) {
  const auto* bad = dynamic_cast<const BadSettingValues*>(&problem);
  if (!bad) return sentence(problem.what()) + " The saver runs with the default settings.";
  const std::string where = store.location(kSettingsKey);
  const std::string prefix = where.empty() ? "The settings: " : "The settings file '" + where + "': ";
  // what() holds one line per bad value, in the order of names().
  std::string lines = problem.what(), out;
  for (const std::string& name : bad->names()) {
    const std::size_t end = lines.find('\n');
    const std::string line = lines.substr(0, end);
    lines = end == std::string::npos ? std::string() : lines.substr(end + 1);
    for (const auto& f : kFields) {
      if (name != f.name) continue;
      if (!out.empty()) out += '\n';
      out += prefix + sentence(line) + " The saver uses the default instead: " + f.fallbackText + ".";
    }
  }
  return out;
}

}  // namespace settings
