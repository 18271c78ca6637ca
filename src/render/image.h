#pragma once
// Texture images on the CPU: decoding the embedded bitmaps, the image alpha
// modes and resampling to the power-of-two sizes that OpenGL 1.1 needs.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "scene/material.h"

namespace render {

// RGBA, 8 bits a channel, rows top first.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;

  const std::uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// The largest width or height a picture may have: the textures are a few
// hundred pixels a side, and a header claiming more is not trusted with
// the memory it would take.
inline constexpr int kMaxImageSide = 4096;

// Decodes a BMP (any bit depth that stb_image reads); alpha is 255
// everywhere.  False when the bytes are not a picture, or its width or
// height is not from 1 to kMaxImageSide (judged from its header, before
// memory is taken for the pixels).
bool decodeImage(std::span<const std::uint8_t> bytes, Image& out);
// The embedded file of that name, decoded.
bool loadEmbeddedImage(std::string_view name, Image& out);

// (R + G + B) / 3 by integer division.
inline std::uint8_t alphaFromIntensity(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint8_t((unsigned(r) + g + b) / 3);
}
// Sets every texel's alpha by the mode.
void applyImageAlpha(Image& img, scene::ImageAlpha mode);

// Bilinear resampling with texel centres aligned, so the whole picture
// still spans texture coordinates 0 ... 1.  The same size is a copy; an
// empty picture or size gives an empty picture.
Image resampled(const Image& img, int width, int height);

}  // namespace render
