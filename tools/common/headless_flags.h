#pragma once
// Command-line pieces shared by the headless tools (saver-sim, saver-render):
// whole-number parsing and the four settings flags.

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "settings/memory_key_store.h"
#include "settings/settings.h"

namespace headless {

// The whole text is a number of type T.
template <class T>
bool parseNumber(const std::string& text, T& out) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, ec] = std::from_chars(first, last, out);
  return first != last && ec == std::errc() && end == last;
}

enum class FlagResult { NotASettingFlag, Stored, BadValue };

// "--speed", "--clock", "--rot" or "--star" with a whole number: stored into
// the settings key of `store` under its value name.
inline FlagResult storeSettingFlag(const std::string& flag, const std::string& value,
                                   settings::MemoryKeyStore& store) {
  static const char* const flags[4] = {"--speed", "--clock", "--rot", "--star"};
  static const char* const valueNames[4] = {"Resolutions", "Clock", "Rot", "Star"};
  for (int k = 0; k < 4; ++k) {
    if (flag != flags[k]) continue;
    std::int32_t v = 0;
    if (!parseNumber(value, v)) return FlagResult::BadValue;
    store.setInt(settings::kSettingsKey, valueNames[k], v);
    return FlagResult::Stored;
  }
  return FlagResult::NotASettingFlag;
}

}  // namespace headless
