#pragma once
// AsyncTimer1: a worker thread that waits Interval milliseconds on an
// auto-reset event and hands each tick to the user-interface thread,
// blocking until the tick has run.  So ticks never overlap one another or
// any other handler, and no motion state needs a lock.  The worker asks the
// host for a little less than the interval when the host's waits end late,
// so that a wait lasts the interval on average (wait_correction.h).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/auto_reset_event.h"
#include "app/host.h"
#include "app/wait_correction.h"

namespace app {

class AsyncTimer {
 public:
  // Not enabled when created; the worker starts at once and idles.
  explicit AsyncTimer(TickHandOff& handOff, std::uint16_t intervalMs = 10);
  // Same as stop().
  ~AsyncTimer();
  AsyncTimer(const AsyncTimer&) = delete;
  AsyncTimer& operator=(const AsyncTimer&) = delete;

  // User-interface thread only.
  void setOnTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }
  // Enabling (with a nonzero interval) wakes the worker; disabling stops
  // further ticks, including one already handed off.
  void setEnabled(bool enabled);
  bool enabled() const { return enabled_; }

  // User-interface thread, when the host delivers a posted tick: runs
  // OnTimer if the timer is still enabled and a handler is set, then lets
  // the worker go on.  Does nothing when no tick is pending.
  void runPendingTick();

  // Disables, marks the worker as stopping, wakes it and waits for it to
  // end; a tick handed off meanwhile runs nothing.  Safe to call twice.
  void stop();

 private:
  void workerLoop();

  TickHandOff& handOff_;
  const std::uint16_t interval_;
  std::function<void()> onTimer_;
  std::unique_ptr<TimerEvent> event_;  // made before the worker starts
  WaitCorrection correction_;          // the worker's alone

  std::mutex mutex_;
  std::condition_variable cv_;
  bool enabled_ = false;   // written on the UI thread, read by the worker under mutex_
  bool stopping_ = false;
  bool pending_ = false;   // a tick is handed off and not yet run
  std::thread worker_;
};

}  // namespace app
