// The built-in scene description and the loader's errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/addressed_nodes.h"
#include "scene/draw_order.h"
#include "scene/loader.h"

using namespace scene;

namespace {

// The function-local static loads the description on the first call and keeps it until the program
// ends, so the tests that call this share one scene. It is handed out as const because a change
// made by one test would show in the next. If loading throws, the static stays unset and the next
// call loads again.
const Scene& builtIn() {
  static const auto s = loadBuiltInScene();
  return *s;
}

// Compares x, y and z only. A test that cares about w, which tells a point (1) from a direction
// (0), has to check it itself, as NodeValues does for Cube3. The tolerance is absolute and leaves
// room for decimals such as 1.9 that binary floating point cannot hold exactly.
void expectVec(const Vec4& v, double x, double y, double z, double tol = 1e-6) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

// Swaps the first occurrence of a fragment and leaves later ones alone, so the fragment must be
// long enough to hit the intended node. If the built-in description changes and the fragment no
// longer occurs, the test fails here and prints it, instead of only showing a puzzling "(loaded)"
// further on.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Turns the outcome of a load into text a test can search. Only SceneError is caught: any other
// exception type, such as one from the JSON parser, escapes and fails the test, which is how the
// tests hold the loader to its own error type.
std::string loadError(const std::string& text) {
  try {
    loadScene(text);
  } catch (const SceneError& e) {
    return e.what();
  }
  // Has none of the wording the callers look for, so an unexpected success fails their checks and
  // shows up in the failure output.
  return "(loaded)";
}

// A made-up description: every node the program addresses, each a plain
// child of the root, the two library items the pose update addresses, and
// then whatever a test adds.  Small enough that every value a test reads
// comes from the test itself.
std::string describe(const std::string& extraLibrary, const std::string& extraNodes, const std::string& font = "") {
  // The addressed nodes go first and the extra ones after them. Tests rely on this order: added
  // root children come last in the root's list, and added lights come after GLLightSource1 and
  // GLLightSource2.
  std::string nodes;
  for (const auto& a : kAddressedNodes)
    nodes += std::string(nodes.empty() ? "" : ",\n") + R"({"name": ")" + a.name + R"(", "kind": ")" +
             kindName(a.kind) + R"(", "parent": "root"})";
  if (!extraNodes.empty()) nodes += ",\n" + extraNodes;
  // These two take library indices 0 and 1, so the first item a test adds is items[2].
  std::string library = R"({"Name": "1"}, {"Name": "2"})";
  if (!extraLibrary.empty()) library += ",\n" + extraLibrary;
  // With no font given, the key and its trailing comma are both left out, which keeps the text
  // valid JSON. The camera named here, GLCamera1, has to be among the addressed nodes for the
  // reference to resolve.
  return R"({"library": [)" + library + "],\n" + (font.empty() ? "" : R"("font": )" + font + ",\n") +
         R"("viewer": {"Camera": "GLCamera1"},
"nodes": [)" + nodes + "]}";
}

}  // namespace

// Comparing whole name vectors checks the count, the spelling and the order in one go, and a
// failure prints both lists. The drawing order test below builds on the same count of 37.
TEST(BuiltInScene, RootHas37ChildrenInDescriptionOrder) {
  const std::vector<std::string> expected = {
      "DummyCube1", "DummyCube3", "Cube8",     "Cube9",       "Cube10",         "Cube11",         "Cube12",
      "DummyCube5", "GLLightSource1", "GLLightSource2", "Cube1", "Cube2",     "Cube3",          "Sphere20",
      "cs1",        "cs2",        "cs3",       "cs4",         "cs5",            "cs6",            "cs7",
      "fs1",        "fs2",        "fs3",       "fs4",         "fs5",            "fs6",            "Sphere1",
      "DummyCube10", "Sprite7",   "HUDText1",  "StarPole",    "SpriteB",        "SpriteS",        "SpriteSt",
      "CentrLetalok", "GLCamera1"};
  std::vector<std::string> got;
  for (const auto& c : builtIn().root().children()) got.push_back(c->name());
  EXPECT_EQ(got, expected);
}

