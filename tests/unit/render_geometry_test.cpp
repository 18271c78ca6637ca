// The shapes of the drawing kinds: where their vertices lie, which way they
// face, and how the image sits on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/geometry.h"
#include "scene/projection.h"

using namespace render;
using scene::Vec4;

namespace {

Vec4 pos(const Vertex& v) { return {v.x, v.y, v.z, 1}; }
Vec4 nrm(const Vertex& v) { return {v.nx, v.ny, v.nz, 0}; }
Vec4 sub(const Vec4& a, const Vec4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }

// Every triangle turns its front (counter-clockwise) side the way its
// vertex normals point, and every normal has unit length.  A sphere's row
// at each pole has two corners on the pole, so one triangle of each of its
// quads is a sliver, whose side is rounding noise: its area may be 1e-8 on
// one machine and 0 on another (a compiler that fuses multiply-adds, as GCC
// does on arm64, rounds the corners differently).  A sliver is told by its
// shape, not its size: twice its area (|g|) against the square of its
// longest edge, which is about 0.3 for the thinnest true triangle here.
// Returns how many slivers were passed over.
int expectFacesAlongNormals(const Mesh& m) {
  EXPECT_EQ(m.vertices.size() % 3, 0u);
  int slivers = 0;
  for (size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
    const Vertex &a = m.vertices[i], &b = m.vertices[i + 1], &c = m.vertices[i + 2];
    const Vec4 g = scene::cross(sub(pos(b), pos(a)), sub(pos(c), pos(a)));
    const float longest = std::max({scene::length3(sub(pos(b), pos(a))), scene::length3(sub(pos(c), pos(b))),
                                    scene::length3(sub(pos(a), pos(c)))});
    if (scene::length3(g) < 1e-4f * longest * longest) {
      ++slivers;
      continue;
    }
    const Vec4 n{a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz, 0};
    EXPECT_GT(scene::dot3(g, n), 0) << "triangle " << i / 3 << " faces away from its normals";
    for (const Vertex* v : {&a, &b, &c}) EXPECT_NEAR(scene::length3(nrm(*v)), 1, 1e-5);
    if (::testing::Test::HasFailure()) break;  // one triangle's report is enough
  }
  return slivers;
}

scene::TAnnulus ring() {
  scene::TAnnulus a;
  a.BottomRadius = a.TopRadius = 1;
  a.BottomInnerRadius = a.TopInnerRadius = 0.8f;
  a.Height = 0.2f;
  a.Slices = 8;
  a.Stacks = 2;
  a.Loops = 2;
  return a;
}

}  // namespace

TEST(Geometry, EveryShapeFacesOutward) {
  scene::TAnnulus cone = ring();
  cone.BottomRadius = 1.2f;  // walls that lean
  cone.TopInnerRadius = 0.6f;
  // Slivers only where a sphere meets its poles: one per slice at each.
  EXPECT_EQ(expectFacesAlongNormals(buildAnnulus(ring())), 0);
  EXPECT_EQ(expectFacesAlongNormals(buildAnnulus(cone)), 0);
  EXPECT_EQ(expectFacesAlongNormals(buildSphere({0.5f, 16, 16})), 2 * 16);
  EXPECT_EQ(expectFacesAlongNormals(buildSphere({2, 5, 3})), 2 * 5);
  EXPECT_EQ(expectFacesAlongNormals(buildCube({1, 2, 3})), 0);
}

