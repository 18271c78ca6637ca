// What the lights do to the lit slabs, and the star field turning on screen:
// both judged from drawn frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/simulation.h"
#include "render/egl_context.h"
#include "render/renderer.h"
#include "scene/loader.h"
#include "settings/memory_key_store.h"

using namespace render;

namespace {

constexpr int kW = 800, kH = 600;

struct Sums {
  long long r = 0, g = 0, b = 0;
  long long total() const { return r + g + b; }
};

class LitFrame : public ::testing::Test {
 protected:
  LitFrame() : context_(kW, kH), renderer_(context_.gl()) { renderer_.initContext(context_.colorBits()); }
  ~LitFrame() override { renderer_.release(); }

  std::vector<std::uint8_t> draw(const scene::Scene& s) {
    renderer_.drawFrame(s, kW, kH, 96);
    std::vector<std::uint8_t> rgba;
    context_.readPixels(rgba);
    return rgba;
  }

  static Sums sums(const std::vector<std::uint8_t>& rgba) {
    Sums s;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) s.r += rgba[i], s.g += rgba[i + 1], s.b += rgba[i + 2];
    return s;
  }

  // Only the named node of the root drawn (lights and camera stay).
  static void showOnly(scene::Scene& s, const std::string& name) {
    for (const auto& c : s.root().children())
      if (c->kind() != scene::Kind::TGLLightSource && c->kind() != scene::Kind::TGLCamera)
        c->setVisible(c->name() == name);
  }

 private:
  HeadlessContext context_;
  Renderer renderer_;
};

scene::TGLLightSource& light(scene::Scene& s, const char* name) { return s.at(name).as<scene::TGLLightSource>(); }

}  // namespace

// A background slab (the lit part of the scene; the rings glow on their
// own) under its two white lights, with them switched off, and with the
// brighter one turned red: each light's diffuse colour is what lights it.
TEST_F(LitFrame, TheSlabsTakeTheDiffuseColourOfTheirLights) {
  auto s = scene::loadBuiltInScene();
  showOnly(*s, "Cube1");
  const Sums white = sums(draw(*s));
  ASSERT_GT(white.total(), 0) << "the slab is drawn";

  light(*s, "GLLightSource1").Shining = false;
  light(*s, "GLLightSource2").Shining = false;
  const Sums dark = sums(draw(*s));
  // Without the lights only the material's own glow and the scene's
  // ambient are left: far less than half.
  EXPECT_LT(dark.total() * 2, white.total()) << "the lights add most of the slab's light";

  light(*s, "GLLightSource1").Shining = true;
  light(*s, "GLLightSource2").Shining = true;
  light(*s, "GLLightSource1").Diffuse = {1, 0, 0, 1};
  const Sums red = sums(draw(*s));
  // Red stays as under white light; green and blue lose the main light's
  // share, keeping the dim second light's and the unlit remainder.
  EXPECT_GT(red.r * 10, white.r * 9);
  EXPECT_LT(red.g * 3, white.g * 2);
  EXPECT_LT(red.b * 3, white.b * 2);
}

// The star field seen alone at two moments half a minute apart in run time:
// the pole turns 0.1 degree a tick, so most star pixels have moved.
TEST_F(LitFrame, TheStarFieldTurnsOnScreen) {
  settings::MemoryKeyStore store;
  app::Simulation sim(store, "00:00:00");
  scene::Scene& s = sim.window().sceneForTesting();
  showOnly(s, "StarPole");
  sim.runTicks(10);
  const std::vector<std::uint8_t> before = draw(s);
  sim.runTicks(300);
  const std::vector<std::uint8_t> after = draw(s);

  long long lit = 0, moved = 0;
  for (size_t i = 0; i + 3 < before.size(); i += 4) {
    const bool a = before[i] | before[i + 1] | before[i + 2], b = after[i] | after[i + 1] | after[i + 2];
    lit += a;
    moved += a && !b;
  }
  ASSERT_GT(lit, 1000) << "the stars are drawn";
  EXPECT_GT(moved * 2, lit) << moved << " of " << lit << " star pixels went dark after 300 ticks";
}