// Each row checks direct children only, so deep branches are covered link by link: DummyCube1
// holds DummyCube2, which holds DummyCube9, then DummyCube8, then f1 to f6. The lookup by name
// works at any depth, so the rows can stand in any order.
TEST(BuiltInScene, SubtreesKeepTheirChildOrder) {
  struct Case {
    const char* parent;
    std::vector<std::string> children;
  } cases[] = {
      {"DummyCube1", {"DummyCube6", "DummyCube2", "DummyCube4"}},
      {"DummyCube2", {"Annulus1", "DummyCube9"}},
      {"DummyCube9", {"DummyCube8", "Annulus4"}},
      {"DummyCube8", {"f1", "f2", "f3", "f4", "f5", "f6"}},
      {"DummyCube4", {"DummyCube7", "Annulus2", "s8", "s9", "s10", "s11", "s12"}},
      {"DummyCube7", {"Annulus3", "os1", "os2", "os3", "os4", "os5", "os6", "os7"}},
      {"DummyCube10", {"DummyCube11", "DummyCube12", "Annulus5"}},
      {"CentrLetalok", {"l1", "l2", "l3", "l4"}},
      {"Cube8", {"Sphere11"}},
      {"fs1", {"Sphere21"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& child : builtIn().at(c.parent).children()) got.push_back(child->name());
    EXPECT_EQ(got, c.children) << c.parent;
  }
}

TEST(BuiltInScene, NodeValues) {
  const Scene& s = builtIn();
  const Node& a1 = s.at("Annulus1");
  EXPECT_FALSE(a1.Visible());
  // Direction and up must stay unit length and perpendicular to form a usable frame. Here the
  // squares of the direction add up to 0.0422 + 0.0854 + 0.8724 = 1, and the dot product with up
  // is -0.0439 - 0.2683 + 0.3122 = 0.
  expectVec(a1.Direction(), 0.205344, -0.292251, 0.934036);
  expectVec(a1.Up(), -0.213962, 0.917882, 0.334236);
  expectVec(a1.Scale(), 1.9, 1.9, 1.9);
  const auto& ring = a1.as<TAnnulus>();
  EXPECT_FLOAT_EQ(ring.TopInnerRadius, 0.96f);
  EXPECT_FLOAT_EQ(ring.Height, 0.08f);
  EXPECT_EQ(ring.Slices, 40);
  EXPECT_EQ(ring.Stacks, 1);
  EXPECT_EQ(ring.Loops, 1);
  // Parts is a bit mask, so the order of the names does not matter, but a missing or extra part
  // changes the value. The cast keeps the comparison between unsigned numbers, as or-ing the flags
  // gives a signed type.
  EXPECT_EQ(ring.Parts, unsigned(anInnerSides | anOuterSides | anBottom | anTop));
  EXPECT_EQ(a1.material().LibMaterialName, "1");
  EXPECT_TRUE(s.at("Annulus4").Visible());

  // The fraction matters: Cube1 sits at z 15.98, so the two stay a small distance apart, and the
  // drawing order test expects Cube3 before Cube1.
  EXPECT_FLOAT_EQ(s.at("Cube3").Position().z, 16.0002f);
  EXPECT_EQ(s.at("Cube3").Position().w, 1);
  expectVec(s.at("Cube1").Scale(), 40, 40, 1);
  EXPECT_EQ(s.at("Cube1").material().LibMaterialName, "3");

  EXPECT_EQ(s.at("Sphere20").as<TSphere>().Slices, 20);
  EXPECT_EQ(s.at("Sphere20").material().FrontProperties.Mode, PolygonMode::pmPoints);
  EXPECT_EQ(s.at("Sphere20").material().Blending, BlendingMode::bmAdditive);
  EXPECT_FLOAT_EQ(s.at("Sphere20").material().BackProperties.Diffuse.y, 0.066667f);
  EXPECT_FLOAT_EQ(s.at("Sphere16").as<TSphere>().Radius, 0.18f);

  EXPECT_EQ(s.at("Sprite7").material().Texture.Image, "T9.bmp");
  EXPECT_FALSE(s.at("Sprite7").material().Texture.Disabled);
  expectVec(s.at("Sprite7").Position(), -0.37, 0.3, -0.55);
  EXPECT_EQ(s.at("SpriteSt").material().Texture.Image, "T12.bmp");
  // A node that takes its material from the library carries just the name, while Sprite7 and
  // SpriteSt above have a texture of their own.
  EXPECT_EQ(s.at("l3").material().LibMaterialName, "Letalki");
  expectVec(s.at("l4").Position(), 0, -3, 0);
  expectVec(s.at("CentrLetalok").Position(), 0, 0, 5);
  for (auto& angleOwner : {"DummyCube1", "Sphere20", "CentrLetalok"}) {
    EXPECT_EQ(s.at(angleOwner).TurnAngle(), 0);
    EXPECT_EQ(s.at(angleOwner).RollAngle(), 0);
    EXPECT_EQ(s.at(angleOwner).PitchAngle(), 0);
  }
}

// Walks the same table the loader checks against, so adding a node to the table without describing
// it shows up here. The assert stops at the first missing name because the next line reads through
// the pointer.
TEST(BuiltInScene, EveryAddressedNodeExistsWithItsKind) {
  for (const auto& a : kAddressedNodes) {
    const Node* n = builtIn().find(a.name);
    ASSERT_NE(n, nullptr) << a.name;
    EXPECT_EQ(n->kind(), a.kind) << a.name;
  }
}

TEST(BuiltInScene, MaterialLibrary) {
  const auto& lib = builtIn().library.items;
  // Must be an assert: the arrays below hold nine entries each and are indexed by the library's
  // own size, so a longer library would read past their ends.
  ASSERT_EQ(lib.size(), 9u);
  const char* names[] = {"1", "2", "3", "LibMaterial", "LibMaterial1", "LibMaterial2", "LibMaterial3", "bl1", "Letalki"};
  const char* images[] = {"T1.bmp", "T2.bmp", "T3.bmp", "T4.bmp", "T5.bmp", "T5.bmp", "T6.bmp", "T7.bmp", "T8.bmp"};
  const BlendingMode blend[] = {BlendingMode::bmOpaque,   BlendingMode::bmAdditive, BlendingMode::bmAdditive,
                                BlendingMode::bmAdditive, BlendingMode::bmOpaque,   BlendingMode::bmOpaque,
                                BlendingMode::bmOpaque,   BlendingMode::bmAdditive, BlendingMode::bmAdditive};
  for (size_t i = 0; i < lib.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(lib[i].Name, names[i]);
    EXPECT_EQ(lib[i].material.Texture.Image, images[i]);
    EXPECT_EQ(lib[i].material.Blending, blend[i]);
    // Only item "2" has its texture switched off. It still names T2.bmp and, as checked below,
    // keeps its texture mode, so switching off does not clear the other settings.
    EXPECT_EQ(lib[i].material.Texture.Disabled, i == 1);
    EXPECT_TRUE(lib[i].hasIdentityTextureTransform());
    EXPECT_EQ(lib[i].material.BackProperties, FaceProperties{});
  }
  EXPECT_EQ(lib[1].material.Texture.Mode, TextureMode::tmBlend);
  EXPECT_FLOAT_EQ(lib[1].material.FrontProperties.Diffuse.w, 0.511f);
  EXPECT_EQ(lib[2].material.Texture.Mode, TextureMode::tmModulate);
  EXPECT_EQ(lib[2].material.Texture.Alpha, ImageAlpha::tiaAlphaFromIntensity);
  EXPECT_FLOAT_EQ(lib[2].material.FrontProperties.Diffuse.y, 0.466667f);
  EXPECT_FLOAT_EQ(lib[3].material.FrontProperties.Ambient.x, 1);
  EXPECT_FLOAT_EQ(lib[3].material.FrontProperties.Diffuse.x, 0.141176f);
  EXPECT_EQ(lib[4].material.Texture.Mag, MagFilter::maLinear);
  EXPECT_EQ(lib[4].material.Texture.Min, MinFilter::miLinear);
  EXPECT_EQ(lib[0].material.Texture.Mag, MagFilter::maNearest);
  EXPECT_FLOAT_EQ(lib[6].material.FrontProperties.Emission.z, 0.776471f);
  EXPECT_FLOAT_EQ(lib[6].material.FrontProperties.Specular.z, 0.815686f);
  // The lookup returns the address of the item inside the library, not of a copy, and it is
  // case-sensitive: the same name in lower case finds nothing.
  EXPECT_EQ(builtIn().library.find("LibMaterial1"), &lib[4]);
  EXPECT_EQ(builtIn().library.find("libmaterial1"), nullptr);
}

TEST(BuiltInScene, LightsCameraViewerFontAndClock) {
  const Scene& s = builtIn();
  const auto& l1 = s.at("GLLightSource1").as<TGLLightSource>();
  const auto& l2 = s.at("GLLightSource2").as<TGLLightSource>();
  expectVec(s.at("GLLightSource1").Position(), -1, 1, -1);
  expectVec(s.at("GLLightSource2").Position(), 2, -2, -2);
  EXPECT_EQ(l1.Slot, 0);
  EXPECT_EQ(l2.Slot, 1);
  // The slot is recorded twice, as a number on the light and as a pointer to its node in the
  // scene's table, and the two must agree. An unused entry is null.
  EXPECT_EQ(s.lightSlots[0], s.find("GLLightSource1"));
  EXPECT_EQ(s.lightSlots[1], s.find("GLLightSource2"));
  EXPECT_EQ(s.lightSlots[2], nullptr);
  EXPECT_EQ(l1.Diffuse, (Vec4{1, 1, 1, 1}));
  EXPECT_FLOAT_EQ(l2.Diffuse.x, 0.254902f);
  EXPECT_EQ(l1.Ambient, (Vec4{0, 0, 0, 1}));
  // In OpenGL a cut-off of 180 means no cone at all, so this light shines in every direction
  // although its style is lsSpot.
  EXPECT_EQ(l1.SpotCutOff, 180);
  EXPECT_EQ(l1.Style, LightStyle::lsSpot);
  EXPECT_TRUE(l2.Shining);

  const Node* cam = s.camera();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->name(), "GLCamera1");
  expectVec(cam->Position(), 0, 0, -4);
  const auto& c = cam->as<TGLCamera>();
  // The target is held as a node name, not as a pointer.
  EXPECT_EQ(c.TargetObject, "DummyCube1");
  EXPECT_EQ(c.FocalLength, 60);
  EXPECT_EQ(c.DepthOfView, 1000);

  EXPECT_EQ(s.viewer.BackgroundColor, (Vec4{0, 0, 0, 1}));
  EXPECT_TRUE(s.viewer.FullScreen);
  EXPECT_TRUE(s.viewer.FaceCulling);
  EXPECT_FALSE(s.viewer.FogEnable);
  EXPECT_EQ(s.viewer.Fog.FogEnd, 1000);

  const auto& f = s.font;
  EXPECT_EQ(f.Glyphs, "glyphs.bmp");
  EXPECT_EQ(f.CharWidth, 30);
  EXPECT_EQ(f.GlyphsIntervalY, 1);
  EXPECT_EQ(f.HSpace, 3);
  EXPECT_EQ(f.VSpace, 6);
  ASSERT_EQ(f.Ranges.size(), 1u);
  // One range maps codes 32 to 63 to glyphs counted from 0, so '0' (48) is glyph 16 and ':' (58)
  // is glyph 26. That covers every character of the clock text checked below.
  EXPECT_EQ(f.Ranges[0], (FontRange{32, 63, 0}));

  const Node& hud = s.at("HUDText1");
  EXPECT_EQ(hud.as<THUDText>().Text, "00:00:00");
  EXPECT_EQ(hud.as<THUDText>().BitmapFont, "BitmapFont1");
  // The corner and the 0.8 scale match the numbers the font layout tests use to place this text,
  // whose block ends near x 508, y 573.2 on the screen. Changing one side calls for changing the
  // other.
  expectVec(hud.Position(), 300, 550, 0);
  expectVec(hud.Scale(), 0.8, 0.8, 0.8);
}

