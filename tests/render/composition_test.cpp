// The composition at every viewer size: a viewer that is not 800 x 600 shows
// the 800 x 600 picture scaled uniformly to fit, about its centre.  Judged
// by where the rings and balls and the clock's digits land, and by the star
// sphere's points: as wide as the scale, each where the fit carries it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/simulation.h"
#include "render/egl_context.h"
#include "render/renderer.h"
#include "scene/projection.h"
#include "settings/memory_key_store.h"
#include "settings/settings.h"

using namespace render;

namespace {

struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
  bool empty() const { return x1 < x0; }
};

std::ostream& operator<<(std::ostream& o, const Box& b) {
  return o << (b.x1 - b.x0 + 1) << " x " << (b.y1 - b.y0 + 1) << " at (" << b.x0 << ", " << b.y0 << ")";
}

// The box of the pixels brighter than `threshold` (sum of r, g, b).
Box inkBox(const std::vector<std::uint8_t>& rgba, int w, int h, int threshold) {
  Box b{w, h, -1, -1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      if (p[0] + p[1] + p[2] <= threshold) continue;
      b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
      b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
    }
  if (b.x1 < 0) return Box{};
  return b;
}

void forEachNode(scene::Node& n, const std::function<void(scene::Node&)>& f) {
  f(n);
  for (const auto& c : n.children()) forEachNode(*c, f);
}

// The saver after 500 ticks (clock on, Balance), drawn in two parts: the
// rings and balls alone (sprites, slabs and the clock hidden), and the clock
// alone.
class Composition : public ::testing::Test {
 protected:
  Composition() : sim_(store_, "12:34:56") { sim_.runTicks(500); }

  void showRingsAndBalls() {
    forEachNode(sim_.window().sceneForTesting().root(), [](scene::Node& n) {
      if (n.kind() == scene::Kind::TSprite || n.kind() == scene::Kind::TCube || n.kind() == scene::Kind::THUDText)
        n.setVisible(false);
    });
  }
  void showClockOnly() {
    for (const auto& c : sim_.window().sceneForTesting().root().children())
      if (c->kind() != scene::Kind::TGLLightSource && c->kind() != scene::Kind::TGLCamera)
        c->setVisible(c->name() == "HUDText1");
  }

  // The boxes of the two parts in a w x h viewer.
  std::pair<Box, Box> measure(int w, int h, bool fit = true) {
    HeadlessContext context(w, h);
    Renderer renderer(context.gl());
    renderer.initContext(context.colorBits());
    renderer.setFitToViewport(fit);
    std::vector<std::uint8_t> rgba;
    auto& s = sim_.window().sceneForTesting();
    std::vector<std::pair<scene::Node*, bool>> saved;
    forEachNode(s.root(), [&](scene::Node& n) { saved.emplace_back(&n, n.Visible()); });
    auto restore = [&] {
      for (auto& [n, v] : saved) n->setVisible(v);
    };

    showRingsAndBalls();
    renderer.drawFrame(s, w, h, 96);
    context.readPixels(rgba);
    const Box rings = inkBox(rgba, w, h, 120);
    restore();

    showClockOnly();
    renderer.drawFrame(s, w, h, 96);
    context.readPixels(rgba);
    const Box clock = inkBox(rgba, w, h, 0);
    restore();
    renderer.release();
    return {rings, clock};
  }

  settings::MemoryKeyStore store_;
  app::Simulation sim_;
};

// The design's box as the fit for w x h places it.
Box scaled(const Box& b, int w, int h) {
  const scene::DesignFit f = scene::designFit(w, h);
  // Pixel edges, not pixel indices, scale: the right edge is x1 + 1.
  return {int(std::lround(f.x(b.x0))), int(std::lround(f.y(b.y0))), int(std::lround(f.x(b.x1 + 1))) - 1,
          int(std::lround(f.y(b.y1 + 1))) - 1};
}

void expectNear(const Box& got, const Box& want, double tolerance) {
  ASSERT_FALSE(got.empty()) << "nothing drawn where " << want << " was expected";
  EXPECT_NEAR(got.x0, want.x0, tolerance) << got << " for " << want;
  EXPECT_NEAR(got.y0, want.y0, tolerance) << got << " for " << want;
  EXPECT_NEAR(got.x1, want.x1, tolerance) << got << " for " << want;
  EXPECT_NEAR(got.y1, want.y1, tolerance) << got << " for " << want;
}

