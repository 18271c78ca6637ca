// The glyph font as numbers: glyph rectangles, text layout and placement.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scene/font_layout.h"

using namespace scene;

namespace {

BitmapFont clockFont() {
  BitmapFont f;
  f.CharWidth = 30, f.CharHeight = 30;
  f.GlyphsIntervalX = 1, f.GlyphsIntervalY = 1;
  f.HSpace = 3, f.VSpace = 6;
  f.Ranges = {{32, 63, 0}};
  return f;
}

constexpr int kSheetW = 248, kSheetH = 124;

std::vector<GlyphQuad> layout(const std::string& text, TextAlignment a = TextAlignment::taLeftJustify,
                              TextLayout l = TextLayout::tlTop) {
  std::vector<GlyphQuad> q;
  layoutText(clockFont(), kSheetW, kSheetH, text, a, l, q);
  return q;
}

// The glyph of a quad, found back from its texture rectangle's left edge
// and top edge (cells are 31 sheet pixels apart, 8 to a row).
int glyphOf(const GlyphQuad& q) {
  const int col = int(q.tex.left * 256 / 31 + 0.5f);
  const int row = int((1 - q.tex.top) * 128 / 31 + 0.5f);
  return row * 8 + col;
}

}  // namespace

TEST(FontLayout, PowersOfTwoOfTheSheet) {
  EXPECT_EQ(powerOfTwoAtLeast(248), 256);
  EXPECT_EQ(powerOfTwoAtLeast(124), 128);
  EXPECT_EQ(powerOfTwoAtLeast(128), 128);
  EXPECT_EQ(powerOfTwoAtLeast(1), 1);
}

TEST(FontLayout, GlyphRectanglesOfDigitZeroAndColon) {
  const BitmapFont f = clockFont();
  struct Case {
    char c;
    float left, top, right, bottom;
  };
  for (const Case& c : {Case{'0', 0.000195f, 0.515234f, 0.113086f, 0.289453f},
                        Case{':', 0.242383f, 0.273047f, 0.355273f, 0.047266f}}) {
    SCOPED_TRACE(c.c);
    const TexRect r = glyphRect(f, kSheetW, kSheetH, glyphFor(f, c.c));
    EXPECT_NEAR(r.left, c.left, 1e-6);
    EXPECT_NEAR(r.top, c.top, 1e-6);
    EXPECT_NEAR(r.right, c.right, 1e-6);
    EXPECT_NEAR(r.bottom, c.bottom, 1e-6);
  }
}

TEST(FontLayout, RangesMapFirstMatchAndLeaveOthersWithout) {
  BitmapFont f = clockFont();
  EXPECT_EQ(glyphFor(f, ' '), 0);
  EXPECT_EQ(glyphFor(f, '?'), 31);
  EXPECT_EQ(glyphFor(f, 'A'), -1);
  EXPECT_EQ(glyphFor(f, 31), -1);
  f.Ranges = {{48, 57, 100}, {40, 60, 0}};
  EXPECT_EQ(glyphFor(f, '5'), 105);  // the first range that holds it wins
  EXPECT_EQ(glyphFor(f, ':'), 18);
}

TEST(FontLayout, ClockTextCoversItsBlockOnTheScreen) {
  const auto q = layout("00:00:00");
  ASSERT_EQ(q.size(), 8u);
  // Digits 0 to 7 sit in sheet row 2, 8, 9 and the colon in row 3.
  const int expected[] = {16, 16, 26, 16, 16, 26, 16, 16};
  for (size_t i = 0; i < q.size(); ++i) {
    EXPECT_EQ(glyphOf(q[i]), expected[i]) << i;
    EXPECT_FLOAT_EQ(q[i].u0, 33.0f * i);
    EXPECT_FLOAT_EQ(q[i].u1 - q[i].u0, 29);
    EXPECT_FLOAT_EQ(q[i].v0, 0);
    EXPECT_FLOAT_EQ(q[i].v1, -29);
  }
  const PixelPoint tl = placeOnScreen(q.front().u0, q.front().v0, 300, 550, 0.8f, 0.8f, 0);
  const PixelPoint br = placeOnScreen(q.back().u1, q.back().v1, 300, 550, 0.8f, 0.8f, 0);
  EXPECT_FLOAT_EQ(tl.x, 300);
  EXPECT_FLOAT_EQ(tl.y, 550);
  EXPECT_NEAR(br.x, 508, 1e-4);
  EXPECT_NEAR(br.y, 573.2, 1e-4);
}

