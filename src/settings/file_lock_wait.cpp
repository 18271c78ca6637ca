// The bounded wait for the settings file's lock, the same on every system.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "settings/file_ops.h"

namespace settings::fileops {

namespace {

// One blocking attempt, shared between the caller and the thread that waits.
struct Attempt {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;
  std::unique_ptr<ExclusiveLock> lock;
  ExclusiveLock::Outcome outcome = ExclusiveLock::Outcome::Failed;
  std::string reason;
};

}  // namespace

std::unique_ptr<ExclusiveLock> ExclusiveLock::acquire(const std::filesystem::path& lockFile,
                                                      std::chrono::milliseconds wait, Outcome& outcome,
                                                      std::string& reason) {
  // The system's own blocking wait queues us fairly behind other waiters
  // (polling would lose to a process that locks again at once), so it runs
  // on a thread of its own and we wait for that thread a bounded time.  A
  // thread given up on drops the lock as soon as it gets it.
  auto attempt = std::make_shared<Attempt>();
  std::thread([attempt, lockFile] {
    Outcome got = Outcome::Failed;
    std::string why;
    auto lock = waitFor(lockFile, got, why);
    std::lock_guard<std::mutex> hold(attempt->mutex);
    if (attempt->abandoned) return;
    attempt->lock = std::move(lock);
    attempt->outcome = got;
    attempt->reason = std::move(why);
    attempt->finished = true;
    attempt->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> hold(attempt->mutex);
  if (!attempt->done.wait_for(hold, wait, [&] { return attempt->finished; })) {
    attempt->abandoned = true;
    outcome = Outcome::Busy;
    return nullptr;
  }
  outcome = attempt->outcome;
  reason = std::move(attempt->reason);
  return std::move(attempt->lock);
}

}  // namespace settings::fileops