TEST(BuiltInScene, WorldPositionOfS9IsTurned20DegreesAboutX) {
  // A node's own rotation does not move its origin, so the turn comes from above it in the tree.
  // An offset of 0.5 along y turned by 20 degrees gives y = 0.5 * cos 20 = 0.469846 and z = 0.5 *
  // sin 20 = 0.171010, while x stays 1.33.
  expectVec(builtIn().at("s9").WorldPosition(), 1.33, 0.469846, 0.171010);
}

TEST(BuiltInScene, DrawOrderFromTheCamera) {
  const Scene& s = builtIn();
  DrawOrder order;
  std::vector<std::string> top;
  // Depth 1 picks out the root's direct children, so the order inside their subtrees plays no part
  // here.
  for (const auto& item : order.compute(s.root(), s.camera()->WorldPosition()))
    if (item.depth == 1) top.push_back(item.node->name());
  ASSERT_FALSE(top.empty());
  // Its position holds screen pixels, but as a point in the scene (300, 550, 0) lies about 626.5
  // units from the camera at (0, 0, -4). Far-to-near order therefore puts the text first.
  EXPECT_EQ(top.front(), "HUDText1");
  // For a name that is not in the list this gives top.size(), which is what the checks for the
  // lights and the camera compare with.
  auto pos = [&](const char* n) { return std::find(top.begin(), top.end(), n) - top.begin(); };
  // Farther nodes come first. Along z, Cube3 is 16.0002 + 4 = 20.0002 from the camera and Cube1 is
  // 15.98 + 4 = 19.98.
  EXPECT_LT(pos("Cube3"), pos("Cube2"));
  EXPECT_LT(pos("Cube2"), pos("Cube1"));
  EXPECT_LT(pos("Cube1"), pos("DummyCube1"));
  // Lights and camera are not drawn.
  EXPECT_EQ(pos("GLLightSource1"), std::ptrdiff_t(top.size()));
  EXPECT_EQ(pos("GLCamera1"), std::ptrdiff_t(top.size()));
  // The visible root children but the two lights and the camera.
  EXPECT_EQ(top.size(), 37u - 3u);
}

