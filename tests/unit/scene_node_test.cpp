// The node model: angle setters, their normalisation, transforms, the tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <variant>

#include "scene/node.h"

using namespace scene;

namespace {

// Exercises the scene node through its public calls, starting from the vector and matrix maths and
// going on to angles, poses, the tree and the data of each kind. The angle tests set a turn, roll
// or pitch and then look at both the stored number and the Direction and Up vectors, since the two
// must stay in step. The world transform tests build small parent and child chains and read the
// child's place through its parents. The tree and kind tests check what a copy takes over and that
// a node cannot change its kind. Each test builds its own nodes, so none depends on another having
// run.
constexpr double kPi = 3.14159265358979323846;
double rad(double deg) { return deg * kPi / 180; }

// Compares x, y and z only, each within an absolute tolerance. A wrong w passes unnoticed, so a
// test that cares about w has to check it separately.
void expectVec(const Vec4& v, double x, double y, double z, double tol = 1e-6) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

// Stricter than comparing numbers: 0 and -0 differ here. It relies on Vec4 having no padding,
// whose bytes could differ between equal vectors.
bool bitsEqual(const Vec4& a, const Vec4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(Math, CrossProductFollowsRightHandRule) {
  expectVec(cross(direction(1, 0, 0), direction(0, 1, 0)), 0, 0, 1);
  // The local X axis of a default node is Up x Direction = +X.
  expectVec(cross(direction(0, 1, 0), direction(0, 0, 1)), 1, 0, 0);
}

TEST(Math, RotationIsCounterClockwiseSeenFromTheAxisTip) {
  expectVec(rotatedAbout(direction(1, 0, 0), direction(0, 0, 1), 90), 0, 1, 0);
  expectVec(rotatedAbout(direction(0, 1, 0), direction(1, 0, 0), 90), 0, 0, 1);
  // A non-unit axis turns the same way.
  expectVec(rotatedAbout(direction(1, 0, 0), direction(0, 0, 5), 90), 0, 1, 0);
}

TEST(Math, RowVectorProductAppliesLeftMatrixFirst) {
  // Points are row vectors with w = 1, so the translation sits in the fourth row: x = 1 * 1 + 1 *
  // 5 = 6.
  const Mat4 translate = Mat4::fromRows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1});
  const Mat4 scale2 = Mat4::fromRows({2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1});
  // Translate then scale: (1 + 5) * 2.
  expectVec(point(1, 0, 0) * (translate * scale2), 12, 0, 0);
  // Scale then translate: 1 * 2 + 5. The two orders must give different results, or the test could
  // not tell them apart.
  expectVec(point(1, 0, 0) * (scale2 * translate), 7, 0, 0);
}

// Both ends of the range are kept, so 180 and -180 stay distinct. Odd multiples of 180 do not
// share one sign: 540 and 900 give 180, but 1260 gives -180 (1260 - 4 * 360). A plain remainder by
// 360 would return 180 for it and fail.
TEST(Angles, NormalisationRules) {
  struct Case {
    float in, out;
  } cases[] = {
      {180, 180},   {-180, -180}, {181, -179}, {540, 180},  {-540, -180}, {-181, 179},
      {720, 0},     {-720, 0},    {600, -120}, {-600, 120}, {800, 80},    {1000, -80},
      {900, 180},   {1260, -180},  {0, 0},      {-30, -30},
  };
  for (const auto& c : cases) {
    const float got = normalizeAngle(c.in);
    EXPECT_FLOAT_EQ(got, c.out) << "in " << c.in;
    // The float comparison above allows a few units in the last place, so a value just over 180
    // could pass it; this bound has no slack.
    EXPECT_LE(std::fabs(got), 180.0f) << "in " << c.in;
  }
}

// Compares bits because turning by zero degrees and tidying the vectors afterwards could still
// shift the last digits, which a tolerance would hide.
TEST(Angles, SettingTheHeldValueChangesNothingBitForBit) {
  Node n(Kind::TDummyCube);
  n.setTurnAngle(37.5f);
  const Vec4 dir = n.Direction(), up = n.Up();
  n.setTurnAngle(37.5f);
  n.setRollAngle(0);
  n.setPitchAngle(0);
  EXPECT_TRUE(bitsEqual(dir, n.Direction()));
  EXPECT_TRUE(bitsEqual(up, n.Up()));
}

