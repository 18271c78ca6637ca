/*
 * Does the arithmetic between a string and its glyph quads, without touching any drawing state.
 * layoutText walks the characters with a pen position (u, v), asks glyphFor for the glyph number
 * and glyphRect for its place on the sheet. placeOnScreen is a separate last step that maps a
 * layout point to viewer pixels.
 */
#include "scene/font_layout.h"

#include <cmath>
#include <limits>

namespace scene {

int powerOfTwoAtLeast(int n) {
  // The largest power of two an int holds answers every n above it.
  constexpr int kLargest = 1 << 30;
  if (n > kLargest) return kLargest;
  // Zero and negative n give 1; 100 gives 128.
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

int glyphFor(const BitmapFont& font, int code) {
  // Where ranges overlap, the first in the list wins.
  for (const FontRange& r : font.Ranges)
    if (code >= r.StartASCII && code <= r.StopASCII) {
      // Worked out wide: a range may sit anywhere in int, and a glyph
      // number beyond int's reach is no glyph.
      const long long g = (long long)code - r.StartASCII + r.StartGlyphIdx;
      return g >= 0 && g <= std::numeric_limits<int>::max() ? int(g) : -1;
    }
  return -1;
}

TexRect glyphRect(const BitmapFont& font, int sheetW, int sheetH, int g) {
  if (g < 0 || sheetW <= 0 || sheetH <= 0) return {};
  // Cell sizes and spacings may be as large as an int goes: all in 64 bits
  // and doubles, so nothing wraps.
  const long long tw = powerOfTwoAtLeast(sheetW), th = powerOfTwoAtLeast(sheetH);
  const long long cellW = (long long)font.CharWidth + font.GlyphsIntervalX;
  const long long cellH = (long long)font.CharHeight + font.GlyphsIntervalY;
  if (cellW <= 0 || cellH <= 0) return {};
  // The last column needs no gap after it: a sheet 70 wide with cells of 16 and gaps of 2 holds
  // (70 + 2) / 18 = 4 columns. Glyph 5 then sits in column 1 of row 1.
  const long long n = ((long long)sheetW + font.GlyphsIntervalX) / cellW;
  if (n <= 0) return {};
  const double x0 = double(g % n) * double(cellW);
  const double y0 = double(g / n) * double(cellH);
  TexRect r;
  // The insets keep sampling inside the cell: from x0 = 18 and width 16 the edges are 18.05 and
  // 32.95.
  r.left = float((x0 + 0.05) / double(tw));
  r.right = float((x0 + font.CharWidth - 1.05) / double(tw));
  r.top = float(1.0 - (y0 + 0.05) / double(th));
  r.bottom = float(1.0 - (y0 + font.CharHeight - 1.05) / double(th));
  return r;
}

namespace {

float alignmentShift(const BitmapFont& font, std::string_view text, size_t start, TextAlignment a) {
  if (a == TextAlignment::taLeftJustify) return 0;
  size_t k = 0;
  while (start + k < text.size() && text[start + k] != '\r') ++k;
  // No spacing follows the last character: three of width 16 with HSpace 1 take 3 * 17 - 1 = 50,
  // so the shift is -50 or, centred, -25.
  const float width = float(k) * (float(font.CharWidth) + float(font.HSpace)) - float(font.HSpace);
  return a == TextAlignment::taRightJustify ? -width : -width / 2;
}

}  // namespace

void layoutText(const BitmapFont& font, int sheetW, int sheetH, std::string_view text, TextAlignment alignment,
                TextLayout layout, std::vector<GlyphQuad>& out) {
  out.clear();
  int lines = 1;
  for (char c : text)
    if (c == '\r') ++lines;
  const float lineStep = float(font.CharHeight) + float(font.VSpace);
  const float charStep = float(font.CharWidth) + float(font.HSpace);
  const float blockHeight = float(lines) * lineStep - float(font.VSpace);
  // v grows upward, so a bottom layout starts a full block height above the reference corner.
  float v = layout == TextLayout::tlTop ? 0 : layout == TextLayout::tlBottom ? blockHeight : blockHeight / 2;
  float u = alignmentShift(font, text, 0, alignment);
  for (size_t i = 0; i < text.size(); ++i) {
    const int code = static_cast<unsigned char>(text[i]);
    if (code == 13) {
      u = alignmentShift(font, text, i + 1, alignment);
      v -= lineStep;
      continue;
    }
    if (code < 32) continue;
    const int g = glyphFor(font, code);
    if (g > 0)
      out.push_back({u, v, u + (float(font.CharWidth) - 1), v - (float(font.CharHeight) - 1),
                     glyphRect(font, sheetW, sheetH, g)});
    // A character without a glyph still takes up its width.
    u += charStep;
  }
}

PixelPoint placeOnScreen(float u, float v, float px, float py, float sx, float sy, float rotationDegrees) {
  double x = double(sx) * u, y = double(sy) * v;
  if (rotationDegrees != 0) {
    const double r = rotationDegrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    const double rx = x * c - y * s, ry = x * s + y * c;
    x = rx, y = ry;
  }
  // Layout v points up and pixel y down, hence the minus: (10, 0) turned by 90 degrees lands 10
  // pixels above the reference point.
  return {float(px + x), float(py - y)};
}

}  // namespace scene
