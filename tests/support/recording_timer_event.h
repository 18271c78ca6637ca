#pragma once
// A timer event that records how long each wait was asked to last and lets
// the time run out at once: what the timer asks of its host, without the
// test waiting for it.  set() still ends the next wait early, as a real
// event does.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "app/auto_reset_event.h"

namespace testsupport {

struct WaitLog {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::chrono::microseconds> asked;  // time-outs, in order
  bool waitAsked(std::size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, timeout, [&] { return asked.size() >= n; });
  }
  std::vector<std::chrono::microseconds> snapshot() {
    std::lock_guard lock(m);
    return asked;
  }
};

class RecordingTimerEvent : public app::TimerEvent {
 public:
  explicit RecordingTimerEvent(std::shared_ptr<WaitLog> log) : log_(std::move(log)) {}
  void set() override {
    std::lock_guard lock(log_->m);
    signaled_ = true;
  }
  bool waitFor(std::chrono::microseconds timeout) override {
    std::lock_guard lock(log_->m);
    const bool signaled = signaled_;
    signaled_ = false;
    if (!signaled) log_->asked.push_back(timeout);  // a wait that runs its time
    log_->cv.notify_all();
    return signaled;
  }

 private:
  std::shared_ptr<WaitLog> log_;
  bool signaled_ = false;
};

}  // namespace testsupport
