/*
 * Answers density questions with the per-monitor user32 calls where the system has them, and
 * otherwise with older calls and the screen's own density. Each entry point is looked up once, on
 * first use, and kept in a static; a null pointer selects the fallback.
 */
#include "platform/win32/dpi.h"

namespace win32 {
namespace {

template <typename F>
F user32Entry(const char* name) {
  // GetModuleHandleA takes no reference, so there is nothing to free.
  static HMODULE user32 = GetModuleHandleA("user32.dll");
  return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

unsigned screenDpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? unsigned(dpi) : kDesignDpi;
}

}  // namespace

unsigned windowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = user32Entry<GetDpiForWindowFn>("GetDpiForWindow");
  // A result of 0 means the call failed, for instance on an invalid window, and the screen's
  // density is used instead.
  if (window && getDpiForWindow)
    if (const UINT dpi = getDpiForWindow(window)) return dpi;
  return screenDpi();
}

SIZE frameSizeFor(int width, int height, DWORD style, DWORD exStyle, unsigned dpi) {
  using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = user32Entry<AdjustForDpiFn>("AdjustWindowRectExForDpi");
  RECT rc = {0, 0, width, height};
  if (!adjustForDpi || !adjustForDpi(&rc, style, FALSE, exStyle, dpi)) AdjustWindowRectEx(&rc, style, FALSE, exStyle);
  // The adjusted rectangle grows outwards from the client area, so left and top are usually
  // negative and the size is the difference.
  return {rc.right - rc.left, rc.bottom - rc.top};
}

int systemMetricForDpi(int index, unsigned dpi) {
  using MetricForDpiFn = int(WINAPI*)(int, UINT);
  static const auto metricForDpi = user32Entry<MetricForDpiFn>("GetSystemMetricsForDpi");
  if (metricForDpi) return metricForDpi(index, dpi);
  // The plain metric is for the screen's density, so it is scaled from there: 17 at 96 becomes 34
  // at 192.
  return MulDiv(GetSystemMetrics(index), int(dpi), int(screenDpi()));
}

}  // namespace win32
