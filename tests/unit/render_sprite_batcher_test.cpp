// Sprite batching: which draw each sprite of a run joins, so that merging
// sprites of one look never changes which sprite ends up in front.  No GL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/sprite_batcher.h"

using render::SpriteBatcher;
using render::SpriteLook;
using render::SpriteQuad;

namespace {

// A 1024 x 512 screen, 64 x 32 cells.  The projection puts a point at eye
// depth -1 on the pixel (x + 1) * 512, (y + 1) * 256 and has clip w = -z, so
// that z >= 0 lies at or behind the eye.
constexpr int kWidth = 1024, kHeight = 512;

scene::Mat4 testProjection() {
  scene::Mat4 p;
  p.m[2][3] = -1;
  p.m[3][3] = 0;
  return p;
}

enum class Depth {
  Front,     // all corners at depth -1
  Crossing,  // two corners behind the eye, two in front
  Behind,    // every corner behind the eye
  Overflow,  // in front, but one corner projects beyond the float range
};

struct Rect {
  float x0, y0, x1, y1;  // pixels
};

SpriteQuad quadOver(const Rect& r, Depth depth = Depth::Front) {
  SpriteQuad q{};
  const float xs[4] = {r.x1, r.x0, r.x0, r.x1}, ys[4] = {r.y1, r.y1, r.y0, r.y0};
  for (int i = 0; i < 4; ++i) {
    const bool behind = depth == Depth::Behind || (depth == Depth::Crossing && i < 2);
    q.eye[i] = {xs[i] / 512 - 1, ys[i] / 256 - 1, behind ? 1.0f : -1.0f, 1};
    q.s[i] = i == 0 || i == 3 ? 1.0f : 0.0f;
    q.t[i] = i < 2 ? 1.0f : 0.0f;
  }
  if (depth == Depth::Overflow) q.eye[0] = {1e36f, 0, -1e-5f, 1};
  return q;
}

// Looks told apart by their images, as the star rings are.
class Looks {
 public:
  Looks() {
    for (int i = 0; i < 20; ++i) materials_[i].Texture.Image = "image" + std::to_string(i);
  }
  SpriteLook operator[](int i) const { return {&materials_[i], nullptr, 1}; }

