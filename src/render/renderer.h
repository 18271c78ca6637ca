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

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "render/gl_api.h"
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
  // the clock in its place.  The caller swaps the buffers.
  void drawFrame(const scene::Scene& s, int width, int height, double dpi);
  // Deletes textures and shape lists; with the context current.
  void release();

  // Sprites that follow each other in the draw order are sorted into one
  // draw per material where no sprite moves past another that shares a
  // pixel with it, so the picture is the same as drawing them one by one.
  // Off: a new draw wherever the material changes (for comparison).
  void setSpriteMerging(bool on) { mergeSprites_ = on; }

  const FrameStats& lastFrame() const { return stats_; }
  size_t textureCount() const { return textures_.count(); }

 private:
  struct Shape;
  struct SpriteState;
  void setLights(const scene::Scene& s, const scene::Mat4& view);
  unsigned shapeList(const scene::Node& n);
  void applyMaterial(const scene::Material& m, const scene::LibMaterial* lib, float alpha);
  void endMaterial();
  void addSprite(const scene::Scene& s, const scene::DrawItem& item);
  // The batch of the current run that a sprite with these corners (in eye
  // space) joins; a new one when no earlier batch may take it.
  size_t spriteBatch(const scene::Material* m, const scene::LibMaterial* lib, float alpha, const scene::Vec4* eye);
  void flushSprites();
  void drawText(const scene::Scene& s, const scene::Node& n, int width, int height);
  void invalidateState();

  const GlApi& gl_;
  TextureCache textures_;
  scene::DrawOrder order_;
  std::vector<Shape> shapes_;
  int maxLights_ = 8;
  scene::Mat4 view_;
  FrameStats stats_;
  bool drawing_ = false;
  bool fogOn_ = false;        // the viewer's fog is on this frame
  bool fogIgnored_ = false;   // the current material switched it off

  // What the context holds now, so that unchanged state is not sent again;
  // -1 for unknown.
  struct State {
    int blend = -1, texture = -1, envMode = -1, polygonMode = -1;
    unsigned boundTexture = 0;
    bool haveFront = false;
    scene::FaceProperties front;
    bool textureMatrix = false;  // a non-identity texture matrix is loaded
  } state_;

  // Sprites of the current run, waiting to be drawn, in eye space: one
  // batch per draw, drawn in order.
  struct SpriteBatch {
    const scene::Material* material = nullptr;
    const scene::LibMaterial* lib = nullptr;
    float alpha = 1;
    std::vector<float> vertices;  // per corner x, y, z (eye space), s, t
  };
  std::vector<SpriteBatch> batches_;  // the first runBatches_ are in use; the rest keep their memory
  size_t runBatches_ = 0;
  struct BatchKey {
    const scene::Material* material;
    const scene::LibMaterial* lib;
    float alpha;
    size_t latest;  // the run's last batch with this look
  };
  // Looks remembered per run: a run of sprites that all look different
  // then costs a few comparisons each, not one per look seen so far.
  static constexpr size_t kMaxKeys = 16;
  std::vector<BatchKey> keys_;
  bool mergeSprites_ = true;
  // The screen in cells of kCell pixels, each holding the id of the latest
  // batch that draws into it.  Ids grow through the life of the renderer, so
  // a new run needs no clearing: older ids fall below the run's first.
  static constexpr int kCell = 16;
  std::vector<std::uint32_t> cells_;
  int cellCols_ = 0, cellRows_ = 0;
  std::uint32_t runFirstId_ = 1;  // id of the run's batch 0
  std::uint32_t runFloor_ = 1;    // no sprite of the run may go below this id
  scene::Mat4 projection_;
  int width_ = 1, height_ = 1;

  std::vector<scene::GlyphQuad> glyphs_;
};

}  // namespace render
