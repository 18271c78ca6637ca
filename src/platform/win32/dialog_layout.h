#pragma once
// Where each control of the Properties dialog goes at a given density: the
// design's rectangle scaled from 96 pixels per inch, labels sized to their
// text and kept inside their group box, buttons wide enough for glyph and
// caption.  No window calls: the view measures the text and places the result.

#include "dialog/controls.h"

namespace win32 {

struct LayoutBox {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const LayoutBox&, const LayoutBox&) = default;
};

// The caption's extent in the control's font at that density.
struct TextSize {
  int width = 0, height = 0;
};

// parent: the control's group box, nullptr on the form.  glyphWidth: a
// radio or check glyph's width at dpi.
LayoutBox layoutControl(const dialog::Control& c, const dialog::Control* parent, TextSize text, int glyphWidth,
                        unsigned dpi);

}  // namespace win32