TEST(Angles, DefaultPoseExamples) {
  const double t = 30;
  {
    Node n(Kind::TDummyCube);
    n.setTurnAngle(t);
    // Turn goes about Up, carrying Direction from +Z toward +X: at 30 degrees it is (0.5, 0,
    // 0.866).
    expectVec(n.Direction(), std::sin(rad(t)), 0, std::cos(rad(t)));
    expectVec(n.Up(), 0, 1, 0);
    EXPECT_FLOAT_EQ(n.TurnAngle(), 30);
  }
  {
    Node n(Kind::TDummyCube);
    n.setRollAngle(t);
    // Roll goes about Direction, so that vector stays put while Up leans toward -X: (-0.5, 0.866,
    // 0).
    expectVec(n.Up(), -std::sin(rad(t)), std::cos(rad(t)), 0);
    expectVec(n.Direction(), 0, 0, 1);
  }
  {
    Node n(Kind::TDummyCube);
    // Positive pitch raises the nose: Direction goes from +Z to +Y and Up from +Y to -Z. By the
    // right-hand rule that is a negative turn about +X.
    n.setPitchAngle(90);
    expectVec(n.Direction(), 0, 1, 0);
    expectVec(n.Up(), 0, 0, -1);
  }
}

TEST(Angles, RollFrom180To182StoresMinus178AndTurnsTwoDegrees) {
  Node n(Kind::TDummyCube);
  n.setRollAngle(180);
  EXPECT_FLOAT_EQ(n.RollAngle(), 180);
  expectVec(n.Up(), 0, -1, 0);
  n.setRollAngle(n.RollAngle() + 2);
  EXPECT_FLOAT_EQ(n.RollAngle(), -178);
  // The pose must be that of 182 degrees although -178 is stored: Up is about (0.035, -0.999, 0).
  expectVec(n.Up(), -std::sin(rad(182)), std::cos(rad(182)), 0);
  // Adding 2 again keeps turning without a jump.
  n.setRollAngle(n.RollAngle() + 2);
  EXPECT_FLOAT_EQ(n.RollAngle(), -176);
  expectVec(n.Up(), -std::sin(rad(184)), std::cos(rad(184)), 0);
}

TEST(Angles, SevenTwentyStoresZeroAndZeroThenChangesNothing) {
  Node n(Kind::TDummyCube);
  n.setRollAngle(720);
  EXPECT_FLOAT_EQ(n.RollAngle(), 0);
  expectVec(n.Up(), 0, 1, 0, 1e-5);
  // Taken after the two full turns, since only closeness to +Y is promised there. The stored angle
  // is now 0, so setting 0 must leave these exact bits alone.
  const Vec4 up = n.Up();
  n.setRollAngle(0);
  EXPECT_TRUE(bitsEqual(up, n.Up()));
}

TEST(Angles, TurnsComposeAboutTheCurrentAxes) {
  // Roll 90 then turn 90: the turn is about the rolled Up (-X), which
  // carries Direction from +Z to +Y; turning first would give +X instead.
  Node n(Kind::TDummyCube);
  n.setRollAngle(90);
  n.setTurnAngle(90);
  expectVec(n.Up(), -1, 0, 0);
  expectVec(n.Direction(), 0, 1, 0);
  Node m(Kind::TDummyCube);
  m.setTurnAngle(90);
  // This roll is about Direction itself, so it cannot move the +X that the turn before it
  // produced.
  m.setRollAngle(90);
  expectVec(m.Direction(), 1, 0, 0);
}

// Each setter works on vectors that earlier calls already turned, so rounding errors could pile up
// over 300000 calls. Unit length and the right angle between the vectors must both survive; the
// inputs run from -540 to 539, so normalisation takes part too.
TEST(Angles, DirectionAndUpStayUnitAfterManyTurns) {
  Node n(Kind::TDummyCube);
  for (int i = 0; i < 100000; ++i) {
    n.setRollAngle(n.RollAngle() + 2);
    n.setTurnAngle(float(i % 720) - 360);
    n.setPitchAngle(float((i * 7) % 1080) - 540);
  }
  EXPECT_NEAR(length3(n.Direction()), 1, 1e-5);
  EXPECT_NEAR(length3(n.Up()), 1, 1e-5);
  EXPECT_NEAR(dot3(n.Direction(), n.Up()), 0, 1e-4);
}

TEST(Pose, PositionAndScaleSetters) {
  Node n(Kind::TSprite);
  // The w given is 0 but 1 is stored, because a position is a point; a uniform scale is stored
  // with w = 0.
  n.setPosition({1, 2, 3, 0});
  EXPECT_EQ(n.Position(), (Vec4{1, 2, 3, 1}));
  n.setPositionComponent(1, -7);
  EXPECT_EQ(n.Position(), (Vec4{1, -7, 3, 1}));
  n.setScale(0.5f);
  EXPECT_EQ(n.Scale(), (Vec4{0.5f, 0.5f, 0.5f, 0}));
  n.setScaleComponent(0, 2);
  EXPECT_EQ(n.Scale(), (Vec4{2, 0.5f, 0.5f, 0}));
}

