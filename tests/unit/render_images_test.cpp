// The embedded texture images and the glyph sheet against their
// descriptions: storage (size, bit depth, palette) from the file headers,
// content (colours, centres, means) from the decoded pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "render/image.h"
#include "scene/embedded.h"

using render::Image;

namespace {

struct Header {
  int width = 0, height = 0, bits = 0, paletteSize = 0;
};

std::uint32_t le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

Header readHeader(std::span<const std::uint8_t> f) {
  Header h;
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return h;
  h.width = int(le32(&f[18]));
  h.height = int(le32(&f[22]));
  h.bits = f[28] | f[29] << 8;
  h.paletteSize = int(le32(&f[46]));
  if (h.bits <= 8 && h.paletteSize == 0) h.paletteSize = 1 << h.bits;
  return h;
}

struct Rgb {
  int r, g, b;
};
Rgb at(const Image& img, int x, int y) {
  const std::uint8_t* p = img.pixel(x, y);
  return {p[0], p[1], p[2]};
}
bool near(Rgb a, Rgb b, int tol) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
::testing::AssertionResult colourIs(Rgb got, Rgb want, int tol = 0) {
  if (near(got, want, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.r << ", " << got.g << ", " << got.b << ") is not within " << tol
                                       << " of (" << want.r << ", " << want.g << ", " << want.b << ")";
}

struct Stats {
  double mean = 0, meanR = 0, meanG = 0, meanB = 0;
  int maxChannel = 0;
  bool allGrey = true;
};
Stats stats(const Image& img) {
  Stats s;
  double r = 0, g = 0, b = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const Rgb c = at(img, x, y);
      r += c.r, g += c.g, b += c.b;
      s.maxChannel = std::max({s.maxChannel, c.r, c.g, c.b});
      s.allGrey = s.allGrey && c.r == c.g && c.g == c.b;
    }
  const double n = double(img.width) * img.height;
  s.meanR = r / n, s.meanG = g / n, s.meanB = b / n;
  s.mean = (r + g + b) / (3 * n);
  return s;
}

bool anyPixel(const Image& img, const std::function<bool(Rgb)>& pred) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (pred(at(img, x, y))) return true;
  return false;
}

// Every pixel of the outermost `width` rows and columns.
bool borderIs(const Image& img, int width, const std::function<bool(Rgb)>& pred) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const bool border = x < width || y < width || x >= img.width - width || y >= img.height - width;
      if (border && !pred(at(img, x, y))) return false;
    }
  return true;
}

struct Stored {
  const char* name;
  int width, height, bits, paletteSize;  // paletteSize 0: none
};

class StoredAs : public ::testing::TestWithParam<Stored> {};

Image load(const char* name) {
  Image img;
  EXPECT_TRUE(render::loadEmbeddedImage(name, img)) << name;
  return img;
}

}  // namespace

TEST_P(StoredAs, HeaderAndDecodedSizeMatch) {
  const Stored s = GetParam();
  const auto bytes = embedded::find(s.name);
  ASSERT_FALSE(bytes.empty()) << s.name << " is not embedded";
  const Header h = readHeader(bytes);
  EXPECT_EQ(h.width, s.width);
  EXPECT_EQ(h.height, s.height);
  EXPECT_EQ(h.bits, s.bits);
  if (s.bits <= 8) {
    EXPECT_EQ(h.paletteSize, s.paletteSize);
  }
  const Image img = load(s.name);
  EXPECT_EQ(img.width, s.width);
  EXPECT_EQ(img.height, s.height);
}

INSTANTIATE_TEST_SUITE_P(
    Images, StoredAs,
    ::testing::Values(Stored{"T1.bmp", 205, 129, 8, 255}, Stored{"T2.bmp", 226, 142, 24, 0},
                      Stored{"T3.bmp", 500, 500, 8, 256}, Stored{"T4.bmp", 500, 500, 8, 256},
                      Stored{"T5.bmp", 226, 142, 24, 0}, Stored{"T6.bmp", 226, 142, 24, 0},
                      Stored{"T7.bmp", 55, 57, 8, 248}, Stored{"T8.bmp", 49, 49, 24, 0},
                      Stored{"T9.bmp", 78, 77, 8, 255}, Stored{"T10.bmp", 20, 20, 8, 112},
                      Stored{"T11.bmp", 20, 20, 8, 112}, Stored{"T12.bmp", 5, 5, 24, 0},
                      Stored{"glyphs.bmp", 248, 124, 8, 19}),
    [](const auto& info) {
      std::string n = info.param.name;
      return n.substr(0, n.find('.'));
    });

