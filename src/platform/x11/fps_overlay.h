#pragma once
// -fps: the frame rate written in the lower left corner of each frame, as
// XScreenSaver's hacks show it.  Drawn after the scene and before the
// buffer swap with the X core font (glXUseXFont); it saves and restores
// every GL state it touches, so the scene's drawing is not affected, and it
// reads the clock only to count frames, never to steer the motion.

#include <X11/Xlib.h>

#include <chrono>
#include <string>

namespace x11 {

class FpsOverlay {
 public:
  // resolve finds a GL or glX entry point of the loaded GL library.
  using Resolve = void* (*)(const char* name, const void* from);
  FpsOverlay(Display* dpy, Resolve resolve, const void* from);
  ~FpsOverlay();
  FpsOverlay(const FpsOverlay&) = delete;
  FpsOverlay& operator=(const FpsOverlay&) = delete;

  // Counts a frame and draws the text over a width x height frame; the
  // drawing context must be current.  Without the font or the entry
  // points it draws nothing.
  void draw(int width, int height);

  // The text shown: "FPS: 59.9", "FPS: ..." before the first second ends.
  // With SAVER_DIAGNOSTICS=1 each new text is also written to standard
  // error as "fps overlay: FPS: 59.9", when first drawn.
  static std::string text(double framesPerSecond, bool measured);

 private:
  struct Gl;
  bool prepare();

  Display* dpy_;
  Resolve resolve_;
  const void* from_;
  Gl* gl_ = nullptr;
  XFontStruct* font_ = nullptr;
  unsigned listBase_ = 0;
  bool tried_ = false;
  bool ready_ = false;
  int frames_ = 0;
  double rate_ = 0;
  bool measured_ = false;
  // SAVER_DIAGNOSTICS=1: each new text goes to standard error as drawn.
  bool record_ = false;
  bool recorded_ = false;
  std::chrono::steady_clock::time_point since_{};
};

}  // namespace x11
