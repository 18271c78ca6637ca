#pragma once
// The Windows shell's side of the Host interface: the main window "TForm1"
// with the viewer filling it, the tick hand-off window, display modes,
// pointer, password routines, message boxes and the message loop.

#include <windows.h>

#include <functional>
#include <memory>

#include "app/host.h"
#include "platform/win32/gl_viewer.h"
#include "render/gl_api.h"
#include "render/renderer.h"

namespace win32 {

// What the window system reports, forwarded to the main-window object.
struct ShellEvents {
  std::function<void()> activated;         // FormActivate
  std::function<void()> click;             // GLSceneViewer1Click
  std::function<void()> characterKey;      // a hooked key that produced a character
  std::function<void()> tick;              // a tick handed over by the timer
};

class Win32Host final : public app::Host {
 public:
  // Makes the main window (hidden, 800 x 600 client at the screen centre),
  // its viewer with the drawing context and the renderer, and the tick
  // window.  Throws std::runtime_error when the drawing context cannot be
  // made and render::GlVersionError for an OpenGL older than 1.1.  Without
  // an OpenGL library the viewer paints nothing and the program goes on.
  explicit Win32Host(HINSTANCE instance);
  ~Win32Host() override;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  ShellEvents events;

  HWND mainWindow() const { return form_; }
  GlViewer& viewer() { return viewer_; }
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
  void showPropertiesDialog() override;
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
  // Forwards the window's events to the main-window object.
  void windowCreated(app::MainWindow& window) override;

 private:
  static LRESULT CALLBACK formProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK tickProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT handleForm(UINT message, WPARAM wp, LPARAM lp);
  void paint(int width, int height);
  // Releases what the renderer keeps in the context, while it still exists.
  void releaseDrawing();
  bool takeCharacter(wchar_t c);

  HINSTANCE instance_;
  HWND form_ = nullptr;
  HWND tickWindow_ = nullptr;
  render::GlApi gl_;
  GlViewer viewer_;
  std::unique_ptr<render::Renderer> renderer_;
  app::MainWindow* window_ = nullptr;
  HWND previewParent_ = nullptr;
  bool previewRepainted_ = false;
  bool maximized_ = false;
  bool keysHooked_ = false;
  bool quitRequested_ = false;
  bool highResolutionTimer_ = false;
};

}  // namespace win32