TEST(BuiltInScene, EveryImageItNamesIsBuiltIn) {
  EXPECT_EQ(builtIn().missingImages, std::vector<std::string>{});
  // With nothing missing the report is an empty string, without its usual heading.
  EXPECT_EQ(missingImagesReport(builtIn()), "");
}

TEST(SceneLoader, ImagesThatAreNotBuiltInAreListedOnceInOneReport) {
  const auto s = loadScene(describe(
      R"({"Name": "gone", "Material": {"Texture": {"Image": "nowhere.bmp"}}},
         {"Name": "here", "Material": {"Texture": {"Image": "T1.bmp"}}},
         {"Name": "again", "Material": {"Texture": {"Image": "nowhere.bmp"}}})",
      // A node's own texture counts; one it never uses behind a library
      // material does not.
      R"({"name": "own", "kind": "TCube", "parent": "root", "material": {"Texture": {"Image": "lost.bmp"}}},
         {"name": "lib", "kind": "TCube", "parent": "root", "material": "here"})",
      R"({"Name": "BitmapFont1", "Glyphs": "noglyphs.bmp"})"));
  // A missing image does not stop the load. Names are listed in the order library, nodes, font,
  // and nowhere.bmp appears once though two library items use it.
  EXPECT_EQ(s->missingImages, (std::vector<std::string>{"nowhere.bmp", "lost.bmp", "noglyphs.bmp"}));
  EXPECT_EQ(missingImagesReport(*s),
            "Scene description: images not built into the program (drawn untextured): nowhere.bmp lost.bmp "
            "noglyphs.bmp");
}

