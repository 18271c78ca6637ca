/*
 * Waits on two kernel objects at once, so a wait ends when set() signals the event or when the
 * timer falls due. make() builds this class only with both handles in hand, so the other methods
 * use them unchecked.
 */
#include "platform/win32/timer_event.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace win32 {

std::unique_ptr<app::TimerEvent> HighResolutionTimerEvent::make() {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Older systems lack the high-resolution flag; a plain waitable timer is
  // still finer than a condition variable's time-out.
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (!timer) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  if (!event || !timer) {
    if (event) CloseHandle(event);
    if (timer) CloseHandle(timer);
    return std::make_unique<app::AutoResetEvent>();
  }
  return std::unique_ptr<app::TimerEvent>(new HighResolutionTimerEvent(event, timer));
}

HighResolutionTimerEvent::~HighResolutionTimerEvent() {
  CloseHandle(timer_);
  CloseHandle(event_);
}

void HighResolutionTimerEvent::set() { SetEvent(event_); }

bool HighResolutionTimerEvent::waitFor(std::chrono::microseconds timeout) {
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(timeout.count()) * 10;  // relative, in 100 ns
  // If the timer cannot be armed, the event's own time-out serves, rounded up to whole
  // milliseconds: 1500 us waits 2 ms, and 1 us does not become 0.
  if (!SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE))
    return WaitForSingleObject(event_, DWORD((timeout.count() + 999) / 1000)) == WAIT_OBJECT_0;
  const HANDLE handles[2] = {event_, timer_};
  const DWORD r = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  // When both are signalled the lower index is reported, so a set() that coincides with the
  // time-out still returns true.
  if (r == WAIT_OBJECT_0) {
    CancelWaitableTimer(timer_);
    return true;
  }
  return false;
}

}  // namespace win32
