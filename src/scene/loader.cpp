/*
 * Builds a Scene from its JSON description and refuses what it does not understand with a
 * SceneError that tells where the trouble is. loadScene parses the text and hands the four
 * sections to their readers in a fixed order: library, font, viewer, nodes. The readers share
 * Fields, which pairs keys with small callbacks, and Where, which carries the place for messages.
 * checkReferences then resolves names that may point forward and numbers the lights, and
 * collectMissingImages notes absent images without failing. Both need the finished tree, so they
 * come last.
 */
#include "scene/loader.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "scene/addressed_nodes.h"
#include "scene/embedded.h"

namespace scene {

using nlohmann::json;

namespace {

// Where in the description a value is read; prefixes every error.
struct Where {
  // readLibrary and readNodes replace this text as soon as they know the item's name, so later
  // errors carry the name instead of a general label.
  std::string what;  // e.g. node "Annulus1"
  [[noreturn]] void fail(const std::string& problem) const {
    throw SceneError("Scene description: " + what + ": " + problem);
  }
};

// Whole numbers are taken as well, since is_number covers both forms: 2 and 2.0 give the same
// float.
float number(const Where& at, const json& v, const std::string& field) {
  if (!v.is_number()) at.fail("malformed number in \"" + field + "\": " + v.dump());
  const double d = v.get<double>();
  if (!std::isfinite(d)) at.fail("malformed number in \"" + field + "\"");
  return float(d);
}

// A value written as 2.0 is refused, because the parser stores it as a floating-point number. The
// range test reads the value in the signedness it was stored with: 18446744073709551615 read as
// signed would turn into -1 and slip through.
int integer(const Where& at, const json& v, const std::string& field) {
  if (!v.is_number_integer()) at.fail("malformed integer in \"" + field + "\": " + v.dump());
  // Stored as a signed or an unsigned 64-bit number; either may lie beyond
  // an int.
  if (v.is_number_unsigned() ? v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                             : v.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                   v.get<std::int64_t>() > std::numeric_limits<int>::max())
    at.fail("integer out of range in \"" + field + "\": " + v.dump());
  return v.get<int>();
}

bool boolean(const Where& at, const json& v, const std::string& field) {
  if (!v.is_boolean()) at.fail("\"" + field + "\" must be true or false, not " + v.dump());
  return v.get<bool>();
}

std::string text(const Where& at, const json& v, const std::string& field) {
  if (!v.is_string()) at.fail("\"" + field + "\" must be a text, not " + v.dump());
  return v.get<std::string>();
}

// [x, y, z] or [x, y, z, w]; w defaults to the given value.
Vec4 vec(const Where& at, const json& v, const std::string& field, float w) {
  if (!v.is_array() || v.size() < 3 || v.size() > 4)
    at.fail("\"" + field + "\" must be a list of 3 or 4 numbers, not " + v.dump());
  // The components go through number, so a text or null inside the list is reported under the
  // field's name.
  Vec4 r{number(at, v[0], field), number(at, v[1], field), number(at, v[2], field), w};
  if (v.size() == 4) r.w = number(at, v[3], field);
  return r;
}

// The position of the matching name becomes the enumerator's value, so a table must list its names
// in the enum's order, starting from 0: "lsOmni" is entry 1 of its table and gives
// LightStyle::lsOmni. The comparison is exact, including case.
template <class E, size_t N>
E enumValue(const Where& at, const json& v, const std::string& field, const char* const (&names)[N]) {
  const std::string s = text(at, v, field);
  for (size_t i = 0; i < N; ++i)
    if (s == names[i]) return static_cast<E>(i);
  at.fail("unknown value \"" + s + "\" for \"" + field + "\"");
}

// enumValue turns positions in these tables into enum values. A new enumerator needs its name at
// the same position here, or the names after it select the wrong value.
const char* const kPolygonModes[] = {"pmFill", "pmLines", "pmPoints"};
const char* const kBlendingModes[] = {"bmOpaque", "bmTransparency", "bmAdditive"};
const char* const kImageAlphas[] = {"tiaDefault",  "tiaAlphaFromIntensity", "tiaSuperBlackTransparent",
                                    "tiaLuminance", "tiaLuminanceSqrt",      "tiaOpaque",
                                    "tiaTopLeftPointColorTransparent"};
const char* const kTextureModes[] = {"tmDecal", "tmModulate", "tmBlend", "tmReplace"};
const char* const kMagFilters[] = {"maNearest", "maLinear"};
const char* const kMinFilters[] = {"miNearest",
                                   "miLinear",
                                   "miNearestMipmapNearest",
                                   "miLinearMipmapNearest",
                                   "miNearestMipmapLinear",
                                   "miLinearMipmapLinear"};
const char* const kTextureWraps[] = {"twBoth", "twNone", "twVertical", "twHorizontal"};
const char* const kLightStyles[] = {"lsSpot", "lsOmni", "lsParallel"};
const char* const kCameraStyles[] = {"csPerspective", "csOrthogonal"};
const char* const kAlignments[] = {"taLeftJustify", "taRightJustify", "taCenter"};
const char* const kLayouts[] = {"tlTop", "tlCenter", "tlBottom"};
const char* const kFogModes[] = {"fmLinear", "fmExp", "fmExp2"};

// Walks an object's fields, handing each to the matching reader; a field
// that no reader takes is an error, so a misspelt name never goes unseen.
class Fields {
 public:
  // Only references to the place and the object are kept, so both must outlive this reader. The
  // last argument serves the error message alone.
  Fields(const Where& at, const json& obj, const std::string& what) : at_(at), obj_(obj) {
    if (!obj.is_object()) at.fail(what + " must be an object");
  }
  template <class F>
  Fields& on(const std::string& key, F&& read) {
    // A key that is absent leaves its destination untouched, which is how the defaults of the
    // structures survive. Readers run in the order of the on calls, whatever the order in the
    // text.
    if (auto it = obj_.find(key); it != obj_.end()) {
      read(*it);
      seen_.insert(key);
    }
    return *this;
  }
  // Must come after the last on call, since a key not yet offered to a reader counts as unknown.
  // The extra names are keys that the caller has read by itself or means to ignore.
  void done(std::initializer_list<const char*> alsoKnown = {}) const {
    for (const char* k : alsoKnown) seen_.insert(k);
    for (auto it = obj_.begin(); it != obj_.end(); ++it)
      if (!seen_.count(it.key())) at_.fail("unknown property \"" + it.key() + "\"");
  }

