#pragma once
// Choice of the viewer's pixel format: the exact request when the driver
// offers it, otherwise the nearest format that can still draw.

#include <vector>

namespace win32 {

// The fields of a driver's pixel format that the choice looks at.
struct PixelFormatInfo {
  int index = 0;  // 1-based, as DescribePixelFormat counts
  bool drawToWindow = false;
  bool supportOpenGL = false;
  bool rgba = false;
  bool doubleBuffer = false;
  bool accelerated = true;  // not the generic software renderer
  int colorBits = 0;
  int depthBits = 0;
  int stencilBits = 0;
};

// What the viewer asks for: double buffer, RGBA, 32 colour bits, 32 depth
// bits and no stencil.
inline constexpr int kWantedColorBits = 32;
inline constexpr int kWantedDepthBits = 32;

// The index of the nearest usable format, or 0 when none can draw into a
// window with OpenGL in RGBA.  Nearness, most important first: double
// buffering, colour bits, depth bits (more is better than as much less),
// stencil bits (none wanted), hardware acceleration, then the lower index.
int pickPixelFormat(const std::vector<PixelFormatInfo>& formats);

}  // namespace win32