TEST(SceneLoader, MapsANodesPoseAndKindValues) {
  // The numbers differ from one another within each node, so a value stored in the wrong field is
  // noticed. Fractions such as 0.25 and 0.125 are exact in binary, which is why plain equality is
  // enough below.
  const auto s = loadScene(describe(
      "",
      R"({"name": "box", "kind": "TCube", "parent": "root", "position": [1, 2, 3], "direction": [0, 1, 0],
          "up": [1, 0, 0], "scale": [4, 5, 6], "visible": false, "CubeWidth": 7, "CubeHeight": 8, "CubeDepth": 9},
         {"name": "ring", "kind": "TAnnulus", "parent": "box", "TopInnerRadius": 0.25, "Height": 0.125,
          "Slices": 12, "Stacks": 2, "Loops": 3, "Parts": ["anTop", "anInnerSides"]},
         {"name": "ball", "kind": "TSphere", "parent": "box", "Radius": 0.75, "Slices": 5, "Stacks": 6},
         {"name": "star", "kind": "TSprite", "parent": "ring", "Width": 2.5, "Height": 3.5, "Rotation": 45},
         {"name": "eye", "kind": "TGLCamera", "parent": "root", "TargetObject": "ball", "FocalLength": 0.5,
          "DepthOfView": 33})"));
  const Node& box = s->at("box");
  EXPECT_EQ(box.Position(), (Vec4{1, 2, 3, 1}));  // a position is a point
  // Directions and scales get w = 0, unlike the position, so a translation does not affect them.
  EXPECT_EQ(box.Direction(), (Vec4{0, 1, 0, 0}));
  EXPECT_EQ(box.Up(), (Vec4{1, 0, 0, 0}));
  EXPECT_EQ(box.Scale(), (Vec4{4, 5, 6, 0}));
  EXPECT_FALSE(box.Visible());
  EXPECT_TRUE(s->at("ball").Visible());  // visible unless said otherwise
  EXPECT_EQ(box.as<TCube>().CubeWidth, 7);
  EXPECT_EQ(box.as<TCube>().CubeHeight, 8);
  EXPECT_EQ(box.as<TCube>().CubeDepth, 9);

  const auto& ring = s->at("ring").as<TAnnulus>();
  EXPECT_EQ(ring.TopInnerRadius, 0.25f);
  EXPECT_EQ(ring.BottomInnerRadius, TAnnulus{}.BottomInnerRadius);  // what is not given keeps its default
  EXPECT_EQ(ring.Height, 0.125f);
  EXPECT_EQ(ring.Slices, 12);
  EXPECT_EQ(ring.Stacks, 2);
  EXPECT_EQ(ring.Loops, 3);
  // The listed parts replace the default set instead of adding to it; only the two named bits are
  // set.
  EXPECT_EQ(ring.Parts, unsigned(anTop | anInnerSides));
  EXPECT_EQ(s->at("ball").as<TSphere>().Radius, 0.75f);
  EXPECT_EQ(s->at("ball").as<TSphere>().Slices, 5);
  EXPECT_EQ(s->at("ball").as<TSphere>().Stacks, 6);
  EXPECT_EQ(s->at("star").as<TSprite>().Width, 2.5f);
  EXPECT_EQ(s->at("star").as<TSprite>().Height, 3.5f);
  EXPECT_EQ(s->at("star").as<TSprite>().Rotation, 45);
  const auto& eye = s->at("eye").as<TGLCamera>();
  EXPECT_EQ(eye.TargetObject, "ball");
  EXPECT_EQ(eye.FocalLength, 1);  // below 1 is held as 1
  EXPECT_EQ(eye.DepthOfView, 33);

  // The tree as described: parents, and children in description order.
  EXPECT_EQ(s->at("ring").parent(), &box);
  std::vector<std::string> children;
  for (const auto& c : box.children()) children.push_back(c->name());
  // The star is described after the ball but hangs below the ring, so it must not appear among the
  // box's children.
  EXPECT_EQ(children, (std::vector<std::string>{"ring", "ball"}));
  EXPECT_EQ(s->at("star").parent(), &s->at("ring"));
  EXPECT_EQ(s->root().children().back()->name(), "eye");
}

