/*
 * Measures the frame rate and paints it as bitmap text near the bottom left of the viewport.
 * draw() is meant to run once per frame with the drawing context current: it counts the frame,
 * then has prepare() look up the GL entry points and build the character lists on the first call.
 * The text shows the last finished measurement until the next one replaces it.
 */
#include "platform/x11/fps_overlay.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdio>
#include <string>
#include <type_traits>

#include "app/diagnostics.h"

namespace x11 {

// The entry points the overlay uses, looked up like the renderer's.
struct FpsOverlay::Gl {
  decltype(&::glXUseXFont) useXFont = nullptr;
  decltype(&::glGenLists) genLists = nullptr;
  decltype(&::glListBase) listBase = nullptr;
  decltype(&::glCallLists) callLists = nullptr;
  decltype(&::glPushAttrib) pushAttrib = nullptr;
  decltype(&::glPopAttrib) popAttrib = nullptr;
  decltype(&::glMatrixMode) matrixMode = nullptr;
  decltype(&::glPushMatrix) pushMatrix = nullptr;
  decltype(&::glPopMatrix) popMatrix = nullptr;
  decltype(&::glLoadIdentity) loadIdentity = nullptr;
  decltype(&::glOrtho) ortho = nullptr;
  decltype(&::glViewport) viewport = nullptr;
  decltype(&::glDisable) disable = nullptr;
  decltype(&::glColor3f) color3f = nullptr;
  decltype(&::glRasterPos2i) rasterPos2i = nullptr;
};

FpsOverlay::FpsOverlay(Display* dpy, Resolve resolve, const void* from)
    : dpy_(dpy), resolve_(resolve), from_(from), record_(app::Diagnostics::enabledByEnvironment()) {}

FpsOverlay::~FpsOverlay() {
  // The display lists go with the drawing context.
  if (font_) XFreeFont(dpy_, font_);
  delete gl_;
}

std::string FpsOverlay::text(double framesPerSecond, bool measured) {
  if (!measured) return "FPS: ...";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "FPS: %.1f", framesPerSecond);
  return buffer;
}

bool FpsOverlay::prepare() {
  if (tried_) return ready_;
  // Marked before the work starts, so a missing entry point or font is not searched for again on
  // every frame; later calls just return ready_.
  tried_ = true;
  gl_ = new Gl;
  bool all = true;
  const auto find = [&](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(resolve_(name, from_));
    all = all && entry;
  };
  find(gl_->useXFont, "glXUseXFont");
  find(gl_->genLists, "glGenLists");
  find(gl_->listBase, "glListBase");
  find(gl_->callLists, "glCallLists");
  find(gl_->pushAttrib, "glPushAttrib");
  find(gl_->popAttrib, "glPopAttrib");
  find(gl_->matrixMode, "glMatrixMode");
  find(gl_->pushMatrix, "glPushMatrix");
  find(gl_->popMatrix, "glPopMatrix");
  find(gl_->loadIdentity, "glLoadIdentity");
  find(gl_->ortho, "glOrtho");
  find(gl_->viewport, "glViewport");
  find(gl_->disable, "glDisable");
  find(gl_->color3f, "glColor3f");
  find(gl_->rasterPos2i, "glRasterPos2i");
  if (!all) return false;
  // XScreenSaver's hacks use a bold sans font; "fixed" is on every server.
  for (const char* name : {"-*-helvetica-bold-r-normal-*-*-180-*-*-*-*-iso8859-1", "fixed"})
    if ((font_ = XLoadQueryFont(dpy_, name))) break;
  if (!font_) return false;
  const unsigned first = 32, count = 95;  // printable ASCII
  const GLuint base = gl_->genLists(GLsizei(count));
  if (!base) return false;
  gl_->useXFont(font_->fid, int(first), int(count), int(base));
  // Offset so that a character's code selects its list directly: with base 1, 'A' (65) calls list
  // 1 - 32 + 65 = 34. The subtraction may wrap below zero, and adding the code wraps it back.
  listBase_ = base - first;
  ready_ = true;
  return true;
}

void FpsOverlay::draw(int width, int height) {
  const auto now = std::chrono::steady_clock::now();
  if (frames_ == 0 && !measured_) since_ = now;
  ++frames_;
  const double seconds = std::chrono::duration<double>(now - since_).count();
  if (seconds >= 1.0) {
    // The rate counts intervals, not frames: 61 frames over 1.0 s span 60 intervals and give 60.0.
    // The frame that closes one window also opens the next, hence the restart at 1.
    rate_ = (frames_ - 1) / seconds;
    measured_ = true;
    recorded_ = false;
    frames_ = 1;
    since_ = now;
  }
  // Comes after the counting, so the measurement goes on even where nothing can be drawn.
  if (!prepare()) return;

  const std::string line = text(rate_, measured_);
  if (record_ && !recorded_) {
    // With diagnostics on, the very text drawn, once per measurement.
    std::fprintf(stderr, "fps overlay: %s\n", line.c_str());
    std::fflush(stderr);
    recorded_ = true;
  }
  const int x = 10, y = 10 + font_->descent;
  // Saves the viewport, matrix mode, list base, colour and enables changed below. The matrices
  // themselves are not attributes, so each is pushed on its own stack.
  gl_->pushAttrib(GL_ALL_ATTRIB_BITS);
  gl_->matrixMode(GL_PROJECTION);
  gl_->pushMatrix();
  gl_->loadIdentity();
  gl_->viewport(0, 0, width, height);
  // One unit per pixel with the origin at the bottom left, so the font's pixel metrics serve as
  // coordinates.
  gl_->ortho(0, width, 0, height, -1, 1);
  gl_->matrixMode(GL_MODELVIEW);
  gl_->pushMatrix();
  gl_->loadIdentity();
  for (GLenum cap : {GL_LIGHTING, GL_TEXTURE_2D, GL_DEPTH_TEST, GL_BLEND, GL_FOG, GL_ALPHA_TEST, GL_CULL_FACE})
    gl_->disable(cap);
  gl_->listBase(listBase_);
  // Each character at the place the font's metrics give it: some servers'
  // glyphs for a space carry no advance.  A dark shadow keeps the text
  // readable over the bright parts.
  const auto write = [&](int left, int bottom) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      gl_->rasterPos2i(left + XTextWidth(font_, line.data(), int(i)), bottom);
      gl_->callLists(1, GL_UNSIGNED_BYTE, line.data() + i);
    }
  };
  // The raster position takes the current colour when it is set, so each colour must come before
  // its write().
  gl_->color3f(0, 0, 0);
  write(x + 1, y - 1);
  gl_->color3f(1, 1, 0.2f);
  write(x, y);
  // Modelview is still the current matrix mode, so it is popped first; popAttrib() comes last
  // because it also brings back the caller's matrix mode.
  gl_->popMatrix();
  gl_->matrixMode(GL_PROJECTION);
  gl_->popMatrix();
  gl_->popAttrib();
}

}  // namespace x11