TEST(Pose, WorldPositionSeesAParentsTurnOfTheSameTick) {
  Node root(Kind::TDummyCube);
  Node& parent = root.AddChildOfKind(Kind::TDummyCube, "p");
  Node& child = parent.AddChildOfKind(Kind::TDummyCube, "c");
  child.setPosition(point(1, 0, 0));
  parent.setTurnAngle(90);
  // Read straight after the parent's turn with no update step between, so a stale cached matrix
  // would show as (1, 0, 0).
  const Vec4 w = child.WorldPosition();
  expectVec(w, 0, 0, -1);
  EXPECT_EQ(w.w, 1);
}

TEST(Pose, WorldMatrixScalesAndOrdersTransforms) {
  Node root(Kind::TDummyCube);
  Node& parent = root.AddChildOfKind(Kind::TDummyCube);
  parent.setScale(2);
  parent.setPosition(point(0, 0, 5));
  Node& child = parent.AddChildOfKind(Kind::TDummyCube);
  child.setPosition(point(1, 1, 0));
  // The parent's scale applies before its translation: (1, 1, 0) * 2 + (0, 0, 5). The other order
  // would scale the offset as well and give z = 10.
  expectVec(child.WorldPosition(), 2, 2, 5);
  const Mat4 w = child.worldMatrix();
  expectVec(w.row(3), 2, 2, 5);
  expectVec(w.row(0), 2, 0, 0);
}

