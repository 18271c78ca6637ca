#pragma once
// The diagnostics switch: with SAVER_DIAGNOSTICS=1 the saver reports
// "ticks/s=<n> frames/s=<n>" once a second.  The core counts; the shell
// only says where a line goes (Host::writeDiagnosticsLine).

#include <cstdint>
#include <functional>

namespace app {

class Diagnostics {
 public:
  using Clock = std::function<double()>;  // seconds
  using Sink = std::function<void(const char* line)>;

  // True when the environment switches diagnostics on.
  static bool enabledByEnvironment();
  // Counting into sink on the steady clock when the environment switches
  // diagnostics on; off otherwise.
  static Diagnostics fromEnvironment(Sink sink);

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

}  // namespace app
