// UpdateScenePose over the built-in scene: counters, flash, followers,
// normalisation, texture offsets and the draws made per run.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "motion/random_below.h"
#include "motion/scene_pose.h"
#include "scene/loader.h"

namespace {

// Runs the whole scene update on a freshly loaded built-in scene and compares counters, node
// angles, positions and texture offsets with worked-out values. Each call of run() is one update:
// it advances the counters held by the pose, poses the nodes from them and from the master angle
// passed in, and draws from random_. Tests therefore depend on how many runs came before, and some
// jump close to a wrap with setCountersForTesting instead of running up to it.
class Pose : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_ = scene::loadBuiltInScene();
    pose_ = std::make_unique<motion::ScenePose>(*scene_);
  }
  // UpdateScenePose changes the angle it is given, so the local copy is returned to let a test see
  // the normalised value.
  double run(double a) {
    pose_->UpdateScenePose(a, random_);
    return a;
  }
  scene::Node& at(const char* name) { return scene_->at(name); }

  // Declared before pose_, which is built on this scene, so that the pose is destroyed first.
  std::unique_ptr<scene::Scene> scene_;
  std::unique_ptr<motion::ScenePose> pose_;
  motion::Random random_;
};

}  // namespace

TEST_F(Pose, MasterAngleIsNormalisedOnceAndDrivesTheRingTexture) {
  struct Case {
    double in, out;
  };
  // The result is the magnitude, less 360 once if it is above 360: -540 gives 540 - 360 = 180,
  // while -800 gives 440 and not 80. Exactly 360 stays as it is.
  for (const Case c : {Case{-540, 180}, Case{-30, 30}, Case{370, 10}, Case{360, 360}, Case{0, 0}, Case{-0.0, 0},
                       Case{-539.99999994, 179.99999994}, Case{-800, 440}}) {
    const double a = run(c.in);
    EXPECT_NEAR(a, c.out, 1e-12) << c.in;
    EXPECT_FLOAT_EQ(scene_->library.items[0].TextureOffset.x, float(c.out / 100)) << c.in;
  }
  run(-539.99999994);  // FormActivate's angle
  EXPECT_NEAR(scene_->library.items[0].TextureOffset.x, 1.8, 1e-6);
}

TEST_F(Pose, FlashCounterWrapsAndRollsItsRings) {
  pose_->setCountersForTesting(358, 0, 0);
  run(0);
  EXPECT_EQ(pose_->flashCounter(), 359);
  // The roll is the counter less 90, so 359 gives 269, which the node reports as -91.
  EXPECT_FLOAT_EQ(at("DummyCube11").RollAngle(), 269 - 360);  // held normalised
  EXPECT_FLOAT_EQ(at("DummyCube12").RollAngle(), -359 + 360);
  run(0);
  EXPECT_EQ(pose_->flashCounter(), 0);
  EXPECT_FLOAT_EQ(at("DummyCube11").RollAngle(), -90);
  EXPECT_FLOAT_EQ(at("DummyCube10").TurnAngle(), 0);
  run(0);
  EXPECT_EQ(pose_->flashCounter(), 1);
}

