// The once-a-second report of ticks and frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/diagnostics.h"

namespace {

struct Recorder {
  double now = 0;
  std::vector<std::string> lines;
  app::Diagnostics make() {
    return app::Diagnostics([this] { return now; }, [this](const char* l) { lines.emplace_back(l); });
  }
};

}  // namespace

TEST(Diagnostics, ReportsRatesOncePerSecond) {
  Recorder r;
  auto d = r.make();
  // Ticks every 10 ms with a frame after every second tick, for 2.5 s.
  for (int i = 0; i < 250; ++i) {
    r.now = i * 0.010;
    d.countTick();
    if (i % 2 == 0) d.countFrame();
  }
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0], "ticks/s=100 frames/s=50");
  EXPECT_EQ(r.lines[1], "ticks/s=100 frames/s=50");
}

TEST(Diagnostics, ScalesAWindowLongerThanASecond) {
  Recorder r;
  auto d = r.make();
  // 60 ticks spread over the first 1.2 s, then one that closes the window.
  for (int i = 0; i < 60; ++i) {
    r.now = i * 0.020;
    d.countTick();
  }
  r.now = 1.2;
  d.countFrame();
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], "ticks/s=50 frames/s=0");
}

TEST(Diagnostics, OffWithoutASink) {
  app::Diagnostics off;
  EXPECT_FALSE(off.enabled());
  off.countTick();  // nothing to write to, and no clock asked
}
