// The draw order: farthest first at every level, hidden subtrees skipped,
// lights and cameras never drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/draw_order.h"

using namespace scene;

namespace {

// Gives the node names in draw order, with "?" for a node that has no name, so an expected list
// can still show where an unnamed node landed.
std::vector<std::string> names(const std::vector<DrawItem>& items) {
  std::vector<std::string> r;
  for (const auto& i : items) r.push_back(i.node->name().empty() ? "?" : i.node->name());
  return r;
}

// The eye sits on the -Z side, so among nodes on the +Z axis a larger z is farther: z = 1 is 5
// away, z = 10 is 14.
const Vec4 kEye = point(0, 0, -4);

}  // namespace

TEST(DrawOrder, FarthestChildFirstAtEveryLevel) {
  Node root(Kind::TDummyCube);
  root.AddChildOfKind(Kind::TCube, "near").setPosition(point(0, 0, 1));
  Node& group = root.AddChildOfKind(Kind::TDummyCube, "group");
  group.setPosition(point(0, 0, 10));
  group.AddChildOfKind(Kind::TSphere, "g_near").setPosition(point(0, 0, -1));
  group.AddChildOfKind(Kind::TSphere, "g_far").setPosition(point(0, 0, 1));
  root.AddChildOfKind(Kind::TCube, "mid").setPosition(point(0, 0, 5));

  // Distances are 14 for group, 9 for mid and 5 for near. g_far at 15 is farther than its own
  // parent yet follows it: sorting is among siblings, and a subtree is finished before the next
  // sibling starts.
  DrawOrder order;
  EXPECT_EQ(names(order.compute(root, kEye)),
            (std::vector<std::string>{"group", "g_far", "g_near", "mid", "near"}));
}

TEST(DrawOrder, HiddenNodeHidesItsWholeSubtree) {
  Node root(Kind::TDummyCube);
  Node& hidden = root.AddChildOfKind(Kind::TDummyCube, "hidden");
  hidden.setVisible(false);
  // The child's own flag is on, so only the parent's flag can keep it out of the list.
  hidden.AddChildOfKind(Kind::TSphere, "below").setVisible(true);
  root.AddChildOfKind(Kind::TCube, "shown");
  DrawOrder order;
  EXPECT_EQ(names(order.compute(root, kEye)), (std::vector<std::string>{"shown"}));
}

TEST(DrawOrder, LightsAndCameraAreNeverDrawn) {
  Node root(Kind::TDummyCube);
  // At distance 104 the light would head the list if it were an item.
  root.AddChildOfKind(Kind::TGLLightSource, "light").setPosition(point(0, 0, 100));
  root.AddChildOfKind(Kind::TGLCamera, "cam");
  root.AddChildOfKind(Kind::TCube, "cube");
  DrawOrder order;
  EXPECT_EQ(names(order.compute(root, kEye)), (std::vector<std::string>{"cube"}));
}

TEST(DrawOrder, AddedChildTakesItsPlaceByDistance) {
  Node root(Kind::TDummyCube);
  Node& pole = root.AddChildOfKind(Kind::TDummyCube, "pole");
  pole.AddChildOfKind(Kind::TSprite, "a").setPosition(point(0, 0, 2));
  pole.AddChildOfKind(Kind::TSprite, "b").setPosition(point(0, 0, 4));
  DrawOrder order;
  EXPECT_EQ(names(order.compute(root, kEye)), (std::vector<std::string>{"pole", "b", "a"}));
  // The same DrawOrder is used again after the child list has grown, so an order kept from the
  // first call would fail here. The new child is 7 away, between b at 8 and a at 6.
  Node& added = pole.AddChildOfKind(Kind::TSprite);
  added.setPosition(point(0, 0, 3));
  EXPECT_EQ(names(order.compute(root, kEye)), (std::vector<std::string>{"pole", "b", "?", "a"}));
}

TEST(DrawOrder, DistanceUsesWorldOriginsAfterParentTurns) {
  // A parent's turn swaps which child is farther.
  Node root(Kind::TDummyCube);
  Node& p = root.AddChildOfKind(Kind::TDummyCube, "p");
  p.AddChildOfKind(Kind::TCube, "x_plus").setPosition(point(1, 0, 0));
  p.AddChildOfKind(Kind::TCube, "x_minus").setPosition(point(-1, 0, 0));
  // Unturned, both children are equally far from the eye; turned, x_minus is 5 away and x_plus 3.
  p.setTurnAngle(90);  // +X goes to -Z (toward the eye), -X to +Z
  DrawOrder order;
  EXPECT_EQ(names(order.compute(root, kEye)), (std::vector<std::string>{"p", "x_minus", "x_plus"}));
}

TEST(DrawOrder, WorldTransformIsHandedOut) {
  Node root(Kind::TDummyCube);
  Node& p = root.AddChildOfKind(Kind::TDummyCube, "p");
  p.setPosition(point(0, 0, 3));
  p.AddChildOfKind(Kind::TCube, "c").setPosition(point(1, 0, 0));
  DrawOrder order;
  const auto& items = order.compute(root, kEye);
  ASSERT_EQ(items.size(), 2u);
  // Row 3 holds the translation: the parent's z of 3 plus the child's x of 1.
  EXPECT_EQ(items[1].world.row(3), (Vec4{1, 0, 3, 1}));
  EXPECT_EQ(items[1].depth, 2);
}

TEST(DrawOrder, LongChildListsAreOrderedLikeShortOnes) {
  // Long lists (a star field) take another sorting path; it must give the
  // same order: farthest first, equal distances in child order.
  Node root(Kind::TDummyCube);
  Node& pole = root.AddChildOfKind(Kind::TDummyCube, "pole");
  std::uint32_t r = 7;
  // The unsigned product wraps at 32 bits, and the upper 16 bits are used because the low bits of
  // such a generator repeat quickly.
  auto next = [&r] { return (r = r * 1664525u + 1013904223u) >> 16; };
  std::vector<const Node*> children;
  for (int i = 0; i < 6000; ++i) {
    Node& star = pole.AddChildOfKind(Kind::TSprite);
    // Few distinct positions, so that many distances tie.
    star.setPosition(point(float(next() % 7), float(next() % 5) - 2, float(next() % 9)));
    if (i % 11 == 0) star.setVisible(false);
    // Pointers are collected in child order while more stars are added, so nodes must keep their
    // addresses as the list grows.
    if (star.Visible()) children.push_back(&star);
  }
  // Squared distances order like distances, and here they are small whole numbers, at most 36 + 4
  // + 144 = 184, so ties compare exactly equal.
  auto dist2 = [&](const Node* n) {
    const Vec4 p = n->WorldPosition();
    const float dx = p.x - kEye.x, dy = p.y - kEye.y, dz = p.z - kEye.z;
    return dx * dx + dy * dy + dz * dz;
  };
  std::vector<const Node*> expected = children;
  // The sort must be stable, as ties have to stay in child order.
  std::stable_sort(expected.begin(), expected.end(),
                   [&](const Node* a, const Node* b) { return dist2(a) > dist2(b); });

  DrawOrder order;
  std::vector<const Node*> got;
  // The pole itself is at depth 1 and is left out; its stars are at depth 2.
  for (const auto& item : order.compute(root, kEye))
    if (item.depth == 2) got.push_back(item.node);
  EXPECT_EQ(got, expected);
}