TEST(SceneLoader, MapsMaterialsOwnAndFromTheLibrary) {
  const auto s = loadScene(describe(
      R"({"Name": "glow", "TextureOffset": [0.5, 0.25, 0], "TextureScale": [2, 3, 1],
          "Material": {"BlendingMode": "bmAdditive", "FrontProperties": {"Emission": [0.1, 0.2, 0.3, 0.4]},
                       "Texture": {"Image": "T8.bmp", "Disabled": false, "TextureMode": "tmModulate",
                                   "ImageAlpha": "tiaAlphaFromIntensity", "MagFilter": "maLinear",
                                   "MinFilter": "miLinear"}}})",
      R"({"name": "shared", "kind": "TSprite", "parent": "root", "material": "glow"},
         {"name": "own", "kind": "TSphere", "parent": "root",
          "material": {"BackProperties": {"Diffuse": [0.5, 0.6, 0.7, 0.8], "Shininess": 9,
                                          "PolygonMode": "pmPoints"}}})"));
  const LibMaterial* glow = s->library.find("glow");
  ASSERT_NE(glow, nullptr);
  // Index 2, because describe() puts items "1" and "2" ahead of it. The check on the address also
  // shows that find() hands out the stored item.
  EXPECT_EQ(glow, &s->library.items[2]);  // library order as described
  EXPECT_EQ(glow->TextureOffset, (Vec4{0.5f, 0.25f, 0, 0}));
  EXPECT_EQ(glow->TextureScale, (Vec4{2, 3, 1, 0}));
  const Material& m = glow->material;
  EXPECT_EQ(m.Blending, BlendingMode::bmAdditive);
  EXPECT_EQ(m.FrontProperties.Emission, (Vec4{0.1f, 0.2f, 0.3f, 0.4f}));
  // Giving one colour of a face leaves its other colours at their defaults.
  EXPECT_EQ(m.FrontProperties.Diffuse, FaceProperties{}.Diffuse);
  EXPECT_EQ(m.Texture.Image, "T8.bmp");
  EXPECT_FALSE(m.Texture.Disabled);
  EXPECT_EQ(m.Texture.Mode, TextureMode::tmModulate);
  EXPECT_EQ(m.Texture.Alpha, ImageAlpha::tiaAlphaFromIntensity);
  EXPECT_EQ(m.Texture.Mag, MagFilter::maLinear);
  EXPECT_EQ(m.Texture.Min, MinFilter::miLinear);

  // A library name is kept as a reference, not copied into the node.
  EXPECT_EQ(s->at("shared").material().LibMaterialName, "glow");
  // The node's own texture stays blank even though "glow" names T8.bmp, so code that needs the
  // image has to look the library material up by name.
  EXPECT_EQ(s->at("shared").material().Texture.Image, "");
  const Material& own = s->at("own").material();
  EXPECT_EQ(own.LibMaterialName, "");
  EXPECT_EQ(own.BackProperties.Diffuse, (Vec4{0.5f, 0.6f, 0.7f, 0.8f}));
  EXPECT_EQ(own.BackProperties.Shininess, 9);
  EXPECT_EQ(own.BackProperties.Mode, PolygonMode::pmPoints);
  EXPECT_EQ(own.FrontProperties, FaceProperties{});
}

