#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace author {

namespace {

constexpr double kPi = 3.14159265358979323846;

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
std::uint8_t byte(double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }

// A fixed integer hash mapped to 0 ... 1: the "randomness" of the pictures.
double hash01(std::uint32_t n) {
  n ^= n >> 16;
  n *= 0x7feb352dU;
  n ^= n >> 15;
  n *= 0x846ca68bU;
  n ^= n >> 16;
  return (n & 0xffffff) / double(0xffffff);
}

// Smooth one-dimensional value noise.
double noise1(double x, std::uint32_t seed) {
  const double f = std::floor(x);
  const double t = x - f;
  const double s = t * t * (3 - 2 * t);
  const auto i = std::uint32_t(std::int64_t(f) & 0xffffffff);
  return hash01(i * 747796405U + seed) * (1 - s) + hash01((i + 1) * 747796405U + seed) * s;
}

Rgb scaled(Rgb c, double f) { return {byte(c.r * f), byte(c.g * f), byte(c.b * f)}; }

// An indexed picture whose palette runs from black (index 0) to `full`
// (the last index) along `ramp`, its pixels chosen by an intensity field.
IndexedImage rampImage(int w, int h, int entries, const std::function<Rgb(double)>& ramp,
                       const std::function<double(double, double)>& field) {
  IndexedImage img;
  img.width = w, img.height = h;
  for (int i = 0; i < entries; ++i) img.palette.push_back(ramp(i / double(entries - 1)));
  img.pixels.resize(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.pixels[size_t(y) * w + x] = std::uint8_t(std::lround(clamp01(field(x, y)) * (entries - 1)));
  return img;
}

// The glossy-ball picture as an intensity 0 ... 1 at (u, v) in 0 ... 1:
// a shaded ball with a white highlight before horizontal streaks of light.
double ballPicture(double u, double v, double streakLevel) {
  const double aspect = 1.6;
  const double dx = (u - 0.5) * aspect, dy = v - 0.52;
  const double r = std::sqrt(dx * dx + dy * dy) / 0.4;
  // Streaks: bands of light across the picture, brighter near the middle.
  double streak = streakLevel * (0.55 + 0.45 * noise1(v * 38, 17)) * (0.75 + 0.25 * noise1(u * 6 + v * 90, 5));
  streak *= 0.6 + 0.4 * std::exp(-std::pow((v - 0.5) / 0.3, 2));
  if (r >= 1) return streak;
  const double nz = std::sqrt(1 - r * r);
  const double nx = dx / 0.4, ny = dy / 0.4;
  // Light from the upper left, toward the viewer.
  const double lx = -0.45, ly = -0.55, lz = 0.70;
  const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
  const double hx = lx, hy = ly, hz = lz + 1;
  const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  const double spec = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl), 60);
  const double edge = clamp01((1 - r) * 25);  // soft rim against the streaks
  const double ball = 0.18 + 0.62 * diffuse + 1.2 * spec;
  return streak * (1 - edge) + ball * edge;
}

RgbImage ballImage(int w, int h, double gain, double streakLevel, Rgb tint, int border, Rgb borderColour) {
  RgbImage img;
  img.width = w, img.height = h;
  img.pixels.resize(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb c;
      if (x < border || y < border || x >= w - border || y >= h - border) {
        c = borderColour;
      } else {
        const double i = ballPicture((x + 0.5) / w, (y + 0.5) / h, streakLevel) * gain;
        // Highlights saturate to white; the rest keeps the tint.
        const double over = clamp01((i - 1) * 2.5);
        c = {byte((tint.r * std::min(i, 1.0)) * (1 - over) + 255 * over),
             byte((tint.g * std::min(i, 1.0)) * (1 - over) + 255 * over),
             byte((tint.b * std::min(i, 1.0)) * (1 - over) + 255 * over)};
      }
      img.pixels[size_t(y) * w + x] = c;
    }
  return img;
}

