#pragma once
// The Properties dialog's behaviour over its controls: the opening steps,
// the radio groups, the click handling that stores every choice at once,
// and the link.  A view draws form() and controls(), forwards the user's
// clicks and the mouse over the link, and redraws on onChange.

#include <functional>

#include "dialog/controls.h"
#include "dialog/dialog_host.h"
#include "settings/key_store.h"
#include "settings/settings.h"

namespace dialog {

class PropertiesDialog {
 public:
  PropertiesDialog(settings::KeyStore& store, DialogHost& host);

  // The dialog's creation: runs FormCreate; an error is shown through the
  // host and skips the rest of the opening.
  void create();

  // A click of the user on a control.  A radio button becomes checked, a
  // check box toggles, the link opens its address; an error is shown through
  // the host and the control keeps its new state.
  void click(ControlId id);
  // The mouse entering (true) or leaving (false) the link label.
  void hoverLink(bool over);

  const Form& form() const { return form_; }
  const Controls& controls() const { return controls_; }
  const Control& control(ControlId id) const { return controls_[std::size_t(id)]; }
  // The dialog's own copy of the settings.
  const settings::Settings& values() const { return settings_; }

  // Called with each control whose state or look changed, and with
  // std::nullopt when the form moved.
  std::function<void(std::optional<ControlId>)> onChange;

  // The handlers.  A store that cannot be written is told once, at the
  // first choice that needs it; a malformed file is set aside (kept whole
  // beside itself) at the first choice, and a new one written.
  void FormCreate();
  void RadioButton1Click();
  void CheckBox1Click();
  void LinkClick();

 private:
  Control& at(ControlId id) { return controls_[std::size_t(id)]; }
  // Changes a radio button's or check box's state as the control itself
  // would, running its handling when the change calls for it.
  void setChecked(ControlId id, bool checked);
  void changed(std::optional<ControlId> id);
  // The application's general error handling around a handler.
  template <typename F>
  void guarded(F&& run);

  settings::KeyStore& store_;
  DialogHost& host_;
  Form form_;
  Controls controls_;
  // Stores all four values; a store that cannot take them is told once.
  void store();
  bool saveAll();
  void tellRefusal(const std::string& why);

  settings::Settings settings_;
  bool opening_ = false;
  std::string refusal_;     // why the load found the store unusable
  bool malformed_ = false;  // the store's data must be set aside before a save
  bool refusalTold_ = false;
};

}  // namespace dialog