TEST(SceneLoader, LightsTakeSlotsInDescriptionOrderUpToEight) {
  std::string lights;
  // lamp0 hangs from the root and the other seven from lamp0, so the slots are shown to follow the
  // order of description and not the depth in the tree.
  for (int i = 0; i < 8; ++i)
    lights += std::string(i ? ",\n" : "") + R"({"name": "lamp)" + std::to_string(i) +
              R"(", "kind": "TGLLightSource", "parent": ")" + (i == 0 ? "root" : "lamp0") + R"("})";
  const auto s = loadScene(describe("", lights));
  // The two addressed lights come first in this description.
  EXPECT_EQ(s->at("GLLightSource1").as<TGLLightSource>().Slot, 0);
  EXPECT_EQ(s->at("GLLightSource2").as<TGLLightSource>().Slot, 1);
  for (int i = 0; i < 8; ++i) {
    const Node& lamp = s->at(("lamp" + std::to_string(i)).c_str());
    // Ten lights compete for eight slots. The two addressed ones hold 0 and 1, so lamp0 gets 2 and
    // lamp5 gets 7, while lamp6 and lamp7 get -1.
    const int slot = i < 6 ? i + 2 : -1;  // no slot beyond the eighth
    EXPECT_EQ(lamp.as<TGLLightSource>().Slot, slot) << lamp.name();
    // Without this test a slot of -1 would become a huge index once cast to size_t.
    if (slot >= 0) {
      EXPECT_EQ(s->lightSlots[std::size_t(slot)], &lamp);
    }
  }
}

