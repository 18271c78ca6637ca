#include "dialog/properties_dialog.h"

#include <cstdio>
#include <exception>
#include <string>

namespace dialog {

namespace {

constexpr ControlId kSpeedButtons[] = {ControlId::RadioButton1, ControlId::RadioButton2, ControlId::RadioButton3,
                                       ControlId::RadioButton4, ControlId::RadioButton5};

}  // namespace

PropertiesDialog::PropertiesDialog(settings::KeyStore& store, DialogHost& host)
    : store_(store), host_(host), controls_(describedControls()) {}

template <typename F>
void PropertiesDialog::guarded(F&& run) {
  try {
    run();
  } catch (const settings::SettingsError& e) {
    host_.showError(e.what());
  } catch (const std::exception& e) {
    // A fault of the dialog itself: named in the dialog's own words, its
    // raw text on standard error only.
    std::fprintf(stderr, "Internal error in the Properties dialog: %s\n", e.what());
    host_.showError("The Properties dialog met an internal error.");
  }
}

void PropertiesDialog::create() {
  guarded([&] { FormCreate(); });
}

void PropertiesDialog::click(ControlId id) {
  guarded([&] {
    const Control& c = control(id);
    switch (c.kind) {
      case ControlKind::RadioButton: setChecked(id, true); break;
      case ControlKind::CheckBox: setChecked(id, !c.checked); break;
      case ControlKind::LinkLabel: LinkClick(); break;
      case ControlKind::Label:
      case ControlKind::GroupBox: break;
    }
  });
}

void PropertiesDialog::hoverLink(bool over) {
  Control& link = at(ControlId::LinkLabel1);
  link.font.colour = over ? Colour::Blue : Colour::Navy;
  link.font.underline = over;
  changed(link.id);
}

void PropertiesDialog::changed(std::optional<ControlId> id) {
  if (onChange) onChange(id);
}

void PropertiesDialog::setChecked(ControlId id, bool checked) {
  Control& c = at(id);
  if (c.checked == checked) return;  // no change, no handling
  if (c.kind == ControlKind::RadioButton && checked) {
    // The others of the group go unchecked without running anything.
    for (Control& other : controls_)
      if (other.kind == ControlKind::RadioButton && other.radioGroup == c.radioGroup && other.checked) {
        other.checked = false;
        changed(other.id);
      }
  }
  c.checked = checked;
  changed(id);
  // A radio button reports becoming checked only; a check box every change.
  if (c.kind == ControlKind::RadioButton && !checked) return;
  switch (c.handler) {
    case Handler::RadioButton1Click: RadioButton1Click(); break;
    case Handler::CheckBox1Click: CheckBox1Click(); break;
    case Handler::LinkClick:
    case Handler::None: break;
  }
}

void PropertiesDialog::FormCreate() {
  // The dialog opens on what did load; a store that refused is not written
  // back over (its file stays as the user left it).
  std::string problem;
  try {
    settings::LoadSettings(store_, settings_);
  } catch (const settings::SettingsUnavailable& e) {
    problem = e.what();
    refusal_ = e.what();
    malformed_ = e.cause() == settings::SettingsUnavailable::Cause::Malformed;
  } catch (const settings::SettingsError& e) {
    problem = e.what();
  }
  // The opening ends here also when one of its steps throws.
  struct Opening {
    bool& flag;
    explicit Opening(bool& f) : flag(f) { flag = true; }
    ~Opening() { flag = false; }
  };
  {
    const Opening opening(opening_);

    // The star value waits as text, and rot aside: the click handling run
    // by the steps below overwrites both in the copy before they are tested.
    at(ControlId::Label2).caption = std::to_string(settings_.star);
    changed(ControlId::Label2);
    const std::int32_t rot = settings_.rot;

    if (settings_.speed >= 1 && settings_.speed <= 5) setChecked(kSpeedButtons[settings_.speed - 1], true);
    if (rot == 1) setChecked(ControlId::RadioButton6, true);
    if (rot == 0) setChecked(ControlId::RadioButton7, true);
    if (settings_.clock == 1) setChecked(ControlId::CheckBox1, true);
    setChecked(ControlId::CheckBox2, control(ControlId::Label2).caption == "1");
  }
  form_.left = 0;
  form_.top = 0;
  changed(std::nullopt);
  if (!problem.empty()) throw settings::SettingsError(problem);
}

void PropertiesDialog::store() {
  // The opening never writes over a store that refused the load: the file
  // stays as the user left it until the user makes a choice.
  if (!refusal_.empty() && opening_) return;
  if (malformed_) {
    // The user's first choice: the old file is kept whole beside the new
    // one, which holds all four values.
    std::optional<std::string> aside;
    try {
      aside = store_.setAside(settings::kSettingsKey);
    } catch (const settings::SettingsError& e) {
      tellRefusal(e.what());  // the next choice tries again
      return;
    }
    malformed_ = false;
    refusal_.clear();
    const std::string file = store_.location(settings::kSettingsKey);
    if (saveAll() && aside)
      host_.showError("The settings file '" + file + "' could not be read, so it was kept as '" + *aside +
                      "'. A new file holds your choices.");
    return;
  }
  // A store that could not be read is not written over with defaults.
  if (!refusal_.empty())
    tellRefusal(refusal_);
  else
    saveAll();
}

bool PropertiesDialog::saveAll() {
  try {
    settings::SaveSettings(store_, settings_);
    return true;
  } catch (const settings::SettingsError& e) {
    if (opening_) {
      // An error in the opening ends the opening, as any error there; it
      // counts as told.
      refusalTold_ = true;
      throw;
    }
    tellRefusal(e.what());
    return false;
  }
}

void PropertiesDialog::tellRefusal(const std::string& why) {
  // Once: a box at every click would tell nothing new.
  if (refusalTold_) return;
  refusalTold_ = true;
  host_.showError("Your choices cannot be saved. " + why);
}

void PropertiesDialog::RadioButton1Click() {
  for (int i = 0; i < 5; ++i)
    if (control(kSpeedButtons[i]).checked) {
      settings_.speed = i + 1;
      break;
    }
  if (control(ControlId::RadioButton6).checked) settings_.rot = 1;
  if (control(ControlId::RadioButton7).checked) settings_.rot = 0;
  store();
}

void PropertiesDialog::CheckBox1Click() {
  settings_.clock = control(ControlId::CheckBox1).checked ? 1 : 0;
  settings_.star = control(ControlId::CheckBox2).checked ? 1 : 0;
  store();
}

void PropertiesDialog::LinkClick() { host_.openAddress(control(ControlId::LinkLabel1).target); }

}  // namespace dialog
