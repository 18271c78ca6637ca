#pragma once
// Where each control of the Properties dialog goes at a given density: the
// design's rectangle scaled from 96 pixels per inch, labels sized to their
// text and kept inside their group box, buttons wide enough for glyph and
// caption.  No toolkit calls: a view measures the text in its own font and
// places the result.

#include "dialog/controls.h"

namespace dialog {

// The density the form's description is drawn for.
inline constexpr unsigned kDesignDpi = 96;

// v design pixels at dpi, rounded to the nearest pixel, halves away from
// zero (so a negative font height grows as a positive size does).
constexpr int scaleToDpi(int v, unsigned dpi) {
  const long long product = static_cast<long long>(v) * dpi;
  const long long half = kDesignDpi / 2;
  return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi : -((-product + half) / kDesignDpi));
}

struct LayoutBox {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const LayoutBox&, const LayoutBox&) = default;
};

// The caption's extent in the control's font at that density.
struct TextSize {
  int width = 0, height = 0;
};

// Kept free inside a group box's frame, in design pixels.
inline constexpr int kGroupMargin = 4;

// parent: the control's group box, nullptr on the form.  glyphWidth: a
// radio or check glyph's width at dpi.
LayoutBox layoutControl(const Control& c, const Control* parent, TextSize text, int glyphWidth, unsigned dpi);

}  // namespace dialog
