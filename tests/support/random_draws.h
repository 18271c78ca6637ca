#pragma once
// Where the motion's generator stands after some draws, for tests that
// count the draws a step makes.  It draws through motion::Random itself,
// whose numbers the generator's own test pins to worked-out values, so no
// test carries a second copy of the generator's arithmetic.

#include <cstdint>

#include "motion/random_below.h"

namespace testsupport {

inline std::uint32_t stateAfterDraws(std::uint32_t start, int draws) {
  motion::Random random(start);
  for (int i = 0; i < draws; ++i) random.RandomBelow(1);
  return random.state();
}

// States worked out by hand from the generator's definition, each chosen
// for what its next draw gives.
inline constexpr std::uint32_t kNextDrawIsZero = 98285563u;          // next state 1000: 0 below 200 and below 20
inline constexpr std::uint32_t kNextDrawIsTopOfRange = 3607595571u;  // next state 0xFFFFFF00: n - 1 below any n

}  // namespace testsupport
