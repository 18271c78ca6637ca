#include "render/geometry.h"

#include <cmath>

namespace render {

using scene::Vec4;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct V3 {
  double x, y, z;
};

Vertex vertex(V3 p, V3 n, double s, double t) {
  const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (len > 0) n = {n.x / len, n.y / len, n.z / len};
  return {float(p.x), float(p.y), float(p.z), float(n.x), float(n.y), float(n.z), float(s), float(t)};
}

// Two triangles for the quad a, b, c, d, turned so that they face the way
// their vertex normals point.
void quad(Mesh& m, const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  double gx = uy * vz - uz * vy, gy = uz * vx - ux * vz, gz = ux * vy - uy * vx;
  if (gx == 0 && gy == 0 && gz == 0) {  // a, b, c in line (a pole): use a, c, d
    const double wx = d.x - a.x, wy = d.y - a.y, wz = d.z - a.z;
    gx = vy * wz - vz * wy, gy = vz * wx - vx * wz, gz = vx * wy - vy * wx;
  }
  const double facing = gx * (a.nx + b.nx + c.nx + d.nx) + gy * (a.ny + b.ny + c.ny + d.ny) +
                        gz * (a.nz + b.nz + c.nz + d.nz);
  auto& v = m.vertices;
  if (facing >= 0) {
    v.insert(v.end(), {a, b, c, a, c, d});
  } else {
    v.insert(v.end(), {a, d, c, a, c, b});
  }
}

// Unit direction of the turn fraction f around the Y axis: -Z at 0, growing
// toward +X.
V3 around(double f) {
  const double a = 2 * kPi * f;
  return {std::sin(a), 0, -std::cos(a)};
}

void wall(Mesh& m, double bottomR, double topR, double height, int slices, int stacks, bool outward) {
  const double sign = outward ? 1 : -1;
  for (int i = 0; i < slices; ++i) {
    const double f0 = double(i) / slices, f1 = double(i + 1) / slices;
    const V3 d0 = around(f0), d1 = around(f1);
    const V3 n0{sign * d0.x * height, sign * (bottomR - topR), sign * d0.z * height};
    const V3 n1{sign * d1.x * height, sign * (bottomR - topR), sign * d1.z * height};
    for (int j = 0; j < stacks; ++j) {
      const double t0 = double(j) / stacks, t1 = double(j + 1) / stacks;
      const double r0 = bottomR + (topR - bottomR) * t0, r1 = bottomR + (topR - bottomR) * t1;
      const double y0 = -height / 2 + height * t0, y1 = -height / 2 + height * t1;
      quad(m, vertex({d0.x * r0, y0, d0.z * r0}, n0, f0, t0), vertex({d1.x * r0, y0, d1.z * r0}, n1, f1, t0),
           vertex({d1.x * r1, y1, d1.z * r1}, n1, f1, t1), vertex({d0.x * r1, y1, d0.z * r1}, n0, f0, t1));
    }
  }
}

void cap(Mesh& m, double innerR, double outerR, double y, int slices, int loops, bool top) {
  const V3 n{0, top ? 1.0 : -1.0, 0};
  auto at = [&](double f, double r) {
    const V3 d = around(f);
    const double x = d.x * r, z = d.z * r;
    return vertex({x, y, z}, n, 0.5 + x / (2 * outerR), 0.5 - z / (2 * outerR));
  };
  for (int i = 0; i < slices; ++i) {
    const double f0 = double(i) / slices, f1 = double(i + 1) / slices;
    for (int l = 0; l < loops; ++l) {
      const double r0 = innerR + (outerR - innerR) * l / loops, r1 = innerR + (outerR - innerR) * (l + 1) / loops;
      quad(m, at(f0, r0), at(f1, r0), at(f1, r1), at(f0, r1));
    }
  }
}

}  // namespace

Mesh buildAnnulus(const scene::TAnnulus& a) {
  Mesh m;
  const int slices = a.Slices < 3 ? 3 : a.Slices, stacks = a.Stacks < 1 ? 1 : a.Stacks;
  const int loops = a.Loops < 1 ? 1 : a.Loops;
  if (a.Parts & scene::anOuterSides) wall(m, a.BottomRadius, a.TopRadius, a.Height, slices, stacks, true);
  if (a.Parts & scene::anInnerSides) wall(m, a.BottomInnerRadius, a.TopInnerRadius, a.Height, slices, stacks, false);
  if (a.Parts & scene::anTop) cap(m, a.TopInnerRadius, a.TopRadius, a.Height / 2, slices, loops, true);
  if (a.Parts & scene::anBottom) cap(m, a.BottomInnerRadius, a.BottomRadius, -a.Height / 2, slices, loops, false);
  return m;
}

