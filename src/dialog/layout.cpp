#include "dialog/layout.h"

#include <algorithm>

namespace dialog {
namespace {

// Between a radio or check glyph and its text, in design pixels.
constexpr int kGlyphGap = 6;

}  // namespace

LayoutBox layoutControl(const Control& c, const Control* parent, TextSize text, int glyphWidth, unsigned dpi) {
  LayoutBox box{scaleToDpi(c.left, dpi), scaleToDpi(c.top, dpi), scaleToDpi(c.width, dpi), scaleToDpi(c.height, dpi)};
  switch (c.kind) {
    case ControlKind::Label:
    case ControlKind::LinkLabel:
      // Auto-sized, as the form's labels are: exactly the text's extent.
      box.width = text.width;
      box.height = text.height;
      // A wider stand-in font must not push the text past the group box,
      // which would clip it: then it moves left as far as needed.
      if (parent) {
        const int room = scaleToDpi(parent->width - kGroupMargin, dpi);
        if (box.left + box.width > room) box.left = std::max(scaleToDpi(kGroupMargin, dpi), room - box.width);
      }
      break;
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
      // Wide enough for glyph and caption, whichever font stood in.
      box.width = std::max(box.width, glyphWidth + scaleToDpi(kGlyphGap, dpi) + text.width);
      box.height = std::max(box.height, text.height);
      break;
    case ControlKind::GroupBox:
      break;
  }
  return box;
}

}  // namespace dialog
