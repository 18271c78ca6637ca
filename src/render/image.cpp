/*
 * Turns embedded bitmaps into RGBA pixels and prepares them for use as textures. decodeImage
 * checks the size before decoding and fills in an opaque alpha; applyImageAlpha rewrites alpha
 * from the RGB values, and in the luminance modes the colours too; resampled makes a copy at
 * another size. On failure decodeImage leaves its output as it was, so a caller must look at the
 * result.
 */
#include "render/image.h"

#include <algorithm>
#include <cmath>
#include <limits>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb/stb_image.h>

#include "scene/embedded.h"

namespace render {

bool decodeImage(std::span<const std::uint8_t> bytes, Image& out) {
  // stb_image takes the length as an int, so a longer buffer is turned away rather than cut short.
  if (bytes.empty() || bytes.size() > std::size_t(std::numeric_limits<int>::max())) return false;
  int w = 0, h = 0, n = 0;
  // The header's size is judged before any pixel memory is taken for it.
  // A bitmap stored top row first reports its height negative here.
  if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n)) return false;
  // The lower bound is tested before negating, since the negative of the smallest int does not
  // fit: -600 becomes 600, while -5000 stays negative and is refused below.
  if (h < 0 && h >= -kMaxImageSide) h = -h;
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
  int dw = 0, dh = 0;
  unsigned char* data = stbi_load_from_memory(bytes.data(), int(bytes.size()), &dw, &dh, &n, 3);
  if (!data) return false;
  // The copy below runs over w * h pixels of data, so a decoded size that differs could read out
  // of bounds.
  if (dw != w || dh != h) {
    stbi_image_free(data);
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.resize(size_t(w) * h * 4);
  for (size_t i = 0, count = size_t(w) * h; i < count; ++i) {
    out.rgba[i * 4 + 0] = data[i * 3 + 0];
    out.rgba[i * 4 + 1] = data[i * 3 + 1];
    out.rgba[i * 4 + 2] = data[i * 3 + 2];
    out.rgba[i * 4 + 3] = 255;
  }
  stbi_image_free(data);
  return true;
}

bool loadEmbeddedImage(std::string_view name, Image& out) { return decodeImage(embedded::find(name), out); }

void applyImageAlpha(Image& img, scene::ImageAlpha mode) {
  using scene::ImageAlpha;
  const size_t count = size_t(img.width) * img.height;
  if (count == 0) return;
  const std::uint8_t tl[3] = {img.rgba[0], img.rgba[1], img.rgba[2]};
  for (size_t i = 0; i < count; ++i) {
    std::uint8_t* p = &img.rgba[i * 4];
    const unsigned r = p[0], g = p[1], b = p[2];
    switch (mode) {
      case ImageAlpha::tiaDefault:
      case ImageAlpha::tiaOpaque: p[3] = 255; break;
      case ImageAlpha::tiaAlphaFromIntensity: p[3] = alphaFromIntensity(p[0], p[1], p[2]); break;
      case ImageAlpha::tiaSuperBlackTransparent: p[3] = (r | g | b) == 0 ? 0 : 255; break;
      case ImageAlpha::tiaTopLeftPointColorTransparent:
        p[3] = (r == tl[0] && g == tl[1] && b == tl[2]) ? 0 : 255;
        break;
      case ImageAlpha::tiaLuminance: {
        // Luminance into every channel, alpha included.
        const std::uint8_t l = std::uint8_t((r * 299 + g * 587 + b * 114) / 1000);
        // The weights add up to 1000, so white stays 255; pure green gives 255 * 587 / 1000 = 149.
        p[0] = p[1] = p[2] = p[3] = l;
        break;
      }
      case ImageAlpha::tiaLuminanceSqrt: {
        const std::uint8_t l = std::uint8_t((r * 299 + g * 587 + b * 114) / 1000);
        p[0] = p[1] = p[2] = l;
        // The square root lifts dim texels: l = 64 gives sqrt(64 / 255) * 255, rounded to 128.
        p[3] = std::uint8_t(std::lround(std::sqrt(l / 255.0) * 255));
        break;
      }
    }
  }
}

Image resampled(const Image& img, int width, int height) {
  if (width == img.width && height == img.height) return img;
  // Nothing to sample from, or nothing to sample into.
  if (img.width <= 0 || img.height <= 0 || width <= 0 || height <= 0 ||
      img.rgba.size() < std::size_t(img.width) * std::size_t(img.height) * 4)
    return {};
  Image out;
  out.width = width;
  out.height = height;
  out.rgba.resize(size_t(width) * height * 4);
  const double sx = double(img.width) / width, sy = double(img.height) / height;
  for (int y = 0; y < height; ++y) {
    // Maps the centre of an output row to input rows: going from 2 rows to 4 gives -0.25, 0.25,
    // 0.75 and 1.25, and the clamp makes the ends 0 and 1.
    const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(img.height - 1));
    const int y0 = int(fy), y1 = std::min(y0 + 1, img.height - 1);
    const double ty = fy - y0;
    for (int x = 0; x < width; ++x) {
      const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(img.width - 1));
      const int x0 = int(fx), x1 = std::min(x0 + 1, img.width - 1);
      const double tx = fx - x0;
      const std::uint8_t *a = img.pixel(x0, y0), *b = img.pixel(x1, y0), *c = img.pixel(x0, y1),
                         *d = img.pixel(x1, y1);
      std::uint8_t* o = &out.rgba[(size_t(y) * width + x) * 4];
      for (int k = 0; k < 4; ++k) {
        const double top = a[k] + (b[k] - a[k]) * tx, bottom = c[k] + (d[k] - c[k]) * tx;
        o[k] = std::uint8_t(std::lround(top + (bottom - top) * ty));
      }
    }
  }
  return out;
}

}  // namespace render
