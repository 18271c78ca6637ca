/*
 * Translates between a Kind, its name and a default-constructed KindData, using the enumerator's
 * value as the index throughout, so the name table must follow the enumerators' order.
 */
#include "scene/kinds.h"

#include <iterator>
#include <utility>

namespace scene {

namespace {

// Indexed by Kind.
constexpr const char* kNames[] = {"TDummyCube", "TAnnulus",       "TSphere",   "TCube",
                                  "TSprite",    "TGLLightSource", "TGLCamera", "THUDText"};
static_assert(std::size(kNames) == kKindCount, "one name per kind");

template <std::size_t... I>
KindData defaultData(std::size_t index, std::index_sequence<I...>) {
  // Built on the first call, one default-constructed alternative per index; callers receive a
  // copy.
  static const KindData defaults[] = {KindData(std::in_place_index<I>)...};
  return defaults[index < sizeof...(I) ? index : 0];
}

}  // namespace

const char* kindName(Kind k) { return kNames[static_cast<std::size_t>(k)]; }

bool kindFromName(const std::string& name, Kind& out) {
  for (std::size_t i = 0; i < kKindCount; ++i)
    if (name == kNames[i]) {
      // Written on a match only; otherwise the caller's value stays.
      out = static_cast<Kind>(i);
      return true;
    }
  return false;
}

KindData defaultKindData(Kind k) {
  return defaultData(static_cast<std::size_t>(k), std::make_index_sequence<kKindCount>());
}

}  // namespace scene