TEST(FontLayout, BlankAndUnmappedCharactersStillAdvance) {
  struct Case {
    std::string text;
    std::vector<int> glyphs;   // drawn, in order
    std::vector<float> u0;     // their pen positions
  };
  const Case cases[] = {
      // 12-hour time with a designator: the space and both letters are blank.
      {"9:05:07 PM", {25, 26, 16, 21, 26, 16, 23}, {0, 33, 66, 99, 132, 165, 198}},
      // A full stop separator is a blank cell of the range: its quad is
      // drawn (glyph 14) but its cell holds no ink.
      {"12.34.56", {17, 18, 14, 19, 20, 14, 21, 22}, {0, 33, 66, 99, 132, 165, 198, 231}},
      // Control codes other than 13 neither draw nor advance.
      {std::string("1\t2\x01" "3"), {17, 18, 19}, {0, 33, 66}},
      // Code 0 of the text is a control code too.
      {std::string("4\0" "5", 3), {20, 21}, {0, 33}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto q = layout(c.text);
    ASSERT_EQ(q.size(), c.glyphs.size());
    for (size_t i = 0; i < q.size(); ++i) {
      EXPECT_EQ(glyphOf(q[i]), c.glyphs[i]);
      EXPECT_FLOAT_EQ(q[i].u0, c.u0[i]);
    }
  }
}

TEST(FontLayout, SecondLineStartsAgainBelow) {
  const auto q = layout("12\r34");
  ASSERT_EQ(q.size(), 4u);
  EXPECT_FLOAT_EQ(q[2].u0, 0);
  EXPECT_FLOAT_EQ(q[2].v0, -36);
  const PixelPoint first = placeOnScreen(q[0].u0, q[0].v0, 300, 550, 0.8f, 0.8f, 0);
  const PixelPoint second = placeOnScreen(q[2].u0, q[2].v0, 300, 550, 0.8f, 0.8f, 0);
  EXPECT_NEAR(second.y - first.y, 28.8, 1e-4);
  EXPECT_FLOAT_EQ(second.x, first.x);
}

TEST(FontLayout, AlignmentAndLayoutShiftTheBlock) {
  // Right-justified lines end 1 unit left of the reference corner, however
  // long each line is.
  const auto right = layout("123\r4", TextAlignment::taRightJustify);
  ASSERT_EQ(right.size(), 4u);
  EXPECT_FLOAT_EQ(right[2].u1, -1);
  EXPECT_FLOAT_EQ(right[3].u1, -1);
  EXPECT_FLOAT_EQ(right[0].u0, -(3 * 33 - 3));
  // Centred: half of the right-justified shift.
  const auto centre = layout("12", TextAlignment::taCenter);
  EXPECT_FLOAT_EQ(centre[0].u0, -(2 * 33 - 3) / 2.0f);
  // Bottom layout: the last line's bottom edge lies 1 unit above the corner.
  const auto bottom = layout("1\r2", TextAlignment::taLeftJustify, TextLayout::tlBottom);
  EXPECT_FLOAT_EQ(bottom[1].v1, 1);
  EXPECT_FLOAT_EQ(bottom[0].v0, 2 * 36 - 6);
  const auto middle = layout("1\r2", TextAlignment::taLeftJustify, TextLayout::tlCenter);
  EXPECT_FLOAT_EQ(middle[0].v0, (2 * 36 - 6) / 2.0f);
}

TEST(FontLayout, EmptyTextAndSpacesDrawNothing) {
  EXPECT_TRUE(layout("").empty());
  EXPECT_TRUE(layout("   ").empty());
}

TEST(FontLayout, RotationTurnsCounterClockwiseOnTheScreen) {
  // A point one unit right of the corner, turned by 90 degrees, goes up the
  // screen (smaller y).
  const PixelPoint p = placeOnScreen(10, 0, 300, 550, 1, 1, 90);
  EXPECT_NEAR(p.x, 300, 1e-4);
  EXPECT_NEAR(p.y, 540, 1e-4);
}

// Font numbers anywhere in int's range: no glyph number or cell position
// wraps around, and every rectangle and quad stays finite.
TEST(FontLayout, FontNumbersAtTheLimitsOfInt) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  EXPECT_EQ(powerOfTwoAtLeast(kMax), 1 << 30);
  EXPECT_EQ(powerOfTwoAtLeast((1 << 30) + 1), 1 << 30);

  struct Case {
    const char* what;
    BitmapFont font;
    int code;
    int glyph;  // -1: none
  };
  const auto font = [](int charW, int charH, int gapX, int gapY, int hSpace, int vSpace, FontRange range) {
    BitmapFont f;
    f.CharWidth = charW, f.CharHeight = charH, f.GlyphsIntervalX = gapX, f.GlyphsIntervalY = gapY;
    f.HSpace = hSpace, f.VSpace = vSpace;
    f.Ranges = {range};
    return f;
  };
  const Case cases[] = {
      {"glyph number beyond int", font(30, 30, 1, 1, 3, 6, {kMin, kMax, kMax}), '1', -1},
      {"range starting at int's minimum", font(30, 30, 1, 1, 3, 6, {kMin, kMax, 0}), 0, -1},
      {"largest glyph number", font(30, 30, 1, 1, 3, 6, {48, 57, kMax - 9}), '9', kMax},
      {"cells as wide as int goes", font(kMax, kMax, kMax, kMax, kMax, kMax, {32, 63, 0}), '1', 17},
      {"one cell wide as int goes", font(kMax, 30, 0, 1, 0, 0, {32, 63, 0}), '1', 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(glyphFor(c.font, c.code), c.glyph);
    const TexRect r = glyphRect(c.font, 248, 124, glyphFor(c.font, c.code));
    for (float v : {r.left, r.top, r.right, r.bottom}) EXPECT_TRUE(std::isfinite(v));
    std::vector<GlyphQuad> quads;
    for (auto alignment : {TextAlignment::taLeftJustify, TextAlignment::taCenter})
      for (auto layout : {TextLayout::tlTop, TextLayout::tlBottom}) {
        layoutText(c.font, 248, 124, "12:34\r56", alignment, layout, quads);
        for (const GlyphQuad& q : quads)
          for (float v : {q.u0, q.v0, q.u1, q.v1, q.tex.left, q.tex.bottom}) EXPECT_TRUE(std::isfinite(v));
      }
  }
}
