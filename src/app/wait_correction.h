#pragma once
// A host's timed waits end late by a fairly steady amount: its timer's
// granularity and the time to wake the waiting thread (a few hundredths of
// a millisecond on Linux, most of a millisecond under Wine).  The timer's
// worker asks for that much less than the interval, learnt from the waits
// it has made, so that a wait lasts the interval on average.  It never asks
// for more than the interval nor for less than half of it.

#include <algorithm>
#include <chrono>

namespace app {

class WaitCorrection {
 public:
  using us = std::chrono::microseconds;

  // How long to ask the host to wait when `interval` is wanted.
  us ask(us interval) const { return interval - std::min(lateness_, interval / 2); }

  // A wait asked with ask(interval) that lasted `took`.  Each wait moves
  // the estimate an eighth of the way to what would have made it last the
  // interval, and by no more than a thirty-second of the interval, so a
  // single late wake-up (a busy or stalled machine) counts for little.
  void record(us interval, us took) {
    lateness_ += std::clamp(took - interval, -interval / 4, interval / 4) / 8;
    lateness_ = std::clamp(lateness_, us(0), interval / 2);
  }

  us lateness() const { return lateness_; }

 private:
  us lateness_{0};
};

}  // namespace app