TEST_F(Pose, FlashShowsInTwoOpenWindowsAndShrinks) {
  // Where and how large the flash is at the counters around its windows;
  // the scale of a hidden flash is the one it kept.
  struct Case {
    int counter;
    const char* anchor;  // nullptr: hidden
    // Inside a window the scale is 0.5 less 0.01 for each count past 130 or 310, so counter 145
    // gives 0.5 - 0.15 = 0.35.
    double scale;  // negative: the scale of the description, not yet changed
  };
  const Case cases[] = {
      {1, nullptr, -1},     {130, nullptr, -1},   {131, "bl1", 0.49},   {145, "bl1", 0.35},
      {159, "bl1", 0.21},   {160, nullptr, 0.21}, {310, nullptr, 0.21}, {311, "bl2", 0.49},
      {325, "bl2", 0.35},   {339, "bl2", 0.21},   {340, nullptr, 0.21}, {0, nullptr, 0.21},
  };
  scene::Node& flash = at("Sprite7");
  const float zScale = flash.Scale().z;
  const float startScale = flash.Scale().x;
  int shown = 0;
  const Case* next = cases;
  for (int r = 1; r <= 360; ++r) {
    run(0);
    shown += flash.Visible();
    ASSERT_EQ(flash.Scale().z, zScale);
    const int counter = r % 360;
    // The cases stand in the order the counter reaches them, with 0 last because run 360 wraps to
    // it. One out of order would never match, and the check of next after the loop would fail.
    if (next == std::end(cases) || next->counter != counter) continue;
    const Case& c = *next++;
    SCOPED_TRACE(counter);
    ASSERT_EQ(pose_->flashCounter(), counter);
    EXPECT_EQ(flash.Visible(), c.anchor != nullptr);
    EXPECT_NEAR(flash.Scale().x, c.scale < 0 ? startScale : c.scale, 1e-6);
    EXPECT_EQ(flash.Scale().y, flash.Scale().x);
    if (c.anchor) {
      const auto w = at(c.anchor).WorldPosition();
      EXPECT_EQ(flash.Position().x, w.x);
      EXPECT_EQ(flash.Position().y, w.y);
      // Only x and y come from the anchor; the depth is fixed.
      EXPECT_EQ(flash.Position().z, -0.55f);
    }
  }
  EXPECT_EQ(next, std::end(cases));
  // Both ends of a window are excluded: 131 to 159 and 311 to 339 are 29 runs each.
  EXPECT_EQ(shown, 2 * 29);
}

TEST_F(Pose, SlabCounterHolds720ForOneRun) {
  run(0);
  EXPECT_EQ(pose_->slabCounter(), 1);
  // Cube3 turns half a degree per count, so the 720 counts make one full turn.
  EXPECT_FLOAT_EQ(at("Cube3").RollAngle(), -0.5f);
  pose_->setCountersForTesting(0, 718, 0);
  // Unlike the flash counter, which goes from 359 to 0, this one shows its upper limit before it
  // wraps, so its cycle is 721 runs long.
  const int expected[] = {719, 720, 0, 1};
  for (int d : expected) {
    run(0);
    EXPECT_EQ(pose_->slabCounter(), d);
  }
  EXPECT_FLOAT_EQ(at("Cube1").RollAngle(), 1);
  EXPECT_FLOAT_EQ(at("Cube2").RollAngle(), -1);
}

TEST_F(Pose, StarPoleReturnsToZeroOnThe3600thRun) {
  double highest = 0;
  for (int i = 1; i < 3600; ++i) {
    run(0);
    ASSERT_GT(pose_->starPoleAngle(), 0);
    // The angle grows by 0.1 per run and must go from about 359.9 straight to 0, without showing
    // 360 for a run.
    ASSERT_NE(pose_->starPoleAngle(), 360.0);
    highest = std::max(highest, pose_->starPoleAngle());
  }
  EXPECT_NEAR(highest, 359.9, 1e-9);
  EXPECT_NEAR(scene_->library.items[1].TextureOffset.x, 3.599, 1e-5);
  run(0);
  // An exact comparison: the rounding errors of 3600 additions must not survive the wrap.
  EXPECT_EQ(pose_->starPoleAngle(), 0.0);
  EXPECT_EQ(scene_->library.items[1].TextureOffset.x, 0.0f);
}

TEST_F(Pose, FollowersSitOnTheirMarkersWithoutTurning) {
  // Marker first, follower second: the follower's own position must equal the marker's world
  // position.
  const char* pairs[][2] = {{"s8", "Cube8"}, {"s12", "Cube12"}, {"os1", "cs1"}, {"os7", "cs7"}, {"f1", "fs1"}, {"f6", "fs6"}};
  const auto dir = at("cs1").Direction();
  for (double a : {30.0, 123.0, -250.0}) {
    run(a);
    for (auto& p : pairs) {
      const auto w = at(p[0]).WorldPosition();
      EXPECT_EQ(at(p[1]).Position(), w) << p[1] << " at " << a;
    }
  }
  EXPECT_EQ(at("cs1").Direction(), dir);
  // The markers really moved: cs1 is not where it started.
  EXPECT_NE(at("cs1").Position(), scene::loadBuiltInScene()->at("cs1").Position());
}

