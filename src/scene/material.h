#pragma once
// Materials, textures settings and the material library.

#include <string>
#include <vector>

#include "scene/math.h"

namespace scene {

using Color = Vec4;  // r, g, b, a in 0 ... 1

enum class PolygonMode { pmFill, pmLines, pmPoints };
enum class BlendingMode { bmOpaque, bmTransparency, bmAdditive };
enum class ImageAlpha {
  tiaDefault,
  tiaAlphaFromIntensity,
  tiaSuperBlackTransparent,
  tiaLuminance,
  tiaLuminanceSqrt,
  tiaOpaque,
  tiaTopLeftPointColorTransparent
};
enum class TextureMode { tmDecal, tmModulate, tmBlend, tmReplace };
enum class MagFilter { maNearest, maLinear };
enum class MinFilter {
  miNearest,
  miLinear,
  miNearestMipmapNearest,
  miLinearMipmapNearest,
  miNearestMipmapLinear,
  miLinearMipmapLinear
};
enum class TextureWrap { twBoth, twNone, twVertical, twHorizontal };

struct FaceProperties {
  Color Ambient{0.2f, 0.2f, 0.2f, 1};
  Color Diffuse{0.8f, 0.8f, 0.8f, 1};
  Color Emission{0, 0, 0, 1};
  Color Specular{0, 0, 0, 1};
  int Shininess = 0;
  PolygonMode Mode = PolygonMode::pmFill;
  friend bool operator==(const FaceProperties&, const FaceProperties&) = default;
};

struct TextureSettings {
  std::string Image;  // name of an embedded image; empty for none
  bool Disabled = true;
  ImageAlpha Alpha = ImageAlpha::tiaDefault;
  TextureMode Mode = TextureMode::tmDecal;
  MagFilter Mag = MagFilter::maNearest;
  MinFilter Min = MinFilter::miNearest;
  TextureWrap Wrap = TextureWrap::twBoth;
  friend bool operator==(const TextureSettings&, const TextureSettings&) = default;
};

struct Material {
  FaceProperties FrontProperties;
  FaceProperties BackProperties;
  BlendingMode Blending = BlendingMode::bmOpaque;
  bool IgnoreFog = false;  // MaterialOptions = [moIgnoreFog]
  TextureSettings Texture;
  // Name of an item of the scene's material library; empty for none.  When
  // set, the node draws with that item and its own settings are ignored.
  std::string LibMaterialName;
  friend bool operator==(const Material&, const Material&) = default;
};

struct LibMaterial {
  std::string Name;
  Material material;
  Vec4 TextureOffset{0, 0, 0, 0};
  Vec4 TextureScale{1, 1, 1, 0};

  // True while the texture transform is the identity (no offset, unit scale).
  bool hasIdentityTextureTransform() const {
    return TextureOffset == Vec4{0, 0, 0, 0} && TextureScale.x == 1 && TextureScale.y == 1 && TextureScale.z == 1;
  }
};

struct MaterialLibrary {
  std::vector<LibMaterial> items;

  // Exact, case-sensitive; the first match wins; nullptr when none.
  const LibMaterial* find(const std::string& name) const;
  LibMaterial* find(const std::string& name);
};

}  // namespace scene
