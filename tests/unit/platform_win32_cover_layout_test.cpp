// Where run mode's black covers go: over every monitor's area that the
// primary does not show, never over the primary's own.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/monitor_covers.h"

using win32::coverRectangles;
using win32::MonitorArea;
using win32::ScreenRect;

namespace {

bool inside(const ScreenRect& r, long x, long y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

std::string describe(const std::vector<ScreenRect>& rects) {
  std::string s;
  for (const auto& r : rects)
    s += "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + "] ";
  return s;
}

}  // namespace

TEST(CoverLayout, Arrangements) {
  const ScreenRect primary = {0, 0, 1024, 768};
  struct Case {
    const char* what;
    std::vector<MonitorArea> monitors;
    std::vector<ScreenRect> expected;
  };
  const Case cases[] = {
      {"one monitor", {{primary, true}}, {}},
      {"side by side", {{primary, true}, {{1024, 0, 2048, 768}, false}}, {{1024, 0, 2048, 768}}},
      {"primary not leftmost", {{{-1024, 0, 0, 768}, false}, {primary, true}}, {{-1024, 0, 0, 768}}},
      {"mirrored", {{primary, true}, {primary, false}}, {}},
      {"inside the primary", {{primary, true}, {{100, 100, 900, 700}, false}}, {}},
      {"partly overlapping", {{primary, true}, {{512, 0, 1536, 768}, false}}, {{1024, 0, 1536, 768}}},
      {"overlapping below and left",
       {{primary, true}, {{-200, 500, 800, 1268}, false}},
       {{-200, 768, 800, 1268}, {-200, 500, 0, 768}}},
      // The primary switched to 800 x 600 while a clone keeps 1024 x 768.
      {"clone larger than the primary",
       {{{0, 0, 800, 600}, true}, {primary, false}},
       {{0, 600, 1024, 768}, {800, 0, 1024, 600}}},
      {"primary in the middle of a larger one",
       {{{100, 100, 900, 700}, true}, {primary, false}},
       {{0, 0, 1024, 100}, {0, 700, 1024, 768}, {0, 100, 100, 700}, {900, 100, 1024, 700}}},
      {"three monitors, one mirrored",
       {{primary, false}, {primary, true}, {{1024, 0, 1824, 600}, false}},
       {{1024, 0, 1824, 600}}},
      {"no primary: nothing covered", {{primary, false}, {{1024, 0, 2048, 768}, false}}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(coverRectangles(c.monitors), c.expected) << c.what << ": " << describe(coverRectangles(c.monitors));
}

// Every layout of two monitors on a small grid: each point of the other
// monitor is covered unless the primary shows it, and no cover reaches into
// the primary (the scene would be hidden there).
TEST(CoverLayout, CoversExactlyWhatThePrimaryDoesNotShow) {
  const ScreenRect primary = {2, 2, 5, 5};
  for (long left = 0; left < 7; ++left)
    for (long top = 0; top < 7; ++top)
      for (long width = 1; width <= 7 - left; ++width)
        for (long height = 1; height <= 7 - top; ++height) {
          const ScreenRect other = {left, top, left + width, top + height};
          const auto covers = coverRectangles({{other, false}, {primary, true}});
          for (long x = 0; x < 7; ++x)
            for (long y = 0; y < 7; ++y) {
              int covering = 0;
              for (const auto& r : covers) covering += inside(r, x, y);
              const bool wanted = inside(other, x, y) && !inside(primary, x, y);
              ASSERT_EQ(covering, wanted ? 1 : 0)
                  << "point " << x << "," << y << " with the other monitor at " << describe({other}) << "covers "
                  << describe(covers);
            }
        }
}
