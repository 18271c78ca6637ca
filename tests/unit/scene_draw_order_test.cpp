// The draw order: farthest first at every level, hidden subtrees skipped,
// lights and cameras never drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/draw_order.h"

using namespace scene;

namespace {

std::vector<std::string> names(const std::vector<DrawItem>& items) {
  std::vector<std::string> r;
  for (const auto& i : items) r.push_back(i.node->name().empty() ? "?" : i.node->name());
  return r;
}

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

  DrawOrder order;
  EXPECT_EQ(names(order.compute(root, kEye)),
            (std::vector<std::string>{"group", "g_far", "g_near", "mid", "near"}));
}

TEST(DrawOrder, HiddenNodeHidesItsWholeSubtree) {
  Node root(Kind::TDummyCube);
  Node& hidden = root.AddChildOfKind(Kind::TDummyCube, "hidden");
  hidden.setVisible(false);
  hidden.AddChildOfKind(Kind::TSphere, "below").setVisible(true);
  root.AddChildOfKind(Kind::TCube, "shown");
  DrawOrder order;
  EXPECT_EQ(names(order.compute(root, kEye)), (std::vector<std::string>{"shown"}));
}

TEST(DrawOrder, LightsAndCameraAreNeverDrawn) {
  Node root(Kind::TDummyCube);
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
  EXPECT_EQ(items[1].world.row(3), (Vec4{1, 0, 3, 1}));
  EXPECT_EQ(items[1].depth, 2);
}
