/*
 * Runs an OpenGL context on a window and handles the window messages that concern it. attach()
 * sets the context up; from then on the owner passes messages to handleMessage(), which turns
 * WM_PAINT into a paint() call and a press and release of the left button into onClick. paint()
 * makes the context current, has onPaint draw, swaps the buffers and then calls onFrameShown.
 * Without a context, paint messages are still answered but nothing is drawn.
 */
#include "platform/win32/gl_viewer.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/pixel_format.h"

namespace win32 {

std::string LastErrorText() {
  // Read first, because the calls below may change the last error.
  const DWORD code = GetLastError();
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // A code without a system text still gives a readable line with its number.
  std::string s = n && text ? std::string(text, n) : "System Error.  Code: " + std::to_string(code) + ".";
  if (text) LocalFree(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

GlViewer::~GlViewer() { destroy(); }

void GlViewer::attach(HWND window, const render::GlApi* gl) {
  window_ = window;
  dc_ = GetDC(window_);
  // Returning here keeps the window usable for messages and clicks, with no context and so no
  // drawing.
  if (!gl) return;
  createContext_ = reinterpret_cast<CreateContextFn>(gl->systemSymbol("wglCreateContext"));
  makeCurrent_ = reinterpret_cast<MakeCurrentFn>(gl->systemSymbol("wglMakeCurrent"));
  deleteContext_ = reinterpret_cast<DeleteContextFn>(gl->systemSymbol("wglDeleteContext"));
  // All three routines are needed, so a library that lacks one is treated like no library at all.
  if (!createContext_ || !makeCurrent_ || !deleteContext_) return;
  choosePixelFormat();
  context_ = createContext_(dc_);
  // If this throws, the handles already stored are left for destroy() to release.
  if (!context_ || !makeCurrent_(dc_, context_)) throw std::runtime_error(LastErrorText());
}

void GlViewer::makeCurrent() {
  if (context_) makeCurrent_(dc_, context_);
}

void GlViewer::choosePixelFormat() {
  std::vector<PixelFormatInfo> offered;
  PIXELFORMATDESCRIPTOR pfd = {};
  const int count = DescribePixelFormat(dc_, 1, sizeof pfd, &pfd);
  for (int i = 1; i <= count; ++i) {
    // A format that cannot be described is skipped; f.index keeps the system's number, so gaps in
    // the list do not shift the choice.
    if (!DescribePixelFormat(dc_, i, sizeof pfd, &pfd)) continue;
    PixelFormatInfo f;
    f.index = i;
    f.drawToWindow = pfd.dwFlags & PFD_DRAW_TO_WINDOW;
    f.supportOpenGL = pfd.dwFlags & PFD_SUPPORT_OPENGL;
    f.doubleBuffer = pfd.dwFlags & PFD_DOUBLEBUFFER;
    f.rgba = pfd.iPixelType == PFD_TYPE_RGBA;
    f.accelerated = !(pfd.dwFlags & PFD_GENERIC_FORMAT) || (pfd.dwFlags & PFD_GENERIC_ACCELERATED);
    // Alpha bits count towards the 32 colour bits, as a 32-bit RGBA pixel.
    f.colorBits = pfd.cColorBits + (pfd.cColorBits == 24 ? pfd.cAlphaBits : 0);
    f.depthBits = pfd.cDepthBits;
    f.stencilBits = pfd.cStencilBits;
    offered.push_back(f);
  }
  // A result of 0 stands for no choice, as the system's indexes start at 1.
  int index = PickPixelFormat(offered);
  if (index == 0) {
    // Nothing described: let the driver pick from the plain request.
    PIXELFORMATDESCRIPTOR want = {};
    want.nSize = sizeof want;
    want.nVersion = 1;
    want.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    want.iPixelType = PFD_TYPE_RGBA;
    want.cColorBits = kWantedColorBits;
    want.cDepthBits = kWantedDepthBits;
    want.iLayerType = PFD_MAIN_PLANE;
    index = ChoosePixelFormat(dc_, &want);
  }
  // The descriptor is read again because pfd holds whichever format was listed last. The format
  // has to be set before the context is created, and a window accepts only one.
  if (index == 0 || !DescribePixelFormat(dc_, index, sizeof pfd, &pfd) || !SetPixelFormat(dc_, index, &pfd))
    throw std::runtime_error(LastErrorText());
  colorBits_ = pfd.cColorBits;
  depthBits_ = pfd.cDepthBits;
}

void GlViewer::destroy() {
  if (context_) {
    // Nothing may be current when the context is deleted, and the device context has to outlast
    // both steps.
    makeCurrent_(nullptr, nullptr);
    deleteContext_(context_);
    context_ = nullptr;
  }
  if (window_ && dc_) ReleaseDC(window_, dc_);
  dc_ = nullptr;
  window_ = nullptr;
}

void GlViewer::requestRepaint() {
  // Windows keeps one update region and sends one WM_PAINT for it when the
  // thread is otherwise idle: requests made meanwhile merge.
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

int GlViewer::pixelsPerInchX() const {
  // Before attach() the screen stands in for the window; its borrowed device context is released,
  // while the window's is kept until destroy().
  HDC dc = window_ ? dc_ : GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  if (!window_) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

void GlViewer::paint() {
  PAINTSTRUCT ps;
  // This pair clears the update region even when nothing is drawn below; otherwise Windows would
  // keep sending WM_PAINT.
  BeginPaint(window_, &ps);
  EndPaint(window_, &ps);
  // painting_ stops a paint that arrives while onPaint is still running, for instance from a
  // message loop inside it.
  if (painting_ || !IsWindowVisible(window_) || !context_ || !onPaint) return;
  painting_ = true;
  RECT rc;
  GetClientRect(window_, &rc);
  makeCurrent_(dc_, context_);
  // A window shrunk to nothing still reports at least 1 by 1, so a callback may divide by the
  // height.
  onPaint(rc.right > 1 ? rc.right : 1, rc.bottom > 1 ? rc.bottom : 1);
  SwapBuffers(dc_);
  painting_ = false;
  // Called with painting_ already cleared, so the callback may itself cause another paint.
  if (onFrameShown) onFrameShown();
}

// Returns true when the message is dealt with and result is the answer to give; false leaves the
// message to the caller.
bool GlViewer::handleMessage(UINT message, WPARAM wp, LPARAM lp, LRESULT& result) {
  result = 0;
  if (!window_) return false;
  switch (message) {
    case WM_ERASEBKGND:
      // Every paint draws a whole frame.
      result = 1;
      return true;
    case WM_PAINT:
      paint();
      return true;
    case WM_LBUTTONDOWN:
      leftDown_ = true;
      // Capture brings the release here even when the pointer has left the window by then.
      SetCapture(window_);
      return true;
    case WM_LBUTTONUP: {
      // A click is a press and a release over the viewer, as a button's is.
      const bool wasDown = leftDown_;
      // The old state is copied first because ReleaseCapture sends WM_CAPTURECHANGED, whose case
      // below clears leftDown_ too.
      leftDown_ = false;
      ReleaseCapture();
      RECT rc;
      GetClientRect(window_, &rc);
      // Under capture the pointer can be left of or above the window, so the halves are read as
      // signed: 0xFFFB is -5, not 65531.
      const POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
      if (wasDown && PtInRect(&rc, p) && onClick) onClick();
      return true;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture, so the press is dropped and a later release is no click.
      leftDown_ = false;
      return true;
  }
  return false;
}

}  // namespace win32
