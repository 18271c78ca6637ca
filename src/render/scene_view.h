#pragma once
// Painting a frame, shared by both shells and the headless tools: the GL
// entry points, the renderer's life in one drawing context, and one call
// per frame.  Includes no GL header, so the core can paint through it.
//
//   SceneView view;
//   view.loadSystemLibrary();   // false: paint nothing, the program goes on
//   ... make the drawing context (its wgl/glX calls via systemSymbol) ...
//   view.open(colourBits);      // context current; may throw GlVersionError
//   view.paint(scene, w, h, dpi);   // then the shell swaps the buffers
//   view.close();               // context current, before it goes

#include <memory>
#include <string>

namespace scene {
class Scene;
}

namespace render {

struct GlApi;
class Renderer;

class SceneView {
 public:
  SceneView();
  ~SceneView();
  SceneView(const SceneView&) = delete;
  SceneView& operator=(const SceneView&) = delete;

  // Loads the system's OpenGL library (opengl32.dll; libGL.so.1 or
  // libOpenGL.so.0) and its entry points; false when that cannot be done.
  bool loadSystemLibrary();
  // An entry point of that library (the shells' wgl* and glX* calls), or
  // nullptr when it has none or none is loaded.
  void* systemSymbol(const char* name) const;

  // With the drawing context current: checks the version (throws
  // GlVersionError, "Need at least OpenGL version 1.1") and sets the
  // context's state.  Without a loaded library it does nothing.
  void open(int colourBits);
  // The same over entry points of someone else's (a headless context's).
  void open(const GlApi& gl, int colourBits);
  bool isOpen() const { return renderer_ != nullptr; }

  // One whole frame of width x height pixels at dpi horizontal pixels per
  // inch, into the current context; nothing when not open.
  void paint(const scene::Scene& s, int width, int height, double dpi);
  // With the context current: releases what the renderer keeps in it.
  void close();

  // The implementation's name (GL_RENDERER), for diagnostics; "" when closed.
  const char* rendererName() const;
  // The diagnostics line naming the implementation and the drawing buffer's
  // format: "renderer=<name> colour=R/G/B alpha=A depth=D stencil=S";
  // "" when closed.
  std::string diagnosticsLine() const;
  // For measuring what the background shortcuts save in the same run:
  // with SAVER_FULL_FRAMES=alternate the frames of one diagnostics window
  // are drawn in full, those of the next with the shortcuts, and so on.
  // Called as a window's report is written: the way its frames were drawn
  // ("full" or "shortcuts"), the next window drawn the other way; nullptr
  // when not alternating.
  const char* endDiagnosticsWindow();
  Renderer* renderer() { return renderer_.get(); }

 private:
  std::unique_ptr<GlApi> system_;
  std::unique_ptr<Renderer> renderer_;
  const GlApi* gl_ = nullptr;
  bool alternating_ = false;
  bool fullFrames_ = false;
};

}  // namespace render
