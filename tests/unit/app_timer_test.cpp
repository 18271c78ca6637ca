// AsyncTimer with a fake hand-off: the test's own thread plays the
// user-interface thread and takes posted ticks when it "waits for messages".
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/async_timer.h"
#include "support/fake_ui.h"

using namespace std::chrono_literals;

namespace {

using testsupport::FakeUi;

struct Counting {
  std::atomic<int> runs{0};
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> foreign{0};
  std::thread::id ui = std::this_thread::get_id();
  void operator()() {
    if (inside.fetch_add(1) != 0) ++overlaps;
    if (std::this_thread::get_id() != ui) ++foreign;
    std::this_thread::sleep_for(2ms);
    ++runs;
    --inside;
  }
};

}  // namespace

TEST(AsyncTimer, TicksRunOneAtATimeOnTheUiThreadAndTheWorkerWaitsForEach) {
  FakeUi ui;
  Counting c;
  app::AsyncTimer t(ui);
  t.setOnTimer([&] { c(); });
  t.setEnabled(true);
  for (int i = 0; i < 15; ++i) {
    std::this_thread::sleep_for(i % 3 == 0 ? 30ms : 1ms);  // a slow UI thread now and then
    ASSERT_TRUE(ui.pump(t, 2s)) << "tick " << i;
  }
  t.stop();
  EXPECT_EQ(c.runs, 15);
  EXPECT_EQ(c.overlaps, 0);
  EXPECT_EQ(c.foreign, 0);
  EXPECT_EQ(ui.maxOutstanding, 1);  // never a second tick before the first ran
}

TEST(AsyncTimer, NothingIsHandedOffWhileNotEnabled) {
  FakeUi ui;
  app::AsyncTimer t(ui);
  t.setOnTimer([] {});
  EXPECT_FALSE(ui.waitPosted(1, 60ms));
  app::AsyncTimer zero(ui, 0);  // a zero interval never ticks
  zero.setEnabled(true);
  EXPECT_FALSE(ui.waitPosted(1, 60ms));
}

TEST(AsyncTimer, NoTickRunsAfterDisabling) {
  FakeUi ui;
  Counting c;
  app::AsyncTimer t(ui);
  t.setOnTimer([&] { c(); });
  t.setEnabled(true);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ui.pump(t, 2s));
  // Disabled while the next tick may already be on its way.
  ASSERT_TRUE(ui.waitPosted(4, 2s));
  t.setEnabled(false);
  const auto until = std::chrono::steady_clock::now() + 120ms;
  while (std::chrono::steady_clock::now() < until) ui.pump(t, 10ms);
  EXPECT_EQ(c.runs, 3);
  // Enabling again brings the ticks back.
  t.setEnabled(true);
  EXPECT_TRUE(ui.pump(t, 2s));
  EXPECT_EQ(c.runs, 4);
}

TEST(AsyncTimer, StoppingWhileATickIsHandedOffRunsNothing) {
  FakeUi ui;
  Counting c;
  auto t = std::make_unique<app::AsyncTimer>(ui);
  t->setOnTimer([&] { c(); });
  t->setEnabled(true);
  ASSERT_TRUE(ui.waitPosted(1, 2s));  // the worker now blocks on the hand-off
  t->stop();                          // must return although nobody took it
  EXPECT_FALSE(t->enabled());
  t->runPendingTick();                // the late message runs nothing
  EXPECT_EQ(c.runs, 0);
  t.reset();                          // destroying after stop is fine
  EXPECT_EQ(ui.posted, 1);
}

TEST(AsyncTimer, AsksItsHostToWaitTheIntervalBeforeEveryTick) {
  struct Case {
    std::uint16_t intervalMs;  // 0: the timer's own default
    std::chrono::microseconds asked;
  };
  for (const Case c : {Case{0, 10ms}, Case{25, 25ms}}) {
    FakeUi ui;
    ui.waits = std::make_shared<testsupport::WaitLog>();
    Counting counting;
    auto t = c.intervalMs ? std::make_unique<app::AsyncTimer>(ui, c.intervalMs) : std::make_unique<app::AsyncTimer>(ui);
    t->setOnTimer([&] { counting(); });
    EXPECT_FALSE(ui.waits->waitAsked(1, 50ms));  // no wait before it is enabled
    t->setEnabled(true);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(ui.pump(*t, 2s)) << "tick " << i;
    t->stop();
    const auto asked = ui.waits->snapshot();
    ASSERT_GE(asked.size(), 5u);
    // The first wait asks for the interval itself.  Later ones may ask less
    // (never under half): the timer learns how late its waits end, and the
    // recording event's "at once" can still take a while on a busy machine
    // or under an emulator.
    EXPECT_EQ(asked[0], c.asked) << "interval " << c.intervalMs;
    for (std::size_t i = 1; i < asked.size(); ++i) {
      EXPECT_LE(asked[i], c.asked) << "interval " << c.intervalMs << ", wait " << i;
      EXPECT_GE(asked[i], c.asked / 2) << "interval " << c.intervalMs << ", wait " << i;
    }
  }
}
