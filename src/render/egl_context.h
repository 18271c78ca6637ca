#pragma once
// A headless OpenGL drawing context: EGL on Mesa's surfaceless platform with
// a pbuffer of the asked size.  Linux only; for the headless renderer, the
// render tests and the benchmarks.  Several may live at once; the one made
// or made current last is current.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "render/gl_api.h"

namespace render {

// The pbuffer's format.
enum class BufferFormat {
  // What the windows get: 8 bits per colour, no alpha, the deepest depth
  // buffer offered, no stencil.
  Window,
  // EGL's first choice for at least 8 bits per colour and a 24-bit depth
  // buffer (on Mesa 10 bits per colour): for comparison only.
  EglFirst,
};

// Among count EGL configs of an EGL display, the one a window's drawing
// gets: 8 bits per colour exactly and no alpha first, then the deepest
// depth buffer, then the least stencil.  The Wayland shell picks its
// window's format the same way.
void* chooseWindowConfig(void* display, void* const* configs, int count);

class HeadlessContext {
 public:
  // Makes the context current; throws std::runtime_error naming the EGL
  // call and its error when that cannot be done.
  HeadlessContext(int width, int height, BufferFormat format = BufferFormat::Window);
  ~HeadlessContext();
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // The GL entry points of this context.
  const GlApi& gl() const { return gl_; }
  // Colour bits of the pbuffer (r + g + b).
  int colorBits() const { return colorBits_; }

  // Makes this context current again (after another one was).
  void makeCurrent();

  // The drawn picture as RGBA, top row first.
  void readPixels(std::vector<std::uint8_t>& rgba) const;

 private:
  int width_, height_;
  int colorBits_ = 0;
  void* display_ = nullptr;
  void* surface_ = nullptr;
  void* context_ = nullptr;
  GlApi gl_;
};

}  // namespace render
