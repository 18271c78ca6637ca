// The frame drawn with the background shortcuts (no depth test for the
// slabs, no colour clear under a slab that covers the screen) must be the
// frame drawn in full, byte for byte, whatever the pose.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/simulation.h"
#include "render/egl_context.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "settings/memory_key_store.h"
#include "settings/settings.h"

using namespace render;

namespace {

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{800, 600}, {1920, 1080}};

// Draws the same scene in full and with the shortcuts into one pbuffer.
class Comparer {
 public:
  explicit Comparer(Size size) : size_(size), context_(size.width, size.height), renderer_(context_.gl()) {
    renderer_.initContext(context_.colorBits());
  }
  ~Comparer() { renderer_.release(); }

  // Differing bytes between the two frames; stats of the shortcut frame.
  long long compare(const scene::Scene& s, FrameStats& stats) {
    // Something on the buffer first, so a missing clear cannot hide behind
    // a buffer that happens to be black already.
    context_.gl().glClearColor(0.3f, 0.6f, 0.9f, 1);
    context_.gl().glClear(GL_COLOR_BUFFER_BIT);
    renderer_.setBackLayerShortcuts(false);
    renderer_.drawFrame(s, size_.width, size_.height, 96);
    context_.readPixels(plain_);
    context_.gl().glClear(GL_COLOR_BUFFER_BIT);
    renderer_.setBackLayerShortcuts(true);
    renderer_.drawFrame(s, size_.width, size_.height, 96);
    stats = renderer_.lastFrame();
    context_.readPixels(fast_);
    long long differing = 0;
    for (size_t i = 0; i < fast_.size(); ++i) differing += fast_[i] != plain_[i];
    return differing;
  }

 private:
  Size size_;
  HeadlessContext context_;
  Renderer renderer_;
  std::vector<std::uint8_t> plain_, fast_;
};

std::string poseName(int rot, int clock, int star, std::uint64_t tick, Size size) {
  return "Rot=" + std::to_string(rot) + " Clock=" + std::to_string(clock) + " Star=" + std::to_string(star) +
         " tick " + std::to_string(tick) + " at " + std::to_string(size.width) + "x" + std::to_string(size.height);
}

// A sphere of radius 0.15 in its own frame, scaled and placed.
void addSphere(scene::Scene& s, const scene::Vec4& at, const scene::Vec4& scale) {
  scene::Node& ball = s.root().AddChildOfKind(scene::Kind::TSphere, "extra");
  ball.CopyFrom(s.at("Sphere9"));
  ball.setVisible(true);
  ball.setPosition(at);
  ball.setScale(scale);
}

}  // namespace

// Both direction modes, clock and stars on and off, ticks across the
// slabs' whole turn (their counter wraps at 720) and both screen sizes.
TEST(BackLayers, EveryPoseIsDrawnByteForByteAsInFull) {
  const std::uint64_t checkpoints[] = {0, 1, 90, 250, 719, 1100, 1440};
  for (const Size size : kSizes) {
    Comparer comparer(size);
    int clearSkipped = 0;
    for (int rot = 0; rot <= 1; ++rot)
      for (int clock = 0; clock <= 1; ++clock)
        for (int star = 0; star <= 1; ++star) {
          settings::MemoryKeyStore store;
          store.setInt(settings::kSettingsKey, "Rot", rot);
          store.setInt(settings::kSettingsKey, "Clock", clock);
          store.setInt(settings::kSettingsKey, "Star", star);
          app::Simulation sim(store, "23:58:07");
          for (const std::uint64_t tick : checkpoints) {
            sim.runTicks(tick - sim.ticks());
            FrameStats stats;
            const std::string pose = poseName(rot, clock, star, tick, size);
            EXPECT_EQ(comparer.compare(sim.window().scene(), stats), 0) << pose;
            // The slabs stand far behind everything at every pose.
            EXPECT_EQ(stats.depthFreeBoxes, 3) << pose;
            // The clock is drawn before the slabs: nothing stands in for
            // the clear then.
            if (clock) {
              EXPECT_FALSE(stats.colourClearSkipped) << pose;
            }
            clearSkipped += stats.colourClearSkipped;
          }
        }
    // The farthest slab covers an 800 x 600 screen at some of its angles
    // (a 1920 x 1080 one sees past its edges).
    if (size.width == 800) {
      EXPECT_GT(clearSkipped, 0);
    } else {
      EXPECT_EQ(clearSkipped, 0);
    }
  }
}

