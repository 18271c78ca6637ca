// The Properties dialog's layout at 96 to 192 pixels per inch, on the
// design's own controls: scaled rectangles, labels sized to their text and
// kept inside their group box, buttons wide enough for glyph and caption.
#include <gtest/gtest.h>

#include "dialog/controls.h"
#include "platform/win32/dialog_layout.h"

using dialog::Control;
using dialog::ControlId;
using win32::LayoutBox;
using win32::layoutControl;
using win32::TextSize;

namespace {

const Control& design(ControlId id) {
  static const auto controls = dialog::describedControls();
  return controls[std::size_t(id)];
}

}  // namespace

TEST(DialogLayout, EveryKindAtItsDensity) {
  struct Case {
    const char* what;
    ControlId id;
    TextSize text;
    int glyph;
    unsigned dpi;
    LayoutBox expected;
  };
  const Case cases[] = {
      // A group box: only scaled, rounded to the nearest pixel.
      {"group at 96", ControlId::GroupBox1, {40, 13}, 13, 96, {8, 16, 185, 41}},
      {"group at 144", ControlId::GroupBox1, {40, 13}, 13, 144, {12, 24, 278, 62}},
      {"group at 120", ControlId::GroupBox3, {40, 13}, 13, 120, {10, 230, 231, 201}},
      // Labels take their text's extent, wherever the design's 53 x 13 says.
      {"version line at 96", ControlId::Label3, {65, 13}, 13, 96, {56, 120, 65, 13}},
      {"version line at 192", ControlId::Label3, {124, 25}, 26, 192, {112, 240, 124, 25}},
      {"short address stays", ControlId::LinkLabel1, {120, 13}, 13, 96, {40, 136, 120, 13}},
      // 40 + 149 would pass the group's 185 less its margin: moved left.
      {"wide address moves left", ControlId::LinkLabel1, {149, 13}, 13, 96, {32, 136, 149, 13}},
      {"wide address at 144", ControlId::LinkLabel1, {227, 20}, 20, 144, {45, 204, 227, 20}},
      {"address wider than the group", ControlId::LinkLabel1, {190, 13}, 13, 96, {4, 136, 190, 13}},
      // Buttons keep their width unless glyph, gap and caption need more.
      {"speed button at 144", ControlId::RadioButton5, {7, 20}, 20, 144, {216, 24, 50, 26}},
      {"Balance in a wide font", ControlId::RadioButton7, {45, 13}, 13, 96, {8, 32, 64, 17}},
      {"Balance in a narrow font", ControlId::RadioButton7, {35, 13}, 13, 96, {8, 32, 57, 17}},
      {"taller caption", ControlId::CheckBox2, {38, 21}, 13, 96, {16, 24, 97, 21}},
  };
  for (const Case& c : cases) {
    const Control& control = design(c.id);
    const Control* parent = control.parent ? &design(*control.parent) : nullptr;
    const LayoutBox got = layoutControl(control, parent, c.text, c.glyph, c.dpi);
    EXPECT_EQ(got, c.expected) << c.what << ": got " << got.left << ", " << got.top << " " << got.width << " x "
                               << got.height;
  }
}
