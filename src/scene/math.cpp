/*
 * Implements the arithmetic for row vectors, so v * A * B applies A first. Vector lengths and
 * rotations are worked in double and narrowed to float on return, while matrix products stay in
 * single precision.
 */
#include "scene/math.h"

namespace scene {

Vec4 normalized(const Vec4& v) {
  const double len = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
  if (len == 0) return v;
  return {float(v.x / len), float(v.y / len), float(v.z / len), v.w};
}

Vec4 rotatedAbout(const Vec4& v, const Vec4& axis, double degrees) {
  // Rodrigues' formula, worked in double and stored in single precision.
  const double alen = std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
  // A zero axis defines no rotation, and dividing by its length would produce NaN.
  if (alen == 0) return v;
  const double kx = axis.x / alen, ky = axis.y / alen, kz = axis.z / alen;
  const double rad = degrees * (3.14159265358979323846 / 180.0);
  const double c = std::cos(rad), s = std::sin(rad);
  const double vx = v.x, vy = v.y, vz = v.z;
  const double kdotv = kx * vx + ky * vy + kz * vz;
  // This is k x v, the sine term. Turning (1, 0, 0) by 90 degrees about (0, 1, 0) gives cz = -1,
  // hence (0, 0, -1) up to rounding.
  const double cx = ky * vz - kz * vy, cy = kz * vx - kx * vz, cz = kx * vy - ky * vx;
  return {float(vx * c + cx * s + kx * kdotv * (1 - c)), float(vy * c + cy * s + ky * kdotv * (1 - c)),
          float(vz * c + cz * s + kz * kdotv * (1 - c)), v.w};
}

Mat4 Mat4::fromRows(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3) {
  Mat4 r;
  const Vec4* rows[4] = {&r0, &r1, &r2, &r3};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = (*rows[i])[j];
  return r;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

Vec4 operator*(const Vec4& v, const Mat4& m) {
  Vec4 r;
  for (int j = 0; j < 4; ++j) r[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + v.w * m.m[3][j];
  return r;
}

}  // namespace scene
