#pragma once
// Uncompressed Windows bitmaps: 8-bit indexed with a palette of any size up
// to 256, or 24-bit.

#include <cstdint>
#include <string>
#include <vector>

namespace author {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Rows top first, as the pictures are composed.
struct IndexedImage {
  int width = 0, height = 0;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> pixels;  // width * height indices
};

struct RgbImage {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // width * height
};

std::vector<std::uint8_t> encodeBmp(const IndexedImage& img);
std::vector<std::uint8_t> encodeBmp(const RgbImage& img);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace author
