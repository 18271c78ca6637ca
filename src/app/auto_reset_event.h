#pragma once
// The event the timer's worker waits on: it releases one wait and then
// resets itself.  A host may supply its own (a finer clock than the
// portable wait's); AutoResetEvent is the portable one.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace app {

class TimerEvent {
 public:
  virtual ~TimerEvent() = default;
  // Ends the current or the next wait early.
  virtual void set() = 0;
  // True when set() ended the wait (the event is then reset again), false
  // when the time ran out.
  virtual bool waitFor(std::chrono::microseconds timeout) = 0;
};

class AutoResetEvent : public TimerEvent {
 public:
  void set() override {
    {
      std::lock_guard lock(mutex_);
      signaled_ = true;
    }
    cv_.notify_one();
  }
  bool waitFor(std::chrono::microseconds timeout) override {
    std::unique_lock lock(mutex_);
    const bool signaled = cv_.wait_for(lock, timeout, [this] { return signaled_; });
    signaled_ = false;
    return signaled;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signaled_ = false;
};

}  // namespace app