TEST(Images, GlossyBallPictures) {
  const Image t1 = load("T1.bmp"), t2 = load("T2.bmp"), t5 = load("T5.bmp"), t6 = load("T6.bmp");
  const Stats s1 = stats(t1), s2 = stats(t2), s5 = stats(t5), s6 = stats(t6);
  // T1: nearly grey, slightly bluish, mid-grey on average, highlights to white.
  EXPECT_NEAR(s1.mean, 125, 8);
  EXPECT_GT(s1.meanB, s1.meanR);
  EXPECT_LT(s1.meanB - s1.meanR, 15);
  EXPECT_TRUE(anyPixel(t1, [](Rgb c) { return c.r == 255 && c.g == 255 && c.b == 255; }));
  // T5: brighter grey-blue ball, white highlights, a flat border of 37 grey.
  EXPECT_NEAR(s5.mean, 93, 6);
  EXPECT_GT(s5.meanB, s5.meanR);
  EXPECT_TRUE(anyPixel(t5, [](Rgb c) { return c.r >= 250 && c.g >= 250 && c.b >= 250; }));
  EXPECT_TRUE(borderIs(t5, 3, [](Rgb c) { return near(c, {37, 37, 37}, 0); }));
  // T6 and T2: darker variants with near-black borders.
  EXPECT_NEAR(s6.mean, 56, 6);
  EXPECT_LT(s2.mean, s5.mean);
  for (const Image* img : {&t2, &t6})
    EXPECT_TRUE(borderIs(*img, 3, [](Rgb c) { return c.r <= 12 && c.g <= 12 && c.b <= 12; }));
}

TEST(Images, SlabPicturesOnDarkGreyGround) {
  const Image t3 = load("T3.bmp"), t4 = load("T4.bmp");
  const Stats s3 = stats(t3), s4 = stats(t4);
  EXPECT_TRUE(s3.allGrey);
  EXPECT_TRUE(s4.allGrey);
  // Star burst: a pure white point at the centre, mean about 41.
  EXPECT_TRUE(colourIs(at(t3, 250, 250), {255, 255, 255}));
  EXPECT_NEAR(s3.mean, 41, 4);
  // Swirl: brightest 154, mean about 36, a dark centre.
  EXPECT_EQ(s4.maxChannel, 154);
  EXPECT_NEAR(s4.mean, 36, 4);
  EXPECT_LE(at(t4, 250, 250).r, 30);
  for (const Image* img : {&t3, &t4}) {
    EXPECT_TRUE(colourIs(at(*img, 0, 0), {21, 21, 21}));
    EXPECT_TRUE(colourIs(at(*img, 499, 0), {21, 21, 21}));
    EXPECT_TRUE(colourIs(at(*img, 0, 499), {21, 21, 21}));
  }
}

TEST(Images, GlowsAndFlare) {
  const Image t7 = load("T7.bmp"), t8 = load("T8.bmp"), t9 = load("T9.bmp");
  EXPECT_TRUE(colourIs(at(t7, 27, 28), {242, 255, 0}));
  EXPECT_TRUE(colourIs(at(t7, 0, 0), {0, 0, 0}, 10));
  EXPECT_TRUE(colourIs(at(t8, 24, 24), {255, 255, 255}));
  EXPECT_TRUE(colourIs(at(t8, 36, 24), {204, 113, 255}, 12));  // mid radius
  const Rgb edge = at(t8, 0, 24);
  EXPECT_LE(std::max({edge.r, edge.g, edge.b}), 30);
  EXPECT_GE(edge.b, edge.r);
  EXPECT_GE(edge.r, edge.g);
  // Flare: the core colour at the centre, light-blue rays along both
  // diagonals, black between them.
  EXPECT_TRUE(colourIs(at(t9, 38, 38), {213, 228, 252}, 3));
  for (Rgb c : {at(t9, 3, 3), at(t9, 74, 3), at(t9, 3, 73), at(t9, 74, 73)}) {
    EXPECT_GT(c.b, 60);
    EXPECT_GT(c.b, c.r);
  }
  EXPECT_TRUE(colourIs(at(t9, 38, 4), {0, 0, 0}));
  EXPECT_TRUE(colourIs(at(t9, 4, 38), {0, 0, 0}));
}

