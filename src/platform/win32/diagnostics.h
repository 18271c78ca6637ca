#pragma once
// The diagnostics switch: with SAVER_DIAGNOSTICS=1 the saver writes
// "ticks/s=<n> frames/s=<n>" once a second, to the file named by
// SAVER_DIAGNOSTICS_FILE or else to standard error.

#include <cstdint>
#include <cstdio>
#include <functional>

namespace win32 {

class Diagnostics {
 public:
  using Clock = std::function<double()>;  // seconds
  using Sink = std::function<void(const char* line)>;

  // Off unless the environment switches it on.
  static Diagnostics& Instance();

  Diagnostics() = default;
  Diagnostics(Clock clock, Sink sink);

  bool enabled() const { return static_cast<bool>(sink_); }
  void countTick() { count(ticks_); }
  void countFrame() { count(frames_); }

 private:
  void count(std::uint64_t& counter);

  Clock clock_;
  Sink sink_;
  double windowStart_ = -1;
  std::uint64_t ticks_ = 0;
  std::uint64_t frames_ = 0;
};

}  // namespace win32