IndexedImage greyImage(int w, int h, const std::function<double(double, double)>& level) {
  IndexedImage img;
  img.width = w, img.height = h;
  for (int i = 0; i < 256; ++i) img.palette.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
  img.pixels.resize(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.pixels[size_t(y) * w + x] = byte(level(x, y));
  return img;
}

constexpr double kGround = 21;

IndexedImage dotImage(Rgb centre) {
  return rampImage(20, 20, 112, [centre](double f) { return scaled(centre, f); },
                   [](double x, double y) {
                     const double r2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
                     const double f = std::exp(-r2 / 11.0);
                     return f < 0.01 ? 0.0 : f;
                   });
}

// The parameter in lo ... hi at which a picture's mean, increasing in it,
// meets target: the pictures are tuned to their described means this way.
template <class MeanOf>
double tuneToMean(double target, double lo, double hi, MeanOf meanOf) {
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    (meanOf(mid) < target ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

template <class Img>
double meanOf(const Img& img);
template <>
double meanOf(const RgbImage& img) {
  double sum = 0;
  for (const Rgb& c : img.pixels) sum += c.r + c.g + c.b;
  return sum / (3.0 * img.pixels.size());
}
template <>
double meanOf(const IndexedImage& img) {
  double sum = 0;
  for (std::uint8_t i : img.pixels) sum += img.palette[i].r + img.palette[i].g + img.palette[i].b;
  return sum / (3.0 * img.pixels.size());
}

// 1 inside radius a, 0 beyond b, smooth between: keeps the corners of the
// slab pictures at the flat ground.
double fadeOut(double r, double a, double b) {
  const double t = clamp01((r - a) / (b - a));
  return 1 - t * t * (3 - 2 * t);
}

}  // namespace

IndexedImage makeT1() {
  // 255 entries from black to white, the blue channel a little ahead.
  auto ramp = [](double f) {
    return Rgb{byte(255 * std::pow(f, 1.06)), byte(255 * std::pow(f, 1.03)), byte(255 * std::pow(f, 0.96))};
  };
  auto make = [&](double gain) {
    return rampImage(205, 129, 255, ramp, [gain](double x, double y) {
      return gain * ballPicture((x + 0.5) / 205, (y + 0.5) / 129, 0.50);
    });
  };
  return make(tuneToMean(125, 0.5, 3, [&](double g) { return meanOf(make(g)); }));
}

// The ball pictures of 226 x 142, each tuned to its mean brightness.
RgbImage tunedBall(double mean, double streaks, Rgb tint, int border, Rgb borderColour) {
  auto make = [&](double gain) { return ballImage(226, 142, gain, streaks, tint, border, borderColour); };
  return make(tuneToMean(mean, 0.1, 4, [&](double g) { return meanOf(make(g)); }));
}

RgbImage makeT2() { return tunedBall(45, 0.30, {200, 205, 215}, 6, {6, 6, 8}); }

IndexedImage makeT3() {
  // Rays: thin wedges at fixed pseudo-random angles and lengths.
  constexpr int kRays = 28;
  double angle[kRays], length[kRays], strength[kRays], width[kRays];
  for (int k = 0; k < kRays; ++k) {
    angle[k] = 2 * kPi * (k + 0.6 * hash01(k * 3 + 1)) / kRays;
    length[k] = 60 + 190 * hash01(k * 3 + 2);
    strength[k] = 0.35 + 0.65 * hash01(k * 3 + 3);
    width[k] = 0.6 + 1.2 * hash01(k * 7 + 11);
  }
  auto make = [&](double rayGain) {
  return greyImage(500, 500, [&](double x, double y) {
    const double dx = x - 250, dy = y - 250;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r == 0) return 255.0;
    double v = std::exp(-r / 9.0) + 0.45 * std::exp(-r / 40.0);
    const double th = std::atan2(dy, dx);
    for (int k = 0; k < kRays; ++k) {
      double d = std::remainder(th - angle[k], 2 * kPi) * r;  // distance across the ray
      const double across = std::exp(-(d * d) / (width[k] * width[k] * (1 + r / 60)));
      v += rayGain * strength[k] * across * std::exp(-r / length[k]) * (0.7 + 0.3 * noise1(r / 12, k));
    }
    return kGround + (255 - kGround) * clamp01(v * fadeOut(r, 200, 249));
  });
  };
  return make(tuneToMean(41, 0.2, 20, [&](double g) { return meanOf(make(g)); }));
}

IndexedImage makeT4() {
  double sharpness = 3;
  auto swirl = [&](double x, double y) {
    const double dx = x - 250, dy = y - 250;
    const double r = std::sqrt(dx * dx + dy * dy) + 1e-9;
    const double th = std::atan2(dy, dx);
    // Two arms: the phase winds with the logarithm of the radius.
    const double phase = 2 * th - 4.2 * std::log(r / 20);
    const double arm = std::pow(0.5 + 0.5 * std::cos(phase), sharpness);
    const double envelope = (1 - std::exp(-std::pow(r / 45, 2))) * std::exp(-r / 150) * fadeOut(r, 190, 249);
    return arm * envelope;
  };
  // Normalised so that the brightest pixel is exactly 154.
  auto make = [&](double s) {
    sharpness = s;
    double peak = 0;
    for (int y = 0; y < 500; ++y)
      for (int x = 0; x < 500; ++x) peak = std::max(peak, swirl(x, y));
    return greyImage(500, 500, [&](double x, double y) { return kGround + (154 - kGround) * swirl(x, y) / peak; });
  };
  // Sharper arms darken the picture: tune on the negated mean.
  return make(tuneToMean(-36, 0.5, 30, [&](double s) { return -meanOf(make(s)); }));
}

RgbImage makeT5() { return tunedBall(93, 0.34, {150, 168, 196}, 7, {37, 37, 37}); }

RgbImage makeT6() { return tunedBall(56, 0.34, {150, 168, 196}, 7, {4, 4, 5}); }

IndexedImage makeT7() {
  return rampImage(55, 57, 248, [](double f) { return scaled({242, 255, 0}, f); },
                   [](double x, double y) {
                     const double r = std::sqrt((x - 27) * (x - 27) + (y - 28) * (y - 28));
                     return std::exp(-std::pow(r / 12.0, 2));
                   });
}

RgbImage makeT8() {
  RgbImage img;
  img.width = img.height = 49;
  const Rgb white{255, 255, 255}, violet{204, 113, 255}, dark{10, 4, 16};
  auto mix = [](Rgb a, Rgb b, double t) {
    return Rgb{byte(a.r + (b.r - a.r) * t), byte(a.g + (b.g - a.g) * t), byte(a.b + (b.b - a.b) * t)};
  };
  for (int y = 0; y < 49; ++y)
    for (int x = 0; x < 49; ++x) {
      const double r = std::sqrt(double((x - 24) * (x - 24) + (y - 24) * (y - 24))) / 24;
      const Rgb c = r < 0.5 ? mix(white, violet, std::pow(r / 0.5, 0.8)) : mix(violet, dark, clamp01((r - 0.5) / 0.5));
      img.pixels.push_back(c);
    }
  return img;
}

IndexedImage makeT9() {
  // Low intensities lean blue, the top is the core colour.
  auto ramp = [](double f) {
    return Rgb{byte(213 * std::pow(f, 1.5)), byte(228 * std::pow(f, 1.2)), byte(252 * f)};
  };
  return rampImage(78, 77, 255, ramp, [](double x, double y) {
    const double cx = 38.5, cy = 38;
    const double r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    double f = std::exp(-std::pow(r / 6.0, 2)) + 0.22 * std::exp(-std::pow((r - 24) / 2.2, 2));
    // Diagonals from corner to corner of the picture.
    const double d1 = std::abs(76.0 * x - 77.0 * y) / std::hypot(76.0, 77.0);
    const double d2 = std::abs(76.0 * (77 - x) - 77.0 * y) / std::hypot(76.0, 77.0);
    const double fade = 0.5 + 0.5 * std::exp(-r / 30);
    f += 0.55 * fade * (std::exp(-d1 * d1 / 1.2) + std::exp(-d2 * d2 / 1.2));
    if (r < 1) f = 1;
    return f;
  });
}

IndexedImage makeT10() { return dotImage({228, 228, 188}); }

IndexedImage makeT11() {
  IndexedImage img = makeT10();
  for (Rgb& c : img.palette) std::swap(c.r, c.b);
  return img;
}

RgbImage makeT12() {
  RgbImage img;
  img.width = img.height = 5;
  const Rgb centre{131, 214, 247};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const int d2 = (x - 2) * (x - 2) + (y - 2) * (y - 2);
      const double f = d2 == 0 ? 1 : d2 == 1 ? 0.5 : d2 == 2 ? 0.22 : d2 == 4 ? 0.12 : d2 == 5 ? 0.07 : 0.03;
      img.pixels.push_back(scaled(centre, f));
    }
  return img;
}

}  // namespace author