 private:
  const Where& at_;
  const json& obj_;
  // Mutable because done is const and still adds the extra names.
  mutable std::set<std::string> seen_;
};

// Three components give an opaque colour: [1, 0, 0] is stored with a fourth component of 1.
Color colorField(const Where& at, const json& v, const std::string& f) { return vec(at, v, f, 1); }

FaceProperties faceProperties(const Where& at, const json& obj) {
  // Starts from the structure's defaults, so a description states only what differs.
  FaceProperties p;
  Fields(at, obj, "face properties")
      .on("Ambient", [&](const json& v) { p.Ambient = colorField(at, v, "Ambient"); })
      .on("Diffuse", [&](const json& v) { p.Diffuse = colorField(at, v, "Diffuse"); })
      .on("Emission", [&](const json& v) { p.Emission = colorField(at, v, "Emission"); })
      .on("Specular", [&](const json& v) { p.Specular = colorField(at, v, "Specular"); })
      .on("Shininess",
          [&](const json& v) {
            p.Shininess = integer(at, v, "Shininess");
            // The range that OpenGL accepts for a specular exponent; a value outside it is an
            // error here, not clamped.
            if (p.Shininess < 0 || p.Shininess > 128) at.fail("\"Shininess\" must lie in 0 ... 128");
          })
      .on("PolygonMode",
          [&](const json& v) { p.Mode = enumValue<PolygonMode>(at, v, "PolygonMode", kPolygonModes); })
      .done();
  return p;
}

// The image name is taken as it stands. Whether the picture exists is looked up later by
// collectMissingImages, which does not treat a missing one as an error.
TextureSettings textureSettings(const Where& at, const json& obj) {
  TextureSettings t;
  Fields(at, obj, "texture")
      .on("Image", [&](const json& v) { t.Image = text(at, v, "Image"); })
      .on("Disabled", [&](const json& v) { t.Disabled = boolean(at, v, "Disabled"); })
      .on("ImageAlpha", [&](const json& v) { t.Alpha = enumValue<ImageAlpha>(at, v, "ImageAlpha", kImageAlphas); })
      .on("TextureMode",
          [&](const json& v) { t.Mode = enumValue<TextureMode>(at, v, "TextureMode", kTextureModes); })
      .on("MagFilter", [&](const json& v) { t.Mag = enumValue<MagFilter>(at, v, "MagFilter", kMagFilters); })
      .on("MinFilter", [&](const json& v) { t.Min = enumValue<MinFilter>(at, v, "MinFilter", kMinFilters); })
      .on("TextureWrap",
          [&](const json& v) { t.Wrap = enumValue<TextureWrap>(at, v, "TextureWrap", kTextureWraps); })
      .done();
  return t;
}

// The nested readers get the same place, so an error inside a face or a texture names the owning
// node or library item and the field.
Material material(const Where& at, const json& obj) {
  Material m;
  Fields(at, obj, "material")
      .on("FrontProperties", [&](const json& v) { m.FrontProperties = faceProperties(at, v); })
      .on("BackProperties", [&](const json& v) { m.BackProperties = faceProperties(at, v); })
      .on("BlendingMode",
          [&](const json& v) { m.Blending = enumValue<BlendingMode>(at, v, "BlendingMode", kBlendingModes); })
      .on("IgnoreFog", [&](const json& v) { m.IgnoreFog = boolean(at, v, "IgnoreFog"); })
      .on("Texture", [&](const json& v) { m.Texture = textureSettings(at, v); })
      .done();
  return m;
}

// Offers the keys of the node's own kind to the reader that readNodes has opened, and leaves the
// closing done to it. Common and special keys are thus checked together, and a "Radius" on a TCube
// is reported as unknown.
void kindProperties(const Where& at, Node& node, Fields& f) {
  // The on method calls its reader at once, so capturing the destination by reference is enough.
  auto num = [&](const char* key, float& dst) { f.on(key, [&, key](const json& v) { dst = number(at, v, key); }); };
  auto intg = [&](const char* key, int& dst) { f.on(key, [&, key](const json& v) { dst = integer(at, v, key); }); };
  switch (node.kind()) {
    case Kind::TDummyCube: {
      auto& d = node.as<TDummyCube>();
      num("CubeSize", d.CubeSize);
      f.on("EdgeColor", [&](const json& v) { d.EdgeColor = colorField(at, v, "EdgeColor"); });
      f.on("VisibleAtRunTime", [&](const json& v) { d.VisibleAtRunTime = boolean(at, v, "VisibleAtRunTime"); });
      break;
    }
    case Kind::TAnnulus: {
      auto& d = node.as<TAnnulus>();
      num("BottomRadius", d.BottomRadius);
      num("TopRadius", d.TopRadius);
      num("BottomInnerRadius", d.BottomInnerRadius);
      num("TopInnerRadius", d.TopInnerRadius);
      num("Height", d.Height);
      intg("Slices", d.Slices);
      intg("Stacks", d.Stacks);
      intg("Loops", d.Loops);
      f.on("Parts", [&](const json& v) {
        if (!v.is_array()) at.fail("\"Parts\" must be a list");
        static const char* const names[] = {"anInnerSides", "anOuterSides", "anBottom", "anTop"};
        // A given list replaces the default of all four parts instead of adding to it; an empty
        // list leaves none.
        d.Parts = 0;
        // enumValue yields the position in names, and the shift turns it into the flag: "anBottom"
        // is entry 2, 1 << 2 = 4. With "anTop" (8) the result is 12. A repeated name changes
        // nothing.
        for (const auto& p : v) d.Parts |= 1u << unsigned(enumValue<int>(at, p, "Parts", names));
      });
      break;
    }
    case Kind::TSphere: {
      auto& d = node.as<TSphere>();
      num("Radius", d.Radius);
      intg("Slices", d.Slices);
      intg("Stacks", d.Stacks);
      break;
    }
    case Kind::TCube: {
      auto& d = node.as<TCube>();
      num("CubeWidth", d.CubeWidth);
      num("CubeHeight", d.CubeHeight);
      num("CubeDepth", d.CubeDepth);
      break;
    }
    case Kind::TSprite: {
      auto& d = node.as<TSprite>();
      num("Width", d.Width);
      num("Height", d.Height);
      num("Rotation", d.Rotation);
      num("AlphaChannel", d.AlphaChannel);
      break;
    }
    case Kind::TGLLightSource: {
      auto& d = node.as<TGLLightSource>();
      f.on("Ambient", [&](const json& v) { d.Ambient = colorField(at, v, "Ambient"); });
      f.on("Diffuse", [&](const json& v) { d.Diffuse = colorField(at, v, "Diffuse"); });
      f.on("Specular", [&](const json& v) { d.Specular = colorField(at, v, "Specular"); });
      // A direction, so its fourth component defaults to 0 where the colours above default to 1.
      f.on("SpotDirection", [&](const json& v) { d.SpotDirection = vec(at, v, "SpotDirection", 0); });
      num("SpotCutOff", d.SpotCutOff);
      num("SpotExponent", d.SpotExponent);
      num("ConstAttenuation", d.ConstAttenuation);
      num("LinearAttenuation", d.LinearAttenuation);
      num("QuadraticAttenuation", d.QuadraticAttenuation);
      f.on("LightStyle", [&](const json& v) { d.Style = enumValue<LightStyle>(at, v, "LightStyle", kLightStyles); });
      f.on("Shining", [&](const json& v) { d.Shining = boolean(at, v, "Shining"); });
      break;
    }
    case Kind::TGLCamera: {
      auto& d = node.as<TGLCamera>();
      // The target may be a node described further down, so its existence is checked in
      // checkReferences once the tree is complete.
      f.on("TargetObject", [&](const json& v) { d.TargetObject = text(at, v, "TargetObject"); });
      // Goes through the setter, which raises values below 1 to 1, so 0.5 is stored as 1 without
      // an error.
      f.on("FocalLength", [&](const json& v) { d.setFocalLength(number(at, v, "FocalLength")); });
      num("DepthOfView", d.DepthOfView);
      f.on("CameraStyle",
           [&](const json& v) { d.Style = enumValue<CameraStyle>(at, v, "CameraStyle", kCameraStyles); });
      break;
    }
    case Kind::THUDText: {
      auto& d = node.as<THUDText>();
      f.on("Text", [&](const json& v) { d.Text = text(at, v, "Text"); });
      // Compared with the font's name in checkReferences, not here.
      f.on("BitmapFont", [&](const json& v) { d.BitmapFont = text(at, v, "BitmapFont"); });
      num("Rotation", d.Rotation);
      f.on("Alignment",
           [&](const json& v) { d.Alignment = enumValue<TextAlignment>(at, v, "Alignment", kAlignments); });
      f.on("Layout", [&](const json& v) { d.Layout = enumValue<TextLayout>(at, v, "Layout", kLayouts); });
      break;
    }
  }
}

// Appends the items in the order of the list. That order matters, because the program also refers
// to items by index, as the size check in checkReferences shows.
void readLibrary(Scene& s, const json& items) {
  Where top{"material library"};
  if (!items.is_array()) top.fail("must be a list");
  for (const auto& item : items) {
    Where at{"library item"};
    // The key must be known to exist before the lookup below: operator[] on a constant JSON object
    // has undefined behaviour for a missing key.
    if (!item.is_object() || !item.contains("Name")) at.fail("every item needs a \"Name\"");
    LibMaterial lm;
    lm.Name = text(at, item["Name"], "Name");
    at.what = "library item \"" + lm.Name + "\"";
    // Names have to be unique because nodes refer to library materials by name.
    if (s.library.find(lm.Name)) at.fail("duplicate name");
    Fields(at, item, "library item")
        .on("Material", [&](const json& v) { lm.material = material(at, v); })
        .on("TextureOffset", [&](const json& v) { lm.TextureOffset = vec(at, v, "TextureOffset", 0); })
        .on("TextureScale", [&](const json& v) { lm.TextureScale = vec(at, v, "TextureScale", 0); })
        .done({"Name"});
    // Added only after the whole item has been read, so the duplicate test above does not meet the
    // item itself.
    s.library.items.push_back(std::move(lm));
  }
}

// Overwrites just the viewer settings that are present. The camera is stored as a name, since the
// nodes are read later; checkReferences makes sure that it leads to a camera.
void readViewer(Scene& s, const json& obj) {
  Where at{"viewer"};
  auto& v = s.viewer;
  // Returns a reader that fits into the chain below. The key is copied into it because the
  // parameter is gone by the time the reader runs.
  auto flag = [&](const char* key, bool& dst) { return [&, key](const json& j) { dst = boolean(at, j, key); }; };
  Fields(at, obj, "viewer")
      .on("BackgroundColor", [&](const json& j) { v.BackgroundColor = colorField(at, j, "BackgroundColor"); })
      .on("Camera", [&](const json& j) { v.Camera = text(at, j, "Camera"); })
      .on("FullScreen", flag("FullScreen", v.FullScreen))
      .on("DepthTest", flag("DepthTest", v.DepthTest))
      .on("FaceCulling", flag("FaceCulling", v.FaceCulling))
      .on("Lighting", flag("Lighting", v.Lighting))
      .on("FogEnable", flag("FogEnable", v.FogEnable))
      .on("DoubleBuffer", flag("DoubleBuffer", v.DoubleBuffer))
      .on("TwoSideLighting", flag("TwoSideLighting", v.TwoSideLighting))
      .on("StencilTest", flag("StencilTest", v.StencilTest))
      .on("FogEnvironment",
          [&](const json& j) {
            // An object of its own with its own check for unknown keys; fog values that are left
            // out keep what they had.
            Fields(at, j, "\"FogEnvironment\"")
                .on("FogColor", [&](const json& c) { v.Fog.FogColor = colorField(at, c, "FogColor"); })
                .on("FogStart", [&](const json& c) { v.Fog.FogStart = number(at, c, "FogStart"); })
                .on("FogEnd", [&](const json& c) { v.Fog.FogEnd = number(at, c, "FogEnd"); })
                .on("FogMode", [&](const json& c) { v.Fog.Mode = enumValue<FogMode>(at, c, "FogMode", kFogModes); })
                .done();
          })
      .done();
}

// Sizes and spacings pass through the font's setters, so a number that is too small is corrected,
// not refused: a "CharWidth" of 0 is stored as 1.
void readFont(Scene& s, const json& obj) {
  Where at{"font"};
  auto& f = s.font;
  auto intg = [&](const char* key, void (BitmapFont::*set)(int)) {
    // The member pointer is copied along with the key, since both are parameters that end with the
    // outer call.
    return [&, key, set](const json& j) { (f.*set)(integer(at, j, key)); };
  };
  Fields(at, obj, "font")
      .on("Name", [&](const json& j) { f.Name = text(at, j, "Name"); })
      .on("Glyphs", [&](const json& j) { f.Glyphs = text(at, j, "Glyphs"); })
      .on("CharWidth", intg("CharWidth", &BitmapFont::setCharWidth))
      .on("CharHeight", intg("CharHeight", &BitmapFont::setCharHeight))
      .on("GlyphsIntervalX", intg("GlyphsIntervalX", &BitmapFont::setGlyphsIntervalX))
      .on("GlyphsIntervalY", intg("GlyphsIntervalY", &BitmapFont::setGlyphsIntervalY))
      .on("HSpace", intg("HSpace", &BitmapFont::setHSpace))
      .on("VSpace", intg("VSpace", &BitmapFont::setVSpace))
      .on("MagFilter", [&](const json& j) { f.Mag = enumValue<MagFilter>(at, j, "MagFilter", kMagFilters); })
      .on("MinFilter", [&](const json& j) { f.Min = enumValue<MinFilter>(at, j, "MinFilter", kMinFilters); })
      .on("Ranges",
          [&](const json& j) {
            if (!j.is_array()) at.fail("\"Ranges\" must be a list");
            for (const auto& r : j) {
              // Begins as 32 to 127, and the start is applied before the stop. A start of 200
              // alone gives 200 to 200, because the setter pulls the stop up; with a stop of 100
              // after it, the start is pulled down and the range is 100 to 100.
              FontRange range;
              Fields(at, r, "a range")
                  .on("StartASCII", [&](const json& x) { BitmapFont::setStartASCII(range, integer(at, x, "StartASCII")); })
                  .on("StopASCII", [&](const json& x) { BitmapFont::setStopASCII(range, integer(at, x, "StopASCII")); })
                  .on("StartGlyphIdx",
                      [&](const json& x) { BitmapFont::setStartGlyphIdx(range, integer(at, x, "StartGlyphIdx")); })
                  .done();
              // The order is kept, and glyphFor takes the first range that fits.
              f.Ranges.push_back(range);
            }
          })
      .done();
}

// Creates the nodes in one pass. A parent has to be described before its children, which also
// rules out cycles, as a node can hang only below one that is already in the tree.
void readNodes(Scene& s, const json& nodes) {
  Where top{"nodes"};
  if (!nodes.is_array()) top.fail("must be a list");
  size_t index = 0;
  for (const auto& obj : nodes) {
    // Counts from 1 and serves for messages until the name is known.
    ++index;
    Where at{"node #" + std::to_string(index)};
    if (!obj.is_object()) at.fail("must be an object");
    // The tests run from left to right and stop at the first that holds, so the text is fetched
    // only once the value is known to be a string.
    if (!obj.contains("name") || !obj["name"].is_string() || obj["name"].get<std::string>().empty())
      at.fail("every node needs a \"name\"");
    const std::string name = obj["name"].get<std::string>();
    at.what = "node \"" + name + "\"";
    // As a parent name, "root" selects the scene root, so a node called that could not be told
    // apart from it.
    if (name == "root") at.fail("\"root\" names the scene root and cannot name a node");
    // Finds the nodes indexed in earlier rounds, so the second of two equal names is the one
    // reported.
    if (s.find(name)) at.fail("duplicate name");

    if (!obj.contains("kind")) at.fail("no \"kind\"");
    Kind kind;
    const std::string kindText = text(at, obj["kind"], "kind");
    if (!kindFromName(kindText, kind)) at.fail("unknown kind \"" + kindText + "\"");

    if (!obj.contains("parent")) at.fail("no \"parent\"");
    const std::string parentName = text(at, obj["parent"], "parent");
    // Looks among the nodes read so far; a parent that comes later in the list is therefore not
    // found.
    Node* parent = parentName == "root" ? &s.root() : s.find(parentName);
    if (!parent) at.fail("parent \"" + parentName + "\" is not described before it");

    // The node stays outside the tree until its fields have been read. If one of them fails, the
    // exception frees it and the tree has not changed.
    auto owned = std::make_unique<Node>(kind, name);
    Node& node = *owned;
    Fields f(at, obj, "node");
    // A position is a point and gets w = 1; direction, up and scale get w = 0. Direction is
    // applied before up even if the text has them the other way round.
    f.on("position", [&](const json& v) { node.setPosition(vec(at, v, "position", 1)); })
        .on("direction", [&](const json& v) { node.setDirection(vec(at, v, "direction", 0)); })
        .on("up", [&](const json& v) { node.setUp(vec(at, v, "up", 0)); })
        .on("scale", [&](const json& v) { node.setScale(vec(at, v, "scale", 0)); })
        .on("visible", [&](const json& v) { node.setVisible(boolean(at, v, "visible")); })
        .on("material", [&](const json& v) {
          // Checked before anything touches the material, so giving one to a kind that draws no
          // geometry is an error.
          if (!node.drawsGeometry()) at.fail("a " + kindText + " has no material");
          // A text names a library material, and the node keeps just that name; an object
          // describes the node's own material. The library must already be loaded for the lookup
          // to succeed.
          if (v.is_string()) {
            const std::string lib = v.get<std::string>();
            if (!s.library.find(lib)) at.fail("material \"" + lib + "\" is not in the material library");
            node.material().LibMaterialName = lib;
          } else {
            node.material() = material(at, v);
          }
        });
    // Has to precede done, or the fields of the kind would be reported as unknown.
    kindProperties(at, node, f);
    // These three were read directly above, without the field reader.
    f.done({"name", "kind", "parent"});
    // Indexing makes the node available as a parent and to the duplicate test for the entries that
    // follow.
    s.index(parent->adopt(std::move(owned)));
  }
}

// Runs after the whole description is read. It first compares the scene with what the program
// expects to find, then follows the names that nodes hold and hands out the light slots.
void checkReferences(Scene& s) {
  for (const auto& a : kAddressedNodes) {
    const Node* n = s.find(a.name);
    Where at{"node \"" + std::string(a.name) + "\""};
    if (!n) at.fail("missing; the program addresses it as a " + std::string(kindName(a.kind)));
    if (n->kind() != a.kind)
      at.fail(std::string("is a ") + kindName(n->kind()) + ", but the program addresses it as a " +
              kindName(a.kind));
  }
  // An index must be smaller than the number of items: if the highest one were 4, five items would
  // be needed.
  if (int(s.library.items.size()) <= kHighestAddressedLibraryIndex)
    Where{"material library"}.fail("needs at least " + std::to_string(kHighestAddressedLibraryIndex + 1) +
                                   " items");
  if (!s.camera()) Where{"viewer"}.fail("camera \"" + s.viewer.Camera + "\" is not a TGLCamera node");

  // Named references between nodes, and light slots in description order.
  int nextSlot = 0;
  // A stack replaces recursion. Children are pushed last to first, so they come off first to last:
  // for a root with children A and B, where A has a child A1, the order is root, A, A1, B. The
  // light slots depend on this order.
  std::vector<Node*> stack{&s.root()};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(it->get());
    Where at{"node \"" + n->name() + "\""};
    if (n->is<TGLCamera>()) {
      const auto& target = n->as<TGLCamera>().TargetObject;
      if (!target.empty() && !s.find(target)) at.fail("target object \"" + target + "\" does not exist");
    } else if (n->is<THUDText>()) {
      // The scene has a single font, so a text node either names that one or leaves the name
      // empty.
      const auto& font = n->as<THUDText>().BitmapFont;
      if (!font.empty() && font != s.font.Name) at.fail("font \"" + font + "\" does not exist");
    } else if (n->is<TGLLightSource>()) {
      // The first eight lights get slots 0 to 7, the number OpenGL guarantees; a ninth gets -1 and
      // no entry in lightSlots.
      const int slot = nextSlot < 8 ? nextSlot++ : -1;
      n->as<TGLLightSource>().Slot = slot;
      if (slot >= 0) s.lightSlots[size_t(slot)] = n;
    }
  }
}

// Gathers the image names that are not embedded, with the library first, then the nodes, then the
// glyph sheet.
void collectMissingImages(Scene& s) {
  std::set<std::string> seen;
  auto check = [&](const std::string& image) {
    // The insertion comes last in the condition, so only missing names enter the set, and a
    // picture used by ten materials is listed once.
    if (!image.empty() && !embedded::contains(image) && seen.insert(image).second) s.missingImages.push_back(image);
  };
  for (const auto& item : s.library.items) check(item.material.Texture.Image);
  std::vector<const Node*> stack{&s.root()};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    for (const auto& c : n->children()) stack.push_back(c.get());
    // A node that names a library material is passed over, because the library's images were
    // checked above.
    if (n->drawsGeometry() && n->material().LibMaterialName.empty()) check(n->material().Texture.Image);
  }
  check(s.font.Glyphs);
}