TEST(Geometry, AnnulusWallsAndCaps) {
  const scene::TAnnulus a = ring();
  const Mesh m = buildAnnulus(a);
  // Two triangles per segment: walls slices x stacks each, caps slices x loops each.
  EXPECT_EQ(m.vertices.size(), size_t(6 * (2 * 8 * 2 + 2 * 8 * 2)));
  int outer = 0, inner = 0, top = 0, bottom = 0;
  for (const Vertex& v : m.vertices) {
    const double r = std::hypot(v.x, v.z);
    const double radial = (v.nx * v.x + v.nz * v.z) / r;
    if (std::abs(v.ny) > 0.99f) {  // a cap
      const bool isTop = v.ny > 0;
      EXPECT_NEAR(v.y, isTop ? 0.1 : -0.1, 1e-6);
      EXPECT_GE(r, 0.8 - 1e-5);
      EXPECT_LE(r, 1 + 1e-5);
      EXPECT_NEAR(v.s, 0.5 + v.x / 2, 1e-6);
      EXPECT_NEAR(v.t, 0.5 - v.z / 2, 1e-6);
      (isTop ? top : bottom)++;
    } else if (radial > 0.99) {  // outer wall, normals away from the axis
      EXPECT_NEAR(r, 1, 1e-6);
      EXPECT_NEAR(v.t, (v.y + 0.1) / 0.2, 1e-5);
      ++outer;
    } else {
      ASSERT_LT(radial, -0.99) << "a wall normal that is not radial";
      EXPECT_NEAR(r, 0.8, 1e-6);
      ++inner;
    }
  }
  EXPECT_GT(outer, 0);
  EXPECT_EQ(outer, inner);
  EXPECT_EQ(top, bottom);
  // The wall's s: 0 toward -Z, a quarter turn toward +X.
  bool sawMinusZ = false, sawPlusX = false;
  for (const Vertex& v : m.vertices) {
    if (std::abs(v.ny) > 0.99f || (v.nx * v.x + v.nz * v.z) < 0) continue;
    if (v.s == 0) {
      EXPECT_NEAR(v.z, -1, 1e-6);
      EXPECT_NEAR(v.x, 0, 1e-6);
      sawMinusZ = true;
    }
    if (v.s == 0.25f) {
      EXPECT_NEAR(v.x, 1, 1e-6);
      EXPECT_NEAR(v.z, 0, 1e-6);
      sawPlusX = true;
    }
  }
  EXPECT_TRUE(sawMinusZ);
  EXPECT_TRUE(sawPlusX);
}

TEST(Geometry, AnnulusPartsCanBeLeftOut) {
  scene::TAnnulus a = ring();
  a.Parts = scene::anOuterSides;
  const Mesh m = buildAnnulus(a);
  EXPECT_EQ(m.vertices.size(), size_t(6 * 8 * 2));
  for (const Vertex& v : m.vertices) EXPECT_NEAR(std::hypot(v.x, v.z), 1, 1e-6);
}

TEST(Geometry, SphereByItsFormula) {
  const float r = 0.5f;
  const Mesh m = buildSphere({r, 16, 8});
  EXPECT_EQ(m.vertices.size(), size_t(6 * 16 * 8));
  for (const Vertex& v : m.vertices) {
    ASSERT_NEAR(scene::length3(pos(v)), r, 1e-6);
    ASSERT_NEAR(v.nx * r, v.x, 1e-6);
    ASSERT_NEAR(v.ny * r, v.y, 1e-6);
    // t follows the latitude: 1 at the top pole, 0 at the bottom one.
    ASSERT_NEAR(v.t, 0.5 + std::asin(std::clamp(v.y / r, -1.0f, 1.0f)) / 3.14159265, 1e-5);
    // s follows the longitude from +Z toward +X, where the ring has width.
    if (std::abs(v.y) < r * 0.99f && v.s > 0 && v.s < 1) {
      double lon = std::atan2(v.x, v.z) / (2 * 3.14159265358979);
      if (lon < 0) lon += 1;
      ASSERT_NEAR(v.s, lon, 1e-5);
    }
  }
}

