#include "glyph_sheet.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace author {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCell = 30, kPitch = 31;
constexpr Rgb kBackground{76, 39, 108}, kInk{114, 155, 255};
constexpr int kShades = 14;  // between background and ink

struct P {
  double x, y;
};
using Path = std::vector<P>;

// Points of an elliptic arc in cell pixels (y downward); angles in degrees,
// counter-clockwise as seen on the screen.
Path arc(double cx, double cy, double rx, double ry, double fromDeg, double toDeg) {
  Path p;
  const int steps = 48;
  for (int i = 0; i <= steps; ++i) {
    const double a = (fromDeg + (toDeg - fromDeg) * i / steps) * kPi / 180;
    p.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
  return p;
}

Path line(std::initializer_list<P> pts) { return Path(pts); }

// Stroke centre lines of each digit: ink rows 1 to 26 with strokes 2 pixels
// wide, so the centre lines keep within y 2 ... 26.
std::vector<Path> digitStrokes(int d) {
  switch (d) {
    case 0: return {arc(14.5, 14, 10.5, 12, 0, 360)};
    case 1: return {line({{10, 6.5}, {15, 2}, {15, 26}}), line({{9, 26}, {20, 26}})};
    case 2: {
      Path p = arc(14.5, 9, 9, 7, 160, -35);
      p.push_back({5, 26});
      p.push_back({24.5, 26});
      return {p};
    }
    case 3: return {arc(14, 8.25, 8.5, 6.25, 150, -90), arc(14, 19.75, 9.5, 6.25, 90, -150)};
    case 4: return {line({{19, 26}, {19, 2}, {4, 19}, {25, 19}})};
    case 5: {
      Path p = line({{23.5, 2}, {8, 2}, {7, 12.5}});
      const Path bowl = arc(14, 18, 9.5, 8, 125, -145);
      p.insert(p.end(), bowl.begin(), bowl.end());
      return {p};
    }
    case 6: return {arc(14.5, 18.5, 9, 7.5, 0, 360), arc(17, 18.5, 11.5, 16.5, 70, 180)};
    case 7: return {line({{4.5, 2}, {24.5, 2}, {11, 26}})};
    case 8: return {arc(14.5, 8, 7.5, 6, 0, 360), arc(14.5, 19.5, 9, 6.5, 0, 360)};
    case 9: return {arc(14.5, 9.5, 9, 7.5, 0, 360), arc(12, 9.5, 11.5, 16.5, -110, 0)};
  }
  return {};
}

double distanceToSegment(P p, P a, P b) {
  const double vx = b.x - a.x, vy = b.y - a.y;
  const double len2 = vx * vx + vy * vy;
  double t = len2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

// 0 (background) ... kShades + 1 (ink) for a cell pixel: the share of 4 x 4
// samples within one pixel of a stroke's centre line.
int inkLevel(const std::vector<Path>& strokes, int px, int py) {
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      const P s{px + (sx + 0.5) / 4, py + (sy + 0.5) / 4};
      bool in = false;
      for (const Path& path : strokes) {
        for (size_t i = 0; i + 1 < path.size() && !in; ++i) in = distanceToSegment(s, path[i], path[i + 1]) <= 1.0;
        if (in) break;
      }
      hits += in;
    }
  return int(std::lround(hits * (kShades + 1) / 16.0));
}

}  // namespace

IndexedImage makeGlyphSheet() {
  IndexedImage img;
  img.width = 8 * kPitch, img.height = 4 * kPitch;
  // Index 0 is the background, 1 ... 14 the even shades, 15 the ink; the
  // rest of the palette is black and white and used by no pixel.
  for (int k = 0; k <= kShades + 1; ++k) {
    const double t = double(k) / (kShades + 1);
    img.palette.push_back({std::uint8_t(std::lround(kBackground.r + (kInk.r - kBackground.r) * t)),
                           std::uint8_t(std::lround(kBackground.g + (kInk.g - kBackground.g) * t)),
                           std::uint8_t(std::lround(kBackground.b + (kInk.b - kBackground.b) * t))});
  }
  img.palette.push_back({0, 0, 0});
  img.palette.push_back({255, 255, 255});
  img.palette.push_back({0, 0, 0});
  img.pixels.assign(size_t(img.width) * img.height, 0);

  auto cellOf = [](int code, int& x0, int& y0) {
    const int g = code - 32;
    x0 = (g % 8) * kPitch;
    y0 = (g / 8) * kPitch;
  };
  for (int d = 0; d <= 9; ++d) {
    int x0, y0;
    cellOf('0' + d, x0, y0);
    const auto strokes = digitStrokes(d);
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x)
        img.pixels[size_t(y0 + y) * img.width + x0 + x] = std::uint8_t(inkLevel(strokes, x, y));
  }
  int cx, cy;
  cellOf(':', cx, cy);
  for (int x = 15; x <= 17; ++x) {
    for (int y = 7; y <= 10; ++y) img.pixels[size_t(cy + y) * img.width + cx + x] = kShades + 1;
    for (int y = 21; y <= 23; ++y) img.pixels[size_t(cy + y) * img.width + cx + x] = kShades + 1;
  }
  return img;
}

}  // namespace author
