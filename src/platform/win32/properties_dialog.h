#pragma once
// Configure mode's Properties dialog as native Win32 controls: a view of
// dialog::PropertiesDialog that mirrors its controls and forwards clicks
// and the mouse over the link.  Laid out at the monitor's density: every
// rectangle and the font scaled from the design's 96 pixels per inch, the
// labels sized to their text.

#include <windows.h>

#include <array>
#include <map>
#include <tuple>

#include "dialog/dialog_host.h"
#include "dialog/properties_dialog.h"

namespace win32 {

class PropertiesDialogView final : public dialog::DialogHost {
 public:
  // owner: the window that asked for the dialog (nullptr for none); it is
  // disabled while the dialog is open and the dialog is placed over it.
  PropertiesDialogView(HINSTANCE instance, settings::KeyStore& store, HWND owner);
  ~PropertiesDialogView() override;
  PropertiesDialogView(const PropertiesDialogView&) = delete;
  PropertiesDialogView& operator=(const PropertiesDialogView&) = delete;

  // Creates the window and its controls, runs the opening steps, shows the
  // dialog and returns when it is closed.
  void showModal();

  // dialog::DialogHost
  void openAddress(const std::string& address) override;
  void showError(const std::string& message) override;

 private:
  static LRESULT CALLBACK formProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK groupProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  static LRESULT CALLBACK linkProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  LRESULT handleForm(UINT message, WPARAM wp, LPARAM lp);
  LRESULT handleCommand(WPARAM wp, LPARAM lp);
  LRESULT colourControl(HDC dc, HWND control);
  void createWindows();
  void createControl(const dialog::Control& c);
  void applyDpi(unsigned dpi);
  void placeControl(const dialog::Control& c);
  void placeForm();
  void releaseOwner();
  void mirror(std::optional<dialog::ControlId> id);
  void paintLink(HWND hwnd);
  HFONT fontFor(const dialog::Font& f);
  HWND windowOf(dialog::ControlId id) const { return windows_[std::size_t(id)]; }

  HINSTANCE instance_;
  dialog::PropertiesDialog model_;
  HWND owner_ = nullptr;
  bool ownerDisabled_ = false;
  unsigned dpi_ = 96;
  HWND form_ = nullptr;
  std::array<HWND, dialog::kControlCount> windows_{};
  std::map<std::tuple<std::string, int, bool>, HFONT> fonts_;
  bool overLink_ = false;
};

// COLORREF of a colour of the dialog model.
COLORREF colourRef(dialog::Colour c);

}  // namespace win32