TEST(Geometry, CubeFacesReadUprightFromOutside) {
  const float w = 2, h = 4, d = 6;
  const Mesh m = buildCube({w, h, d});
  ASSERT_EQ(m.vertices.size(), 36u);
  struct View {
    Vec4 normal, up;
  };
  // Each face as a viewer outside it sees it: the image's up is +Y on the
  // sides, -Z on the top, +Z on the bottom.
  const View views[] = {{{0, 0, -1, 0}, {0, 1, 0, 0}}, {{0, 0, 1, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {0, 1, 0, 0}},
                        {{-1, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 0, 0}, {0, 0, -1, 0}}, {{0, -1, 0, 0}, {0, 0, 1, 0}}};
  for (const View& view : views) {
    SCOPED_TRACE(testing::Message() << view.normal.x << " " << view.normal.y << " " << view.normal.z);
    const Vec4 eye{view.normal.x * 20, view.normal.y * 20, view.normal.z * 20, 1};
    const scene::Mat4 look = scene::lookAtMatrix(eye, scene::point(0, 0, 0), view.up);
    int corners = 0;
    for (const Vertex& v : m.vertices) {
      if (scene::dot3(nrm(v), view.normal) < 0.99f) continue;
      ++corners;
      const Vec4 e = pos(v) * look;
      // s = 0 on the viewer's left, 1 on the right; t = 0 below, 1 above.
      EXPECT_EQ(v.s > 0.5f, e.x > 0);
      EXPECT_EQ(v.t > 0.5f, e.y > 0);
      EXPECT_TRUE(v.s == 0 || v.s == 1);
      EXPECT_TRUE(v.t == 0 || v.t == 1);
    }
    EXPECT_EQ(corners, 6);
  }
  // The face toward +Z runs s from -X to +X.
  for (const Vertex& v : m.vertices)
    if (v.nz > 0.99f) {
      EXPECT_EQ(v.s == 1, v.x > 0);
    }
  for (const Vertex& v : m.vertices) {
    EXPECT_FLOAT_EQ(std::abs(v.x), w / 2);
    EXPECT_FLOAT_EQ(std::abs(v.y), h / 2);
    EXPECT_FLOAT_EQ(std::abs(v.z), d / 2);
  }
}

TEST(Geometry, SpriteStandsUprightAndItsScaleCountsTwice) {
  // A sprite of scale k under the loaded camera's view (eye at -4 looking
  // toward +Z, so eye-space +x is scene -X).
  const scene::Mat4 view = scene::lookAtMatrix(scene::point(0, 0, -4), scene::point(0, 0, 0), {0, 1, 0, 0});
  for (float k : {1.0f, 0.5f, 0.1f}) {
    SCOPED_TRACE(k);
    scene::Mat4 world;
    world.m[0][0] = world.m[1][1] = world.m[2][2] = k;
    world.m[3][0] = 0.3f;
    world.m[3][1] = -0.2f;
    const scene::Mat4 mv = world * view;
    scene::TSprite sprite;
    sprite.Width = 1;
    sprite.Height = 2;
    SpriteCorner c[4];
    spriteCorners(mv, sprite, c);
    const Vec4 centre = scene::point(0, 0, 0) * mv;
    const float tex[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
      const Vec4 e = c[i].local * mv;
      EXPECT_FLOAT_EQ(c[i].s, tex[i][0]);
      EXPECT_FLOAT_EQ(c[i].t, tex[i][1]);
      // Right half of the image on the right of the screen, top half above.
      EXPECT_NEAR(e.x - centre.x, (tex[i][0] - 0.5f) * 1 * k * k, 1e-6);
      EXPECT_NEAR(e.y - centre.y, (tex[i][1] - 0.5f) * 2 * k * k, 1e-6);
      EXPECT_NEAR(e.z, centre.z, 1e-6);  // parallel to the screen
    }
  }
}

TEST(Geometry, SpriteRotationTurnsItInTheScreenPlane) {
  scene::TSprite sprite;
  sprite.Rotation = 90;
  SpriteCorner c[4];
  spriteCorners(scene::Mat4::identity(), sprite, c);
  // Turned a quarter counter-clockwise: the image's top-right corner goes
  // to the top-left.
  EXPECT_NEAR(c[0].local.x, -0.5, 1e-6);
  EXPECT_NEAR(c[0].local.y, 0.5, 1e-6);
}