// The box of the rings and balls as the end-to-end tests measure it in a
// screenshot (picture_layout.nest_box): cells of a hundredth of the height
// at least half of whose pixels are lit white, each with another such cell
// among the eight around it.  Rows as glReadPixels gives them, bottom up;
// only the width is used.
Box nestBox(const std::vector<std::uint8_t>& rgba, int w, int h) {
  const int cell = std::max(2, h / 100);
  std::set<std::pair<int, int>> white;
  for (int j = 0; (j + 1) * cell <= h; ++j)
    for (int i = 0; (i + 1) * cell <= w; ++i) {
      int n = 0;
      for (int y = j * cell; y < (j + 1) * cell; ++y)
        for (int x = i * cell; x < (i + 1) * cell; ++x) {
          const std::uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
          n += p[0] >= 150 && p[1] >= 150 && p[2] >= 150;
        }
      if (2 * n >= cell * cell) white.insert({i, j});
    }
  Box b{w, h, -1, -1};
  for (const auto& [i, j] : white) {
    bool neighbour = false;
    for (int di = -1; di <= 1; ++di)
      for (int dj = -1; dj <= 1; ++dj) neighbour |= (di || dj) && white.count({i + di, j + dj});
    if (!neighbour) continue;
    b.x0 = std::min(b.x0, i * cell), b.y0 = std::min(b.y0, j * cell);
    b.x1 = std::max(b.x1, (i + 1) * cell - 1), b.y1 = std::max(b.y1, (j + 1) * cell - 1);
  }
  return b.x1 < 0 ? Box{} : b;
}

// The figures the end-to-end tests hold a screenshot's nest to, from their
// picture_layout.py: NEST_WIDTH = (low, high) and NEST_OFF_CENTRE.
struct NestFigures {
  int low = -1, high = -1, offCentre = -1;
};

NestFigures nestFiguresOfTheEndToEndTests() {
  std::ifstream in(PICTURE_LAYOUT_PY);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  NestFigures f;
  std::smatch m;
  if (std::regex_search(s, m, std::regex(R"(\nNEST_WIDTH = \((\d+), (\d+)\))")))
    f.low = std::stoi(m[1]), f.high = std::stoi(m[2]);
  if (std::regex_search(s, m, std::regex(R"(\nNEST_OFF_CENTRE = (\d+))"))) f.offCentre = std::stoi(m[1]);
  return f;
}

}  // namespace

// The span of the rings and balls follows the pose: the tilted rings and
// the balls riding them turn in and out of the picture's plane.  Over every
// pose a run reaches (Balance at the default speed: every tick of a whole
// swing, a half turn out and back each way; every other speed and Rotate
// reach the same master angles, only more coarsely or in another order)
// the span at the design size runs from the end-to-end tests' low figure
// to their high one, and its middle strays from the picture's by at most
// their figure, each reached within a cell.
TEST(NestSpan, TheNestSpansItsWidthInEveryPose) {
  const auto [low, high, offCentre] = nestFiguresOfTheEndToEndTests();
  ASSERT_GT(low, 0) << "no NEST_WIDTH = (low, high) in " << PICTURE_LAYOUT_PY;
  ASSERT_GT(offCentre, 0) << "no NEST_OFF_CENTRE = n in " << PICTURE_LAYOUT_PY;
  settings::MemoryKeyStore store;
  app::Simulation sim(store, "12:34:56");
  forEachNode(sim.window().sceneForTesting().root(), [](scene::Node& n) {
    if (n.kind() == scene::Kind::TSprite || n.kind() == scene::Kind::TCube || n.kind() == scene::Kind::THUDText)
      n.setVisible(false);
  });
  constexpr int w = 800, h = 600, cell = h / 100;
  // Speed 3: 540 ticks per half swing.
  constexpr int kWholeSwing = 4 * 270;
  HeadlessContext context(w, h);
  Renderer renderer(context.gl());
  renderer.initContext(context.colorBits());
  std::vector<std::uint8_t> rgba;
  int narrowest = w, widest = 0, narrowestAt = -1, widestAt = -1, farthestAt = -1;
  double farthest = 0;
  for (int tick = 1; tick <= kWholeSwing; ++tick) {
    sim.runTicks(1);
    renderer.drawFrame(sim.window().scene(), w, h, 96);
    context.readPixels(rgba);
    const Box nest = nestBox(rgba, w, h);
    ASSERT_FALSE(nest.empty()) << "no rings or balls at tick " << tick;
    const double off = std::abs((nest.x0 + nest.x1 + 1) / 2.0 - w / 2.0);
    if (off > farthest) farthest = off, farthestAt = tick;
    const int width = nest.x1 - nest.x0 + 1;
    if (width < narrowest) narrowest = width, narrowestAt = tick;
    if (width > widest) widest = width, widestAt = tick;
  }
  renderer.release();
  EXPECT_GE(narrowest, low) << "at tick " << narrowestAt;
  EXPECT_LE(widest, high) << "at tick " << widestAt;
  // Figures looser than the drawing would let a wrongly scaled picture by.
  EXPECT_LT(narrowest, low + cell) << "at tick " << narrowestAt;
  EXPECT_GT(widest, high - cell) << "at tick " << widestAt;
  EXPECT_LE(farthest, offCentre) << "at tick " << farthestAt;
  EXPECT_GT(farthest, offCentre - cell) << "at tick " << farthestAt;
}

