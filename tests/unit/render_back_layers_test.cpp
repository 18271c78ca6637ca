// The background plan from plain numbers: which leading boxes may skip the
// depth test and when the first may stand in for the colour clear.  The
// pictures themselves are compared in the render tests; these rows pin the
// limits that are hard to reach with a real buffer (the depth precision,
// a pixel's margin at the screen's edge).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/back_layers.h"
#include "scene/projection.h"

using render::LayerItem;
using render::LayerPlan;
using scene::Mat4;

namespace {

const render::Mesh& unitCube() {
  static const render::Mesh mesh = render::buildCube(scene::TCube{});
  return mesh;
}

// A slab of side `side` and depth 1 whose near face lies `distance` in
// front of the eye, moved sideways by `shift`.
LayerItem slab(float distance, float side = 40, float shift = 0) {
  LayerItem item;
  item.role = LayerItem::Role::Box;
  item.mesh = &unitCube();
  Mat4 m;
  m.m[0][0] = side, m.m[1][1] = side;
  m.m[3][0] = shift, m.m[3][2] = -(distance + 0.5f);
  item.modelView = m;
  item.filled = true;
  item.overBlackIsOverClear = true;
  item.farthest = distance + 1 + side;  // as a bounding sphere would give it
  return item;
}

LayerItem other(float farthest) {
  LayerItem item;
  item.role = LayerItem::Role::Other;
  item.farthest = farthest;
  return item;
}

struct Row {
  std::string name;
  std::vector<LayerItem> items;
  int depthBits;
  int depthFreeBoxes;
  bool skipColourClear;
};

}  // namespace

TEST(BackLayerPlan, LeadingSlabsAndTheClear) {
  const Mat4 projection = scene::frustumMatrix(scene::perspectiveFrustum(800, 600, 96, 60, 1000));
  auto slabs = [](std::vector<LayerItem> after) {
    std::vector<LayerItem> items = {slab(19.5f), slab(19.49f), slab(19.48f)};
    items.insert(items.end(), after.begin(), after.end());
    return items;
  };
  LayerItem overlay;
  overlay.role = LayerItem::Role::Overlay;
  LayerItem unfilled = slab(19.5f);
  unfilled.filled = false;
  LayerItem onGrey = slab(19.5f);
  onGrey.overBlackIsOverClear = false;

  const Row rows[] = {
      {"three slabs 0.01 apart, the scene well in front", slabs({other(8)}), 24, 3, true},
      {"a 16-bit buffer cannot keep 0.01 apart at 19.5", slabs({other(8)}), 16, 0, true},
      {"something reaching behind the nearest slab's face", slabs({other(19.485f)}), 24, 2, true},
      {"something beyond all of them", slabs({other(30)}), 24, 0, true},
      {"a first slab too small to cover the screen", {slab(19.5f, 20), slab(19.49f), other(8)}, 24, 2, false},
      {"a first slab that misses a corner by less than a pixel",
       {slab(19.5f, 2 * 19.5f * 0.88189f + 0.01f), other(8)}, 24, 1, false},
      {"the clock drawn first", {overlay, slab(19.5f), slab(19.49f), other(8)}, 24, 2, false},
      {"a slab drawn as lines", {unfilled, other(8)}, 24, 0, false},
      {"a blended slab on a grey background", {onGrey, other(8)}, 24, 1, false},
      {"a slab seen from beside, two faces showing", {slab(19.5f, 40, 30), other(8)}, 24, 0, false},
      {"slabs farther first only", {slab(19.48f), slab(19.5f), other(8)}, 24, 0, true},
  };
  for (const Row& row : rows) {
    const LayerPlan plan = render::planBackLayers(row.items, projection, 800, 600, row.depthBits);
    EXPECT_EQ(plan.depthFreeBoxes, row.depthFreeBoxes) << row.name;
    EXPECT_EQ(plan.skipColourClear, row.skipColourClear) << row.name;
  }
}

// The items before the last depth-free box, and only those, go without the
// depth test: a later box is drawn with it.
TEST(BackLayerPlan, TheRunEndsAfterItsLastBox) {
  const Mat4 projection = scene::frustumMatrix(scene::perspectiveFrustum(800, 600, 96, 60, 1000));
  LayerItem nothing;
  const std::vector<LayerItem> items = {nothing, slab(19.5f), nothing, slab(19.49f), other(8), slab(5, 1)};
  const LayerPlan plan = render::planBackLayers(items, projection, 800, 600, 24);
  EXPECT_EQ(plan.depthFreeBoxes, 2);
  EXPECT_EQ(plan.depthFreeUntil, 4u);
}
