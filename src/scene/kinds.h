#pragma once
// The data that each kind of scene node carries besides the common pose.

#include <cstddef>
#include <string>
#include <type_traits>
#include <variant>

#include "scene/math.h"

namespace scene {

struct TDummyCube {
  float CubeSize = 1;
  Vec4 EdgeColor{1, 1, 1, 1};
  bool VisibleAtRunTime = false;
};

enum AnnulusPart : unsigned { anInnerSides = 1, anOuterSides = 2, anBottom = 4, anTop = 8 };

struct TAnnulus {
  float BottomRadius = 0.5f, TopRadius = 0.5f;
  float BottomInnerRadius = 0.3f, TopInnerRadius = 0.3f;
  float Height = 1;
  int Slices = 16, Stacks = 8, Loops = 1;
  unsigned Parts = anInnerSides | anOuterSides | anBottom | anTop;
};

struct TSphere {
  float Radius = 0.5f;
  int Slices = 16, Stacks = 16;
};

struct TCube {
  float CubeWidth = 1, CubeHeight = 1, CubeDepth = 1;
};

struct TSprite {
  float Width = 1, Height = 1;
  float Rotation = 0;  // degrees in the screen plane
  float AlphaChannel = 1;
};

enum class LightStyle { lsSpot, lsOmni, lsParallel };

// A light's position is the node's Position; its Direction, Up and Scale
// have no effect.
struct TGLLightSource {
  Vec4 Ambient{0, 0, 0, 1};
  Vec4 Diffuse{1, 1, 1, 1};
  Vec4 Specular{0, 0, 0, 1};
  Vec4 SpotDirection{0, 0, -1, 0};
  float SpotCutOff = 180;
  float SpotExponent = 0;
  float ConstAttenuation = 1, LinearAttenuation = 0, QuadraticAttenuation = 0;
  LightStyle Style = LightStyle::lsSpot;
  bool Shining = true;
  int Slot = -1;  // drawing-context light number; -1 while it has none
};

enum class CameraStyle { csPerspective, csOrthogonal };

// The eye is the node's Position, the view's up vector its Up.
struct TGLCamera {
  std::string TargetObject;  // node name; empty for none
  float FocalLength = 50;    // values below 1 are stored as 1
  float DepthOfView = 100;
  CameraStyle Style = CameraStyle::csPerspective;

  void setFocalLength(float f) { FocalLength = f < 1 ? 1 : f; }
};

enum class TextAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TextLayout { tlTop, tlCenter, tlBottom };

// Position x, y is in viewer pixels from the top-left corner, y downward;
// Scale x, y is pixels per font unit.
struct THUDText {
  std::string Text;
  std::string BitmapFont;  // font name; empty for none
  float Rotation = 0;
  TextAlignment Alignment = TextAlignment::taLeftJustify;
  TextLayout Layout = TextLayout::tlTop;
};

using KindData = std::variant<TDummyCube, TAnnulus, TSphere, TCube, TSprite, TGLLightSource, TGLCamera, THUDText>;

// A node's kind is the index of its data in KindData: the enumerators name
// the alternatives in the same order.
enum class Kind { TDummyCube, TAnnulus, TSphere, TCube, TSprite, TGLLightSource, TGLCamera, THUDText };

inline constexpr std::size_t kKindCount = std::variant_size_v<KindData>;
static_assert(std::size_t(Kind::THUDText) + 1 == kKindCount, "one Kind per alternative of KindData");

namespace detail {
template <class T, class Variant>
struct AlternativeIndex;
template <class T, class... Ts>
struct AlternativeIndex<T, std::variant<Ts...>> {
  static constexpr std::size_t value = [] {
    constexpr bool same[] = {std::is_same_v<T, Ts>...};
    std::size_t i = 0;
    while (i < sizeof...(Ts) && !same[i]) ++i;
    return i;
  }();
};
}  // namespace detail

// The kind whose data is T.
template <class T>
constexpr Kind kindOf() {
  return Kind(detail::AlternativeIndex<T, KindData>::value);
}
static_assert(kindOf<TDummyCube>() == Kind::TDummyCube && kindOf<TAnnulus>() == Kind::TAnnulus &&
                  kindOf<TSphere>() == Kind::TSphere && kindOf<TCube>() == Kind::TCube &&
                  kindOf<TSprite>() == Kind::TSprite && kindOf<TGLLightSource>() == Kind::TGLLightSource &&
                  kindOf<TGLCamera>() == Kind::TGLCamera && kindOf<THUDText>() == Kind::THUDText,
              "Kind and KindData list the kinds in the same order");

const char* kindName(Kind k);
// The kind of that name ("TSprite"), or false when there is none.
bool kindFromName(const std::string& name, Kind& out);
KindData defaultKindData(Kind k);

}  // namespace scene