TEST_F(Composition, EverySizeShowsTheDesignScaledAboutItsCentre) {
  const auto [rings800, clock800] = measure(800, 600);
  // The design itself: the nest in the middle, the clock's block at its
  // pixels (the digits' ink lies inside x 300 ... 508, y 550 ... 573.2).
  ASSERT_FALSE(rings800.empty());
  EXPECT_NEAR((rings800.x0 + rings800.x1) / 2.0, 400, 4);
  EXPECT_GT(rings800.y0, 0);
  EXPECT_LT(rings800.y1, 599);
  ASSERT_FALSE(clock800.empty());
  EXPECT_GE(clock800.x0, 300);
  EXPECT_LE(clock800.x1, 508);
  EXPECT_GE(clock800.y0, 550);
  EXPECT_LE(clock800.y1, 574);
  EXPECT_GT(clock800.x1 - clock800.x0, 180);

  struct Size {
    int w, h;
  };
  for (const Size size : {Size{1920, 1080}, Size{3840, 2160}, Size{1280, 1024}, Size{1024, 768}, Size{152, 112}}) {
    SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
    const double s = scene::designFit(size.w, size.h).scale;
    // An edge pixel of the design may land a scale's width either way, and
    // the thin rings' anti-aliasing-free edges come and go by a pixel.
    const double tolerance = 2 + 1.5 * s;
    const auto [rings, clock] = measure(size.w, size.h);
    expectNear(rings, scaled(rings800, size.w, size.h), tolerance);
    // The digits are a tenth of the design's height: below one scale the
    // glyph sheet's thin strokes thin out at the block's edges.
    expectNear(clock, scaled(clock800, size.w, size.h), s < 1 ? tolerance + 2 : tolerance);
  }
}

TEST_F(Composition, TheDesignSizeIsDrawnExactlyAsWithoutTheFit) {
  // At 800 x 600 the fit is the identity: not a single byte may change.
  for (bool clockOnly : {false, true}) {
    if (clockOnly) showClockOnly();
    std::vector<std::uint8_t> fitted, plain;
    HeadlessContext context(800, 600);
    for (bool fit : {true, false}) {
      Renderer renderer(context.gl());
      renderer.initContext(context.colorBits());
      renderer.setFitToViewport(fit);
      renderer.drawFrame(sim_.window().scene(), 800, 600, 96);
      context.readPixels(fit ? fitted : plain);
      renderer.release();
    }
    EXPECT_EQ(fitted, plain) << (clockOnly ? "clock" : "whole frame");
  }
}

namespace {

// The star sphere's points as drawn: each lit blob of pixels (4-connected)
// with its centre and width.
struct Points {
  int w = 0, h = 0;
  std::vector<char> lit;  // per pixel
  std::vector<std::pair<double, double>> centres;  // of the blobs away from the edges
  std::map<int, int> widths;                        // blob width -> how many such blobs
  int commonWidth() const {
    int best = 0, seen = 0;
    for (const auto& [width, n] : widths)
      if (n > seen) best = width, seen = n;
    return best;
  }
  // A lit pixel within `reach` of (x, y).
  bool litNear(double x, double y, double reach) const {
    for (int py = int(std::floor(y - reach)); py <= int(std::ceil(y + reach)); ++py)
      for (int px = int(std::floor(x - reach)); px <= int(std::ceil(x + reach)); ++px)
        if (px >= 0 && py >= 0 && px < w && py < h && lit[size_t(py) * w + px]) return true;
    return false;
  }
};

Points findPoints(const std::vector<std::uint8_t>& rgba, int w, int h) {
  Points out;
  out.w = w, out.h = h;
  out.lit.resize(size_t(w) * h);
  for (size_t i = 0; i < out.lit.size(); ++i) out.lit[i] = rgba[i * 4] + rgba[i * 4 + 1] + rgba[i * 4 + 2] > 60;
  std::vector<char> seen(out.lit.size(), 0);
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (seen[size_t(y) * w + x] || !out.lit[size_t(y) * w + x]) continue;
      Box b{x, y, x, y};
      stack.assign(1, {x, y});
      seen[size_t(y) * w + x] = 1;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        b.x0 = std::min(b.x0, px), b.x1 = std::max(b.x1, px);
        b.y0 = std::min(b.y0, py), b.y1 = std::max(b.y1, py);
        const int next[4][2] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
        for (const auto& [nx, ny] : next) {
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const size_t at = size_t(ny) * w + nx;
          if (seen[at] || !out.lit[at]) continue;
          seen[at] = 1;
          stack.emplace_back(nx, ny);
        }
      }
      if (b.x0 == 0 || b.y0 == 0 || b.x1 == w - 1 || b.y1 == h - 1) continue;
      // Pixel edges: a blob over pixels x0 ... x1 is centred at (x0 + x1 + 1) / 2.
      out.centres.emplace_back((b.x0 + b.x1 + 1) / 2.0, (b.y0 + b.y1 + 1) / 2.0);
      ++out.widths[b.x1 - b.x0 + 1];
    }
  return out;
}