 private:
  scene::Material materials_[20];
};

struct Sprite {
  int look;
  Rect rect;
  Depth depth;
  std::size_t batch;  // the draw it must join
};

struct Case {
  const char* name;
  std::vector<Sprite> sprites;
  std::size_t batches;
  bool merging = true;
};

constexpr int A = 0, B = 1;
constexpr Depth F = Depth::Front;

const Case kCases[] = {
    {"sprites of one look that share no cell are one draw, whatever lies between",
     {{A, {0, 0, 10, 10}, F, 0}, {B, {100, 100, 110, 110}, F, 1}, {A, {200, 0, 210, 10}, F, 0}},
     2},
    {"overlapping sprites of one look stay in one draw",
     {{A, {0, 0, 20, 20}, F, 0}, {A, {10, 10, 30, 30}, F, 0}},
     1},
    {"a sprite over another look's sprite draws after it",
     {{A, {0, 0, 20, 20}, F, 0}, {B, {10, 10, 30, 30}, F, 1}, {A, {25, 25, 35, 35}, F, 2}},
     3},
    {"a shared cell counts as overlap though no pixel is shared",
     {{A, {0, 0, 4, 4}, F, 0}, {B, {8, 8, 12, 12}, F, 1}, {A, {2, 10, 5, 13}, F, 2}},
     3},
    {"a sprite ending more than a pixel before the next cell stays out of it",
     {{A, {0, 0, 4, 4}, F, 0}, {B, {20, 20, 24, 24}, F, 1}, {A, {12, 12, 14.5f, 14.5f}, F, 0}},
     2},
    {"a sprite a pixel past a cell's edge is widened back into that cell",
     {{A, {100, 100, 104, 104}, F, 0}, {B, {2, 2, 8, 8}, F, 1}, {A, {16.5f, 16.5f, 20, 20}, F, 2}},
     3},
    {"a sprite a pixel from the next cell is widened into it",
     {{A, {0, 0, 4, 4}, F, 0}, {B, {20, 20, 24, 24}, F, 1}, {A, {12, 12, 15, 15}, F, 2}},
     3},
    {"a sprite across the eye plane draws after everything before it, and so does all after it",
     {{A, {0, 0, 10, 10}, F, 0},
      {B, {500, 300, 510, 310}, F, 1},
      {A, {900, 0, 910, 10}, Depth::Crossing, 2},
      {A, {800, 400, 810, 410}, F, 2},
      {B, {700, 400, 710, 410}, F, 3}},
     4},
    {"a sprite wholly behind the eye covers nothing",
     {{A, {0, 0, 10, 10}, F, 0}, {B, {0, 0, 10, 10}, Depth::Behind, 1}, {A, {0, 0, 10, 10}, F, 0}},
     2},
    {"a sprite off the screen covers nothing, not even the edge cells",
     {{A, {0, 0, 10, 10}, F, 0},
      {B, {1030, 0, 1040, 10}, F, 1},
      {B, {0, 520, 10, 530}, F, 1},
      {B, {-30, -30, -20, -20}, F, 1},
      {A, {1015, 0, 1020, 10}, F, 0},
      {A, {0, 500, 10, 505}, F, 0}},
     2},
    {"a sprite over 1,024 cells draws after everything before it, and so does all after it",
     {{A, {900, 400, 910, 410}, F, 0},
      {B, {1000, 500, 1010, 505}, F, 1},
      {A, {1, 1, 526, 510}, F, 2},  // 33 x 32 cells
      {B, {1000, 100, 1010, 110}, F, 3}},
     4},
    {"a sprite over exactly 1,024 cells is placed by its cells",
     {{A, {900, 400, 910, 410}, F, 0}, {B, {1000, 500, 1010, 505}, F, 1}, {A, {1, 1, 510, 510}, F, 0}},
     2},
    {"a corner beyond the float range may reach anywhere",
     {{A, {0, 0, 10, 10}, F, 0}, {B, {500, 300, 510, 310}, F, 1}, {A, {900, 0, 910, 10}, Depth::Overflow, 2}},
     3},
    {"without merging a new draw starts wherever the look changes",
     {{A, {0, 0, 10, 10}, F, 0},
      {A, {100, 0, 110, 10}, F, 0},
      {B, {200, 0, 210, 10}, F, 1},
      {A, {300, 0, 310, 10}, F, 2}},
     3,
     false},
};

class SpriteBatching : public ::testing::Test {
 protected:
  SpriteBatching() { batcher.beginFrame(testProjection(), kWidth, kHeight); }
  std::size_t add(int look, const Rect& r, Depth d = Depth::Front) { return batcher.add(looks[look], quadOver(r, d)); }

  Looks looks;
  SpriteBatcher batcher;
};

}  // namespace

TEST_F(SpriteBatching, EachSpriteJoinsTheDrawThatKeepsThePicture) {
  for (const Case& c : kCases) {
    SpriteBatcher fresh;
    fresh.setMerging(c.merging);
    fresh.beginFrame(testProjection(), kWidth, kHeight);
    std::vector<std::size_t> perBatch(c.batches);
    std::vector<int> lookOf(c.batches, -1);
    for (std::size_t i = 0; i < c.sprites.size(); ++i) {
      const Sprite& s = c.sprites[i];
      const std::size_t got = fresh.add(looks[s.look], quadOver(s.rect, s.depth));
      EXPECT_EQ(got, s.batch) << c.name << ", sprite " << i;
      if (got >= perBatch.size()) continue;
      ++perBatch[got];
      EXPECT_TRUE(lookOf[got] == -1 || lookOf[got] == s.look) << c.name << ", sprite " << i << " joins another look";
      lookOf[got] = s.look;
    }
    const auto run = fresh.run();
    ASSERT_EQ(run.size(), c.batches) << c.name;
    for (std::size_t b = 0; b < run.size(); ++b) {
      EXPECT_EQ(run[b].vertices.size(), 20 * perBatch[b]) << c.name << ", batch " << b;
      ASSERT_NE(lookOf[b], -1) << c.name << ", batch " << b << " holds no sprite";
      EXPECT_EQ(run[b].look.material, looks[lookOf[b]].material) << c.name << ", batch " << b;
    }
  }
}

