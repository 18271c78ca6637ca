#pragma once
// The Host of a Wayland session's run mode: one surface per output through
// the compositor (the wlr layer shell's overlay layer, or full-screen
// xdg_toplevels where it has none), the scene on the output the compositor
// puts it on, black covers on the others, EGL for the scene, xkbcommon for
// the keys.  Frames are drawn when the compositor asks for one (frame
// callbacks); ticks come from the portable 10 ms timer.  No display-mode
// switch: an ordinary Wayland client cannot make one.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/host.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/output_roles.h"
#include "platform/wayland/shell_surface.h"
#include "platform/wayland/sight_events.h"
#include "render/scene_view.h"
#include "settings/key_store.h"

namespace wayland {

class EglContext;
class MonitorCovers;
class Seat;

class WaylandHost final : public app::Host {
 public:
  // Takes the connection; kind: which shell protocol the surfaces use
  // (the compositor offers it: see chooseShellKind).
  WaylandHost(std::unique_ptr<Connection> connection, ShellKind kind, settings::KeyStore& store);
  ~WaylandHost() override;
  WaylandHost(const WaylandHost&) = delete;
  WaylandHost& operator=(const WaylandHost&) = delete;

  // Host
  app::DisplayMode desktopMode() override;
  std::vector<app::DisplayMode> enumerateDisplayModes() override { return {}; }
  bool testDisplayMode(const app::DisplayMode&) override { return false; }
  bool switchDisplayMode(const app::DisplayMode&) override { return false; }
  void restoreDisplayMode() override {}
  void cursorStep(int) override {}  // the pointer is hidden over every surface
  app::PasswordFlag screenSaveUsePassword() override { return {}; }
  std::optional<bool> verifyScreenSavePassword() override { return std::nullopt; }
  void changeScreenSavePassword(app::WindowHandle) override;
  void showMessage(const std::string& text) override;
  bool messagesAreBoxes() const override { return false; }
  void showPropertiesDialog(app::WindowHandle owner) override;
  std::string longTimeText() override;
  int pixelsPerInchX() override { return dpi_; }
  void requestRepaint() override { repaintPending_ = true; }
  void makeFullScreenWindow() override {}
  void hookCharacterKeys() override { keysHooked_ = true; }
  void setNormalBounds(int, int, int, int) override {}
  void becomePreviewChild(app::WindowHandle) override {}
  void closeMainWindow() override { quit_ = true; }
  void requestQuit() override { quit_ = true; }
  void connect(app::EventSink& core) override;
  render::SceneView* sceneView() override { return &view_; }
  void runMessageLoop() override;
  void postTick() override;

  // The compositor went away during the run (the loop ended for that).
  bool compositorGone() const { return gone_; }
  // "shell: wayland (layer shell vN)" or "shell: wayland (xdg-shell)".
  std::string shellLine() const;

 private:
  void makeScene(wl_output* output);
  void sceneConfigured();
  void arrange();
  void outputReady(Output& output);
  void outputChanged(Output& output);
  void outputGone(Output& output);
  void frameDone();
  void askForFrame();
  bool paintDue() const;
  void paint();
  void present();
  bool waitForWork();
  void report(app::ShellEvent::Type type);
  void diagnostics(const std::string& line);
  const Output* sceneOutput() const;

  std::unique_ptr<Connection> connection_;
  ShellKind kind_;
  settings::KeyStore& store_;
  render::SceneView view_;  // closed while gl_'s context is still there
  std::unique_ptr<EglContext> gl_;
  std::unique_ptr<ShellSurface> scene_;
  std::unique_ptr<MonitorCovers> covers_;
  std::unique_ptr<Seat> seat_;
  OutputRoles roles_;
  FrameWatch frames_;
  app::EventSink* core_ = nullptr;
  wl_callback* frameCallback_ = nullptr;
  std::optional<OutputId> shownSceneOn_;  // the output the scene was last said to be on
  BufferPlan plan_;
  std::optional<OutputId> planOutput_;  // the output plan_ was made for
  int tickFd_ = -1;
  int dpi_ = 96;
  bool keysHooked_ = false;
  bool shown_ = false;  // the loop showed the scene: from then on ticks are taken
  bool activated_ = false;
  bool arrangePending_ = false;
  bool sceneClosed_ = false;  // the compositor closed the scene's surface
  bool repaintPending_ = false;
  bool mustCommit_ = false;  // a configure waits for its commit
  bool swapPending_ = false;  // a frame drawn waits for the renderer to fill it
  // A due frame is drawn after the next tick, or this long after the last.
  static constexpr std::chrono::milliseconds kTickGap{20};
  // How often a frame on its way is looked at, in milliseconds: a frame
  // costs the renderer 2 to 20 ms, so it is shown within 1 ms of being
  // filled, at a few cheap wake-ups per frame.
  static constexpr int kFillLook = 1;
  std::chrono::steady_clock::time_point lastTick_{};
  bool quit_ = false;
  bool gone_ = false;
};

// The shell protocol to use: the layer shell where the compositor offers
// it, unless xdg-shell is asked for (forceXdg); nullopt when neither is
// there.
std::optional<ShellKind> chooseShellKind(const Connection& connection, bool forceXdg);

}  // namespace wayland
