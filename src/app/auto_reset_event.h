#pragma once
// An event that releases one wait and then resets itself.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace app {

class AutoResetEvent {
 public:
  void set() {
    {
      std::lock_guard lock(mutex_);
      signaled_ = true;
    }
    cv_.notify_one();
  }
  // True when the event ended the wait (and is reset again), false on time-out.
  template <class Rep, class Period>
  bool waitFor(std::chrono::duration<Rep, Period> timeout) {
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
