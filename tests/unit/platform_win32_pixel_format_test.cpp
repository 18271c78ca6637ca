// The viewer's pixel format: the exact request, else the nearest usable one.
#include <gtest/gtest.h>

#include "platform/win32/pixel_format.h"

using win32::pickPixelFormat;
using win32::PixelFormatInfo;

namespace {

// Sets the three flags a format needs to be picked at all; accelerated keeps its default, which
// the software case overrides.
PixelFormatInfo usable(int index, int color, int depth, int stencil = 0, bool dbl = true) {
  PixelFormatInfo f;
  f.index = index;
  f.drawToWindow = f.supportOpenGL = f.rgba = true;
  f.doubleBuffer = dbl;
  f.colorBits = color;
  f.depthBits = depth;
  f.stencilBits = stencil;
  return f;
}

}  // namespace

TEST(pickPixelFormat, ChoosesTheNearestOffered) {
  struct Case {
    const char* what;
    std::vector<PixelFormatInfo> formats;
    int expected;
  };
  // Has its rival's bits and the lower index, which would win a tie, so only the missing
  // acceleration can make it lose.
  PixelFormatInfo software = usable(2, 32, 32);
  software.accelerated = false;
  // This format and the next two fail one flag each but have the full 32 and 32 bits, so index 9
  // with 16 and 16 wins only if they are skipped.
  PixelFormatInfo noWindow = usable(1, 32, 32);
  noWindow.drawToWindow = false;
  PixelFormatInfo palette = usable(2, 32, 32);
  palette.rgba = false;
  PixelFormatInfo noGl = usable(3, 32, 32);
  noGl.supportOpenGL = false;
  // The expected number is the format's index field, not its place in the list, and 0 means none.
  // Depth counts by its distance from 32: 24 and 40 are both 8 away, and the larger wins.
  const std::vector<Case> cases = {
      {"exact request among others", {usable(1, 16, 16), usable(2, 32, 24, 8), usable(3, 32, 32)}, 3},
      {"double buffer outranks exact bits", {usable(1, 32, 32, 0, false), usable(2, 16, 16)}, 2},
      {"colour bits before depth bits", {usable(1, 24, 32), usable(2, 32, 16)}, 2},
      {"no stencil preferred at equal depth", {usable(1, 32, 24, 8), usable(2, 32, 24, 0)}, 2},
      {"more depth beats as much less", {usable(1, 32, 24), usable(2, 32, 40)}, 2},
      {"24 depth beats 16 depth", {usable(1, 32, 16), usable(2, 32, 24, 8)}, 2},
      {"accelerated beats software", {software, usable(3, 32, 32)}, 3},
      {"equal formats: the lower index", {usable(4, 32, 24), usable(7, 32, 24)}, 4},
      {"single buffer when nothing else", {usable(5, 32, 24, 0, false)}, 5},
      {"unusable formats are skipped", {noWindow, palette, noGl, usable(9, 16, 16)}, 9},
      {"nothing usable", {noWindow, palette, noGl}, 0},
      {"nothing offered", {}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pickPixelFormat(c.formats), c.expected) << c.what;
  }
}