// Scenes where a shortcut would change the picture: each must be declined,
// and the frame stays as drawn in full.
TEST(BackLayers, ScenesWhereAShortcutWouldShowAreDrawnInFull) {
  struct Case {
    const char* name;
    std::function<void(scene::Scene&)> change;
    int depthFreeBoxes;  // at most
    bool clearSkipped;
  } cases[] = {
      {"as started", [](scene::Scene&) {}, 3, true},
      // Its near half reaches behind the slabs' faces, where they hide it.
      {"a flat sphere reaching behind the slabs",
       [](scene::Scene& s) { addSphere(s, scene::point(0, 0, 15.6f), {20, 20, 2, 1}); }, 0, true},
      // Between the farthest slab's face and the next: that slab alone may
      // go without the depth test.
      {"a thin sphere between two slabs",
       [](scene::Scene& s) { addSphere(s, scene::point(0, 0, 15.495f), {40, 40, 0.01f, 1}); }, 1, true},
      {"the camera beside the slabs, seeing their edges",
       [](scene::Scene& s) { s.at("GLCamera1").setPosition(scene::point(30, 0, -4)); }, 0, false},
      {"two slabs at one depth",
       [](scene::Scene& s) { s.at("Cube2").setPositionComponent(2, 16.0002f); }, 1, true},
      {"the farthest slab drawn as lines",
       [](scene::Scene& s) { s.library.find("LibMaterial")->material.FrontProperties.Mode = scene::PolygonMode::pmLines; },
       0, false},
      {"a grey background under an additive slab",
       [](scene::Scene& s) { s.viewer.BackgroundColor = {0.2f, 0.2f, 0.2f, 1}; }, 3, false},
  };
  Comparer comparer(kSizes[0]);
  for (const Case& c : cases) {
    settings::MemoryKeyStore store;
    store.setInt(settings::kSettingsKey, "Clock", 0);
    app::Simulation sim(store, "00:00:00");
    scene::Scene& s = sim.window().sceneForTesting();
    c.change(s);
    FrameStats stats;
    EXPECT_EQ(comparer.compare(s, stats), 0) << c.name;
    EXPECT_LE(stats.depthFreeBoxes, c.depthFreeBoxes) << c.name;
    EXPECT_EQ(stats.colourClearSkipped, c.clearSkipped) << c.name;
  }
}

// SAVER_FULL_FRAMES=alternate: each diagnostics window's frames are drawn
// the other way, and the report says which way they were.
TEST(BackLayers, AlternatingFramesForMeasuring) {
  settings::MemoryKeyStore store;
  store.setInt(settings::kSettingsKey, "Clock", 0);
  app::Simulation sim(store, "00:00:00");
  HeadlessContext context(800, 600);
  setenv("SAVER_FULL_FRAMES", "alternate", 1);
  render::SceneView view;
  view.open(context.gl(), context.colorBits());
  unsetenv("SAVER_FULL_FRAMES");
  std::vector<std::string> reports;
  std::vector<int> depthFree;
  for (int window = 0; window < 3; ++window) {
    view.paint(sim.window().scene(), 800, 600, 96);
    depthFree.push_back(view.renderer()->lastFrame().depthFreeBoxes);
    reports.push_back(view.endDiagnosticsWindow());
  }
  view.close();
  EXPECT_EQ(reports, (std::vector<std::string>{"full", "shortcuts", "full"}));
  EXPECT_EQ(depthFree, (std::vector<int>{0, 3, 0}));
}
