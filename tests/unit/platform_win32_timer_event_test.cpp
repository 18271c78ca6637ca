// The Windows timer event: set() ends one wait and resets itself; a wait
// that nobody ends runs out.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/win32/timer_event.h"

using namespace std::chrono;

TEST(HighResolutionTimerEvent, SetEndsOneWaitThenResets) {
  auto event = win32::HighResolutionTimerEvent::make();
  event->set();
  EXPECT_TRUE(event->waitFor(milliseconds(1000)));
  // Reset by that wait: the next one runs out.
  EXPECT_FALSE(event->waitFor(milliseconds(10)));
}

TEST(HighResolutionTimerEvent, WaitRunsOutNoEarlierThanAsked) {
  auto event = win32::HighResolutionTimerEvent::make();
  const auto start = steady_clock::now();
  EXPECT_FALSE(event->waitFor(milliseconds(20)));
  // Lower bound only: the upper bound is a matter for benchmarks.
  EXPECT_GE(steady_clock::now() - start, milliseconds(19));
}

TEST(HighResolutionTimerEvent, SetFromAnotherThreadWakesTheWaiter) {
  auto event = win32::HighResolutionTimerEvent::make();
  std::thread setter([&] {
    std::this_thread::sleep_for(milliseconds(20));
    event->set();
  });
  EXPECT_TRUE(event->waitFor(milliseconds(5000)));
  setter.join();
}
