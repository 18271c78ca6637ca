#include "render/scene_view.h"

#include <cstdlib>
#include <cstring>

#include "render/gl_api.h"
#include "render/renderer.h"

namespace render {

SceneView::SceneView() = default;

// The drawing context may be gone by now: nothing is released here.
SceneView::~SceneView() = default;

bool SceneView::loadSystemLibrary() {
  if (!system_) system_ = std::make_unique<GlApi>();
  return system_->loadSystemLibrary();
}

void* SceneView::systemSymbol(const char* name) const { return system_ ? system_->systemSymbol(name) : nullptr; }

void SceneView::open(int colourBits) {
  if (system_ && system_->loaded()) open(*system_, colourBits);
}

void SceneView::open(const GlApi& gl, int colourBits) {
  auto renderer = std::make_unique<Renderer>(gl);
  renderer->initContext(colourBits);
  // SAVER_FULL_FRAMES=1 draws every frame in full, =alternate a second in
  // full and a second with the shortcuts by turns, to measure what the
  // background shortcuts save; the picture is the same either way.
  const char* full = std::getenv("SAVER_FULL_FRAMES");
  fullFrames_ = full && (std::strcmp(full, "1") == 0 || std::strcmp(full, "alternate") == 0);
  alternating_ = full && std::strcmp(full, "alternate") == 0;
  renderer->setBackLayerShortcuts(!fullFrames_);
  renderer_ = std::move(renderer);
  gl_ = &gl;
}

const char* SceneView::endDiagnosticsWindow() {
  if (!alternating_ || !renderer_) return nullptr;
  const char* ended = fullFrames_ ? "full" : "shortcuts";
  fullFrames_ = !fullFrames_;
  renderer_->setBackLayerShortcuts(!fullFrames_);
  return ended;
}

void SceneView::paint(const scene::Scene& s, int width, int height, double dpi) {
  if (renderer_) renderer_->drawFrame(s, width > 0 ? width : 1, height > 0 ? height : 1, dpi);
}

void SceneView::close() {
  if (renderer_) renderer_->release();
  renderer_.reset();
  gl_ = nullptr;
}

const char* SceneView::rendererName() const {
  if (!gl_) return "";
  const auto* name = reinterpret_cast<const char*>(gl_->glGetString(GL_RENDERER));
  return name ? name : "?";
}

}  // namespace render

namespace render {

std::string SceneView::diagnosticsLine() const {
  if (!gl_) return "";
  auto bits = [&](GLenum which) {
    GLint n = 0;
    gl_->glGetIntegerv(which, &n);
    return std::to_string(n);
  };
  return std::string("renderer=") + rendererName() + " colour=" + bits(GL_RED_BITS) + "/" + bits(GL_GREEN_BITS) +
         "/" + bits(GL_BLUE_BITS) + " alpha=" + bits(GL_ALPHA_BITS) + " depth=" + bits(GL_DEPTH_BITS) +
         " stencil=" + bits(GL_STENCIL_BITS);
}

}  // namespace render