TEST(Images, StarSpriteDots) {
  const Image t10 = load("T10.bmp"), t11 = load("T11.bmp"), t12 = load("T12.bmp");
  EXPECT_TRUE(colourIs(at(t10, 10, 10), {228, 228, 188}));
  EXPECT_EQ(stats(t10).maxChannel, 228);
  for (const Image* img : {&t10, &t11}) {
    EXPECT_TRUE(colourIs(at(*img, 0, 0), {0, 0, 0}));
    EXPECT_TRUE(colourIs(at(*img, 19, 19), {0, 0, 0}));
  }
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const Rgb a = at(t10, x, y), b = at(t11, x, y);
      ASSERT_TRUE(a.r == b.b && a.g == b.g && a.b == b.r) << x << ", " << y;
    }
  const Rgb centre = at(t12, 2, 2);
  EXPECT_TRUE(colourIs(centre, {131, 214, 247}));
  for (Rgb n : {at(t12, 1, 2), at(t12, 3, 2), at(t12, 2, 1), at(t12, 2, 3)}) {
    EXPECT_NEAR(n.g, centre.g / 2.0, centre.g * 0.1);
    EXPECT_NEAR(n.b, centre.b / 2.0, centre.b * 0.1);
  }
  for (Rgb c : {at(t12, 0, 0), at(t12, 4, 0), at(t12, 0, 4), at(t12, 4, 4)})
    EXPECT_LT(std::max({c.r, c.g, c.b}), 25);
}

TEST(Images, GlyphSheetLayoutAndColours) {
  const Image sheet = load("glyphs.bmp");
  ASSERT_EQ(sheet.width, 248);
  ASSERT_EQ(sheet.height, 124);
  const Rgb bg{76, 39, 108}, ink{114, 155, 255};
  EXPECT_TRUE(colourIs(at(sheet, 0, 0), bg));

  // The palette: background, 14 even shades, ink; black and white besides.
  const auto bytes = embedded::find("glyphs.bmp");
  std::vector<Rgb> palette;
  for (int i = 0; i < 19; ++i) palette.push_back({bytes[54 + 4 * i + 2], bytes[54 + 4 * i + 1], bytes[54 + 4 * i]});
  for (int k = 0; k <= 15; ++k) {
    const Rgb want{int(std::lround(bg.r + (ink.r - bg.r) * k / 15.0)), int(std::lround(bg.g + (ink.g - bg.g) * k / 15.0)),
                   int(std::lround(bg.b + (ink.b - bg.b) * k / 15.0))};
    EXPECT_TRUE(colourIs(palette[k], want, 1)) << "entry " << k;
  }
  for (int k = 16; k < 19; ++k) {
    const Rgb c = palette[k];
    EXPECT_TRUE(near(c, {0, 0, 0}, 0) || near(c, {255, 255, 255}, 0)) << "entry " << k;
  }

  // Ink only in the cells of the digits and the colon, and there only
  // inside the rows 1 to 26; every pixel is one of the 16 colours.
  std::set<int> used;
  std::vector<int> inkCells;
  for (int y = 0; y < 124; ++y)
    for (int x = 0; x < 248; ++x) {
      const Rgb c = at(sheet, x, y);
      int entry = -1;
      for (int k = 0; k < 19; ++k)
        if (near(c, palette[k], 0)) entry = k, k = 19;
      ASSERT_GE(entry, 0) << x << ", " << y;
      ASSERT_LE(entry, 15) << "black or white used at " << x << ", " << y;
      used.insert(entry);
      if (entry == 0) continue;
      const int cx = x % 31, cy = y % 31, code = 32 + (y / 31) * 8 + x / 31;
      ASSERT_TRUE((code >= '0' && code <= '9') || code == ':') << "ink in the cell of code " << code;
      ASSERT_LT(cx, 30) << "ink in a gap";
      ASSERT_TRUE(cy >= 1 && cy <= 26) << "ink in cell row " << cy << " of code " << code;
      if (code == '1') {
        ASSERT_TRUE(cx >= 8 && cx <= 20) << "the 1 reaches column " << cx;
      }
    }
  EXPECT_EQ(used.size(), 16u);  // background, ink and all 14 shades occur

  // The colon: two dots of 3 x 4 and 3 x 3 pixels of full ink.
  const int colonX = 2 * 31, colonY = 3 * 31;
  int dotPixels = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool inDot = x >= 15 && x <= 17 && ((y >= 7 && y <= 10) || (y >= 21 && y <= 23));
      const Rgb c = at(sheet, colonX + x, colonY + y);
      EXPECT_TRUE(colourIs(c, inDot ? ink : bg)) << x << ", " << y;
      dotPixels += inDot;
    }
  EXPECT_EQ(dotPixels, 21);

  // Every digit is about 26 pixels tall: ink in cell rows 1 and 26 ... or
  // close to them.
  for (int d = 0; d <= 9; ++d) {
    const int g = 16 + d, x0 = (g % 8) * 31, y0 = (g / 8) * 31;
    int top = 30, bottom = -1, left = 30, right = -1;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x)
        if (!near(at(sheet, x0 + x, y0 + y), bg, 0)) {
          top = std::min(top, y), bottom = std::max(bottom, y);
          left = std::min(left, x), right = std::max(right, x);
        }
    SCOPED_TRACE(d);
    EXPECT_LE(top, 2);
    EXPECT_GE(bottom, 25);
    EXPECT_GE(right - left + 1, d == 1 ? 10 : 17);
  }
}

