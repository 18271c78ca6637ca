#pragma once
// The shapes of the drawing kinds as triangle lists in the node's local
// frame (no GL): built once per distinct shape and reused.  The sprite quad
// depends on the model-view and is made anew for every frame.

#include <vector>

#include "scene/kinds.h"
#include "scene/math.h"

namespace render {

struct Vertex {
  float x, y, z;     // position
  float nx, ny, nz;  // unit normal
  float s, t;        // texture coordinates
};

// Every three vertices make a triangle, counter-clockwise seen from the side
// its normals point to.
struct Mesh {
  std::vector<Vertex> vertices;
};

// Walls and caps as the parts ask; the axis is local Y, the ring centred on
// the origin from y = -Height/2 to +Height/2.
Mesh buildAnnulus(const scene::TAnnulus& a);
// Latitude bands from the top pole (+Y) down; s from local +Z toward +X.
Mesh buildSphere(const scene::TSphere& s);
// Six faces, each carrying the whole image upright seen from outside.
Mesh buildCube(const scene::TCube& c);

struct SpriteCorner {
  scene::Vec4 local;  // in the node's frame (w = 1)
  float s, t;
};

// The quad through the node's origin whose edges run along the screen axes,
// from the node's model-view (world then view, row-vector form): the
// corners in the order (1, 1), (0, 1), (0, 0), (1, 0) of their texture
// coordinates, counter-clockwise on the screen.
void spriteCorners(const scene::Mat4& modelView, const scene::TSprite& sprite, SpriteCorner out[4]);
// How far from the node's origin along the view axis those corners lie, at
// most, in eye units.
float spriteDepthReach(const scene::Mat4& modelView, const scene::TSprite& sprite);

}  // namespace render