TEST(SceneLoader, BadInputFailsWithOneMessageNamingNodeAndProblem) {
  // Each case makes a single edit to the description that is known to load, so the error can only
  // come from that edit.
  const std::string good(builtInDescription());
  // The mentions are fragments the message must contain, so its other wording may change freely.
  // The integer cases sit just outside a 32-bit int: 4294967296 is 2 to the power 32, which would
  // wrap to 0, and -2147483649 is one below the minimum.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> mentions;
  } cases[] = {
      {"unknown kind", replaced(good, R"("name": "Sphere1", "kind": "TSphere")", R"("name": "Sphere1", "kind": "TBall")"),
       {"\"Sphere1\"", "unknown kind \"TBall\""}},
      {"duplicate name", replaced(good, R"("name": "cs7", "kind")", R"("name": "cs6", "kind")"),
       {"\"cs6\"", "duplicate name"}},
      {"missing parent", replaced(good, R"("parent": "DummyCube11")", R"("parent": "DummyCube99")"),
       {"\"bl1\"", "parent \"DummyCube99\""}},
      {"library reference", replaced(good, R"("material": "Letalki"})", R"("material": "Letalka"})"),
       {"\"l1\"", "\"Letalka\"", "material library"}},
      {"addressed node missing", replaced(good, R"("name": "StarPole")", R"("name": "StarPole2")"),
       {"\"StarPole\"", "missing"}},
      {"addressed node of wrong kind",
       replaced(good, R"({"name": "bl1", "kind": "TDummyCube")", R"({"name": "bl1", "kind": "TCube")"),
       {"\"bl1\"", "is a TCube", "TDummyCube"}},
      {"malformed number (text)", replaced(good, R"("position": [0, 0, 15.98])", R"("position": [0, 0, "15.98x"])"),
       {"\"Cube1\"", "malformed number", "position"}},
      {"malformed number (syntax)", replaced(good, R"("Radius": 0.3,)", R"("Radius": 0.3.1,)"),
       {"\"Sphere1\"", "malformed"}},
      {"misspelt property", replaced(good, R"("Radius": 0.3,)", R"("Radios": 0.3,)"),
       {"\"Sphere1\"", "\"Radios\""}},
      // Numbers beyond what the values can hold: errors of the description,
      // never the JSON library's own.
      {"number beyond double", replaced(good, R"("Radius": 0.3,)", R"("Radius": 1e400,)"), {"1e400"}},
      {"integer beyond int", replaced(good, R"("CharWidth": 30)", R"("CharWidth": 4294967296)"),
       {"font", "out of range", "CharWidth"}},
      {"integer below int", replaced(good, R"("VSpace": 6)", R"("VSpace": -2147483649)"),
       {"font", "out of range", "VSpace"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string msg = loadError(c.text);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix. It also rejects "(loaded)".
    EXPECT_EQ(msg.rfind("Scene description: ", 0), 0u) << msg;
    for (const auto& m : c.mentions) EXPECT_NE(msg.find(m), std::string::npos) << msg;
  }
}

TEST(SceneLoader, SmallDescriptionNeedsEveryAddressedNode) {
  // The one node here is valid in itself, so the load has to fail for what is absent, and the
  // message must name DummyCube1.
  const std::string tiny = R"({"library": [], "nodes": [{"name": "a", "kind": "TCube", "parent": "root"}]})";
  EXPECT_NE(loadError(tiny).find("\"DummyCube1\""), std::string::npos);
}
