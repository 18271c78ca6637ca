#pragma once
// Draws a scene with OpenGL 1.1, whatever made the drawing context.
//
// How a shell uses it:
//   1. GlApi gl; if (!gl.loadSystemLibrary()) -> make no context, paint
//      nothing, and let the program go on.
//   2. Make the drawing context (WGL, GLX, EGL); if that fails, raise the
//      system's error.  Make it current.
//   3. Renderer r(gl); r.initContext(colorBits);  // throws GlVersionError
//      ("Need at least OpenGL version 1.1") on an older implementation.
//   4. On each paint: r.drawFrame(scene, width, height, dpi); then swap.
//   5. Before the context goes: r.release().
// The renderer reads the scene and never changes it.

#include <deque>
#include <stdexcept>
#include <vector>

#include "render/back_layers.h"
#include "render/geometry.h"
#include "render/gl_api.h"
#include "render/gl_state.h"
#include "render/sprite_batcher.h"
#include "render/textures.h"
#include "scene/draw_order.h"
#include "scene/font_layout.h"
#include "scene/projection.h"
#include "scene/scene.h"

namespace render {

class GlVersionError : public std::runtime_error {
 public:
  GlVersionError() : std::runtime_error("Need at least OpenGL version 1.1") {}
};

// True when a GL_VERSION string ("major.minor[.release] [vendor text]")
// names at least major.minor; false for a missing or unreadable one.
bool versionAtLeast(const char* glVersion, int major, int minor);

// What the last frame drew, for tests and benchmarks.
struct FrameStats {
  int shapes = 0;        // annuli, spheres, cubes
  int sprites = 0;
  int spriteBatches = 0;
  int glyphs = 0;        // clock quads
  int depthFreeBoxes = 0;         // background boxes drawn without the depth test
  bool colourClearSkipped = false;  // the first box stood in for the colour clear
};

class Renderer {
 public:
  explicit Renderer(const GlApi& gl);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // With the context current, once after it is made: checks the version and
  // sets the context state.  colorBits: the pixel format's colour bits
  // (dithering only below 24).
  void initContext(int colorBits);
  // One whole frame for a width x height viewport at dpi horizontal pixels
  // per inch: clear, projection and view, lights, the tree farthest first,
  // the clock in its place.  The composition is drawn scaled to fit the
  // viewport about its centre (scene::designFit).  The caller swaps the
  // buffers.
  void drawFrame(const scene::Scene& s, int width, int height, double dpi);
  // Deletes textures and shape lists; with the context current.
  void release();

  // Sprites that follow each other in the draw order are sorted into one
  // draw per material where no sprite moves past another that shares a
  // pixel with it, so the picture is the same as drawing them one by one.
  // Off: a new draw wherever the material changes (for comparison).
  void setSpriteMerging(bool on) { sprites_.setMerging(on); }
  // Leaves out the depth test for the background boxes and the colour clear
  // where that cannot change a pixel (back_layers.h).  Off: every frame is
  // drawn in full (for comparison).
  void setBackLayerShortcuts(bool on) { backLayerShortcuts_ = on; }
  // Off: every viewport draws at the design's scale, the clock at its
  // design pixels (for comparison).
  void setFitToViewport(bool on) { fitToViewport_ = on; }

  const FrameStats& lastFrame() const { return stats_; }
  size_t textureCount() const { return textures_.count(); }

 private:
  // A shape built once and kept as a display list, found again by its kind's
  // values.
  struct Shape {
    scene::Kind kind;
    float values[6];
    int counts[4];
    unsigned list = 0;
    float radius = 0;  // of the sphere about the node's origin that holds the shape
    Mesh mesh;         // kept for cubes, whose faces the layer plan looks at
  };
  void setLights(const scene::Scene& s, const scene::Mat4& view);
  void setFog(const scene::ViewerSettings& v);
  void drawItem(const scene::Scene& s, const scene::DrawItem& item, int width, int height);
  const Shape& shapeFor(const scene::Node& n);
  LayerPlan planLayers(const scene::Scene& s, const std::vector<scene::DrawItem>& items, const scene::Mat4& projection,
                       int width, int height);
  void addSprite(const scene::Scene& s, const scene::DrawItem& item);
  void flushSprites();
  void drawText(const scene::Scene& s, const scene::Node& n, int width, int height);

  const GlApi& gl_;
  TextureCache textures_;
  GlState glState_;
  scene::DrawOrder order_;
  std::deque<Shape> shapes_;  // stays in place as it grows: layer items point into it
  int maxLights_ = 8;
  int depthBits_ = 0, alphaBits_ = 0;
  bool backLayerShortcuts_ = true;
  bool fitToViewport_ = true;
  scene::DesignFit fit_;  // this frame's
  bool overBlackPending_ = false;  // the next shape is blended as if over black
  std::vector<LayerItem> layerItems_;
  scene::Mat4 view_;
  FrameStats stats_;
  bool drawing_ = false;
  SpriteBatcher sprites_;
  std::vector<scene::GlyphQuad> glyphs_;
};

}  // namespace render
