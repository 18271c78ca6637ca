// The program's random generator.
#include <gtest/gtest.h>

#include "motion/random_below.h"

using motion::RandomBelow;

TEST(RandomBelow, FollowsTheLinearCongruentialDefinition) {
  motion::SetRandomStateForTesting(0);
  std::uint32_t state = 0;
  for (int n : {3, 30, 6, 200, 20, 2, 1, 1000000, 2147483647}) {
    state = state * 134775813u + 1u;
    const auto expected = std::int32_t((std::uint64_t(state) * std::uint64_t(n)) >> 32);
    EXPECT_EQ(RandomBelow(n), expected) << "n " << n;
    EXPECT_EQ(motion::RandomState(), state);
  }
}

TEST(RandomBelow, FirstDrawsFromAFreshStart) {
  // The first draws of the star field: degree 1 is selected (0), its Y draw
  // gives 0 (Y = -15) and its scale draw 5 (0.8).
  motion::SetRandomStateForTesting(0);
  EXPECT_EQ(RandomBelow(3), 0);
  EXPECT_EQ(RandomBelow(30), 0);
  EXPECT_EQ(RandomBelow(6), 5);
  EXPECT_EQ(motion::RandomState(), 3698175007u);
}

TEST(RandomBelow, StaysBelowN) {
  motion::SetRandomStateForTesting(12345);
  for (int i = 0; i < 10000; ++i) {
    const int v = RandomBelow(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
  }
}
