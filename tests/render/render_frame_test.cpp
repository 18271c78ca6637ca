// Frames drawn offscreen, judged by what a viewer would see in them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "app/simulation.h"
#include "render/egl_context.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "scene/loader.h"
#include "scene/projection.h"
#include "settings/memory_key_store.h"
#include "settings/settings.h"

using namespace render;

namespace {

constexpr int kW = 800, kH = 600;

struct Picture {
  std::vector<std::uint8_t> rgba;
  int width = kW, height = kH;
  const std::uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
  int brightness(int x, int y) const { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2]; }
  bool ink(int x, int y) const { return brightness(x, y) > 0; }
  long long total() const {
    long long s = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) s += brightness(x, y);
    return s;
  }
};

class RenderFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { context_ = std::make_unique<HeadlessContext>(kW, kH); }
  static void TearDownTestSuite() { context_.reset(); }

  void SetUp() override {
    renderer_ = std::make_unique<Renderer>(context_->gl());
    renderer_->initContext(context_->colorBits());
  }
  void TearDown() override { renderer_->release(); }

  Picture draw(const scene::Scene& s, int w = kW, int h = kH, double dpi = 96) {
    renderer_->drawFrame(s, w, h, dpi);
    Picture p;
    context_->readPixels(p.rgba);
    return p;
  }

  // Everything at the root hidden but the named nodes (lights and camera
  // stay, they are never drawn).
  static void showOnly(scene::Scene& s, std::initializer_list<const char*> names) {
    for (const auto& c : s.root().children()) {
      if (c->kind() == scene::Kind::TGLLightSource || c->kind() == scene::Kind::TGLCamera) continue;
      bool keep = false;
      for (const char* n : names) keep = keep || c->name() == n;
      c->setVisible(keep);
    }
  }

  static std::unique_ptr<HeadlessContext> context_;
  std::unique_ptr<Renderer> renderer_;
};

std::unique_ptr<HeadlessContext> RenderFrame::context_;

}  // namespace

TEST_F(RenderFrame, BlackWhereNothingDraws) {
  auto s = scene::loadBuiltInScene();
  showOnly(*s, {});
  const Picture p = draw(*s);
  EXPECT_EQ(p.total(), 0);
  EXPECT_EQ(renderer_->lastFrame().shapes + renderer_->lastFrame().sprites, 0);
}

TEST_F(RenderFrame, ClockInkStaysInsideItsBlock) {
  auto s = scene::loadBuiltInScene();
  showOnly(*s, {"HUDText1"});
  ASSERT_EQ(s->at("HUDText1").as<scene::THUDText>().Text, "00:00:00");
  const Picture p = draw(*s);
  EXPECT_EQ(renderer_->lastFrame().glyphs, 8);
  int inside = 0, outside = 0;
  for (int y = 540; y < 585; ++y)
    for (int x = 280; x < 530; ++x) {
      const bool inBlock = x >= 300 && x < 508 && y >= 550 && y < 574;
      if (p.ink(x, y)) (inBlock ? inside : outside)++;
    }
  EXPECT_GT(inside, 200);
  EXPECT_EQ(outside, 0);
  // Nothing else anywhere on the screen.
  long long rest = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (!(x >= 300 && x < 508 && y >= 550 && y < 574)) rest += p.brightness(x, y);
  EXPECT_EQ(rest, 0);
  // The ink is the glyph sheet's light blue and its shades, not violet.
  const std::uint8_t* c = p.at(303, 562);  // the left stroke of the first 0
  EXPECT_GT(c[2], c[0]);
}

