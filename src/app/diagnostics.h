#pragma once
// The diagnostics switch: with SAVER_DIAGNOSTICS=1 the saver reports
// "ticks/s=<n> frames/s=<n>" once a second, and once when drawing stops
// for nobody can see it ("not drawing: hidden") and when the first frame
// after it is drawn ("drawing again: first frame 0.3 ms after shown"), and
// once at the start of run mode when the display stays at the desktop's
// own mode ("kept the desktop's mode 1920x1080 at 24 bits: asked for ...").
// The core counts; the shell only says where a line goes
// (Host::writeDiagnosticsLine) and tells of a switch that changed the mode.

#include <cstdint>
#include <functional>
#include <string>

#include "app/host.h"

namespace app {

class Diagnostics {
 public:
  using Clock = std::function<double()>;  // seconds
  using Sink = std::function<void(const char* line)>;

  // True when the environment switches diagnostics on.
  static bool enabledByEnvironment();
  // Counting into sink on the steady clock when the environment switches
  // diagnostics on; off otherwise.  The rates go to sink, the stops and
  // starts of drawing to notes (to sink when notes is empty).
  static Diagnostics fromEnvironment(Sink sink, Sink notes = {});

  Diagnostics() = default;
  Diagnostics(Clock clock, Sink sink, Sink notes = {});

  bool enabled() const { return static_cast<bool>(sink_); }
  void countTick() { count(ticks_); }
  void countFrame();
  // Drawing stopped: nobody can see it, for why.
  void stoppedDrawing(const char* why);
  // The window can be seen again: the next frame's delay from now is told.
  void mayDrawAgain(const char* event);
  // Run mode keeps the desktop's own mode, nothing changes on the screen:
  // no mode of at least what was asked qualified (the pick is entry 0 of
  // the mode list), or the best that did is the desktop's.
  void keptDesktopMode(const DisplayMode& desktop, const DisplayMode& asked, bool noneQualified);

 private:
  void count(std::uint64_t& counter);

  Clock clock_;
  Sink sink_;
  Sink notes_;
  double seenAgainAt_ = -1;
  const char* seenAgainBy_ = "";
  double windowStart_ = -1;
  std::uint64_t ticks_ = 0;
  std::uint64_t frames_ = 0;
};

// The line keptDesktopMode writes.
std::string keptDesktopModeLine(const DisplayMode& desktop, const DisplayMode& asked, bool noneQualified);

}  // namespace app