Mesh buildSphere(const scene::TSphere& s) {
  Mesh m;
  const int slices = s.Slices < 3 ? 3 : s.Slices, stacks = s.Stacks < 2 ? 2 : s.Stacks;
  const double r = s.Radius;
  auto at = [&](int i, int j) {
    const double phi = kPi / 2 - kPi * j / stacks, theta = 2 * kPi * i / slices;
    const V3 n{std::cos(phi) * std::sin(theta), std::sin(phi), std::cos(phi) * std::cos(theta)};
    return vertex({r * n.x, r * n.y, r * n.z}, n, double(i) / slices, 1 - double(j) / stacks);
  };
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) quad(m, at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
  return m;
}

Mesh buildCube(const scene::TCube& c) {
  Mesh m;
  const V3 half{c.CubeWidth / 2.0, c.CubeHeight / 2.0, c.CubeDepth / 2.0};
  struct Face {
    V3 n, up;
  };
  // Side faces read with local +Y up; the top with -Z up, the bottom with +Z.
  const Face faces[] = {{{0, 0, -1}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},
                        {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}}, {{0, -1, 0}, {0, 0, 1}}};
  for (const Face& f : faces) {
    // Seen from outside, looking along -n with up `up`, the right is (-n) x up.
    const V3 d{-f.n.x, -f.n.y, -f.n.z};
    const V3 right{d.y * f.up.z - d.z * f.up.y, d.z * f.up.x - d.x * f.up.z, d.x * f.up.y - d.y * f.up.x};
    auto corner = [&](double sr, double su, double s, double t) {
      const V3 p{(f.n.x + sr * right.x + su * f.up.x) * half.x, (f.n.y + sr * right.y + su * f.up.y) * half.y,
                 (f.n.z + sr * right.z + su * f.up.z) * half.z};
      return vertex(p, f.n, s, t);
    };
    quad(m, corner(-1, -1, 0, 0), corner(1, -1, 1, 0), corner(1, 1, 1, 1), corner(-1, 1, 0, 1));
  }
  return m;
}

namespace {

// The sprite's half-edges as local vectors: a along the screen's x, b along
// its y, turned by the sprite's rotation.  From the model-view's columns 0
// and 1 (row-vector form), the local vectors whose dot product with a local
// direction gives its eye-space x and y; they carry the node's scale, and
// the model-view applies it again.
void spriteHalfEdges(const scene::Mat4& mv, const scene::TSprite& sprite, Vec4& a, Vec4& b) {
  a = {mv.m[0][0], mv.m[1][0], mv.m[2][0], 0};
  b = {mv.m[0][1], mv.m[1][1], mv.m[2][1], 0};
  if (sprite.Rotation != 0) {
    const double r = sprite.Rotation * kPi / 180;
    const float c = float(std::cos(r)), s = float(std::sin(r));
    const Vec4 ra{c * a.x + s * b.x, c * a.y + s * b.y, c * a.z + s * b.z, 0};
    const Vec4 rb{-s * a.x + c * b.x, -s * a.y + c * b.y, -s * a.z + c * b.z, 0};
    a = ra, b = rb;
  }
  const float w = sprite.Width / 2, h = sprite.Height / 2;
  a = {w * a.x, w * a.y, w * a.z, 0};
  b = {h * b.x, h * b.y, h * b.z, 0};
}

}  // namespace

void spriteCorners(const scene::Mat4& mv, const scene::TSprite& sprite, SpriteCorner out[4]) {
  Vec4 a, b;
  spriteHalfEdges(mv, sprite, a, b);
  auto at = [&](float sa, float sb) {
    return Vec4{sa * a.x + sb * b.x, sa * a.y + sb * b.y, sa * a.z + sb * b.z, 1};
  };
  out[0] = {at(1, 1), 1, 1};
  out[1] = {at(-1, 1), 0, 1};
  out[2] = {at(-1, -1), 0, 0};
  out[3] = {at(1, -1), 1, 0};
}

float spriteDepthReach(const scene::Mat4& mv, const scene::TSprite& sprite) {
  Vec4 a, b;
  spriteHalfEdges(mv, sprite, a, b);
  // A corner's eye-space z is the origin's plus its local offset taken
  // through the model-view's column 2.
  const Vec4 z{mv.m[0][2], mv.m[1][2], mv.m[2][2], 0};
  return std::abs(scene::dot3(a, z)) + std::abs(scene::dot3(b, z));
}

}  // namespace render
