#pragma once
// Single-precision vectors and 4x4 matrices in the row-vector convention:
// a point p maps to p * M, and "A then B" is A * B.

#include <cmath>

namespace scene {

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;

  float& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  friend bool operator==(const Vec4&, const Vec4&) = default;
};

inline Vec4 point(float x, float y, float z) { return {x, y, z, 1}; }
inline Vec4 direction(float x, float y, float z) { return {x, y, z, 0}; }

// Cross product of the x, y, z parts; w = 0.
inline Vec4 cross(const Vec4& a, const Vec4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
inline float dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float length3(const Vec4& v) { return std::sqrt(dot3(v, v)); }

// Scales x, y, z to unit length and keeps w; a zero vector stays as it is.
Vec4 normalized(const Vec4& v);

// Turns v about axis (need not be unit length) by degrees, by the right-hand
// rule: counter-clockwise seen from the tip of the axis.  Keeps w.
Vec4 rotatedAbout(const Vec4& v, const Vec4& axis, double degrees);

struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Mat4 identity() { return {}; }
  // Rows given as vectors (all four components taken).
  static Mat4 fromRows(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3);
  Vec4 row(int i) const { return {m[i][0], m[i][1], m[i][2], m[i][3]}; }
  friend bool operator==(const Mat4&, const Mat4&) = default;
};

// a then b.
Mat4 operator*(const Mat4& a, const Mat4& b);
// The row vector v carried through m.
Vec4 operator*(const Vec4& v, const Mat4& m);

}  // namespace scene
