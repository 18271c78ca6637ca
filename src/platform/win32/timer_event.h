#pragma once
// The timer worker's wait on Windows: an auto-reset event together with a
// high-resolution waitable timer, so that a 10 ms wait lasts 10 ms rather
// than rounding up to the scheduler's granularity as a condition
// variable's time-out does.

#include <windows.h>

#include <memory>

#include "app/auto_reset_event.h"

namespace win32 {

class HighResolutionTimerEvent : public app::TimerEvent {
 public:
  // Falls back to the portable event when the handles cannot be made.
  static std::unique_ptr<app::TimerEvent> make();
  ~HighResolutionTimerEvent() override;

  void set() override;
  bool waitFor(std::chrono::microseconds timeout) override;

 private:
  HighResolutionTimerEvent(HANDLE event, HANDLE timer) : event_(event), timer_(timer) {}
  HANDLE event_;
  HANDLE timer_;
};

}  // namespace win32
