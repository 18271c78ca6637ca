/*
 * Sets up one OpenGL context on the Wayland display and lets window surfaces come and go beneath
 * it. The constructor leaves the context current without a surface; attach() and detach() swap the
 * window while the context lives on. A frame goes through beginFrame(), which places a fence,
 * frameFilled(), which polls it, and swapBuffers(), which shows the result.
 */
#include "platform/wayland/gl_context.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <string>

#include "render/egl_context.h"

namespace wayland {

namespace {

// eglGetError also resets the stored error, so it is read once, before any other EGL call.
[[noreturn]] void fail(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", unsigned(eglGetError()));
  throw EglError(std::string("Could not make an OpenGL drawing context on Wayland: ") + what + " failed (EGL error " +
                 code + ").");
}

// Matches whole space-separated words only. Looking for "ab" in "abc ab", the hit at 0 fails
// because 'c' follows, and the search resumes at 1 and accepts the hit at 4.
bool hasWord(const std::string& list, const std::string& word) {
  for (std::size_t at = list.find(word); at != std::string::npos; at = list.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || list[at - 1] == ' ') && (end == list.size() || list[end] == ' ')) return true;
  }
  return false;
}

}  // namespace

EglContext::EglContext(wl_display* display) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay) display_ = getPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display, nullptr);
  // Covers both a missing extension function and one that returned no display.
  if (display_ == EGL_NO_DISPLAY) display_ = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
  if (display_ == EGL_NO_DISPLAY) fail("eglGetDisplay");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display_, &major, &minor)) fail("eglInitialize");
  // EGL's default API is OpenGL ES, so this must come before the context is created.
  if (!eglBindAPI(EGL_OPENGL_API)) fail("eglBindAPI(OpenGL)");
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                           EGL_DEPTH_SIZE, 1, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig configs[256];
  EGLint count = 0;
  if (!eglChooseConfig(display_, wanted, configs, 256, &count) || count < 1) fail("eglChooseConfig");
  config_ = render::chooseWindowConfig(display_, configs, count);
  const auto attrib = [&](EGLint name) {
    EGLint value = 0;
    eglGetConfigAttrib(display_, config_, name, &value);
    return value;
  };
  colourBits_ = attrib(EGL_RED_SIZE) + attrib(EGL_GREEN_SIZE) + attrib(EGL_BLUE_SIZE);
  context_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, nullptr);
  if (context_ == EGL_NO_CONTEXT) fail("eglCreateContext");
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) fail("eglMakeCurrent (no surface)");
  if (!gl_.load([](const char* name, void*) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }, nullptr))
    throw EglError("The OpenGL entry point " + gl_.missing() + " is missing.");
  const char* extensions = eglQueryString(display_, EGL_EXTENSIONS);
  if (extensions && hasWord(extensions, "EGL_KHR_fence_sync")) {
    createSync_ = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
    destroySync_ = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
    clientWaitSync_ = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
    // beginFrame() tests createSync_ alone, so clearing it turns fences off altogether: fence_
    // then stays empty and the other two pointers are never called.
    if (!createSync_ || !destroySync_ || !clientWaitSync_) createSync_ = nullptr;
  }
}

EglContext::~EglContext() {
  if (abandoned_) return;
  detach();
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
  eglTerminate(display_);
}

void EglContext::attach(wl_surface* surface, int width, int height) {
  detach();
  // A size of 0 or less becomes 1. WaylandHost attaches at 1 x 1 and resizes once the surface is
  // configured.
  window_ = wl_egl_window_create(surface, width > 0 ? width : 1, height > 0 ? height : 1);
  if (!window_) fail("wl_egl_window_create");
  surface_ = eglCreateWindowSurface(display_, config_, reinterpret_cast<EGLNativeWindowType>(window_), nullptr);
  if (surface_ == EGL_NO_SURFACE) fail("eglCreateWindowSurface");
  makeCurrent();
  // The interval applies to the surface that is current, so it follows makeCurrent() and is set
  // again for each new surface.
  eglSwapInterval(display_, 0);
}

void EglContext::detach() {
  dropFrame();
  if (surface_ != EGL_NO_SURFACE) {
    // EGL puts off destroying a surface that is current, so it is released first. The context
    // stays current, and the EGL surface goes before the window it draws to.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    eglDestroySurface(display_, surface_);
    surface_ = EGL_NO_SURFACE;
  }
  if (window_) wl_egl_window_destroy(window_);
  window_ = nullptr;
}

void EglContext::resize(int width, int height) {
  if (window_) wl_egl_window_resize(window_, width, height, 0, 0);
}

void EglContext::makeCurrent() {
  if (surface_ != EGL_NO_SURFACE) eglMakeCurrent(display_, surface_, surface_, context_);
  else eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
}

bool EglContext::beginFrame() {
  dropFrame();
  if (!createSync_ || surface_ == EGL_NO_SURFACE) return false;
  fence_ = createSync_(display_, EGL_SYNC_FENCE_KHR, nullptr);
  if (fence_ == EGL_NO_SYNC_KHR) return false;
  // The fence and everything before it on their way to the renderer.
  gl_.glFlush();
  return true;
}

// Polled from the host's loop while a swap is pending. It passes no flush flag because
// beginFrame() has already flushed.
bool EglContext::frameFilled() {
  if (fence_ == EGL_NO_SYNC_KHR) return true;
  // No wait: a timeout of 0 only asks.  An error counts as filled, so the
  // swap (which waits if it must) still shows the frame.
  return clientWaitSync_(display_, fence_, 0, 0) != EGL_TIMEOUT_EXPIRED_KHR;
}

// Gives up the fence only; drawing already sent is not cancelled. Repeated calls do no harm.
void EglContext::dropFrame() {
  if (fence_ != EGL_NO_SYNC_KHR) destroySync_(display_, fence_);
  fence_ = EGL_NO_SYNC_KHR;
}

// The swap commits the surface, so a frame callback meant for this frame must be requested
// beforehand, as present() does.
void EglContext::swapBuffers() {
  dropFrame();
  if (surface_ != EGL_NO_SURFACE) eglSwapBuffers(display_, surface_);
}

}  // namespace wayland
