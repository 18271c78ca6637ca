/*
 * Ties an OpenGL context to a window: attach() takes the window's device context, fetches the wgl
 * routines, sets a pixel format and only then creates the context, an order WGL demands. Later
 * calls work on the stored handles, and those that need a context do nothing without one.
 * destroy() undoes it all in reverse and is also run by the destructor.
 */
#include "platform/win32/gl_context.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "app/host.h"
#include "platform/win32/message_box.h"
#include "platform/win32/pixel_format.h"

namespace win32 {

GlViewer::~GlViewer() { destroy(); }

void GlViewer::attach(HWND window, const render::SceneView* view) {
  window_ = window;
  dc_ = GetDC(window_);
  // The window and its device context are already stored, so requestRepaint() and pixelsPerInchX()
  // work even without OpenGL.
  if (!view) return;
  createContext_ = reinterpret_cast<CreateContextFn>(view->systemSymbol("wglCreateContext"));
  makeCurrent_ = reinterpret_cast<MakeCurrentFn>(view->systemSymbol("wglMakeCurrent"));
  deleteContext_ = reinterpret_cast<DeleteContextFn>(view->systemSymbol("wglDeleteContext"));
  if (!createContext_ || !makeCurrent_ || !deleteContext_) return;
  choosePixelFormat();
  context_ = createContext_(dc_);
  // On a throw the handles stay in the fields, where destroy() finds and releases them.
  if (!context_ || !makeCurrent_(dc_, context_))
    throw app::HostError("Could not make an OpenGL drawing context (" + lastErrorText() + ")");
}

void GlViewer::makeCurrent() {
  if (context_) makeCurrent_(dc_, context_);
}

void GlViewer::choosePixelFormat() {
  std::vector<PixelFormatInfo> offered;
  PIXELFORMATDESCRIPTOR pfd = {};
  // The return value is the highest format index, whichever format was asked about; indexes start
  // at 1, which leaves 0 free to mean none.
  const int count = DescribePixelFormat(dc_, 1, sizeof pfd, &pfd);
  for (int i = 1; i <= count; ++i) {
    if (!DescribePixelFormat(dc_, i, sizeof pfd, &pfd)) continue;
    PixelFormatInfo f;
    f.index = i;
    f.drawToWindow = pfd.dwFlags & PFD_DRAW_TO_WINDOW;
    f.supportOpenGL = pfd.dwFlags & PFD_SUPPORT_OPENGL;
    f.doubleBuffer = pfd.dwFlags & PFD_DOUBLEBUFFER;
    f.rgba = pfd.iPixelType == PFD_TYPE_RGBA;
    // Only a generic format without the accelerated flag is pure software; one with both flags
    // still counts as accelerated.
    f.accelerated = !(pfd.dwFlags & PFD_GENERIC_FORMAT) || (pfd.dwFlags & PFD_GENERIC_ACCELERATED);
    // Alpha bits count towards the 32 colour bits, as a 32-bit RGBA pixel.
    f.colorBits = pfd.cColorBits + (pfd.cColorBits == 24 ? pfd.cAlphaBits : 0);
    f.depthBits = pfd.cDepthBits;
    f.stencilBits = pfd.cStencilBits;
    offered.push_back(f);
  }
  int index = pickPixelFormat(offered);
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
  // pfd still holds the last format listed, so it is filled again for the chosen one. Windows lets
  // a window's pixel format be set only once.
  if (index == 0 || !DescribePixelFormat(dc_, index, sizeof pfd, &pfd) || !SetPixelFormat(dc_, index, &pfd))
    throw app::HostError("Could not set the drawing buffer's pixel format (" + lastErrorText() + ")");
  // The driver's own figure, without the alpha bits added for the choice above.
  colorBits_ = pfd.cColorBits;
}

void GlViewer::destroy() {
  if (context_) {
    // The context is released from the thread before it is deleted, and deleted before its device
    // context goes.
    makeCurrent_(nullptr, nullptr);
    deleteContext_(context_);
    context_ = nullptr;
  }
  if (window_ && dc_) ReleaseDC(window_, dc_);
  // Cleared handles make a second call, such as the destructor's, do nothing.
  dc_ = nullptr;
  window_ = nullptr;
}

void GlViewer::requestRepaint() {
  // Windows keeps one update region and sends one WM_PAINT for it when the
  // thread is otherwise idle: requests made meanwhile merge.
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

int GlViewer::pixelsPerInchX() const {
  // With no window yet the screen's device context is borrowed, and only that one is given back
  // below.
  HDC dc = window_ ? dc_ : GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  if (!window_) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

void GlViewer::swapBuffers() {
  if (context_) SwapBuffers(dc_);
}

}  // namespace win32
