#include "scene/kinds.h"

#include <array>

namespace scene {

namespace {
constexpr std::array<const char*, 8> kNames = {"TDummyCube", "TAnnulus", "TSphere",   "TCube",
                                               "TSprite",    "TGLLightSource", "TGLCamera", "THUDText"};
}

const char* kindName(Kind k) { return kNames[static_cast<size_t>(k)]; }

bool kindFromName(const std::string& name, Kind& out) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (name == kNames[i]) {
      out = static_cast<Kind>(i);
      return true;
    }
  return false;
}

KindData defaultKindData(Kind k) {
  switch (k) {
    case Kind::TDummyCube: return TDummyCube{};
    case Kind::TAnnulus: return TAnnulus{};
    case Kind::TSphere: return TSphere{};
    case Kind::TCube: return TCube{};
    case Kind::TSprite: return TSprite{};
    case Kind::TGLLightSource: return TGLLightSource{};
    case Kind::TGLCamera: return TGLCamera{};
    case Kind::THUDText: return THUDText{};
  }
  return TDummyCube{};
}

}  // namespace scene
