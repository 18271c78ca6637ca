#pragma once
// The main window run without a window system: the saver-sim tool and the
// headless renderer build it, then advance it tick by tick.

#include <cstdint>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/main_window.h"
#include "settings/key_store.h"

namespace app {

// A host with no display: a fixed clock text, no display modes, no password,
// messages kept instead of shown.  Ticks are driven by hand, so postTick
// does nothing.
class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(std::string clockText) : clock_(std::move(clockText)) {}

  void postTick() override {}
  DisplayMode desktopMode() override { return {800, 600, 32}; }
  std::vector<DisplayMode> enumerateDisplayModes() override { return {}; }
  bool testDisplayMode(const DisplayMode&) override { return false; }
  bool switchDisplayMode(const DisplayMode&) override { return false; }
  void restoreDisplayMode() override {}
  void cursorStep(int) override {}
  PasswordFlag screenSaveUsePassword() override { return {}; }
  std::optional<bool> verifyScreenSavePassword() override { return std::nullopt; }
  void changeScreenSavePassword(WindowHandle) override {}
  void showMessage(const std::string& text) override { messages.push_back(text); }
  void showPropertiesDialog(WindowHandle) override {}
  std::string longTimeText() override { return clock_; }
  int pixelsPerInchX() override { return 96; }
  void requestRepaint() override {}
  void makeFullScreenWindow() override {}
  void hookCharacterKeys() override {}
  void setNormalBounds(int, int, int, int) override {}
  void becomePreviewChild(WindowHandle) override {}
  void closeMainWindow() override {}
  void requestQuit() override {}
  void runMessageLoop() override {}

  std::vector<std::string> messages;

 private:
  std::string clock_;
};

class Simulation {
 public:
  // Creates the main window over a HeadlessHost, runs FormCreate with
  // settings from store, then FormActivate.
  explicit Simulation(settings::KeyStore& store, std::string clockText = "12:00:00");

  void runTicks(std::uint64_t n);

  MainWindow& window() { return window_; }
  const MainWindow& window() const { return window_; }
  std::uint64_t ticks() const { return ticks_; }
  // Errors the handlers reported (a settings value of the wrong type).
  const std::vector<std::string>& messages() const { return host_.messages; }

 private:
  HeadlessHost host_;
  MainWindow window_;
  std::uint64_t ticks_ = 0;
};

}  // namespace app
