/*
 * Runs a worker thread that alternates between a timed wait and a hand-over to the user-interface
 * thread. The worker sets pending_, posts the tick and sleeps on cv_ until runPendingTick or stop
 * clears the flag. mutex_ guards the three flags; event_ cuts a timed wait short, while cv_ ends
 * the idle and hand-over waits.
 */
#include "app/async_timer.h"

#include <chrono>

namespace app {

AsyncTimer::AsyncTimer(TickHandOff& handOff, std::uint16_t intervalMs)
    : handOff_(handOff),
      interval_(intervalMs),
      event_(handOff.makeTimerEvent()),
      worker_([this] { workerLoop(); }) {}

AsyncTimer::~AsyncTimer() { stop(); }

void AsyncTimer::setEnabled(bool enabled) {
  {
    std::lock_guard lock(mutex_);
    if (enabled_ == enabled) return;
    enabled_ = enabled;
  }
  cv_.notify_all();
  // Cuts off a timed wait left from before a disable, so the next tick comes a full interval after
  // enabling.
  if (enabled && interval_ != 0) event_->set();
}

void AsyncTimer::workerLoop() {
  for (;;) {
    {
      // Idle while disabled rather than posting ticks that would run nothing.
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || (enabled_ && interval_ != 0); });
      if (stopping_) return;
    }
    // A wait ended by the event (enabling, stopping) is no tick.
    const std::chrono::microseconds interval = std::chrono::milliseconds(interval_);
    const auto start = std::chrono::steady_clock::now();
    if (event_->waitFor(correction_.ask(interval))) continue;
    correction_.record(interval, std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start));
    {
      std::unique_lock lock(mutex_);
      if (stopping_) return;
      if (!enabled_) continue;
      // Set before the post, since runPendingTick ignores a tick whose flag is clear.
      pending_ = true;
    }
    handOff_.postTick();
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return !pending_ || stopping_; });
    if (stopping_) return;
  }
}

void AsyncTimer::runPendingTick() {
  {
    std::lock_guard lock(mutex_);
    if (!pending_) return;
  }
  // The worker is blocked until pending_ clears, so no other tick can start.
  struct Release {
    AsyncTimer& t;
    // Runs on scope exit, even if the handler throws; otherwise the worker would stay blocked
    // until stop.
    ~Release() {
      {
        std::lock_guard lock(t.mutex_);
        t.pending_ = false;
      }
      t.cv_.notify_all();
    }
  } release{*this};
  bool run;
  {
    std::lock_guard lock(mutex_);
    run = enabled_;
  }
  // Called without mutex_ held, so the handler may itself call setEnabled, which locks it.
  if (run && onTimer_) onTimer_();
}

void AsyncTimer::stop() {
  {
    std::lock_guard lock(mutex_);
    enabled_ = false;
    stopping_ = true;
    pending_ = false;
  }
  cv_.notify_all();
  event_->set();
  if (worker_.joinable()) worker_.join();
}

}  // namespace app
