// UpdateScenePose over the built-in scene: counters, flash, followers,
// normalisation, texture offsets and the draws made per run.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "motion/random_below.h"
#include "motion/scene_pose.h"
#include "scene/loader.h"

namespace {

class Pose : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_ = scene::loadBuiltInScene();
    pose_ = std::make_unique<motion::ScenePose>(*scene_);
  }
  double run(double a) {
    pose_->UpdateScenePose(a, random_);
    return a;
  }
  scene::Node& at(const char* name) { return scene_->at(name); }

  std::unique_ptr<scene::Scene> scene_;
  std::unique_ptr<motion::ScenePose> pose_;
  motion::Random random_;
};

}  // namespace

TEST_F(Pose, MasterAngleIsNormalisedOnceAndDrivesTheRingTexture) {
  struct Case {
    double in, out;
  };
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
  scene::Node& flash = at("Sprite7");
  const float zScale = flash.Scale().z;
  for (int c = 1; c <= 360; ++c) {
    run(0);
    const int counter = c % 360;
    ASSERT_EQ(pose_->flashCounter(), counter);
    const bool first = 130 < counter && counter < 160, second = 310 < counter && counter < 340;
    ASSERT_EQ(flash.Visible(), first || second) << "C " << counter;
    if (first || second) {
      const scene::Node& anchor = at(second ? "bl2" : "bl1");
      const auto w = anchor.WorldPosition();
      EXPECT_EQ(flash.Position().x, w.x);
      EXPECT_EQ(flash.Position().y, w.y);
      EXPECT_EQ(flash.Position().z, -0.55f);
      EXPECT_NEAR(flash.Scale().x, 0.5 - (counter - (second ? 310 : 130)) / 100.0, 1e-6);
      EXPECT_EQ(flash.Scale().y, flash.Scale().x);
    }
    if (counter == 131) {
      EXPECT_NEAR(flash.Scale().x, 0.49, 1e-6);
    }
    if (counter == 339 || counter == 160) {  // at 160 hidden, keeping its last scale
      EXPECT_NEAR(flash.Scale().x, 0.21, 1e-6);
    }
    ASSERT_EQ(flash.Scale().z, zScale);
  }
}

TEST_F(Pose, SlabCounterHolds720ForOneRun) {
  run(0);
  EXPECT_EQ(pose_->slabCounter(), 1);
  EXPECT_FLOAT_EQ(at("Cube3").RollAngle(), -0.5f);
  pose_->setCountersForTesting(0, 718, 0);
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
    ASSERT_NE(pose_->starPoleAngle(), 360.0);
    highest = std::max(highest, pose_->starPoleAngle());
  }
  EXPECT_NEAR(highest, 359.9, 1e-9);
  EXPECT_NEAR(scene_->library.items[1].TextureOffset.x, 3.599, 1e-5);
  run(0);
  EXPECT_EQ(pose_->starPoleAngle(), 0.0);
  EXPECT_EQ(scene_->library.items[1].TextureOffset.x, 0.0f);
}

TEST_F(Pose, FollowersSitOnTheirMarkersWithoutTurning) {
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
  ASSERT_NE(reference(true), reference(false));  // the order is observable
  run(70);
  EXPECT_EQ(at("Sphere20").Direction(), reference(true));
}

TEST_F(Pose, CentrLetalokSpinsByTwoWithoutAJump) {
  at("CentrLetalok").setRollAngle(180);
  run(0);
  EXPECT_FLOAT_EQ(at("CentrLetalok").RollAngle(), -178);
  run(0);
  EXPECT_FLOAT_EQ(at("CentrLetalok").RollAngle(), -176);
}

TEST_F(Pose, DrawsOfARunFollowTheFlyerOrderThenOneOfItsOwn) {
  // l1 home (200), l2 out (20), l3 outbound (none), l4 home (200), then 2.
  auto& f = pose_->flyers();
  f[1].state = motion::kFlyerOut;
  f[2].state = motion::kFlyerOutbound;
  f[1].node->setPositionComponent(0, -10.00002f);
  f[2].node->setPositionComponent(1, 5);
  for (std::uint32_t start : {0u, 12345u, 4000000000u}) {
    random_ = motion::Random(start);
    std::uint32_t s = start;
    int draws[4];
    int i = 0;
    for (int n : {200, 20, 200, 2}) {
      s = s * 134775813u + 1u;
      draws[i++] = int((std::uint64_t(s) * std::uint64_t(n)) >> 32);
    }
    // Keep the states for the next start: only the order is checked here.
    const auto saved = f;
    run(0);
    EXPECT_EQ(random_.state(), s) << "start " << start;
    EXPECT_EQ(f[0].state, draws[0] == 0 ? motion::kFlyerOutbound : motion::kFlyerHome);
    EXPECT_EQ(f[1].state, draws[1] == 0 ? motion::kFlyerReturning : motion::kFlyerOut);
    for (int k = 0; k < 4; ++k) {
      f[k].state = saved[k].state;
      f[k].node->setPosition(saved[k].node->Position());
    }
    f[1].node->setPositionComponent(0, -10.00002f);
    f[2].node->setPositionComponent(1, 5);
    f[0].node->setPositionComponent(0, 3);
    f[3].node->setPositionComponent(1, -3);
  }
}

TEST_F(Pose, FreshRunDrawsFiveTimes) {
  // All four flyers at home: four departure draws and the discarded one.
  std::uint32_t s = 0;
  for (int i = 0; i < 5; ++i) s = s * 134775813u + 1u;
  run(0);
  EXPECT_EQ(random_.state(), s);
}
