#pragma once
// The user-interface thread's side of the timer's hand-off, for tests: a
// posted tick waits in a queue of one until the test's own thread, playing
// the user-interface thread, takes it when it "waits for messages".

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/async_timer.h"
#include "app/host.h"
#include "support/recording_timer_event.h"

namespace testsupport {

struct FakeUi : app::TickHandOff {
  std::mutex m;
  std::condition_variable cv;
  int posted = 0;
  int outstanding = 0;
  int maxOutstanding = 0;
  // When set before the timer is made, its waits are recorded here and run
  // out at once instead of taking their time.
  std::shared_ptr<WaitLog> waits;

  void postTick() override {
    std::lock_guard lock(m);
    ++posted;
    ++outstanding;
    maxOutstanding = std::max(maxOutstanding, outstanding);
    cv.notify_all();
  }
  std::unique_ptr<app::TimerEvent> makeTimerEvent() override {
    if (waits) return std::make_unique<RecordingTimerEvent>(waits);
    return app::TickHandOff::makeTimerEvent();
  }
  bool waitPosted(int n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, timeout, [&] { return posted >= n; });
  }
  // One turn of the message loop: takes a posted tick if one comes in time
  // and runs it.
  bool pump(app::AsyncTimer& t, std::chrono::milliseconds timeout) {
    {
      std::unique_lock lock(m);
      if (!cv.wait_for(lock, timeout, [&] { return outstanding > 0; })) return false;
      --outstanding;
    }
    t.runPendingTick();
    return true;
  }
};

}  // namespace testsupport
