// The image decoder on any bytes: a picture decodes to the size its header
// gives, within the size limit, or is refused; what decodes goes through
// every alpha mode and a resampling to texture size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "render/image.h"
#include "scene/font_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  render::Image img;
  if (!render::decodeImage(std::span<const std::uint8_t>(data, size), img)) return 0;
  FUZZ_REQUIRE(img.width >= 1 && img.height >= 1 && img.width <= render::kMaxImageSide &&
               img.height <= render::kMaxImageSide);
  FUZZ_REQUIRE(img.rgba.size() == std::size_t(img.width) * std::size_t(img.height) * 4);
  using A = scene::ImageAlpha;
  for (A mode : {A::tiaDefault, A::tiaAlphaFromIntensity, A::tiaSuperBlackTransparent, A::tiaLuminance,
                 A::tiaLuminanceSqrt, A::tiaOpaque, A::tiaTopLeftPointColorTransparent}) {
    render::Image copy = img;
    render::applyImageAlpha(copy, mode);
  }
  // As the textures are made: to powers of two, capped small here to keep
  // each run quick.
  const int w = std::min(scene::powerOfTwoAtLeast(img.width), 64);
  const int h = std::min(scene::powerOfTwoAtLeast(img.height), 64);
  const render::Image out = render::resampled(img, w, h);
  FUZZ_REQUIRE(out.width == w && out.height == h && out.rgba.size() == std::size_t(w) * std::size_t(h) * 4);
  return 0;
}
