#pragma once
// The dialog and the password change where no X server is used (a
// Wayland session): a host with no window of its own, whose dialog and
// message boxes are GTK's on the session's own display backend.

#include "app/host.h"
#include "platform/linux/local_time.h"
#include "settings/key_store.h"

namespace linux_shell {

class DialogHost final : public app::Host {
 public:
  explicit DialogHost(settings::KeyStore& store) : store_(store) {}

  void postTick() override {}
  app::DisplayMode desktopMode() override { return {0, 0, 24}; }
  std::vector<app::DisplayMode> enumerateDisplayModes() override { return {}; }
  bool testDisplayMode(const app::DisplayMode&) override { return false; }
  bool switchDisplayMode(const app::DisplayMode&) override { return false; }
  void restoreDisplayMode() override {}
  void cursorStep(int) override {}
  app::PasswordFlag screenSaveUsePassword() override { return {}; }
  std::optional<bool> verifyScreenSavePassword() override { return std::nullopt; }
  void changeScreenSavePassword(app::WindowHandle) override;
  void showMessage(const std::string& text) override;
  bool messagesAreBoxes() const override { return !dialogShown_; }
  void showPropertiesDialog(app::WindowHandle) override;
  std::string longTimeText() override { return linux_shell::longTimeText(); }
  int pixelsPerInchX() override { return 96; }
  void requestRepaint() override {}
  void makeFullScreenWindow() override {}
  void hookCharacterKeys() override {}
  void setNormalBounds(int, int, int, int) override {}
  void becomePreviewChild(app::WindowHandle) override {}
  void closeMainWindow() override {}
  void requestQuit() override {}
  // The modes it serves end before the loop would show anything.
  void runMessageLoop() override {}

 private:
  settings::KeyStore& store_;
  bool dialogShown_ = false;
};

}  // namespace linux_shell
