/*
 * Keeps one generator state for the whole process; each draw advances it, then scales it down to
 * the range.
 */
#include "motion/random_below.h"

namespace motion {

namespace {
std::uint32_t state = 0;
}

std::int32_t RandomBelow(std::int32_t n) {
  // From state 0 the first draw is 0 for every n: the state becomes 1, and n >> 32 is 0.
  state = state * 134775813u + 1u;
  return static_cast<std::int32_t>((std::uint64_t(state) * std::uint64_t(std::uint32_t(n))) >> 32);
}

std::uint32_t RandomState() { return state; }

void SetRandomStateForTesting(std::uint32_t s) { state = s; }

}  // namespace motion
