#pragma once
// Work a frame can leave out without changing a single pixel.  The scene's
// background is a few large boxes far behind everything else, drawn
// farthest first, each showing the camera one face.  For them the depth
// buffer decides nothing: every fragment passes the test against what lies
// behind it, and nothing drawn later comes near their depth.  And when the
// first of them covers the whole viewport, blending it over black does the
// colour clear's work.  Pure arithmetic: no GL, no context.

#include <cstddef>
#include <vector>

#include "render/geometry.h"
#include "scene/math.h"

namespace render {

// One item of the frame's draw list, as the plan sees it.
struct LayerItem {
  enum class Role {
    Nothing,  // draws no pixel (a group node, an empty text)
    Overlay,  // draws with the depth test off, so never reads or writes depth
    Box,      // a cube: mesh and modelView say which faces face the camera
    Other,    // anything else: only its farthest depth is known
  };
  Role role = Role::Nothing;
  // Box: the cube's mesh, six faces of two triangles each in face order,
  // and its local -> eye transform.
  const Mesh* mesh = nullptr;
  scene::Mat4 modelView;
  // Box: drawn filled (lines or points would draw the shared edge twice).
  bool filled = false;
  // Box: blending it over black gives what blending it over the cleared
  // buffer gives (opaque, or black background and no alpha in the buffer).
  bool overBlackIsOverClear = false;
  // Other: the largest eye-space distance along the view axis (-z) that any
  // of its fragments can have.
  float farthest = 0;
};

struct LayerPlan {
  // Items [0, depthFreeUntil) are drawn with the depth test off; from
  // there on it is on.  0: the frame is drawn as it always was.
  std::size_t depthFreeUntil = 0;
  // The first item covers every pixel of the viewport: the colour clear is
  // left out and that item is blended as if over black.
  bool skipColourClear = false;
  // Boxes drawn without the depth test.
  int depthFreeBoxes = 0;
};

// projection: eye -> clip (row-vector form); the viewport is width x
// height; depthBits: the depth buffer's precision.  The depth test is the
// less-than comparison with back faces culled (counter-clockwise front).
LayerPlan planBackLayers(const std::vector<LayerItem>& items, const scene::Mat4& projection, int width,
                         int height, int depthBits);

}  // namespace render
