/*
 * Sets up OpenGL drawing without a window: the constructor opens the display, picks a config,
 * makes a pbuffer and a context, makes them current and loads the entry points, each step building
 * on the ones before. EGL calls that fail there end in an exception carrying the EGL error code.
 * Pixels are read from whichever context is current, so with several alive makeCurrent() has to
 * come before readPixels(). A count shared by all contexts decides when the display is terminated.
 */
#include "render/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <string>

namespace render {

namespace {

// Contexts alive: EGL keeps one initialisation per display, so the display
// is terminated only when the last of them goes.
int liveContexts = 0;

// Call it straight after the failed call: eglGetError() reports only on the thread's latest EGL
// call.
[[noreturn]] void fail(const char* call) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", unsigned(eglGetError()));
  throw std::runtime_error(std::string(call) + " failed (EGL error " + code + ")");
}

}  // namespace

// On equal scores the earlier config stays, so EGL's own order breaks ties; a count of zero gives
// null.
void* chooseWindowConfig(void* display, void* const* configs, int count) {
  const auto attrib = [&](EGLConfig c, EGLint name) {
    EGLint value = 0;
    eglGetConfigAttrib(display, c, name, &value);
    return value;
  };
  EGLConfig config = count > 0 ? configs[0] : nullptr;
  long best = -1;
  for (int i = 0; i < count; ++i) {
    const EGLConfig c = configs[i];
    const bool exact = attrib(c, EGL_RED_SIZE) == 8 && attrib(c, EGL_GREEN_SIZE) == 8 &&
                       attrib(c, EGL_BLUE_SIZE) == 8 && attrib(c, EGL_ALPHA_SIZE) == 0;
    // The weights rank the criteria: an exact colour match adds 1048576, each depth bit 256, and
    // each stencil bit takes off 1. Exact with depth 24 and stencil 0 scores 1054720, with stencil
    // 8 it scores 1054712, and depth 32 with stencil 8 beats both at 1056760.
    const long score = (exact ? 1L << 20 : 0) + (long(attrib(c, EGL_DEPTH_SIZE)) << 8) - attrib(c, EGL_STENCIL_SIZE);
    if (score > best) best = score, config = c;
  }
  return config;
}

HeadlessContext::HeadlessContext(int width, int height, BufferFormat format) : width_(width), height_(height) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay dpy = EGL_NO_DISPLAY;
  if (getPlatformDisplay) dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY) fail("eglGetPlatformDisplayEXT(surfaceless)");
  display_ = dpy;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(dpy, &major, &minor)) fail("eglInitialize");
  if (!eglBindAPI(EGL_OPENGL_API)) fail("eglBindAPI");

  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                  EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                  EGL_NONE};
  EGLConfig configs[256];
  EGLint count = 0;
  if (!eglChooseConfig(dpy, configAttribs, configs, 256, &count) || count < 1) fail("eglChooseConfig");
  auto attrib = [&](EGLConfig c, EGLint name) {
    EGLint value = 0;
    eglGetConfigAttrib(dpy, c, name, &value);
    return value;
  };
  EGLConfig config = configs[0];
  // As a window's visual is chosen.
  if (format == BufferFormat::Window) config = chooseWindowConfig(dpy, configs, count);
  colorBits_ = attrib(config, EGL_RED_SIZE) + attrib(config, EGL_GREEN_SIZE) + attrib(config, EGL_BLUE_SIZE);

  const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(dpy, config, surfaceAttribs);
  if (surface == EGL_NO_SURFACE) fail("eglCreatePbufferSurface");
  surface_ = surface;
  // A compatibility context: the renderer is fixed-function OpenGL 1.1.
  EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, nullptr);
  if (ctx == EGL_NO_CONTEXT) fail("eglCreateContext");
  context_ = ctx;
  if (!eglMakeCurrent(dpy, surface, surface, ctx)) fail("eglMakeCurrent");

  if (!gl_.load([](const char* name, void*) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }, nullptr))
    throw std::runtime_error("OpenGL entry point " + gl_.missing() + " is missing");
  // Counted only once everything has worked: a constructor that throws runs no destructor to take
  // the count back.
  ++liveContexts;
}

HeadlessContext::~HeadlessContext() {
  EGLDisplay dpy = display_;
  if (dpy == EGL_NO_DISPLAY) return;
  // EGL puts off destroying a context or surface that is still current, so it is unbound first.
  // This unbinds whatever the thread has current, so another live context needs makeCurrent()
  // before it draws again.
  eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(dpy, context_);
  if (surface_) eglDestroySurface(dpy, surface_);
  if (--liveContexts == 0) eglTerminate(dpy);
}

void HeadlessContext::makeCurrent() {
  if (!eglMakeCurrent(display_, surface_, surface_, context_)) fail("eglMakeCurrent");
}

void HeadlessContext::readPixels(std::vector<std::uint8_t>& rgba) const {
  rgba.resize(size_t(width_) * height_ * 4);
  std::vector<std::uint8_t> bottomUp(rgba.size());
  gl_.glFinish();
  gl_.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl_.glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  const size_t row = size_t(width_) * 4;
  // GL delivers the bottom row first; at height 3, output row 0 is copied from row 2.
  for (int y = 0; y < height_; ++y)
    std::memcpy(&rgba[size_t(y) * row], &bottomUp[size_t(height_ - 1 - y) * row], row);
}

}  // namespace render
