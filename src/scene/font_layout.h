#pragma once
// The bitmap font as numbers (no GL): character to glyph, a glyph's texture
// rectangle, the layout of a text in font units and its placement in viewer
// pixels.

#include <string_view>
#include <vector>

#include "scene/font.h"
#include "scene/kinds.h"

namespace scene {

// Smallest power of two not below n (n >= 1); 2^30 for any n beyond it.
int powerOfTwoAtLeast(int n);

// Glyph number of a character code by the font's ranges, or -1 for none
// (also where the number would not fit an int).
int glyphFor(const BitmapFont& font, int code);

struct TexRect {
  float left = 0, top = 0, right = 0, bottom = 0;  // s, t, s, t
};

// The texture rectangle of glyph g on a sheet of sheetW x sheetH pixels that
// sits at the top-left of its power-of-two texture (t = 1 its top row).  Any
// font numbers at all, up to the limits of int, give a finite rectangle;
// no glyph (g < 0), an empty sheet or an empty cell give an empty one.
TexRect glyphRect(const BitmapFont& font, int sheetW, int sheetH, int g);

// One character quad in font units, u to the right and v upward from the
// reference corner.
struct GlyphQuad {
  float u0 = 0, v0 = 0;  // top-left
  float u1 = 0, v1 = 0;  // bottom-right
  TexRect tex;
};

// Appends the quads of text to out (cleared first); glyph 0 is never drawn.
void layoutText(const BitmapFont& font, int sheetW, int sheetH, std::string_view text, TextAlignment alignment,
                TextLayout layout, std::vector<GlyphQuad>& out);

// Viewer pixel (x right, y down) of layout point (u, v) for a text node at
// pixel position (px, py) with scale (sx, sy), turned counter-clockwise on
// the screen by rotationDegrees about the reference corner.
struct PixelPoint {
  float x = 0, y = 0;
};
PixelPoint placeOnScreen(float u, float v, float px, float py, float sx, float sy, float rotationDegrees);

}  // namespace scene