TEST_F(SpriteBatching, CornersAreStoredInOrderWithTheirTextureCoordinates) {
  const SpriteQuad q = quadOver({100, 50, 120, 60});
  add(A, {0, 0, 10, 10});
  batcher.add(looks[A], q);
  const std::vector<float>& v = batcher.run()[0].vertices;
  ASSERT_EQ(v.size(), 40u);
  for (int i = 0; i < 4; ++i) {
    const float* corner = v.data() + 20 + 5 * i;
    EXPECT_EQ(corner[0], q.eye[i].x);
    EXPECT_EQ(corner[1], q.eye[i].y);
    EXPECT_EQ(corner[2], q.eye[i].z);
    EXPECT_EQ(corner[3], q.s[i]);
    EXPECT_EQ(corner[4], q.t[i]);
  }
}

TEST_F(SpriteBatching, LooksAreTheSameLibraryItemOrEqualOwnSettingsAtTheSameAlpha) {
  scene::Material own1, own2, own3;
  own1.Texture.Image = own2.Texture.Image = own3.Texture.Image = "star";
  own3.Blending = scene::BlendingMode::bmAdditive;
  scene::LibMaterial item1, item2;  // equal settings, two items
  struct LookCase {
    const char* name;
    SpriteLook first, second;
    bool same;
  };
  const LookCase cases[] = {
      {"two nodes' own equal settings", {&own1, nullptr, 1}, {&own2, nullptr, 1}, true},
      {"own settings that differ past the image", {&own1, nullptr, 1}, {&own3, nullptr, 1}, false},
      {"another alpha", {&own1, nullptr, 1}, {&own1, nullptr, 0.5f}, false},
      {"one library item", {&item1.material, &item1, 1}, {&item1.material, &item1, 1}, true},
      {"two library items of equal settings", {&item1.material, &item1, 1}, {&item2.material, &item2, 1}, false},
      {"a library item and equal own settings", {&item1.material, &item1, 1}, {&item2.material, nullptr, 1}, false},
  };
  for (const LookCase& c : cases) {
    SpriteBatcher b;
    b.beginFrame(testProjection(), kWidth, kHeight);
    b.add(c.first, quadOver({0, 0, 10, 10}));
    b.add(looks[B], quadOver({100, 100, 110, 110}));
    EXPECT_EQ(b.add(c.second, quadOver({200, 0, 210, 10})) == 0, c.same) << c.name;
  }
}

TEST_F(SpriteBatching, LooksPastTheSixteenthOfARunEachDrawAlone) {
  // Seventeen looks side by side, none overlapping.
  for (int look = 0; look < 17; ++look)
    EXPECT_EQ(add(look, {40.0f * look, 0, 40.0f * look + 10, 10}), std::size_t(look));
  // The first sixteen are remembered and take more sprites ...
  EXPECT_EQ(add(0, {0, 100, 10, 110}), 0u);
  EXPECT_EQ(add(15, {0, 200, 10, 210}), 15u);
  // ... the seventeenth is not: each of its sprites is a draw of its own,
  // which keeps the picture at the cost of a draw.
  EXPECT_EQ(add(16, {0, 300, 10, 310}), 17u);
  EXPECT_EQ(add(16, {0, 400, 10, 410}), 18u);
  EXPECT_EQ(batcher.run().size(), 19u);
}

TEST_F(SpriteBatching, ANewRunStartsEmptyWithoutClearingTheScreen) {
  // Run 1 leaves the cells at (0, 0) claimed by its second draw.
  add(A, {0, 0, 10, 10});
  add(B, {0, 0, 10, 10});
  ASSERT_EQ(batcher.run().size(), 2u);
  batcher.endRun();
  EXPECT_TRUE(batcher.run().empty());

  // Run 2: what run 1 drew there no longer holds a sprite back.
  EXPECT_EQ(add(A, {300, 300, 310, 310}), 0u);
  EXPECT_EQ(add(B, {400, 300, 410, 310}), 1u);
  EXPECT_EQ(add(A, {0, 0, 10, 10}), 0u);
  // The batches start empty: only this run's sprites are in them.
  ASSERT_EQ(batcher.run().size(), 2u);
  EXPECT_EQ(batcher.run()[0].vertices.size(), 40u);
  EXPECT_EQ(batcher.run()[1].vertices.size(), 20u);
}
