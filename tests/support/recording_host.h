#pragma once
// A Host for unit tests that records every call in order ("switch
// 800x600x16", "cursor -1", "loop stars=609", ...), with knobs for what the
// host answers, and that reports window events upwards as a shell does.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/main_window.h"
#include "app/shell_event.h"
#include "support/recording_timer_event.h"

namespace testsupport {

using app::DisplayMode;
using app::PasswordFlag;
using namespace std::chrono_literals;

inline std::string text(const DisplayMode& m) {
  return std::to_string(m.width) + "x" + std::to_string(m.height) + "x" + std::to_string(m.depth);
}

struct RecordingHost : app::Host {
  std::vector<std::string> calls;
  DisplayMode desktop{1280, 1024, 32};
  std::vector<DisplayMode> modes{{640, 480, 16}, {800, 600, 16}, {1024, 768, 32}};
  std::vector<DisplayMode> testRefuses;
  bool acceptSwitch = true;
  bool switchThrows = false;
  PasswordFlag flag;
  std::optional<bool> verify;
  std::string clock = "12:34:56";
  std::function<void()> clockFault;  // thrown from inside the clock, if set
  app::MainWindow* window = nullptr;  // the core, once connected
  std::function<void()> loop = [] {};
  std::function<void()> afterHide = [] {};
  std::vector<std::string> messages;
  std::vector<std::string> diagnostics;  // diagnostics lines, when switched on
  // When set before the main window is made, the timer's waits are
  // recorded here and run out at once.
  std::shared_ptr<WaitLog> waits;
  std::function<void()> connectFault;  // thrown from connect, if set

  // Tick hand-off (worker thread).
  std::mutex m;
  std::condition_variable cv;
  int posted = 0;
  void postTick() override {
    std::lock_guard lock(m);
    ++posted;
    cv.notify_all();
  }
  std::unique_ptr<app::TimerEvent> makeTimerEvent() override {
    if (waits) return std::make_unique<RecordingTimerEvent>(waits);
    return app::Host::makeTimerEvent();
  }
  bool waitPosted(int n) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, 5s, [&] { return posted >= n; });
  }

  DisplayMode desktopMode() override { return calls.push_back("desktopMode"), desktop; }
  std::vector<DisplayMode> enumerateDisplayModes() override { return calls.push_back("enumerate"), modes; }
  bool testDisplayMode(const DisplayMode& mode) override {
    calls.push_back("test " + text(mode));
    return std::find(testRefuses.begin(), testRefuses.end(), mode) == testRefuses.end();
  }
  bool switchDisplayMode(const DisplayMode& mode) override {
    calls.push_back("switch " + text(mode));
    if (switchThrows) throw app::HostError("switch failed");
    return acceptSwitch;
  }
  void restoreDisplayMode() override { calls.push_back("restore"); }
  void cursorStep(int delta) override {
    calls.push_back("cursor " + std::to_string(delta));
    if (delta < 0) afterHide();
  }
  PasswordFlag screenSaveUsePassword() override { return calls.push_back("flag"), flag; }
  std::optional<bool> verifyScreenSavePassword() override { return calls.push_back("verify"), verify; }
  void changeScreenSavePassword(app::WindowHandle parent) override {
    calls.push_back("changePassword " + std::to_string(parent));
  }
  void showMessage(const std::string& t) override {
    calls.push_back("message " + t);
    messages.push_back(t);
  }
  void showPropertiesDialog(app::WindowHandle owner) override { calls.push_back("dialog " + std::to_string(owner)); }
  std::string longTimeText() override {
    calls.push_back("time stars=" + std::to_string(window ? window->starCount() : -1));
    if (clockFault) clockFault();
    return clock;
  }
  int pixelsPerInchX() override { return 96; }
  int repaints = 0;  // frames asked for (kept out of calls: every tick asks)
  void requestRepaint() override { ++repaints; }
  void makeFullScreenWindow() override { calls.push_back("fullScreen"); }
  void hookCharacterKeys() override { calls.push_back("hookKeys"); }
  void setNormalBounds(int l, int t, int w, int h) override {
    calls.push_back("bounds " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(w) + " " +
                    std::to_string(h));
  }
  void becomePreviewChild(app::WindowHandle preview) override {
    calls.push_back("previewChild " + std::to_string(preview));
  }
  void closeMainWindow() override { calls.push_back("close"); }
  void writeDiagnosticsLine(const char* line) override { diagnostics.emplace_back(line); }
  void requestQuit() override { calls.push_back("quit"); }
  void connect(app::EventSink& core) override {
    if (connectFault) connectFault();
    window = dynamic_cast<app::MainWindow*>(&core);
    calls.push_back("created");
  }
  // What a shell does on a window event: report it upwards.
  void send(app::ShellEvent::Type type) { window->handleEvent({type}); }
  void runMessageLoop() override {
    calls.push_back("loop stars=" + std::to_string(window->starCount()));
    loop();
    calls.push_back("loop ends");
  }
};

}  // namespace testsupport