TEST_F(RenderFrame, ColonDotsWhereItsCellHasThem) {
  auto s = scene::loadBuiltInScene();
  showOnly(*s, {"HUDText1"});
  s->at("HUDText1").as<scene::THUDText>().Text = ":";
  const Picture p = draw(*s);
  // The dots sit at cell columns 15 to 17, rows 7 to 10 and 21 to 23; at
  // 0.8 pixel per unit from (300, 550) that is x 312 ... 314.4 and
  // y 555.6 ... 558.8 and 566.8 ... 569.2.
  EXPECT_TRUE(p.ink(313, 557));
  EXPECT_TRUE(p.ink(313, 568));
  EXPECT_FALSE(p.ink(313, 562));  // between the dots
  EXPECT_FALSE(p.ink(306, 557));  // left of them
  EXPECT_FALSE(p.ink(320, 568));  // right of them
  int inked = 0;
  for (int y = 550; y < 574; ++y)
    for (int x = 300; x < 324; ++x) inked += p.ink(x, y);
  EXPECT_GE(inked, 6);
  EXPECT_LE(inked, 24);
}

TEST_F(RenderFrame, SceneAxesOnTheScreen) {
  auto s = scene::loadBuiltInScene();
  showOnly(*s, {"Sphere1"});
  scene::Node& ball = s->at("Sphere1");
  const scene::CameraView v = scene::cameraView(*s, kW, kH, 96);

  ball.setPosition(scene::point(1, 0, 0));
  const scene::Vec4 px = scene::projectToPixels(v, scene::point(1, 0, 0), kW, kH);
  Picture p = draw(*s);
  EXPECT_LT(px.x, 400);
  EXPECT_TRUE(p.ink(int(px.x), int(px.y)));  // scene +X: left of the centre
  EXPECT_FALSE(p.ink(kW - int(px.x), int(px.y)));

  ball.setPosition(scene::point(0, 1, 0));
  const scene::Vec4 py = scene::projectToPixels(v, scene::point(0, 1, 0), kW, kH);
  p = draw(*s);
  EXPECT_LT(py.y, 300);
  EXPECT_TRUE(p.ink(int(py.x), int(py.y)));  // scene +Y: above it
  EXPECT_FALSE(p.ink(int(py.x), kH - int(py.y)));
}

TEST_F(RenderFrame, SpriteScaleCountsTwice) {
  auto s = scene::loadBuiltInScene();
  showOnly(*s, {"probe"});
  scene::Node& sprite = s->root().AddChildOfKind(scene::Kind::TSprite, "probe");
  sprite.setScale(0.5f);
  sprite.material().FrontProperties.Emission = {1, 1, 1, 1};  // bright under any light
  const Picture p = draw(*s);
  // The extent that the projection gives for 0.25 x 0.25 units at the origin.
  const scene::CameraView v = scene::cameraView(*s, kW, kH, 96);
  const scene::Vec4 a = scene::projectToPixels(v, scene::point(-0.125f, -0.125f, 0), kW, kH);
  const scene::Vec4 b = scene::projectToPixels(v, scene::point(0.125f, 0.125f, 0), kW, kH);
  const double wantW = std::abs(b.x - a.x), wantH = std::abs(b.y - a.y);
  int minX = kW, maxX = -1, minY = kH, maxY = -1;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (p.ink(x, y)) minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
                       maxY = std::max(maxY, y);
  ASSERT_GE(maxX, 0) << "the sprite drew nothing";
  EXPECT_NEAR(maxX - minX + 1, wantW, 1.0);
  EXPECT_NEAR(maxY - minY + 1, wantH, 1.0);
  EXPECT_NEAR((minX + maxX + 1) / 2.0, 400, 1.0);
  EXPECT_NEAR((minY + maxY + 1) / 2.0, 300, 1.0);
}

