/*
 * Counts ticks and frames over a window of at least a second and prints both rates. The counting
 * calls themselves check the clock, so nothing is written while neither arrives.
 */
#include "platform/x11/diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace x11 {

Diagnostics::Diagnostics() {
  const char* value = std::getenv("SAVER_DIAGNOSTICS");
  enabled_ = value && std::strcmp(value, "1") == 0;
  start_ = std::chrono::steady_clock::now();
}

void Diagnostics::countTick() {
  if (!enabled_) return;
  ++ticks_;
  report();
}

void Diagnostics::countFrame() {
  if (!enabled_) return;
  ++frames_;
  report();
}

void Diagnostics::report() {
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // Both counts run on until the window is full: 105 ticks in 1.05 s print as 100.
  if (seconds < 1.0) return;
  // Per second of the window actually measured, which runs a little over.
  std::fprintf(stderr, "ticks/s=%.0f frames/s=%.0f\n", double(ticks_) / seconds,
               double(frames_) / seconds);
  std::fflush(stderr);
  start_ = now;
  ticks_ = 0;
  frames_ = 0;
}

}  // namespace x11
