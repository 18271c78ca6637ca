// The built-in scene description and the loader's errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/addressed_nodes.h"
#include "scene/draw_order.h"
#include "scene/loader.h"

using namespace scene;

namespace {

const Scene& builtIn() {
  static const auto s = loadBuiltInScene();
  return *s;
}

void expectVec(const Vec4& v, double x, double y, double z, double tol = 1e-6) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string loadError(const std::string& text) {
  try {
    loadScene(text);
  } catch (const SceneError& e) {
    return e.what();
  }
  return "(loaded)";
}

}  // namespace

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
  expectVec(a1.Direction(), 0.205344, -0.292251, 0.934036);
  expectVec(a1.Up(), -0.213962, 0.917882, 0.334236);
  expectVec(a1.Scale(), 1.9, 1.9, 1.9);
  const auto& ring = a1.as<TAnnulus>();
  EXPECT_FLOAT_EQ(ring.TopInnerRadius, 0.96f);
  EXPECT_FLOAT_EQ(ring.Height, 0.08f);
  EXPECT_EQ(ring.Slices, 40);
  EXPECT_EQ(ring.Stacks, 1);
  EXPECT_EQ(ring.Loops, 1);
  EXPECT_EQ(ring.Parts, unsigned(anInnerSides | anOuterSides | anBottom | anTop));
  EXPECT_EQ(a1.material().LibMaterialName, "1");
  EXPECT_TRUE(s.at("Annulus4").Visible());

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
  EXPECT_EQ(s.at("l3").material().LibMaterialName, "Letalki");
  expectVec(s.at("l4").Position(), 0, -3, 0);
  expectVec(s.at("CentrLetalok").Position(), 0, 0, 5);
  for (auto& angleOwner : {"DummyCube1", "Sphere20", "CentrLetalok"}) {
    EXPECT_EQ(s.at(angleOwner).TurnAngle(), 0);
    EXPECT_EQ(s.at(angleOwner).RollAngle(), 0);
    EXPECT_EQ(s.at(angleOwner).PitchAngle(), 0);
  }
}

TEST(BuiltInScene, EveryAddressedNodeExistsWithItsKind) {
  for (const auto& a : kAddressedNodes) {
    const Node* n = builtIn().find(a.name);
    ASSERT_NE(n, nullptr) << a.name;
    EXPECT_EQ(n->kind(), a.kind) << a.name;
  }
}

TEST(BuiltInScene, MaterialLibrary) {
  const auto& lib = builtIn().library.items;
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
  EXPECT_EQ(s.lightSlots[0], s.find("GLLightSource1"));
  EXPECT_EQ(s.lightSlots[1], s.find("GLLightSource2"));
  EXPECT_EQ(s.lightSlots[2], nullptr);
  EXPECT_EQ(l1.Diffuse, (Vec4{1, 1, 1, 1}));
  EXPECT_FLOAT_EQ(l2.Diffuse.x, 0.254902f);
  EXPECT_EQ(l1.Ambient, (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(l1.SpotCutOff, 180);
  EXPECT_EQ(l1.Style, LightStyle::lsSpot);
  EXPECT_TRUE(l2.Shining);

  const Node* cam = s.camera();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->name(), "GLCamera1");
  expectVec(cam->Position(), 0, 0, -4);
  const auto& c = cam->as<TGLCamera>();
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
  EXPECT_EQ(f.Ranges[0], (FontRange{32, 63, 0}));

  const Node& hud = s.at("HUDText1");
  EXPECT_EQ(hud.as<THUDText>().Text, "00:00:00");
  EXPECT_EQ(hud.as<THUDText>().BitmapFont, "BitmapFont1");
  expectVec(hud.Position(), 300, 550, 0);
  expectVec(hud.Scale(), 0.8, 0.8, 0.8);
}

TEST(BuiltInScene, WorldPositionOfS9IsTurned20DegreesAboutX) {
  expectVec(builtIn().at("s9").WorldPosition(), 1.33, 0.469846, 0.171010);
}

TEST(BuiltInScene, DrawOrderFromTheCamera) {
  const Scene& s = builtIn();
  DrawOrder order;
  std::vector<std::string> top;
  for (const auto& item : order.compute(s.root(), s.camera()->WorldPosition()))
    if (item.depth == 1) top.push_back(item.node->name());
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top.front(), "HUDText1");
  auto pos = [&](const char* n) { return std::find(top.begin(), top.end(), n) - top.begin(); };
  EXPECT_LT(pos("Cube3"), pos("Cube2"));
  EXPECT_LT(pos("Cube2"), pos("Cube1"));
  EXPECT_LT(pos("Cube1"), pos("DummyCube1"));
  // Lights and camera are not drawn.
  EXPECT_EQ(pos("GLLightSource1"), std::ptrdiff_t(top.size()));
  EXPECT_EQ(pos("GLCamera1"), std::ptrdiff_t(top.size()));
  // The visible root children but the two lights and the camera.
  EXPECT_EQ(top.size(), 37u - 3u);
}

TEST(BuiltInScene, MissingImagesAreReportedInOnePlace) {
  const Scene& s = builtIn();
  const std::string report = missingImagesReport(s);
  if (s.missingImages.empty()) {
    EXPECT_EQ(report, "");
  } else {
    for (const auto& name : s.missingImages) EXPECT_NE(report.find(name), std::string::npos);
  }
}

TEST(SceneLoader, BadInputFailsWithOneMessageNamingNodeAndProblem) {
  const std::string good(builtInDescription());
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
    EXPECT_EQ(msg.rfind("Scene description: ", 0), 0u) << msg;
    for (const auto& m : c.mentions) EXPECT_NE(msg.find(m), std::string::npos) << msg;
  }
}

TEST(SceneLoader, SmallDescriptionNeedsEveryAddressedNode) {
  const std::string tiny = R"({"library": [], "nodes": [{"name": "a", "kind": "TCube", "parent": "root"}]})";
  EXPECT_NE(loadError(tiny).find("\"DummyCube1\""), std::string::npos);
}
