#include "platform/win32/dialog_layout.h"

#include <algorithm>

#include "platform/win32/dpi.h"

namespace win32 {
namespace {

// Between a radio or check glyph and its text, in design pixels.
constexpr int kGlyphGap = 6;
// Kept free inside a group box's frame, in design pixels.
constexpr int kGroupMargin = 4;

}  // namespace

LayoutBox layoutControl(const dialog::Control& c, const dialog::Control* parent, TextSize text, int glyphWidth,
                        unsigned dpi) {
  LayoutBox box{scaleToDpi(c.left, dpi), scaleToDpi(c.top, dpi), scaleToDpi(c.width, dpi), scaleToDpi(c.height, dpi)};
  switch (c.kind) {
    case dialog::ControlKind::Label:
    case dialog::ControlKind::LinkLabel:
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
    case dialog::ControlKind::RadioButton:
    case dialog::ControlKind::CheckBox:
      // Wide enough for glyph and caption, whichever font stood in.
      box.width = std::max(box.width, glyphWidth + scaleToDpi(kGlyphGap, dpi) + text.width);
      box.height = std::max(box.height, text.height);
      break;
    case dialog::ControlKind::GroupBox:
      break;
  }
  return box;
}

}  // namespace win32
