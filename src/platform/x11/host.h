#pragma once
// The Host of the Linux build: the viewer's window on GLX, the X event
// loop that also takes the timer's ticks, XRandR display modes and GTK
// dialogs.

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/host.h"
#include "platform/x11/display_modes.h"
#include "platform/x11/monitor_covers.h"
#include "render/scene_view.h"
#include "settings/key_store.h"

namespace x11 {

class FpsOverlay;
class GlxWindow;
class ModeGuardian;

class X11Host final : public app::Host {
 public:
  // embedInto: XScreenSaver's window to draw into (0: none); the saver then
  // never switches the mode nor grabs input.  guardian may be null.  store:
  // the process's one settings store, for the Properties dialog.
  X11Host(Display* dpy, Window embedInto, ModeGuardian* guardian, settings::KeyStore& store);
  ~X11Host() override;
  X11Host(const X11Host&) = delete;
  X11Host& operator=(const X11Host&) = delete;

  // Host
  app::DisplayMode desktopMode() override;
  std::vector<app::DisplayMode> enumerateDisplayModes() override;
  bool testDisplayMode(const app::DisplayMode& mode) override;
  bool switchDisplayMode(const app::DisplayMode& mode) override;
  void restoreDisplayMode() override;
  void cursorStep(int delta) override;
  app::PasswordFlag screenSaveUsePassword() override;
  std::optional<bool> verifyScreenSavePassword() override;
  void changeScreenSavePassword(app::WindowHandle parent) override;
  void showMessage(const std::string& text) override;
  bool messagesAreBoxes() const override;
  void showPropertiesDialog(app::WindowHandle owner) override;
  std::string longTimeText() override;
  int pixelsPerInchX() override { return dpi_; }
  void requestRepaint() override { repaintPending_ = true; }
  void makeFullScreenWindow() override;
  void hookCharacterKeys() override { keysHooked_ = true; }
  void setNormalBounds(int left, int top, int width, int height) override;
  void becomePreviewChild(app::WindowHandle preview) override;
  void closeMainWindow() override { quit_ = true; }
  void requestQuit() override { quit_ = true; }
  void connect(app::EventSink& core) override;
  render::SceneView* sceneView() override { return &view_; }
  void runMessageLoop() override;
  void postTick() override;

  // -fps: the frame rate over each frame.
  void showFrameRate();

  // Before connect: the main window stays without OpenGL (the Properties
  // dialog and the password change draw none), so they work also on a
  // display that offers no OpenGL.
  void drawNothing() { drawing_ = false; }

  // Run mode and previews: a box would wait where nobody can answer it (run
  // mode holds the keyboard and the pointer and covers the screen), so
  // every message goes to standard error.
  void tellOnStandardError() { standardErrorOnly_ = true; }

  // Run mode, before anything else is made or switched: takes the keyboard
  // and the pointer, on the root window, and holds them for the whole run
  // (a message box borrows them).  Without both, some key or click could
  // not end the saver, so run mode must not start.  Another program may
  // hold one for a moment (a menu, a key still down): it tries for about a
  // second.  Empty when both are had; else the sentence for standard error
  // that names what another program holds.
  std::string claimInput();

 private:
  enum class Placement { TopLevel, FullScreen, Embedded, Preview };

  void handle(XEvent& event);
  void onMapped();
  void askForFullScreen();
  // Run mode: the scene's window over the primary monitor and the covers
  // over the rest, as the layout is now.
  void arrangeMonitors();
  void keepSceneOnTop();
  struct HeldElsewhere {
    bool keyboard = false;
    bool pointer = false;
  };
  HeldElsewhere grabInput();
  void takeInput();
  void releaseInput();
  void follow(Window parent);
  void applyCursor();
  void paint();
  // Whether anybody can see the window, told to the core as sight events.
  // watchAncestors: the windows the viewer lies in report their mapping;
  // lookAgain: hidden unless it and all of them are mapped.
  void watchAncestors();
  void lookAgain();
  bool isAncestor(Window window) const;
  // The monitor's power state, once a second where the server has DPMS.
  void lookAtMonitor();
  int msUntilMonitorLook() const;
  bool waitForWork();
  void report(app::ShellEvent::Type type);

  Display* dpy_;
  Window embedInto_;
  ModeGuardian* guardian_;
  settings::KeyStore& store_;
  RandrScreen randr_;
  ScreenLayout desktop_;
  render::SceneView view_;  // closed while viewer_'s context is still there
  std::unique_ptr<GlxWindow> viewer_;
  std::unique_ptr<FpsOverlay> fps_;
  MonitorCovers covers_;  // run mode: the monitors beside the primary one
  Monitor primary_;       // run mode: where the scene's window stands
  app::EventSink* core_ = nullptr;
  Placement placement_ = Placement::TopLevel;
  bool standardErrorOnly_ = false;
  Window parent_ = 0;  // the foreign window followed in preview and embedded modes
  std::vector<Window> ancestors_;  // the windows the viewer lies in, up to the root
  bool dpms_ = false;               // the server can tell the monitor's power state
  std::chrono::steady_clock::time_point monitorLookedAt_{};
  Cursor blank_ = 0;
  int tickFd_ = -1;
  int width_ = 800, height_ = 600;
  int swappedWidth_ = 800, swappedHeight_ = 600;  // the size at the last buffer swap
  int dpi_ = 96;
  int cursorCount_ = 0;
  RRMode switchedTo_ = 0;  // the main CRTC's mode since the saver's switch
  bool arrangePending_ = false;
  bool keysHooked_ = false;
  bool mapped_ = false;
  bool shown_ = false;  // mapped once: from then on ticks are taken, seen or not
  bool activated_ = false;
  bool focused_ = false;
  bool grabbed_ = false;
  bool repaintPending_ = false;
  bool quit_ = false;
  bool drawing_ = true;
};

}  // namespace x11
