#pragma once
// The diagnostics switch: with SAVER_DIAGNOSTICS=1 the saver writes
// "ticks/s=<n> frames/s=<n>" to standard error once a second.

#include <chrono>
#include <cstdint>

namespace x11 {

class Diagnostics {
 public:
  // On when the environment switches it on.
  Diagnostics();
  bool enabled() const { return enabled_; }
  void countTick();
  void countFrame();

 private:
  void report();

  bool enabled_ = false;
  std::chrono::steady_clock::time_point start_{};
  std::uint64_t ticks_ = 0;
  std::uint64_t frames_ = 0;
};

}  // namespace x11
