// Where run mode's black covers go, the rule both shells share: over every
// monitor's area that the primary does not show, never over the primary's
// own, each rectangle once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/monitor_covers.h"

namespace app {

// Lives in namespace app because GoogleTest finds PrintTo by looking in the namespace of the
// argument's type; from elsewhere a failed comparison of rectangles would not print them in this
// form.
void PrintTo(const ScreenRect& r, std::ostream* os) {
  *os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

}  // namespace app

using app::coverRects;
using app::MonitorArea;
using app::ScreenRect;

namespace {

// The left and top edges belong to the rectangle, the right and bottom ones do not: one 800 wide
// at x = 0 holds x = 799 but not 800. Rectangles that merely touch therefore share no pixel, which
// the counts in both tests rely on.
bool inside(const ScreenRect& r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// An empty list gives an empty string, so a failure message that ends with nothing after its label
// means no covers at all.
std::string describe(const std::vector<ScreenRect>& rects) {
  std::string s;
  for (const auto& r : rects)
    s += "[" + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
         std::to_string(r.y) + "] ";
  return s;
}

}  // namespace

TEST(CoverRects, EachArrangement) {
  const ScreenRect big = {0, 0, 1024, 768};
  struct Case {
    const char* what;
    std::vector<MonitorArea> monitors;
    std::vector<ScreenRect> covers;  // worked out by hand
  };
  // The expected lists are compared in order, so they also pin how an area is cut around the
  // primary: full-width strips above and below first, then left and right pieces only as tall as
  // the shared rows. With an 800x600 primary at (100,100) inside 1024x768, the primary ends at x =
  // 900 and y = 700, which leaves 100 rows above, 768 - 700 = 68 below, 100 columns left and 1024
  // - 900 = 124 right.
  const Case cases[] = {
      {"one monitor", {{big, true}}, {}},
      {"side by side, the primary switched", {{{0, 0, 800, 600}, true}, {{1024, 0, 1024, 768}, false}},
       {{1024, 0, 1024, 768}}},
      {"side by side", {{big, true}, {{1024, 0, 1024, 768}, false}}, {{1024, 0, 1024, 768}}},
      {"the primary not leftmost", {{{-1024, 0, 1024, 768}, false}, {big, true}}, {{-1024, 0, 1024, 768}}},
      {"a mirror of the same size", {{big, true}, {big, false}}, {}},
      {"a mirror that kept the larger mode", {{{0, 0, 800, 600}, true}, {big, false}},
       {{0, 600, 1024, 168}, {800, 0, 224, 600}}},
      {"partly over the primary (at +512)", {{{0, 0, 800, 600}, true}, {{512, 0, 1024, 768}, false}},
       {{512, 600, 1024, 168}, {800, 0, 736, 600}}},
      {"partly overlapping, same size", {{big, true}, {{512, 0, 1024, 768}, false}}, {{1024, 0, 512, 768}}},
      {"overlapping below and left", {{big, true}, {{-200, 500, 1000, 768}, false}},
       {{-200, 768, 1000, 500}, {-200, 500, 200, 268}}},
      {"inside the primary", {{big, true}, {{100, 100, 800, 600}, false}}, {}},
      {"the primary inside another",
       {{{100, 100, 800, 600}, true}, {big, false}},
       {{0, 0, 1024, 100}, {0, 700, 1024, 68}, {0, 100, 100, 600}, {900, 100, 124, 600}}},
      {"the primary in the middle, not leftmost",
       {{{0, 0, 1024, 768}, false}, {{1024, 0, 800, 600}, true}, {{2048, 0, 800, 600}, false}},
       {{0, 0, 1024, 768}, {2048, 0, 800, 600}}},
      {"three monitors, one mirrored", {{big, false}, {big, true}, {{1024, 0, 800, 600}, false}},
       {{1024, 0, 800, 600}}},
      {"two mirrors of each other beside it",
       {{{0, 0, 800, 600}, true}, {{800, 0, 800, 600}, false}, {{800, 0, 800, 600}, false}},
       {{800, 0, 800, 600}}},
      {"below the primary", {{{0, 0, 800, 600}, true}, {{0, 600, 800, 600}, false}}, {{0, 600, 800, 600}}},
      {"two Xinerama heads", {{{0, 0, 800, 600}, true}, {{800, 0, 800, 600}, false}}, {{800, 0, 800, 600}}},
      {"no primary: nothing covered", {{big, false}, {{1024, 0, 1024, 768}, false}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ScreenRect> covers = coverRects(c.monitors);
    EXPECT_EQ(covers, c.covers) << describe(covers);
    const MonitorArea* primary = nullptr;
    // Should several monitors be marked primary, the first in the list counts as the scene.
    for (const MonitorArea& m : c.monitors)
      if (m.primary && !primary) primary = &m;
    // Without a primary there is no scene to measure against and the expected list is empty, so
    // the pixel check, which wants every other pixel covered, would fail here.
    if (!primary) continue;
    // Pixel by pixel: every pixel another monitor shows is the scene's or
    // under a cover, and no cover lies on the scene.
    for (const MonitorArea& m : c.monitors) {
      const ScreenRect& r = m.rect;
      for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
          const bool scene = inside(primary->rect, x, y);
          int covered = 0;
          for (const ScreenRect& cover : covers) covered += inside(cover, x, y);
          // A scene pixel must have no cover, any other at least one. Overlapping covers pass this
          // check; it is the comparison with the list above that catches them.
          if (scene ? covered != 0 : covered == 0) {
            ADD_FAILURE() << "pixel " << x << "," << y << (scene ? " of the scene under a cover" : " uncovered");
            // Ends the row loop as well, since the break leaves only the column loop. Each monitor
            // then reports one bad pixel instead of up to 1024 x 768 of them.
            y = r.y + r.height;
            break;
          }
        }
      }
    }
  }
}

// Every layout of two monitors on a small grid: each point of the other
// monitor is covered exactly once unless the primary shows it, and no cover
// reaches into the primary (the scene would be hidden there).
TEST(CoverRects, CoversExactlyWhatThePrimaryDoesNotShow) {
  // Holds the points 2 to 4 of a grid running from 0 to 6, so two free points remain on every side
  // and the other monitor can miss, touch, overlap, enclose or lie within it.
  const ScreenRect primary = {2, 2, 3, 3};
  // The size limits keep the other monitor inside the grid: 7 + 6 + ... + 1 = 28 spans per axis,
  // 28 x 28 = 784 layouts.
  for (int left = 0; left < 7; ++left)
    for (int top = 0; top < 7; ++top)
      for (int width = 1; width <= 7 - left; ++width)
        for (int height = 1; height <= 7 - top; ++height) {
          const ScreenRect other = {left, top, width, height};
          // The primary comes second here, so the result has to follow its flag and not its place
          // in the list.
          const auto covers = coverRects({{other, false}, {primary, true}});
          for (int x = 0; x < 7; ++x)
            for (int y = 0; y < 7; ++y) {
              int covering = 0;
              for (const auto& r : covers) covering += inside(r, x, y);
              // For another monitor of 4x4 at (0,0), point (1,3) needs one cover, while (3,3) is
              // shown by the primary and needs none.
              const bool wanted = inside(other, x, y) && !inside(primary, x, y);
              ASSERT_EQ(covering, wanted ? 1 : 0)
                  << "point " << x << "," << y << " with the other monitor at " << describe({other}) << "covers "
                  << describe(covers);
            }
        }
}
