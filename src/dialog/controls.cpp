/*
 * Builds the dialog's fixed starting state as an array of plain values. Small helpers fill in what
 * controls of one kind share, and the array then lists them in ControlId's order, each group box
 * ahead of its children. Nothing is kept between calls: the caller gets its own copy to change.
 */
#include "dialog/controls.h"

namespace dialog {

namespace {

// Fields without a parameter here keep Control's defaults: visible, unchecked, no handler, no
// radio group. Callers set those afterwards.
Control make(ControlId id, const char* name, ControlKind kind, std::optional<ControlId> parent, int left, int top,
             int width, int height, const char* caption, std::optional<int> tabOrder) {
  Control c;
  c.id = id;
  c.name = name;
  c.kind = kind;
  c.parent = parent;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  c.caption = caption;
  c.tabOrder = tabOrder;
  return c;
}

}  // namespace

Controls describedControls() {
  using enum ControlId;
  using enum ControlKind;
  // Both radio groups share one handler, which reads the speed and the direction together; the
  // group number alone decides which buttons uncheck each other.
  const auto radio = [](ControlId id, const char* name, ControlId parent, int left, int top, int width,
                        const char* caption, int tab, int group, bool checked) {
    Control c = make(id, name, RadioButton, parent, left, top, width, 17, caption, tab);
    c.radioGroup = group;
    c.checked = checked;
    c.handler = Handler::RadioButton1Click;
    return c;
  };
  // Both check boxes can share place and tab order 0, because each is the only child of its own
  // group box and positions count from that box.
  const auto check = [](ControlId id, const char* name, ControlId parent) {
    Control c = make(id, name, CheckBox, parent, 16, 24, 97, 17, "On/Off", 0);
    c.handler = Handler::CheckBox1Click;
    return c;
  };
  const auto group = [](ControlId id, const char* name, int left, int top, int width, int height,
                        const char* caption, int tab) {
    return make(id, name, GroupBox, std::nullopt, left, top, width, height, caption, tab);
  };

  Control label2 = make(Label2, "Label2", Label, std::nullopt, 8, 0, 32, 13, "Label2", std::nullopt);
  label2.visible = false;  // only holds the loaded star value as text
  // Navy without underline is also what PropertiesDialog::hoverLink goes back to when the pointer
  // leaves, so the two must agree.
  Control link = make(LinkLabel1, "LinkLabel1", LinkLabel, GroupBox3, 40, 136, 86, 13, kMakerAddress, std::nullopt);
  link.font.colour = Colour::Navy;
  link.cursor = Cursor::HandPoint;
  link.target = kMakerAddress;
  link.handler = Handler::LinkClick;

  // The array has kControlCount places: an entry too many does not compile, but one too few would
  // leave a default Control, with Label2's id, at the end. RadioButton1 and RadioButton7 start
  // checked, so when the opening checks them again for speed 1 or rot 0, setChecked sees no change
  // and runs no handler.
  return Controls{
      label2,
      group(GroupBox1, "GroupBox1", 8, 16, 185, 41, "Speed", 0),
      radio(RadioButton1, "RadioButton1", GroupBox1, 16, 16, 33, "1", 0, 1, true),
      radio(RadioButton2, "RadioButton2", GroupBox1, 48, 16, 33, "2", 1, 1, false),
      radio(RadioButton3, "RadioButton3", GroupBox1, 80, 16, 33, "3", 2, 1, false),
      radio(RadioButton4, "RadioButton4", GroupBox1, 112, 16, 33, "4", 3, 1, false),
      radio(RadioButton5, "RadioButton5", GroupBox1, 144, 16, 33, "5", 4, 1, false),
      group(GroupBox2, "GroupBox2", 8, 64, 81, 57, "Clock", 1),
      check(CheckBox1, "CheckBox1", GroupBox2),
      group(GroupBox3, "GroupBox3", 8, 184, 185, 161, "www", 2),
      // "Version <major>.<minor>" of the project's version (CMakeLists.txt).
      make(Label3, "Label3", Label, GroupBox3, 56, 120, 53, 13, SAVER_VERSION_LINE, std::nullopt),
      link,
      group(GroupBox4, "GroupBox4", 96, 64, 97, 57, "Direct", 3),
      radio(RadioButton6, "RadioButton6", GroupBox4, 8, 16, 57, "Rotate", 0, 2, false),
      radio(RadioButton7, "RadioButton7", GroupBox4, 8, 32, 57, "Balance", 1, 2, true),
      group(GroupBox5, "GroupBox5", 8, 128, 185, 49, "StarSphere", 4),
      check(CheckBox2, "CheckBox2", GroupBox5),
  };
}

}  // namespace dialog