// Sprites of three looks crowded into a small patch, so that many overlap,
// depth-tested and added: drawn in fewer draws than looks change, the
// picture must stay the one that drawing them one by one gives.
TEST_F(RenderFrame, MergedSpriteDrawsKeepThePicture) {
  auto s = scene::loadBuiltInScene();
  showOnly(*s, {"crowd"});
  scene::Node& crowd = s->root().AddChildOfKind(scene::Kind::TDummyCube, "crowd");
  const scene::Node* looks[3] = {&s->at("SpriteB"), &s->at("SpriteS"), &s->at("SpriteSt")};
  std::uint32_t r = 7;
  auto next = [&r] { return float((r = r * 1664525u + 1013904223u) >> 16) / 65536.0f; };
  for (int i = 0; i < 3000; ++i) {
    scene::Node& star = crowd.AddChildOfKind(scene::Kind::TSprite);
    star.CopyFrom(*looks[i % 3]);
    star.setVisible(true);
    // Spread wide enough that some sprites stand alone, dense enough that
    // most overlap others of another look.
    star.setPosition(scene::point(next() * 6 - 3, next() * 4 - 2, next() * 4 - 2));
    star.setScale(0.05f + 0.2f * next());
    if (i % 100 == 0) {
      // Near the camera (at z = -4), large: behind it, closer than its near
      // plane, and in front covering much of the screen.
      star.setPosition(scene::point(next() - 0.5f, next() - 0.5f, -4.6f + 2.4f * next()));
      star.setScale(1.5f);
    }
  }
  renderer_->setSpriteMerging(false);
  const Picture oneByOne = draw(*s);
  const int drawsOneByOne = renderer_->lastFrame().spriteBatches;
  renderer_->setSpriteMerging(true);
  const Picture merged = draw(*s);
  const int drawsMerged = renderer_->lastFrame().spriteBatches;

  EXPECT_EQ(renderer_->lastFrame().sprites, 3000);
  EXPECT_GT(oneByOne.total(), 0);
  EXPECT_LT(drawsMerged, drawsOneByOne / 4);
  long long differing = 0;
  for (size_t i = 0; i < merged.rgba.size(); ++i) differing += merged.rgba[i] != oneByOne.rgba[i];
  EXPECT_EQ(differing, 0);
}

// A sprite that covers most of the screen may not join an earlier draw of
// its look when a sprite of another look lies between them: that sprite
// would then be hidden behind it by the depth test.
TEST_F(RenderFrame, AScreenCoveringSpriteStaysAfterWhatItCovers) {
  auto s = scene::loadBuiltInScene();
  showOnly(*s, {"three"});
  scene::Node& three = s->root().AddChildOfKind(scene::Kind::TDummyCube, "three");
  struct Placed {
    const char* look;
    float z, scale;
  } placed[] = {{"SpriteB", 1, 0.5f}, {"SpriteS", 0, 0.5f}, {"SpriteB", -2.5f, 2.0f}};
  for (const Placed& p : placed) {
    scene::Node& n = three.AddChildOfKind(scene::Kind::TSprite);
    n.CopyFrom(s->at(p.look));
    n.setVisible(true);
    n.setPosition(scene::point(0, 0, p.z));
    n.setScale(p.scale);
  }
  renderer_->setSpriteMerging(false);
  const Picture oneByOne = draw(*s);
  renderer_->setSpriteMerging(true);
  const Picture merged = draw(*s);
  EXPECT_EQ(renderer_->lastFrame().spriteBatches, 3);
  // The middle one shows through: the frame has more light than one drawn
  // without it (its centre is white either way, so the whole frame counts).
  three.children()[1]->setVisible(false);
  const Picture withoutMiddle = draw(*s);
  three.children()[1]->setVisible(true);
  EXPECT_GT(merged.total(), withoutMiddle.total());
  long long differing = 0;
  for (size_t i = 0; i < merged.rgba.size(); ++i) differing += merged.rgba[i] != oneByOne.rgba[i];
  EXPECT_EQ(differing, 0);
}

TEST_F(RenderFrame, ThreeSlabsAllAdd) {
  auto s = scene::loadBuiltInScene();
  long long alone[3];
  const char* slabs[3] = {"Cube1", "Cube2", "Cube3"};
  for (int i = 0; i < 3; ++i) {
    showOnly(*s, {slabs[i]});
    alone[i] = draw(*s).total();
    EXPECT_GT(alone[i], 0) << slabs[i];
  }
  showOnly(*s, {"Cube1", "Cube2", "Cube3"});
  const long long all = draw(*s).total();
  // Additive layers that all pass the depth test: the sum of the three,
  // less what clamps at full brightness.
  const long long sum = alone[0] + alone[1] + alone[2];
  EXPECT_GT(all, sum * 9 / 10);
  EXPECT_LE(all, sum);
}

