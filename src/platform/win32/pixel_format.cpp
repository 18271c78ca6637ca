/*
 * Picks a pixel format by giving each usable one a tuple of costs and keeping the smallest; tuples
 * compare field by field, so a later field counts only when the earlier ones tie.
 */
#include "platform/win32/pixel_format.h"

#include <cstdlib>
#include <tuple>

namespace win32 {
namespace {

// With 32 wanted, 40 bits cost 8 and 24 bits cost 16.
int bitsCost(int have, int want) {
  // A shortfall counts double, so 32 beats 24 when 40 and 24 are offered.
  return have >= want ? have - want : 2 * (want - have);
}

auto cost(const PixelFormatInfo& f) {
  return std::make_tuple(f.doubleBuffer ? 0 : 1, std::abs(f.colorBits - kWantedColorBits),
                         bitsCost(f.depthBits, kWantedDepthBits), f.stencilBits,
                         f.accelerated ? 0 : 1, f.index);
}

}  // namespace

int pickPixelFormat(const std::vector<PixelFormatInfo>& formats) {
  const PixelFormatInfo* best = nullptr;
  for (const auto& f : formats) {
    if (!f.drawToWindow || !f.supportOpenGL || !f.rgba) continue;
    if (!best || cost(f) < cost(*best)) best = &f;
  }
  return best ? best->index : 0;
}

}  // namespace win32
