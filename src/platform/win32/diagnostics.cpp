/*
 * Counts ticks and frames and passes their rates to a sink as one line of text. Both counters
 * share one time window and there is no timer: the first event to arrive a second or more after
 * the window opened writes the line, so nothing is written while no events come. The environment
 * is read once, on the first call of Instance().
 */
#include "platform/win32/diagnostics.h"

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace win32 {
namespace {

double performanceSeconds() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) / double(f.QuadPart);
}

Diagnostics makeFromEnvironment() {
  const char* on = std::getenv("SAVER_DIAGNOSTICS");
  // The default object has an empty sink, which makes count() return before it calls the equally
  // empty clock.
  if (!on || std::strcmp(on, "1") != 0) return {};
  const char* path = std::getenv("SAVER_DIAGNOSTICS_FILE");
  std::FILE* out = stderr;
  if (path && *path) {
    // Appended and flushed line by line: a reader may watch while we run.
    if (std::FILE* f = std::fopen(path, "a")) out = f;
  }
  return Diagnostics(performanceSeconds, [out](const char* line) {
    std::fputs(line, out);
    std::fputc('\n', out);
    std::fflush(out);
  });
}

}  // namespace

Diagnostics& Diagnostics::Instance() {
  static Diagnostics instance = makeFromEnvironment();
  return instance;
}

Diagnostics::Diagnostics(Clock clock, Sink sink) : clock_(std::move(clock)), sink_(std::move(sink)) {}

void Diagnostics::count(std::uint64_t& counter) {
  if (!sink_) return;
  const double now = clock_();
  // A negative start means that no window has been opened yet.
  if (windowStart_ < 0) windowStart_ = now;
  const double elapsed = now - windowStart_;
  // Dividing by the real length keeps late reports right: 120 ticks over 1.5 s give 80.
  if (elapsed >= 1.0) {
    // Rates over the window just ended; this event opens the next one.
    const auto rate = [elapsed](std::uint64_t n) { return long(std::lround(double(n) / elapsed)); };
    const std::string line =
        "ticks/s=" + std::to_string(rate(ticks_)) + " frames/s=" + std::to_string(rate(frames_));
    sink_(line.c_str());
    windowStart_ = now;
    ticks_ = frames_ = 0;
  }
  // Counted after the reset, so the event that triggers a report belongs to the new window.
  ++counter;
}

}  // namespace win32