TEST_F(RenderFrame, StarSpherePointsOnlyWithTheStarSetting) {
  long long lit[2];
  for (int star = 0; star <= 1; ++star) {
    settings::MemoryKeyStore store;
    store.setInt(settings::kSettingsKey, "Star", star);
    app::Simulation sim(store, "00:00:00");
    scene::Scene& s = sim.window().sceneForTesting();
    // Everything else hidden; the star sphere as the setting left it.
    for (const auto& c : s.root().children())
      if (c->name() != "Sphere20" && c->kind() != scene::Kind::TGLLightSource &&
          c->kind() != scene::Kind::TGLCamera)
        c->setVisible(false);
    const Picture p = draw(s);
    lit[star] = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) lit[star] += p.ink(x, y);
  }
  EXPECT_EQ(lit[0], 0);
  // Points at the corners of the polygons that face the camera: from 4
  // units a sphere of radius 2.25 shows the cap (1 - 2.25 / 4) / 2 = 22% of
  // its surface, about 84 of its 382 vertices; its disc would light tens of
  // thousands of pixels.
  EXPECT_GT(lit[1], 50);
  EXPECT_LT(lit[1], 200);
}

TEST_F(RenderFrame, ProjectionInForceMatchesTheLens) {
  auto s = scene::loadBuiltInScene();
  struct Case {
    int w, h;
    double zNear, hfov;
  };
  // At 800 x 600, tan(hfov / 2) = 25.4 W / (4 * 60 * 96).  Another size sees
  // the same picture scaled by min(W / 800, H / 600): 640 x 480 the same
  // lens, a wider 1920 x 1080 the design's vertical field and more at the
  // sides.
  for (const Case& c : {Case{800, 600, 0.566929, 82.82}, Case{640, 480, 0.566929, 82.82},
                        Case{1920, 1080, 0.425197, 99.24}}) {
    SCOPED_TRACE(c.w);
    draw(*s, c.w, c.h);
    float m[16];
    context_->gl().glGetFloatv(GL_PROJECTION_MATRIX, m);
    const double zNear = m[14] / (m[10] - 1), zFar = m[14] / (m[10] + 1);
    EXPECT_NEAR(zNear, c.zNear, 1e-4);
    EXPECT_NEAR(zFar - zNear, 1000, 0.1);  // single-precision matrix
    EXPECT_NEAR(2 * std::atan(1 / m[0]) * 180 / 3.14159265358979, c.hfov, 0.01);
    EXPECT_NEAR(m[5] / m[0], double(c.w) / c.h, 1e-5);
  }
}

TEST_F(RenderFrame, OneTexturePerDistinctImage) {
  auto s = scene::loadBuiltInScene();
  draw(*s);
  // T1, T3, T4, T5, T8, T9, T10, T11, T12 and the glyph sheet: ten, though
  // nineteen spheres share T5 and many sprites their templates' images.
  EXPECT_EQ(renderer_->textureCount(), 10u);
}

TEST(RenderVersion, NeedsOpenGl11) {
  EXPECT_TRUE(versionAtLeast("1.1", 1, 1));
  EXPECT_TRUE(versionAtLeast("4.5 (Compatibility Profile) Mesa 22.3.6", 1, 1));
  EXPECT_TRUE(versionAtLeast("2.0.1 Vendor", 1, 1));
  EXPECT_FALSE(versionAtLeast("1.0", 1, 1));
  EXPECT_FALSE(versionAtLeast("", 1, 1));
  EXPECT_FALSE(versionAtLeast(nullptr, 1, 1));
  EXPECT_STREQ(GlVersionError().what(), "Need at least OpenGL version 1.1");
}

