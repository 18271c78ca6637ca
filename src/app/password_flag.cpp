/*
 * Reads text as a whole decimal 32-bit flag, or gives Other with 0.
 */
#include <charconv>

#include "app/host.h"

namespace app {

PasswordFlag passwordFlagFromText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars takes no plus sign, so one is dropped; "+-5" keeps its plus and fails.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // "12x" stops before the end, and an out-of-range number sets error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {PasswordFlag::Type::Other, 0};
  return {PasswordFlag::Type::Int32, value};
}

}  // namespace app
