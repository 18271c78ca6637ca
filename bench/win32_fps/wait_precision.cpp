// How long a 10 ms wait really takes, by the ways a timer thread can wait:
// the portable condition variable, an event with a time-out, and a
// high-resolution waitable timer; each with and without timeBeginPeriod(1).
// Built and run by wait_precision.sh.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

constexpr int kWaits = 200;

double averageMs(const std::function<void()>& wait) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kWaits; ++i) wait();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kWaits;
}

void measure(const char* label) {
  std::mutex m;
  std::condition_variable cv;
  const bool never = false;
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  const bool highResolution = timer != nullptr;
  if (!timer) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  const double cvMs = averageMs([&] {
    std::unique_lock lock(m);
    cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return never; });
  });
  const double eventMs = averageMs([&] { WaitForSingleObject(event, 10); });
  const double timerMs = averageMs([&] {
    LARGE_INTEGER due;
    due.QuadPart = -100000;  // 10 ms, relative, in 100 ns units
    SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
    HANDLE both[2] = {event, timer};
    WaitForMultipleObjects(2, both, FALSE, INFINITE);
  });
  std::printf("%-22s condition_variable %.2f ms  event %.2f ms  %s timer %.2f ms\n", label, cvMs, eventMs,
              highResolution ? "high-resolution" : "waitable", timerMs);
  CloseHandle(timer);
  CloseHandle(event);
}

}  // namespace

int main() {
  measure("default resolution:");
  timeBeginPeriod(1);
  measure("timeBeginPeriod(1):");
  timeEndPeriod(1);
  return 0;
}
