#pragma once
// The motion's random generator.  Each generator starts at state 0 and is
// never reseeded, so whatever draws first from a fresh one (the star field)
// draws the same numbers at every start.

#include <cstdint>

namespace motion {

class Random {
 public:
  Random() = default;
  // A generator that goes on from that state (tests).
  explicit Random(std::uint32_t state) : state_(state) {}

  // state := state * 134775813 + 1 (mod 2^32), then the upper 32 bits of
  // the 64-bit product state * n: an integer from 0 to n - 1.
  std::int32_t RandomBelow(std::int32_t n) {
    state_ = state_ * 134775813u + 1u;
    return static_cast<std::int32_t>((std::uint64_t(state_) * std::uint64_t(std::uint32_t(n))) >> 32);
  }

  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = 0;
};

}  // namespace motion
