// The timer's worker learns how late the host's waits end and asks for less,
// so that its waits last the interval on average: simulated hosts, no clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "app/wait_correction.h"

using app::WaitCorrection;
using us = std::chrono::microseconds;

namespace {

constexpr us kInterval{10000};

// Runs `waits` waits against a host that turns an asked duration into the
// duration it lasted; the mean of the last `tail` of them.
double meanOfLast(WaitCorrection& c, const std::function<us(us)>& host, int waits, int tail) {
  double sum = 0;
  for (int i = 0; i < waits; ++i) {
    const us asked = c.ask(kInterval);
    EXPECT_LE(asked, kInterval);
    EXPECT_GE(asked, kInterval / 2);
    const us took = host(asked);
    c.record(kInterval, took);
    if (i >= waits - tail) sum += double(took.count());
  }
  return sum / tail;
}

}  // namespace

TEST(WaitCorrection, WaitsLastTheIntervalOnAverageWhateverTheHostAddsToThem) {
  struct Case {
    const char* host;
    us late;
  } cases[] = {{"exact", us(0)}, {"Linux-like", us(70)}, {"Wine-like", us(800)}, {"very late", us(3000)}};
  for (const Case& k : cases) {
    WaitCorrection c;
    const double mean = meanOfLast(c, [&](us asked) { return asked + k.late; }, 300, 100);
    EXPECT_NEAR(mean, 10000, 20) << k.host;
    EXPECT_NEAR(double(c.lateness().count()), double(k.late.count()), 20) << k.host;
  }
}

TEST(WaitCorrection, AHostThatRoundsUpToWholeMillisecondsAveragesTheInterval) {
  // Time-outs end at the next whole millisecond of the host's clock, plus
  // the wake-up; the waits start at scattered points of that clock.
  std::uint32_t r = 1;
  auto host = [&r](us asked) {
    r = r * 1664525u + 1013904223u;
    const long phase = long(r >> 8) % 1000;  // microseconds into the host's millisecond
    const long end = (phase + long(asked.count()) + 999) / 1000 * 1000;
    return us(end - phase + 40);
  };
  WaitCorrection c;
  EXPECT_NEAR(meanOfLast(c, host, 2000, 1000), 10000, 100);
}

TEST(WaitCorrection, NeverAsksForMoreThanTheIntervalWhenTheHostIsEarly) {
  WaitCorrection c;
  meanOfLast(c, [](us asked) { return asked - us(300); }, 50, 1);
  EXPECT_EQ(c.ask(kInterval), kInterval);
}

TEST(WaitCorrection, OneLongStallCountsForLittleAndPasses) {
  WaitCorrection c;
  auto host = [](us asked) { return asked + us(100); };
  meanOfLast(c, host, 200, 1);
  const us before = c.ask(kInterval);
  c.record(kInterval, us(2000000));  // the machine stalled for two seconds
  EXPECT_GE(c.ask(kInterval), before - kInterval / 32);
  EXPECT_NEAR(meanOfLast(c, host, 200, 50), 10000, 20);
}
