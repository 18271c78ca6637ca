// The motion's random generator, pinned to numbers worked out by hand from
// its definition (state := state * 134775813 + 1 mod 2^32, then the upper
// half of state * n).
#include <gtest/gtest.h>

#include <cstdint>

#include "motion/random_below.h"
#include "support/random_draws.h"

using motion::Random;

TEST(RandomBelow, PinnedSequenceFromAFreshStart) {
  struct Draw {
    std::int32_t n, value;
    std::uint32_t state;
  };
  // The first three are the star field's first degree: selected (0), Y = -15
  // (0) and scale 0.8 (5).
  const Draw draws[] = {
      {3, 0, 1u},           {30, 0, 134775814u},   {6, 5, 3698175007u},
      {200, 40, 870078620u}, {20, 5, 1172187917u}, {2, 1, 2884733762u},
      {1, 0, 1368768587u},  {1000000, 161795, 694906232u}, {2147483647, 799375788, 1598751577u},
  };
  Random random;
  EXPECT_EQ(random.state(), 0u);
  for (const Draw& d : draws) {
    EXPECT_EQ(random.RandomBelow(d.n), d.value) << "n " << d.n;
    EXPECT_EQ(random.state(), d.state) << "n " << d.n;
  }
}

TEST(RandomBelow, PinnedStatesGiveTheDrawsTestsRelyOn) {
  struct Case {
    std::uint32_t start;
    std::int32_t n, value;
  };
  const Case cases[] = {
      {testsupport::kNextDrawIsZero, 200, 0},         {testsupport::kNextDrawIsZero, 20, 0},
      {testsupport::kNextDrawIsTopOfRange, 200, 199}, {testsupport::kNextDrawIsTopOfRange, 20, 19},
      {testsupport::kNextDrawIsTopOfRange, 2, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Random(c.start).RandomBelow(c.n), c.value) << c.start << " below " << c.n;
  EXPECT_EQ(testsupport::stateAfterDraws(0, 5), 1172187917u);
  EXPECT_EQ(testsupport::stateAfterDraws(12345, 0), 12345u);
}

TEST(RandomBelow, GeneratorsDrawIndependently) {
  Random a, b(3698175007u);
  a.RandomBelow(3);
  a.RandomBelow(30);
  EXPECT_EQ(b.state(), 3698175007u);  // a's draws leave b alone
  a.RandomBelow(6);
  EXPECT_EQ(a.state(), b.state());  // and a given state goes on as drawing there does
  EXPECT_EQ(a.RandomBelow(1000), b.RandomBelow(1000));
}

TEST(RandomBelow, StaysBelowN) {
  Random random(12345);
  for (int i = 0; i < 10000; ++i) {
    const int v = random.RandomBelow(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
  }
}
