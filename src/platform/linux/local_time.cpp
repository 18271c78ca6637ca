/*
 * Formats the current local time and derives a screen's pixels per inch from its size.
 */
#include "platform/linux/local_time.h"

#include <cmath>
#include <ctime>

namespace linux_shell {

std::string longTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%X", &local);
  // A text too long for the buffer gives n = 0, hence an empty string.
  return std::string(text, n);
}

int pixelsPerInch(int pixels, int millimetres, int fallback) {
  if (pixels <= 0 || millimetres <= 0) return fallback;
  // For example, 1920 pixels across 508 mm give 96.
  return int(std::lround(pixels * 25.4 / millimetres));
}

}  // namespace linux_shell