namespace {

// A 24-bit BMP whose header claims width x height, with `pixelBytes` bytes
// of pixel data (stb_image reads missing bytes as zero, so a short file can
// claim a huge picture).
std::vector<std::uint8_t> bmpClaiming(std::int32_t width, std::int32_t height, std::size_t pixelBytes) {
  std::vector<std::uint8_t> out;
  const auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  };
  out.push_back('B');
  out.push_back('M');
  put(std::uint32_t(54 + pixelBytes), 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(std::uint32_t(width), 4);
  put(std::uint32_t(height), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(std::uint32_t(pixelBytes), 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  out.resize(out.size() + pixelBytes, 0x40);
  return out;
}

}  // namespace

// A header is judged before memory is taken for its pixels: an empty
// picture, or one larger than any texture, is refused.
TEST(Images, DecodingRefusesEmptyAndOversizedPictures) {
  struct Case {
    std::int32_t width, height;
    std::size_t pixelBytes;
    bool decodes;
  } cases[] = {
      {2, 2, 16, true},
      {2, -2, 16, true},  // rows top first
      {4, 0, 12, false},
      {0, 4, 12, false},
      {8388628, 20, 147, false},  // 201 bytes in all
      {4097, 1, 12292, false},
      {1, 4097, 16388, false},
      {4096, 1, 12288, true},
  };
  for (const Case& c : cases) {
    Image img;
    const bool decoded = render::decodeImage(bmpClaiming(c.width, c.height, c.pixelBytes), img);
    EXPECT_EQ(decoded, c.decodes) << c.width << " x " << c.height;
    if (decoded) {
      EXPECT_EQ(img.width, c.width);
      EXPECT_EQ(img.height, std::abs(c.height));
      EXPECT_EQ(img.rgba.size(), std::size_t(img.width) * std::size_t(img.height) * 4);
    }
  }
  // Nothing to resample from gives nothing, never a read out of bounds.
  EXPECT_TRUE(render::resampled(Image{}, 4, 4).rgba.empty());
  EXPECT_TRUE(render::resampled(Image{0, 4, {}}, 4, 4).rgba.empty());
}

TEST(Images, DecodingRejectsWhatIsNotAPicture) {
  Image img;
  const std::uint8_t junk[] = {'B', 'M', 1, 2, 3};
  EXPECT_FALSE(render::decodeImage(junk, img));
  EXPECT_FALSE(render::loadEmbeddedImage("no-such-image.bmp", img));
}
