#pragma once
// The Windows shell's side of the Host interface: the main window "TForm1"
// with the viewer filling it, the tick hand-off window, display modes,
// pointer, password routines, message boxes and the message loop.

#include <windows.h>

#include <memory>
#include <thread>

#include "app/host.h"
#include "platform/win32/display_modes.h"
#include "platform/win32/gl_context.h"
#include "platform/win32/monitor_covers.h"
#include "render/scene_view.h"
#include "settings/key_store.h"

namespace win32 {

class Win32Host final : public app::Host {
 public:
  // Makes the main window (hidden, 800 x 600 client at the screen centre),
  // its viewer with the drawing context and the scene view, and the tick
  // window.  Throws std::runtime_error when the drawing context cannot be
  // made and render::GlVersionError for an OpenGL older than 1.1.  Without
  // an OpenGL library the viewer paints nothing and the program goes on.
  // store: the process's one settings store, for the Properties dialog.
  Win32Host(HINSTANCE instance, settings::KeyStore& store);
  ~Win32Host() override;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  HWND mainWindow() const { return form_; }
  // Destroys the windows and releases the drawing context (at the end).
  void destroyWindows();

  // app::Host
  void postTick() override;
  std::unique_ptr<app::TimerEvent> makeTimerEvent() override;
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
  void showPropertiesDialog(app::WindowHandle owner) override;
  std::string longTimeText() override;
  int pixelsPerInchX() override;
  void requestRepaint() override;
  void makeFullScreenWindow() override;
  void hookCharacterKeys() override;
  void setNormalBounds(int left, int top, int width, int height) override;
  void becomePreviewChild(app::WindowHandle preview) override;
  void closeMainWindow() override;
  void requestQuit() override;
  void runMessageLoop() override;
  void connect(app::EventSink& core) override;
  render::SceneView* sceneView() override { return &view_; }
  // To the file named by SAVER_DIAGNOSTICS_FILE when set (a GUI program's
  // standard error is often nowhere), else standard error.
  void writeDiagnosticsLine(const char* line) override;

 private:
  static LRESULT CALLBACK formProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK tickProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT handleForm(UINT message, WPARAM wp, LPARAM lp);
  bool handleMouse(UINT message, LPARAM lp);
  void paint();
  // Releases what the scene view keeps in the context, while it still exists.
  void releaseDrawing();
  void report(app::ShellEvent::Type type);
  void reportSize(int width, int height);
  void coverOtherMonitors();
  // Run mode: the covers follow a change of the monitors now and then.
  void watchMonitors();
  // Whether anybody can see the frames, told to the core: the display's
  // power and the session's lock (registered for in the loop), and in
  // preview whether the host's window shows.
  void watchSight();
  void unwatchSight();
  void lookAtPreview();
  // Preview: ends the program when the host's window or process goes.
  void watchPreviewHost(HWND host);
  void stopWatchingPreviewHost();

  HINSTANCE instance_;
  HWND form_ = nullptr;
  HWND tickWindow_ = nullptr;
  settings::KeyStore& store_;
  render::SceneView view_;
  GlViewer viewer_;
  MonitorCovers covers_;  // run mode: the monitors beside the primary one
  std::vector<MonitorArea> coveredLayout_;  // the monitors the covers were made for
  ULONGLONG lastMonitorLook_ = 0;
  PrimaryModeSwitch modeSwitch_;
  app::EventSink* core_ = nullptr;
  HWND previewParent_ = nullptr;
  int previewFramesShown_ = 0;  // frames drawn into the visible preview
  HPOWERNOTIFY displayStateNotify_ = nullptr;
  bool sessionNotify_ = false;
  bool previewSeen_ = true;
  HANDLE watchStop_ = nullptr;
  std::thread watcher_;
  bool maximized_ = false;
  bool keysHooked_ = false;
  bool quitRequested_ = false;
  bool highResolutionTimer_ = false;
  bool painting_ = false;
  bool leftDown_ = false;
  int reportedWidth_ = -1, reportedHeight_ = -1;
};

}  // namespace win32
