/*
 * Builds whole BMP files in memory and writes byte buffers to disk. Both encoders take the buffer
 * with the finished headers, append the rows last one first, each padded to four bytes, and return
 * it for the caller to pass to writeFile. A bad palette size, an index outside the palette or a
 * file that cannot be opened ends in an exception.
 */
#include "bmp_writer.h"

#include <fstream>
#include <stdexcept>

namespace author {

namespace {

void put16(std::vector<std::uint8_t>& o, unsigned v) {
  o.push_back(v & 0xff);
  o.push_back((v >> 8) & 0xff);
}
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back((v >> (8 * i)) & 0xff);
}

// stride is the padded row length in bytes. A 205 x 129 picture with 255 palette entries gets
// offset 14 + 40 + 1020 = 1074 and file size 1074 + 208 * 129 = 27906.
std::vector<std::uint8_t> headers(int w, int h, int bits, int paletteSize, int stride) {
  const std::uint32_t offset = 14 + 40 + 4 * paletteSize;
  const std::uint32_t imageSize = std::uint32_t(stride) * h;
  std::vector<std::uint8_t> o;
  o.push_back('B');
  o.push_back('M');
  put32(o, offset + imageSize);
  put32(o, 0);
  put32(o, offset);
  put32(o, 40);  // BITMAPINFOHEADER
  put32(o, std::uint32_t(w));
  put32(o, std::uint32_t(h));  // positive: rows stored bottom first
  put16(o, 1);
  put16(o, bits);
  put32(o, 0);  // BI_RGB
  put32(o, imageSize);
  put32(o, 2835);  // 72 dpi
  put32(o, 2835);
  // At 8 bits a reader takes 0 here as 256 colours, so a shorter palette must state its count.
  put32(o, std::uint32_t(paletteSize));
  put32(o, 0);
  return o;
}

}  // namespace

std::vector<std::uint8_t> encodeBmp(const IndexedImage& img) {
  if (img.palette.empty() || img.palette.size() > 256) throw std::invalid_argument("palette size");
  const int stride = (img.width + 3) & ~3;
  auto o = headers(img.width, img.height, 8, int(img.palette.size()), stride);
  for (const Rgb& c : img.palette) {
    o.push_back(c.b);
    o.push_back(c.g);
    o.push_back(c.r);
    o.push_back(0);
  }
  for (int y = img.height - 1; y >= 0; --y) {
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t i = img.pixels[size_t(y) * img.width + x];
      if (i >= img.palette.size()) throw std::invalid_argument("index outside the palette");
      o.push_back(i);
    }
    for (int x = img.width; x < stride; ++x) o.push_back(0);
  }
  return o;
}

std::vector<std::uint8_t> encodeBmp(const RgbImage& img) {
  // Three bytes a pixel, rounded up to a multiple of four: width 226 gives 678, stored as 680.
  const int stride = (img.width * 3 + 3) & ~3;
  auto o = headers(img.width, img.height, 24, 0, stride);
  for (int y = img.height - 1; y >= 0; --y) {
    for (int x = 0; x < img.width; ++x) {
      const Rgb& c = img.pixels[size_t(y) * img.width + x];
      o.push_back(c.b);
      o.push_back(c.g);
      o.push_back(c.r);
    }
    for (int x = img.width * 3; x < stride; ++x) o.push_back(0);
  }
  return o;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace author
