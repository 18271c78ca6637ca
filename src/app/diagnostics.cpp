/*
 * Counts ticks and frames over windows of at least one second and writes their rates as lines of
 * text. An empty sink_ means off, and the recording calls then return without reading the clock.
 * countTick and countFrame share count, which has no timer of its own: a window closes only when
 * an event arrives after its second is up. mayDrawAgain arms seenAgainAt_, stoppedDrawing disarms
 * it, and the next countFrame reports it once.
 */
#include "app/diagnostics.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace app {

bool Diagnostics::enabledByEnvironment() {
  const char* on = std::getenv("SAVER_DIAGNOSTICS");
  return on && std::strcmp(on, "1") == 0;
}

Diagnostics Diagnostics::fromEnvironment(Sink sink, Sink notes) {
  if (!enabledByEnvironment() || !sink) return {};
  const auto clock = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  return Diagnostics(clock, std::move(sink), std::move(notes));
}

// sink_ is declared before notes_, so it is already filled when an empty notes falls back to
// copying it.
Diagnostics::Diagnostics(Clock clock, Sink sink, Sink notes)
    : clock_(std::move(clock)), sink_(std::move(sink)), notes_(notes ? std::move(notes) : sink_) {}

void Diagnostics::stoppedDrawing(const char* why) {
  if (!sink_) return;
  // Drops a return not yet reported, so no delay is measured across this stop.
  seenAgainAt_ = -1;
  notes_((std::string("not drawing: ") + why).c_str());
}

void Diagnostics::mayDrawAgain(const char* event) {
  if (!sink_) return;
  seenAgainAt_ = clock_();
  // Only the pointer is kept, so the text must stay valid until the next counted frame.
  seenAgainBy_ = event;
}

namespace {

std::string modeText(const DisplayMode& m) {
  return std::to_string(m.width) + "x" + std::to_string(m.height) + " at " + std::to_string(m.depth) + " bits";
}

}  // namespace

std::string keptDesktopModeLine(const DisplayMode& desktop, const DisplayMode& asked, bool noneQualified) {
  return "kept the desktop's mode " + modeText(desktop) + ": asked for " + modeText(asked) + " or more, and " +
         (noneQualified ? "no mode the screen can switch to has that" : "the desktop's is the closest");
}

void Diagnostics::keptDesktopMode(const DisplayMode& desktop, const DisplayMode& asked, bool noneQualified) {
  if (!sink_) return;
  notes_(keptDesktopModeLine(desktop, asked, noneQualified).c_str());
}

void Diagnostics::countFrame() {
  if (sink_ && seenAgainAt_ >= 0) {
    char line[96];
    std::snprintf(line, sizeof line, "drawing again: first frame %.2f ms after %s", (clock_() - seenAgainAt_) * 1e3,
                  seenAgainBy_);
    seenAgainAt_ = -1;
    notes_(line);
  }
  count(frames_);
}

void Diagnostics::count(std::uint64_t& counter) {
  if (!sink_) return;
  const double now = clock_();
  if (windowStart_ < 0) windowStart_ = now;
  const double elapsed = now - windowStart_;
  if (elapsed >= 1.0) {
    // Rates over the window just ended; this event opens the next one.
    const auto rate = [elapsed](std::uint64_t n) { return long(std::lround(double(n) / elapsed)); };
    // 150 ticks and 75 frames in 1.25 s give ticks/s=120 frames/s=60.
    const std::string line =
        "ticks/s=" + std::to_string(rate(ticks_)) + " frames/s=" + std::to_string(rate(frames_));
    sink_(line.c_str());
    windowStart_ = now;
    ticks_ = frames_ = 0;
  }
  ++counter;
}

}  // namespace app