namespace fakegl {

// Entry points that answer GL_VERSION with a chosen text and count every
// other call: a context too old to draw with.
const char* version = nullptr;
int otherCalls = 0;

template <typename F>
struct Stub;
template <typename R, typename... A>
struct Stub<R (*)(A...)> {
  static R call(A...) {
    ++otherCalls;
    if constexpr (!std::is_void_v<R>) return R{};
  }
};
const GLubyte* getString(GLenum name) {
  if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>(version);
  ++otherCalls;
  return nullptr;
}

}  // namespace fakegl

TEST(RenderVersion, AContextOlderThan11LeavesTheViewClosedAndItsStateUntouched) {
  GlApi gl;
#define SAVER_FAKE_GL(name) gl.name = &fakegl::Stub<decltype(gl.name)>::call;
  SAVER_GL_FUNCTIONS(SAVER_FAKE_GL)
#undef SAVER_FAKE_GL
  gl.glGetString = &fakegl::getString;
  struct Case {
    const char* version;
    bool opens;
  };
  // "1.1" shows that the fake itself lets a good context through.
  for (const Case c : {Case{"1.0 Old Vendor", false}, Case{nullptr, false}, Case{"", false}, Case{"1.1", true}}) {
    SCOPED_TRACE(c.version ? c.version : "(none)");
    fakegl::version = c.version;
    fakegl::otherCalls = 0;
    SceneView view;
    if (c.opens) {
      view.open(gl, 24);
      EXPECT_TRUE(view.isOpen());
      EXPECT_GT(fakegl::otherCalls, 0);
      continue;
    }
    try {
      view.open(gl, 24);
      ADD_FAILURE() << "opened";
    } catch (const GlVersionError& e) {
      EXPECT_STREQ(e.what(), "Need at least OpenGL version 1.1");
    }
    EXPECT_FALSE(view.isOpen());
    EXPECT_EQ(fakegl::otherCalls, 0);  // nothing of the context was switched
    auto scene = scene::loadBuiltInScene();
    view.paint(*scene, 800, 600, 96);  // a closed view paints nothing
    EXPECT_EQ(fakegl::otherCalls, 0);
  }
}

TEST_F(RenderFrame, MissingLibraryItemDrawsWithTheNodesOwnMaterial) {
  auto s = scene::loadBuiltInScene();
  showOnly(*s, {"Sphere1"});
  scene::Material& m = s->at("Sphere1").material();
  m.LibMaterialName = "no such item";
  m.FrontProperties.Emission = {1, 0, 0, 1};  // own settings: red, untextured
  m.FrontProperties.Ambient = m.FrontProperties.Diffuse = {0, 0, 0, 1};
  const Picture p = draw(*s);
  const std::uint8_t* c = p.at(400, 300);
  EXPECT_EQ(c[0], 255);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[2], 0);
}

TEST_F(RenderFrame, RingTextureOffsetWrapsAndIsResetAfterDrawing) {
  auto s = scene::loadBuiltInScene();
  showOnly(*s, {"DummyCube1"});
  scene::LibMaterial& rings = s->library.items.at(0);
  ASSERT_EQ(rings.Name, "1");
  const Picture still = draw(*s);
  rings.TextureOffset.x = 0.25f;
  const Picture quarter = draw(*s);
  float t[16];
  context_->gl().glGetFloatv(GL_TEXTURE_MATRIX, t);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  rings.TextureOffset.x = 1.0f;  // a whole turn of the picture: as at 0
  const Picture whole = draw(*s);
  EXPECT_NE(still.rgba, quarter.rgba);
  size_t differ = 0;
  for (size_t i = 0; i < still.rgba.size(); ++i) differ += still.rgba[i] != whole.rgba[i];
  EXPECT_LT(differ, still.rgba.size() / 1000);  // at most texel-edge rounding
}