// The name of the last node whose "name" appears before offset, for parse
// errors that fall inside a node.
std::string nodeBefore(std::string_view text, size_t offset) {
  // Works on the raw text, since the document could not be parsed. In {"name": "Cube1", "kind": x
  // the last "name" leads past its colon to the next pair of quotes and gives Cube1. The search is
  // case-sensitive, so the "Name" of a library item does not match.
  const std::string_view head = text.substr(0, std::min(offset, text.size()));
  const size_t key = head.rfind("\"name\"");
  if (key == std::string_view::npos) return {};
  const size_t open = head.find('"', head.find(':', key) + 1);
  const size_t close = open == std::string_view::npos ? open : head.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(head.substr(open + 1, close - open - 1));
}

}  // namespace

std::unique_ptr<Scene> loadScene(std::string_view description) {
  json doc;
  // parse_error derives from json::exception, so its handler has to stand first; the general one
  // would lose the byte offset.
  try {
    doc = json::parse(description.begin(), description.end());
  } catch (const json::parse_error& e) {
    const size_t offset = e.byte;
    const size_t line = 1 + std::count(description.begin(), description.begin() + std::min(offset, description.size()), '\n');
    const std::string near = nodeBefore(description, offset);
    throw SceneError("Scene description: line " + std::to_string(line) +
                     (near.empty() ? std::string() : ", in or after node \"" + near + "\"") +
                     ": malformed text (" + e.what() + ")");
  } catch (const json::exception& e) {
    // Such as a number too large for any value (1e400), which the parser
    // refuses as out of range; its text names the number.
    throw SceneError(std::string("Scene description: unreadable text (") + e.what() + ")");
  }

  // Owned from the start, so a SceneError from a reader or a check frees the half-built scene.
  auto s = std::make_unique<Scene>();
  Where at{"description"};
  try {
    // The chain fixes the order of reading: the library comes before the nodes because a node's
    // material name is looked up at once. A "comment" is accepted and ignored.
    Fields(at, doc, "the description")
        .on("library", [&](const json& v) { readLibrary(*s, v); })
        .on("font", [&](const json& v) { readFont(*s, v); })
        .on("viewer", [&](const json& v) { readViewer(*s, v); })
        .on("nodes", [&](const json& v) { readNodes(*s, v); })
        .done({"comment"});
  } catch (const json::exception& e) {
    // Every check above is the loader's own; this is a value of a shape
    // that none of them foresaw.
    at.fail(std::string("a value cannot be read (") + e.what() + ")");
  }
  // Called even when the description has no "nodes" section, so an empty scene is measured against
  // the program's needs as well.
  checkReferences(*s);
  collectMissingImages(*s);
  return s;
}

// A view of the embedded bytes, not a copy. If the file is not there, the view is empty and
// loadScene reports it as malformed text.
std::string_view builtInDescription() {
  const auto bytes = embedded::find("scene.json");
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::unique_ptr<Scene> loadBuiltInScene() { return loadScene(builtInDescription()); }

// Empty when nothing is missing; otherwise one line with the names separated by spaces.
std::string missingImagesReport(const Scene& s) {
  if (s.missingImages.empty()) return {};
  std::string r = "Scene description: images not built into the program (drawn untextured):";
  for (const auto& name : s.missingImages) r += " " + name;
  return r;
}

}  // namespace scene
