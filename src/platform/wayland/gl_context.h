#pragma once
// The scene's OpenGL drawing context on EGL over the Wayland connection:
// a compatibility context (the renderer is fixed-function OpenGL 1.1) with
// 8 bits per colour, no alpha (the compositor shows the frame opaque) and
// the deepest depth buffer offered.  The window surface follows the
// scene's wl_surface; when that is made again, so is the EGL surface, while
// the context and what the renderer keeps in it stay.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include "app/host.h"
#include "render/gl_api.h"

namespace wayland {

class EglError : public app::HostError {
 public:
  using app::HostError::HostError;
};

class EglContext {
 public:
  // Current with no surface from then on; throws EglError.
  explicit EglContext(wl_display* display);
  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  // The GL entry points, looked up through EGL.
  const render::GlApi& gl() const { return gl_; }
  int colourBits() const { return colourBits_; }

  // A window surface of width x height real pixels on surface, current,
  // its swaps never waiting (interval 0): the compositor's frame callbacks
  // pace the drawing.  Replaces the one before.
  void attach(wl_surface* surface, int width, int height);
  void detach();
  bool attached() const { return window_ != nullptr; }
  void resize(int width, int height);
  void makeCurrent();
  // Hands the frame just drawn to the renderer and returns at once:
  // Mesa's software renderer fills the pixels on threads of its own, and a
  // swap before they are done would wait for them.  False where EGL offers
  // no fence (EGL_KHR_fence_sync): then only the swap itself can wait.
  bool beginFrame();
  // Whether the frame begun is filled in, so that a swap need not wait;
  // true with none begun.
  bool frameFilled();
  // Forgets the frame begun: the next drawing replaces it.
  void dropFrame();
  // Shows the frame drawn: commits the wl_surface with it.
  void swapBuffers();
  // The connection is gone: nothing is released through it any more.
  void abandon() { abandoned_ = true; }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLConfig config_ = nullptr;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
  wl_egl_window* window_ = nullptr;
  render::GlApi gl_;
  PFNEGLCREATESYNCKHRPROC createSync_ = nullptr;
  PFNEGLDESTROYSYNCKHRPROC destroySync_ = nullptr;
  PFNEGLCLIENTWAITSYNCKHRPROC clientWaitSync_ = nullptr;
  EGLSyncKHR fence_ = EGL_NO_SYNC_KHR;
  int colourBits_ = 0;
  bool abandoned_ = false;
};

}  // namespace wayland