TEST_F(Pose, RingAnglesFollowTheMasterAngle) {
  run(100);
  EXPECT_FLOAT_EQ(at("DummyCube1").TurnAngle(), 100);
  EXPECT_FLOAT_EQ(at("DummyCube8").TurnAngle(), 100);
  EXPECT_FLOAT_EQ(at("DummyCube3").TurnAngle(), 100);
  EXPECT_FLOAT_EQ(at("DummyCube4").RollAngle(), 145);
  // This ring pitches by minus twice the master angle, and -200 is held as 160.
  EXPECT_FLOAT_EQ(at("DummyCube7").PitchAngle(), -200 + 360);
}

TEST_F(Pose, StarSphereRollsBeforeItTurns) {
  auto reference = [&](bool rollFirst) {
    scene::Node n(scene::Kind::TSphere);
    n.CopyFrom(at("Sphere20"));
    if (rollFirst) n.setRollAngle(70), n.setTurnAngle(70);
    else n.setTurnAngle(70), n.setRollAngle(70);
    return n.Direction();
  };
  // If both orders gave the same direction, the comparison after the run would prove nothing.
  ASSERT_NE(reference(true), reference(false));  // the order is observable
  run(70);
  EXPECT_EQ(at("Sphere20").Direction(), reference(true));
}

TEST_F(Pose, CentrLetalokSpinsByTwoWithoutAJump) {
  at("CentrLetalok").setRollAngle(180);
  run(0);
  // 180 + 2 = 182 is held as -178, and the next run has to go on from there.
  EXPECT_FLOAT_EQ(at("CentrLetalok").RollAngle(), -178);
  run(0);
  EXPECT_FLOAT_EQ(at("CentrLetalok").RollAngle(), -176);
}

TEST_F(Pose, DrawsOfARunFollowTheFlyerOrderThenOneOfItsOwn) {
  // l1 home (draws below 200), l2 out (below 20), l3 outbound (no draw), l4
  // home (below 200), then the discarded draw below 2.  The starts and what
  // they give were worked out by hand; l1 and l2 decide differently in each,
  // so a different order of draws changes who moves.
  struct Case {
    std::uint32_t start;
    bool l1Leaves, l2Returns;
    std::uint32_t end;
  };
  const Case cases[] = {
      {0u, true, true, 870078620u},              // draws 0, 0, 172, 0
      {12345u, false, false, 2377737157u},       // 77, 5, 15, 1
      {98285563u, true, false, 1690268775u},     // 0, 7, 139, 0
      {3321833431u, false, true, 771902595u},    // 79, 0, 31, 0
  };
  auto& f = pose_->flyers();
  // Copies the flyer records, but their node pointers still lead to the live scene nodes, so the
  // positions need a copy of their own.
  const auto home = f;
  const scene::Vec4 homePosition[] = {f[0].node->Position(), f[1].node->Position(), f[2].node->Position(),
                                      f[3].node->Position()};
  for (const Case& c : cases) {
    // The previous case may have moved flyers and changed their states, so each case starts again
    // from the saved values.
    for (int k = 0; k < 4; ++k) {
      f[k].state = home[k].state;
      f[k].node->setPosition(homePosition[k]);
    }
    f[1].state = motion::kFlyerOut;
    f[2].state = motion::kFlyerOutbound;
    f[1].node->setPositionComponent(0, -10.00002f);
    f[2].node->setPositionComponent(1, 5);
    random_ = motion::Random(c.start);
    run(0);
    EXPECT_EQ(random_.state(), c.end) << "start " << c.start;
    EXPECT_EQ(f[0].state, c.l1Leaves ? motion::kFlyerOutbound : motion::kFlyerHome) << "start " << c.start;
    EXPECT_EQ(f[1].state, c.l2Returns ? motion::kFlyerReturning : motion::kFlyerOut) << "start " << c.start;
    // The draws for l4 are 172, 15, 139 and 31; only a 0 would send it off.
    EXPECT_EQ(f[3].state, motion::kFlyerHome) << "start " << c.start;
  }
}

TEST_F(Pose, FreshRunDrawsFiveTimes) {
  // All four flyers at home: four departure draws and the discarded one.
  run(0);
  // From state 0 the first draw is 0, so l1 leaves in this very run, yet its departure costs no
  // further draw.
  EXPECT_EQ(random_.state(), 1172187917u);
}
