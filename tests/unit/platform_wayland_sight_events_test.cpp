// What the compositor's frame callbacks say about whether anybody sees
// the scene.
#include <gtest/gtest.h>

#include "platform/wayland/sight_events.h"

using T = app::ShellEvent::Type;
using wayland::FrameWatch;
using namespace std::chrono_literals;

TEST(WaylandFrameWatch, AFrameUnansweredForASecondIsHiddenAndItsAnswerShowsItAgain) {
  FrameWatch watch;
  const auto t0 = FrameWatch::Clock::time_point{} + 100s;
  EXPECT_EQ(watch.msUntilLook(t0), -1);  // nothing asked: nothing to wait for
  watch.asked(t0);
  EXPECT_EQ(watch.look(t0 + 999ms), std::nullopt);
  EXPECT_GT(watch.msUntilLook(t0 + 500ms), 0);
  EXPECT_LE(watch.msUntilLook(t0 + 500ms), 501);
  // Another frame asked while one waits does not restart the wait.
  watch.asked(t0 + 900ms);
  EXPECT_FALSE(watch.unseen());
  EXPECT_EQ(watch.look(t0 + 1001ms), T::Hidden);
  EXPECT_TRUE(watch.unseen());
  EXPECT_EQ(watch.look(t0 + 5s), std::nullopt);  // said once
  EXPECT_EQ(watch.msUntilLook(t0 + 5s), -1);
  EXPECT_EQ(watch.answered(), T::Shown);
  EXPECT_FALSE(watch.unseen());
  EXPECT_EQ(watch.answered(), std::nullopt);
}

TEST(WaylandFrameWatch, FramesAnsweredInTimeSayNothing) {
  FrameWatch watch;
  auto t = FrameWatch::Clock::time_point{} + 10s;
  for (int i = 0; i < 100; ++i, t += 16ms) {
    watch.asked(t);
    EXPECT_EQ(watch.look(t + 15ms), std::nullopt);
    EXPECT_EQ(watch.answered(), std::nullopt);
  }
  // Long after the last answer, with no frame asked, nothing is unseen.
  EXPECT_EQ(watch.look(t + 10s), std::nullopt);
}
