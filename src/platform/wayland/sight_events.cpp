/*
 * Turns frame requests and their answers into one Hidden per overlong wait and one Shown when its
 * answer comes; the caller supplies the time and must poll look().
 */
#include "platform/wayland/sight_events.h"

#include <algorithm>

namespace wayland {

void FrameWatch::asked(Clock::time_point now) {
  // The first request's time stands, so repeated requests cannot keep postponing Hidden.
  if (waiting_) return;
  waiting_ = true;
  askedAt_ = now;
}

std::optional<app::ShellEvent::Type> FrameWatch::answered() {
  waiting_ = false;
  if (!unseen_) return std::nullopt;
  unseen_ = false;
  return app::ShellEvent::Type::Shown;
}

std::optional<app::ShellEvent::Type> FrameWatch::look(Clock::time_point now) {
  if (!waiting_ || unseen_ || now - askedAt_ < kPatience) return std::nullopt;
  unseen_ = true;
  return app::ShellEvent::Type::Hidden;
}

int FrameWatch::msUntilLook(Clock::time_point now) const {
  if (!waiting_ || unseen_) return -1;
  // The cast drops the fraction, so one is added to avoid waking too early: 400.6 ms left gives
  // 401.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(askedAt_ + kPatience - now).count();
  return int(std::clamp<long long>(left + 1, 0, kPatience.count()));
}

}  // namespace wayland