// The saver with the star sphere turned on (clock off, Balance) after 500
// ticks, drawn with everything but the star sphere hidden.
class StarSphere : public ::testing::Test {
 protected:
  StarSphere() : store_(withStars()), sim_(store_) {
    sim_.runTicks(500);
    for (const auto& c : sim_.window().sceneForTesting().root().children())
      if (c->kind() != scene::Kind::TGLLightSource && c->kind() != scene::Kind::TGLCamera)
        c->setVisible(c->name() == "Sphere20" && c->Visible());
  }
  static settings::MemoryKeyStore withStars() {
    settings::MemoryKeyStore store;
    store.setInt(settings::kSettingsKey, "Star", 1);
    store.setInt(settings::kSettingsKey, "Clock", 0);
    return store;
  }

  Points draw(int w, int h) {
    HeadlessContext context(w, h);
    Renderer renderer(context.gl());
    renderer.initContext(context.colorBits());
    renderer.drawFrame(sim_.window().scene(), w, h, 96);
    std::vector<std::uint8_t> rgba;
    context.readPixels(rgba);
    renderer.release();
    return findPoints(rgba, w, h);
  }

  settings::MemoryKeyStore store_;
  app::Simulation sim_;
};

// The share of `from`'s points that land on a lit pixel of `to` when
// carried by `place` (within `reach` pixels).
template <typename Place>
double shareFound(const Points& from, const Points& to, Place place, double reach) {
  int found = 0, inside = 0;
  for (const auto& [x, y] : from.centres) {
    const auto [tx, ty] = place(x, y);
    if (tx < reach || ty < reach || tx > to.w - reach || ty > to.h - reach) continue;
    ++inside;
    found += to.litNear(tx, ty, reach);
  }
  return inside ? double(found) / inside : 0;
}

}  // namespace

TEST_F(StarSphere, PointsGrowWithThePictureAndLandWhereTheDesignPutsThem) {
  const Points design = draw(800, 600);
  // The design: a sky of single-pixel points (the setting turned the
  // sphere on; hidden, nothing at all would be drawn).
  ASSERT_GT(design.centres.size(), 100u) << "the star sphere is not drawn";
  EXPECT_EQ(design.commonWidth(), 1);

  struct Size {
    int w, h;
  };
  // Larger screens of other shapes, and the little preview window.
  for (const Size size : {Size{1920, 1080}, Size{3840, 2160}, Size{1280, 1024}, Size{152, 112}}) {
    SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
    const scene::DesignFit fit = scene::designFit(size.w, size.h);
    const double s = fit.scale;
    const Points got = draw(size.w, size.h);
    // GL rounds a point's size to whole pixels; never below one.
    const int want = std::max(1, int(std::lround(s)));
    EXPECT_EQ(got.commonWidth(), want) << "points drawn " << got.commonWidth() << " pixels wide at scale " << s;
    // Each point of the design where the fit carries it, and each point
    // drawn where the fit carries one of the design's.
    const double there = shareFound(
        design, got, [&](double x, double y) { return std::pair{fit.x(x), fit.y(y)}; }, 1 + s);
    const double back = shareFound(
        got, design, [&](double x, double y) { return std::pair{(x - fit.offsetX) / s, (y - fit.offsetY) / s}; },
        1 + 1 / s);
    EXPECT_GT(there, 0.97) << "design points found at their scaled places";
    EXPECT_GT(back, 0.97) << "points drawn where the design has none";
    if (s >= 1) {
      EXPECT_GT(got.centres.size(), design.centres.size() / 2) << "points lost";
    }
  }
}