TEST(Tree, AddChildOfKindAppendsADefaultNodeLast) {
  Node root(Kind::TDummyCube);
  root.AddChildOfKind(Kind::TCube, "a");
  Node& added = root.AddChildOfKind(Kind::TSprite);
  // Stops the test on a wrong count, because back() on an empty list is undefined.
  ASSERT_EQ(root.children().size(), 2u);
  EXPECT_EQ(root.children().back().get(), &added);
  EXPECT_EQ(added.parent(), &root);
  EXPECT_TRUE(added.name().empty());
  EXPECT_EQ(added.Position(), (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(added.Direction(), (Vec4{0, 0, 1, 0}));
  EXPECT_EQ(added.Up(), (Vec4{0, 1, 0, 0}));
  EXPECT_EQ(added.Scale(), (Vec4{1, 1, 1, 0}));
  EXPECT_TRUE(added.Visible());
  EXPECT_EQ(added.as<TSprite>().Width, 1);
  EXPECT_EQ(added.material(), Material{});
}

// Copies share their template's material until one side changes it; a
// change on either side must never show on the other.
TEST(Tree, CopiedMaterialChangesStayWithTheNodeChanged) {
  Node root(Kind::TDummyCube);
  Node& tmpl = root.AddChildOfKind(Kind::TSprite, "tmpl");
  tmpl.material().Texture.Image = "T10.bmp";
  Node& a = root.AddChildOfKind(Kind::TSprite);
  Node& b = root.AddChildOfKind(Kind::TSprite);
  a.CopyFrom(tmpl);
  b.CopyFrom(tmpl);
  a.material().Texture.Image = "T11.bmp";
  EXPECT_EQ(tmpl.material().Texture.Image, "T10.bmp");
  EXPECT_EQ(b.material().Texture.Image, "T10.bmp");
  // Now the template changes while b has not been written to since its copy, the opposite
  // direction to the change made through a.
  tmpl.material().Blending = BlendingMode::bmAdditive;
  EXPECT_EQ(b.material().Blending, BlendingMode::bmOpaque);
  EXPECT_EQ(a.material().Blending, BlendingMode::bmOpaque);
  // Nodes made fresh start from the defaults, whatever others changed.
  EXPECT_EQ(root.AddChildOfKind(Kind::TSprite).material(), Material{});
}

TEST(Tree, CopyFromTakesSettingsButKeepsNameParentAndAlpha) {
  Node root(Kind::TDummyCube);
  Node& tmpl = root.AddChildOfKind(Kind::TSprite, "tmpl");
  tmpl.as<TSprite>() = {2, 3, 45, 0.5f};
  tmpl.material().Blending = BlendingMode::bmAdditive;
  tmpl.material().Texture.Image = "T10.bmp";
  tmpl.setPosition(point(1, 2, 3));
  tmpl.setScale(0.1f);
  tmpl.setRollAngle(30);
  tmpl.setVisible(false);
  Node& other = root.AddChildOfKind(Kind::TDummyCube, "other");
  // Placed under a different parent than the template, so a copied parent pointer would be
  // noticed.
  Node& target = other.AddChildOfKind(Kind::TSprite, "target");

  target.CopyFrom(tmpl);
  EXPECT_EQ(target.name(), "target");
  EXPECT_EQ(target.parent(), &other);
  EXPECT_EQ(target.as<TSprite>().Width, 2);
  EXPECT_EQ(target.as<TSprite>().Height, 3);
  EXPECT_EQ(target.as<TSprite>().Rotation, 45);
  // Stays at the target's own 1, not the template's 0.5.
  EXPECT_EQ(target.as<TSprite>().AlphaChannel, 1);
  EXPECT_EQ(target.material(), tmpl.material());
  EXPECT_EQ(target.Position(), tmpl.Position());
  EXPECT_EQ(target.Up(), tmpl.Up());
  EXPECT_EQ(target.Scale(), tmpl.Scale());
  EXPECT_FALSE(target.Visible());
  // The angle must come along with the turned Up, as the next setRollAngle starts from both.
  EXPECT_EQ(target.RollAngle(), 30);
}

TEST(Tree, CopyFromReplacesChildrenWithCopies) {
  Node tmpl(Kind::TDummyCube, "t");
  tmpl.AddChildOfKind(Kind::TCube, "inner").setPosition(point(1, 0, 0));
  tmpl.AddChildOfKind(Kind::THUDText, "label").as<THUDText>().Text = "12:00";
  tmpl.AddChildOfKind(Kind::TSprite).as<TSprite>().AlphaChannel = 0.5f;
  Node target(Kind::TDummyCube, "x");
  target.AddChildOfKind(Kind::TSphere, "old");
  target.CopyFrom(tmpl);
  ASSERT_EQ(target.children().size(), 3u);
  EXPECT_EQ(target.children()[0]->kind(), Kind::TCube);
  EXPECT_EQ(target.children()[0]->Position().x, 1);
  EXPECT_EQ(target.find("old"), nullptr);
  // The copies carry all of their kind's data, even what CopyFrom leaves.
  EXPECT_EQ(target.children()[1]->as<THUDText>().Text, "12:00");
  EXPECT_EQ(target.children()[2]->as<TSprite>().AlphaChannel, 0.5f);
  // The template's child was called "label"; copied children lose their names, so find cannot
  // reach them by the old ones.
  EXPECT_TRUE(target.children()[1]->name().empty());
}

TEST(Tree, FindByName) {
  Node root(Kind::TDummyCube);
  Node& a = root.AddChildOfKind(Kind::TDummyCube, "a");
  Node& b = a.AddChildOfKind(Kind::TSphere, "b");
  EXPECT_EQ(root.find("b"), &b);
  EXPECT_EQ(root.find("zz"), nullptr);
}

// The whole data can only be read: changing it to another kind's is not on
// offer.
static_assert(std::is_same_v<decltype(std::declval<Node&>().data()), const KindData&>);

TEST(Kinds, ANodeIsTheKindOfItsDataAndHandsOutNoOtherKindsData) {
  // Calls f once for each alternative of KindData, passing the type as a template argument.
  auto each = []<std::size_t... I>(std::index_sequence<I...>, auto&& f) {
    (f.template operator()<std::variant_alternative_t<I, KindData>>(), ...);
  };
  for (std::size_t i = 0; i < kKindCount; ++i) {
    const Kind k = Kind(i);
    Node n(k, "n");
    const Node& view = n;
    EXPECT_EQ(n.kind(), k) << kindName(k);
    EXPECT_EQ(defaultKindData(k).index(), i) << kindName(k);
    Kind named = Kind::TDummyCube;
    EXPECT_TRUE(kindFromName(kindName(k), named) && named == k) << kindName(k);
    // Counts the types that match this kind. Without it, a kind that no type maps to would pass by
    // never entering the first branch.
    int reached = 0;
    each(std::make_index_sequence<kKindCount>(), [&]<class T>() {
      if (kindOf<T>() == k) {
        EXPECT_NO_THROW(n.as<T>() = T{}) << kindName(k);
        ++reached;
      } else {
        EXPECT_THROW(n.as<T>() = T{}, std::bad_variant_access) << kindName(k) << " as " << kindName(kindOf<T>());
        // Goes through the const node to cover reading as well as writing.
        EXPECT_THROW((void)view.as<T>(), std::bad_variant_access) << kindName(k);
        EXPECT_FALSE(n.is<T>());
      }
    });
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(n.kind(), k) << kindName(k) << " changed kind";
  }
  Kind none;
  EXPECT_FALSE(kindFromName("TTorus", none));
}

TEST(Kinds, ACubeGivenSphereDataStaysACubeWithItsOwnData) {
  Node cube(Kind::TCube, "cube");
  cube.as<TCube>().CubeWidth = 3;
  const TSphere sphere{2, 8, 8};
  // The throw has to come before anything is assigned, so the width of 3 set above is still there
  // afterwards.
  EXPECT_THROW(cube.as<TSphere>() = sphere, std::bad_variant_access);
  EXPECT_EQ(cube.kind(), Kind::TCube);
  EXPECT_EQ(cube.as<TCube>().CubeWidth, 3);
}
