#pragma once
// The Properties dialog's form and controls as plain values: everything a
// view needs to draw them (kind, parent, place, size, caption, font, tab
// order, state).  No toolkit code: the Win32 and GTK views draw from these.

#include <array>
#include <optional>
#include <string>

namespace dialog {

// The controls in the description's order; also the order to create them in.
enum class ControlId {
  Label2,
  GroupBox1,
  RadioButton1,
  RadioButton2,
  RadioButton3,
  RadioButton4,
  RadioButton5,
  GroupBox2,
  CheckBox1,
  GroupBox3,
  Label3,
  LinkLabel1,
  GroupBox4,
  RadioButton6,
  RadioButton7,
  GroupBox5,
  CheckBox2,
};
inline constexpr int kControlCount = 17;

enum class ControlKind { Label, GroupBox, RadioButton, CheckBox, LinkLabel };

// Colours by meaning: the two system colours follow the desktop's scheme,
// the link's are fixed (navy 0, 0, 128; blue 0, 0, 255).
enum class Colour { ButtonFace, WindowText, Navy, Blue };

enum class Cursor { Arrow, HandPoint };

// The click handling a control runs.
enum class Handler { None, RadioButton1Click, CheckBox1Click, LinkClick };

struct Font {
  std::string name = "MS Sans Serif";
  int height = -11;  // pixels; negative: character height without leading (8 points at 96 per inch)
  Colour colour = Colour::WindowText;
  bool underline = false;
  friend bool operator==(const Font&, const Font&) = default;
};

struct Control {
  ControlId id = ControlId::Label2;
  std::string name;
  ControlKind kind = ControlKind::Label;
  std::optional<ControlId> parent;  // none: the form's client area
  int left = 0, top = 0, width = 0, height = 0;  // pixels, relative to the parent; a group box clips its children
  std::string caption;
  std::optional<int> tabOrder;  // among its parent's controls; none: takes no keyboard focus
  bool visible = true;
  bool checked = false;
  int radioGroup = 0;  // radio buttons: 1 speed, 2 direction; checking one unchecks the rest of its group
  Handler handler = Handler::None;
  Font font;
  Cursor cursor = Cursor::Arrow;
  std::string target;  // the link label's address
};

enum class BorderStyle { Dialog };  // fixed size, title bar, close button, no minimise or maximise

struct Form {
  std::string name = "Form2";
  std::string caption = "Properties";
  BorderStyle border = BorderStyle::Dialog;
  int clientWidth = 199;
  int clientHeight = 352;
  Colour colour = Colour::ButtonFace;
  Font font;
  int left = 4;  // screen pixels; the opening moves it to 0, 0
  int top = 221;
};

// The maker's web address: the link's text and target.
inline constexpr const char* kMakerAddress = "http://www.quenvold.com/";

using Controls = std::array<Control, kControlCount>;

// The controls as the form's description gives them, before the opening.
Controls describedControls();

}  // namespace dialog
