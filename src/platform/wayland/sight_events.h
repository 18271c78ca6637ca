#pragma once
// Whether anybody sees the scene, as the compositor tells it: it asks for
// a frame (a frame callback) only while the surface can be seen; one asked
// for and not answered within a second means an output powered off or a
// surface out of sight.  No Wayland connection: the unit tests read it.

#include <chrono>
#include <optional>

#include "app/shell_event.h"

namespace wayland {

class FrameWatch {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kPatience{1000};

  // A frame was committed with a callback asked for.
  void asked(Clock::time_point now);
  // The compositor answered it: Shown when the scene was counted unseen.
  std::optional<app::ShellEvent::Type> answered();
  // Hidden once an asked frame waited longer than kPatience (once).
  std::optional<app::ShellEvent::Type> look(Clock::time_point now);
  // Milliseconds until look() could change something; -1 for never.
  int msUntilLook(Clock::time_point now) const;
  bool waiting() const { return waiting_; }
  // Hidden was said and no answer came since.
  bool unseen() const { return unseen_; }

 private:
  Clock::time_point askedAt_{};
  bool waiting_ = false;
  bool unseen_ = false;
};

}  // namespace wayland
