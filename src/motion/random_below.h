#pragma once
// The program's one random generator.  Its state starts at 0 with the
// process and is never reseeded, so whatever draws first (the star field)
// draws the same numbers at every start.

#include <cstdint>

namespace motion {

// state := state * 134775813 + 1 (mod 2^32), then the upper 32 bits of the
// 64-bit product state * n: an integer from 0 to n - 1.
std::int32_t RandomBelow(std::int32_t n);

// The generator's current state.
std::uint32_t RandomState();

// Puts the generator back to a state.  Only tests and the simulator use
// this, to start from the state a fresh process has.
void SetRandomStateForTesting(std::uint32_t state);

}  // namespace motion
