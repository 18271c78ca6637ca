// The flyer step: states, moves, scale and the draws it makes.
#include <gtest/gtest.h>

#include "motion/flyers.h"
#include "motion/random_below.h"
#include "scene/node.h"
#include "support/random_draws.h"

namespace {

// Steps a flyer one call at a time and checks what that does to its state, its moving coordinate,
// its node's scale and the random generator. The expected values describe a cycle of home,
// outbound, out and returning, between about 3 and 10 from zero, at 0.05 per call, with the scale
// at 1 minus a tenth of the distance. The flyer holds a pointer to the fixture's node, so a second
// make() in a test moves that same node.
struct FlyerFixture : ::testing::Test {
  scene::Node node{scene::Kind::TSprite, "l1"};
  motion::Random random;
  motion::Flyer make(int axis, bool positive, float p, std::int32_t state) {
    node.setPositionComponent(axis, p);
    // Puts a known 0.25 in a coordinate the flyer does not move along, index 2 for axis 0 and
    // index 0 for axis 1, so that a stray write to it shows.
    node.setPositionComponent(axis == 0 ? 2 : 0, 0.25f);
    return motion::Flyer{&node, axis, positive, state};
  }
  float p(const motion::Flyer& f) const { return node.Position()[f.axis]; }
};

}  // namespace

TEST_F(FlyerFixture, TripOutTakes140RunsAndBack141) {
  for (int axis : {0, 1}) {
    motion::Flyer f = make(axis, true, 3, motion::kFlyerOutbound);
    int runs = 0;
    while (f.state == motion::kFlyerOutbound && runs < 1000) {
      const float before = p(f);
      motion::stepFlyer(f, random);
      // Counts only the calls that moved the node: the call that finds the limit reached changes
      // the state alone.
      if (p(f) != before) ++runs;
    }
    EXPECT_EQ(runs, 140);
    EXPECT_EQ(f.state, motion::kFlyerOut);
    EXPECT_GE(p(f), 10.0f);
    EXPECT_NEAR(p(f), 10.00002, 5e-6);
    EXPECT_LT(node.Scale().x, 0);  // a tiny negative scale, applied unchanged
    EXPECT_GT(node.Scale().x, -1e-5);

    f.state = motion::kFlyerReturning;
    runs = 0;
    while (f.state == motion::kFlyerReturning && runs < 1000) {
      const float before = p(f);
      motion::stepFlyer(f, random);
      if (p(f) != before) ++runs;
    }
    // One more than on the way out: 140 steps back from 10.00002 end just above 3, so one further
    // step is needed, to 2.95.
    EXPECT_EQ(runs, 141);
    EXPECT_EQ(f.state, motion::kFlyerHome);
    EXPECT_NEAR(p(f), 2.95, 5e-6);
    EXPECT_NEAR(node.Scale().x, 0.705, 1e-6);
    EXPECT_EQ(node.Position()[axis == 0 ? 2 : 0], 0.25f);  // only the moving coordinate is written
  }
}

TEST_F(FlyerFixture, NegativeSideStopsAtTheFirstValueNotBeyondMinus3) {
  motion::Flyer f = make(0, false, -3.02f, motion::kFlyerReturning);
  motion::stepFlyer(f, random);
  // -3.02 + 0.05 = -2.97 is already inside the limit, but the limit is tested before a move, so
  // the state changes on the next call and the coordinate stays.
  EXPECT_EQ(f.state, motion::kFlyerReturning);
  EXPECT_NEAR(p(f), -2.97, 1e-6);
  EXPECT_NEAR(node.Scale().x, 0.703, 1e-6);
  motion::stepFlyer(f, random);
  EXPECT_EQ(f.state, motion::kFlyerHome);
  EXPECT_NEAR(p(f), -2.97, 1e-6);

  // Outbound on the negative side stops at the first value at or below -10.
  f = make(1, false, -9.98f, motion::kFlyerOutbound);
  motion::stepFlyer(f, random);
  EXPECT_NEAR(p(f), -10.03, 1e-5);
  EXPECT_EQ(f.state, motion::kFlyerOutbound);
  motion::stepFlyer(f, random);
  EXPECT_EQ(f.state, motion::kFlyerOut);
}

TEST_F(FlyerFixture, ADepartureMovesOutInTheSameRun) {
  random = motion::Random(testsupport::kNextDrawIsZero);
  motion::Flyer f = make(0, true, 3, motion::kFlyerHome);
  motion::stepFlyer(f, random);
  EXPECT_EQ(f.state, motion::kFlyerOutbound);
  EXPECT_NEAR(p(f), 3.05, 1e-6);
  // The scale follows the new coordinate, not the old one: 1 - 3.05 / 10 = 0.695.
  EXPECT_NEAR(node.Scale().x, 0.695, 1e-6);
  EXPECT_EQ(node.Scale().y, node.Scale().x);
  EXPECT_EQ(node.Scale().z, node.Scale().x);
}

TEST_F(FlyerFixture, AReturnDecisionMovesInInTheSameRun) {
  random = motion::Random(testsupport::kNextDrawIsZero);
  motion::Flyer f = make(1, false, -10.00002f, motion::kFlyerOut);
  motion::stepFlyer(f, random);
  EXPECT_EQ(f.state, motion::kFlyerReturning);
  EXPECT_NEAR(p(f), -9.95002, 1e-5);
}

TEST_F(FlyerFixture, OnlyHomeAndOutDrawOncePerRun) {
  struct Case {
    std::int32_t state;
    float p;
    int draws;
  };
  for (const Case c : {Case{motion::kFlyerHome, 3, 1}, Case{motion::kFlyerOut, 10.00002f, 1},
                       Case{motion::kFlyerOutbound, 5, 0}, Case{motion::kFlyerReturning, 5, 0}}) {
    // From a state whose draw is not 0 (the top of the range), so the flyer stays put.
    const std::uint32_t start = testsupport::kNextDrawIsTopOfRange;
    random = motion::Random(start);
    motion::Flyer f = make(0, true, c.p, c.state);
    motion::stepFlyer(f, random);
    // With 0 draws the expected state is the start itself, so even a draw whose result is ignored
    // would fail here.
    EXPECT_EQ(random.state(), testsupport::stateAfterDraws(start, c.draws)) << "state " << c.state;
  }
}
