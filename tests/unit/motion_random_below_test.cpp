// The motion's random generator.
#include <gtest/gtest.h>

#include "motion/random_below.h"

using motion::Random;

TEST(RandomBelow, FollowsTheLinearCongruentialDefinition) {
  Random random;
  std::uint32_t state = 0;
  for (int n : {3, 30, 6, 200, 20, 2, 1, 1000000, 2147483647}) {
    state = state * 134775813u + 1u;
    const auto expected = std::int32_t((std::uint64_t(state) * std::uint64_t(n)) >> 32);
    EXPECT_EQ(random.RandomBelow(n), expected) << "n " << n;
    EXPECT_EQ(random.state(), state);
  }
}

TEST(RandomBelow, FirstDrawsFromAFreshStart) {
  // The first draws of the star field: degree 1 is selected (0), its Y draw
  // gives 0 (Y = -15) and its scale draw 5 (0.8).
  Random random;
  EXPECT_EQ(random.state(), 0u);
  EXPECT_EQ(random.RandomBelow(3), 0);
  EXPECT_EQ(random.RandomBelow(30), 0);
  EXPECT_EQ(random.RandomBelow(6), 5);
  EXPECT_EQ(random.state(), 3698175007u);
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
