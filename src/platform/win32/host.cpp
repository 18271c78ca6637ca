#include "platform/win32/host.h"

#include <mmsystem.h>
#include <wtsapi32.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app/diagnostics.h"
#include "platform/win32/display_modes.h"
#include "platform/win32/message_box.h"
#include "platform/win32/password.h"
#include "platform/win32/properties_dialog.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/sight_events.h"
#include "platform/win32/timer_event.h"

namespace win32 {
namespace {

constexpr const char* kFormClass = "TForm1";
constexpr const char* kTickClass = "TAsyncTimerHandOff";
constexpr UINT kTickMessage = WM_APP + 1;
constexpr UINT_PTR kPreviewWatch = 1;
constexpr UINT kPreviewWatchMs = 200;
// Run mode looks at the monitors this often too (between ticks: timer
// messages never come while frames are drawn back to back), since not every
// system tells a program when one is plugged in or out.
constexpr ULONGLONG kMonitorWatchMs = 250;
constexpr int kPreviewFramesWanted = 10;
constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;

template <class Self>
Self* selfOf(HWND hwnd, UINT message, LPARAM lp) {
  if (message == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  return reinterpret_cast<Self*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

app::DisplayMode toApp(const ScreenMode& m) {
  return {static_cast<std::uint16_t>(m.width), static_cast<std::uint16_t>(m.height),
          static_cast<std::uint8_t>(m.bitsPerPixel)};
}

ScreenMode fromApp(const app::DisplayMode& m) { return {m.width, m.height, m.depth}; }

}  // namespace

Win32Host::Win32Host(HINSTANCE instance, settings::KeyStore& store) : instance_(instance), store_(store) {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  // CS_OWNDC: the pixel format belongs to the window's one device context.
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = formProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SAVER));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kFormClass;
  RegisterClassExA(&wc);

  WNDCLASSEXA tc = {};
  tc.cbSize = sizeof tc;
  tc.lpfnWndProc = tickProc;
  tc.hInstance = instance;
  tc.lpszClassName = kTickClass;
  RegisterClassExA(&tc);

  // Borderless, 800 x 600, at the screen centre until a mode moves it.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - kClientWidth) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - kClientHeight) / 2;
  form_ = CreateWindowExA(0, kFormClass, "Form1", WS_POPUP | WS_CLIPCHILDREN, left, top, kClientWidth,
                          kClientHeight, nullptr, nullptr, instance, this);
  if (!form_) throw app::HostError("Could not create the saver's window (" + lastErrorText() + ")");
  // A window of this thread that the timer's worker sends ticks to; it takes
  // them only while this thread waits for messages.
  tickWindow_ = CreateWindowExA(0, kTickClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
  if (!tickWindow_) throw app::HostError("Could not create the saver's timer window (" + lastErrorText() + ")");

  const bool haveGl = view_.loadSystemLibrary();
  viewer_.attach(form_, haveGl ? &view_ : nullptr);
  if (viewer_.hasContext()) view_.open(viewer_.colorBits());
  if (app::Diagnostics::enabledByEnvironment() && view_.isOpen())
    writeDiagnosticsLine(view_.diagnosticsLine().c_str());
}

Win32Host::~Win32Host() { destroyWindows(); }

void Win32Host::connect(app::EventSink& core) {
  core_ = &core;
  RECT rc;
  GetClientRect(form_, &rc);
  reportSize(rc.right, rc.bottom);
}

void Win32Host::report(app::ShellEvent::Type type) {
  if (core_) core_->handleEvent({type});
}

void Win32Host::reportSize(int width, int height) {
  if (!core_ || (width == reportedWidth_ && height == reportedHeight_)) return;
  reportedWidth_ = width;
  reportedHeight_ = height;
  core_->handleEvent(app::ShellEvent::resized(width, height));
}

void Win32Host::writeDiagnosticsLine(const char* line) {
  static std::FILE* out = [] {
    const char* path = std::getenv("SAVER_DIAGNOSTICS_FILE");
    // Appended and flushed line by line: a reader may watch while we run.
    std::FILE* f = path && *path ? std::fopen(path, "a") : nullptr;
    return f ? f : stderr;
  }();
  std::fputs(line, out);
  std::fputc('\n', out);
  std::fflush(out);
}

void Win32Host::paint() {
  PAINTSTRUCT ps;
  BeginPaint(form_, &ps);
  EndPaint(form_, &ps);
  // A preview's host window shown again paints its children first.
  lookAtPreview();
  if (painting_ || !IsWindowVisible(form_) || !viewer_.hasContext()) return;
  painting_ = true;
  viewer_.makeCurrent();
  report(app::ShellEvent::Type::Paint);
  viewer_.swapBuffers();
  if (previewParent_) ++previewFramesShown_;
  painting_ = false;
}

void Win32Host::releaseDrawing() {
  if (!view_.isOpen()) return;
  viewer_.makeCurrent();
  view_.close();
}

void Win32Host::destroyWindows() {
  stopWatchingPreviewHost();
  unwatchSight();
  core_ = nullptr;
  covers_.destroy();
  releaseDrawing();
  if (highResolutionTimer_) {
    timeEndPeriod(1);
    highResolutionTimer_ = false;
  }
  viewer_.destroy();
  if (form_) {
    SetWindowLongPtrA(form_, GWLP_USERDATA, 0);
    DestroyWindow(form_);
    form_ = nullptr;
  }
  if (tickWindow_) {
    SetWindowLongPtrA(tickWindow_, GWLP_USERDATA, 0);
    DestroyWindow(tickWindow_);
    tickWindow_ = nullptr;
  }
}

// --- timer hand-off ------------------------------------------------------------

std::unique_ptr<app::TimerEvent> Win32Host::makeTimerEvent() { return HighResolutionTimerEvent::make(); }

void Win32Host::postTick() {
  // A sent (not posted) message: Windows runs it on the user-interface thread
  // only while that thread waits for messages, never inside a handler.
  if (tickWindow_) SendNotifyMessageA(tickWindow_, kTickMessage, 0, 0);
}

LRESULT CALLBACK Win32Host::tickProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  auto* self = selfOf<Win32Host>(hwnd, message, lp);
  if (self && message == kTickMessage) {
    self->report(app::ShellEvent::Type::TimerTick);
    self->watchMonitors();
    return 0;
  }
  return DefWindowProcA(hwnd, message, wp, lp);
}

// --- display modes -------------------------------------------------------------

app::DisplayMode Win32Host::desktopMode() { return toApp(desktopScreenMode()); }

std::vector<app::DisplayMode> Win32Host::enumerateDisplayModes() {
  std::vector<app::DisplayMode> modes;
  for (const auto& m : enumerateScreenModes()) modes.push_back(toApp(m));
  return modes;
}

bool Win32Host::testDisplayMode(const app::DisplayMode& mode) { return canSwitchToScreenMode(fromApp(mode)); }
bool Win32Host::switchDisplayMode(const app::DisplayMode& mode) {
  if (!modeSwitch_.switchTo(fromApp(mode))) return false;
  // Windows keeps monitors touching: the others may have moved to the
  // primary's new edge.  Their covers follow (also on WM_DISPLAYCHANGE,
  // which not every system sends to the switching thread).
  if (maximized_) coverOtherMonitors();
  return true;
}
void Win32Host::restoreDisplayMode() {
  if (!modeSwitch_.restore() && app::Diagnostics::enabledByEnvironment())
    writeDiagnosticsLine("the primary monitor's display mode could not be put back");
}

// --- pointer and password ------------------------------------------------------

void Win32Host::cursorStep(int delta) { ShowCursor(delta > 0 ? TRUE : FALSE); }

app::PasswordFlag Win32Host::screenSaveUsePassword() { return readScreenSaveUsePassword(); }

std::optional<bool> Win32Host::verifyScreenSavePassword() { return win32::verifyScreenSavePassword(form_); }

void Win32Host::changeScreenSavePassword(app::WindowHandle parent) {
  win32::changeScreenSavePassword(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(parent)));
}

// --- user interface --------------------------------------------------------------

void Win32Host::showMessage(const std::string& text) {
  // Inside the Display settings' small preview nobody can answer a box:
  // the message goes to standard error and the debugger's output.
  if (previewParent_) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    OutputDebugStringA((text + "\n").c_str());
    return;
  }
  showMessageBox(form_, text);
}

void Win32Host::showPropertiesDialog(app::WindowHandle owner) {
  // The dialog keeps its own settings copy, over the process's one store.
  PropertiesDialogView view(instance_, store_, reinterpret_cast<HWND>(static_cast<std::uintptr_t>(owner)));
  view.showModal();
}

std::string Win32Host::longTimeText() {
  char buf[128] = {};
  // No format given: the user's long time format.
  const int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, buf, sizeof buf);
  return n > 0 ? std::string(buf) : std::string();
}

int Win32Host::pixelsPerInchX() { return viewer_.pixelsPerInchX(); }

void Win32Host::requestRepaint() { viewer_.requestRepaint(); }

// --- main window -----------------------------------------------------------------

void Win32Host::makeFullScreenWindow() {
  SetWindowLongA(form_, GWL_STYLE, WS_POPUP | WS_CLIPCHILDREN);
  SetWindowPos(form_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  maximized_ = true;
  coverOtherMonitors();
  // Run mode's ticks come every 10 ms only when the system's timer is finer
  // than its default 15.6 ms.
  if (!highResolutionTimer_) highResolutionTimer_ = timeBeginPeriod(1) == TIMERR_NOERROR;
}

void Win32Host::coverOtherMonitors() {
  // The scene is maximized on the primary monitor; black over what the
  // others show beside it.
  coveredLayout_ = monitorAreas();
  covers_.cover(instance_, form_, app::coverRects(coveredLayout_));
}

void Win32Host::watchMonitors() {
  if (!maximized_ || previewParent_ || !form_) return;
  const ULONGLONG now = GetTickCount64();
  if (now - lastMonitorLook_ < kMonitorWatchMs) return;
  lastMonitorLook_ = now;
  if (monitorAreas() != coveredLayout_) coverOtherMonitors();
}

void Win32Host::hookCharacterKeys() { keysHooked_ = true; }

void Win32Host::setNormalBounds(int left, int top, int width, int height) {
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  GetWindowPlacement(form_, &wp);
  wp.rcNormalPosition = {left, top, left + width, top + height};
  if (!IsWindowVisible(form_)) wp.showCmd = SW_HIDE;
  SetWindowPlacement(form_, &wp);
}

void Win32Host::becomePreviewChild(app::WindowHandle preview) {
  HWND host = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(preview));
  if (!IsWindow(host)) {
    // Nothing to draw into: end quietly.
    requestQuit();
    return;
  }
  RECT rc;
  GetWindowRect(host, &rc);
  SetWindowLongA(form_, GWL_STYLE, WS_CHILD | WS_CLIPCHILDREN);
  SetParent(form_, host);
  SetWindowPos(form_, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  previewParent_ = host;
  // The host may take its window away without telling us (its children
  // normally go with it): look now and then.
  SetTimer(form_, kPreviewWatch, kPreviewWatchMs, nullptr);
  watchPreviewHost(host);
}

void Win32Host::watchPreviewHost(HWND host) {
  // A host that dies (or Wine) may take our window away without a message
  // to it, so the watch runs on a thread of its own: it waits on the host's
  // process and looks at its window, then ends the message loop, and the
  // process itself should the loop not answer.
  DWORD pid = 0;
  GetWindowThreadProcessId(host, &pid);
  HANDLE process = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
  watchStop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!watchStop_) {
    if (process) CloseHandle(process);
    return;
  }
  const DWORD uiThread = GetCurrentThreadId();
  HANDLE stop = watchStop_;
  watcher_ = std::thread([host, process, stop, uiThread] {
    const HANDLE waits[2] = {stop, process};
    for (;;) {
      const DWORD r = WaitForMultipleObjects(process ? 2 : 1, waits, FALSE, 100);
      if (r == WAIT_OBJECT_0) break;  // the saver ends on its own
      if (r == WAIT_OBJECT_0 + 1 || !IsWindow(host)) {
        PostThreadMessageA(uiThread, WM_QUIT, 0, 0);
        // Nothing to restore in preview: if the loop is stuck, end here.
        if (WaitForSingleObject(stop, 700) != WAIT_OBJECT_0) TerminateProcess(GetCurrentProcess(), 0);
        break;
      }
    }
    if (process) CloseHandle(process);
  });
}

void Win32Host::watchSight() {
  // Windows tells the display's state at once on registering, then on
  // every change; Wine tells nothing, which leaves the monitor on.
  if (!displayStateNotify_)
    displayStateNotify_ = RegisterPowerSettingNotification(form_, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
  if (!sessionNotify_) sessionNotify_ = WTSRegisterSessionNotification(form_, NOTIFY_FOR_THIS_SESSION);
}

void Win32Host::unwatchSight() {
  if (displayStateNotify_) UnregisterPowerSettingNotification(displayStateNotify_);
  displayStateNotify_ = nullptr;
  if (sessionNotify_ && form_) WTSUnRegisterSessionNotification(form_);
  sessionNotify_ = false;
}

void Win32Host::lookAtPreview() {
  if (!previewParent_ || !form_) return;
  // No message tells a child that a window it lies in was hidden or
  // minimised: looked at on the preview's watch and before each paint.
  const bool seen = IsWindowVisible(form_) && !IsIconic(GetAncestor(form_, GA_ROOT));
  if (seen == previewSeen_) return;
  previewSeen_ = seen;
  // Wine loses the first frames after a window shows again, as after the
  // first showing: the still picture is drawn again until enough got through.
  if (seen) previewFramesShown_ = 0;
  report(seen ? app::ShellEvent::Type::Shown : app::ShellEvent::Type::Hidden);
}

void Win32Host::stopWatchingPreviewHost() {
  if (watchStop_) SetEvent(watchStop_);
  if (watcher_.joinable()) watcher_.join();
  if (watchStop_) CloseHandle(watchStop_);
  watchStop_ = nullptr;
}

void Win32Host::closeMainWindow() {
  if (form_) SendMessageA(form_, WM_CLOSE, 0, 0);
}

void Win32Host::requestQuit() {
  quitRequested_ = true;
  PostQuitMessage(0);
}

void Win32Host::runMessageLoop() {
  if (!quitRequested_ && form_) {
    covers_.show();
    ShowWindow(form_, maximized_ ? SW_SHOWMAXIMIZED : SW_SHOW);
    if (!previewParent_) {
      SetForegroundWindow(form_);
      SetFocus(form_);
    }
    watchSight();
    lookAtPreview();
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool Win32Host::handleMouse(UINT message, LPARAM lp) {
  switch (message) {
    case WM_LBUTTONDOWN:
      leftDown_ = true;
      SetCapture(form_);
      return true;
    case WM_LBUTTONUP: {
      // A click is a press and a release over the viewer, as a button's is.
      const bool wasDown = leftDown_;
      leftDown_ = false;
      ReleaseCapture();
      RECT rc;
      GetClientRect(form_, &rc);
      const POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
      if (wasDown && PtInRect(&rc, p)) report(app::ShellEvent::Type::LeftClick);
      return true;
    }
    case WM_CAPTURECHANGED:
      leftDown_ = false;
      return true;
  }
  return false;
}

LRESULT CALLBACK Win32Host::formProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  auto* self = selfOf<Win32Host>(hwnd, message, lp);
  if (!self) return DefWindowProcA(hwnd, message, wp, lp);
  if (message == WM_NCCREATE) self->form_ = hwnd;
  return self->handleForm(message, wp, lp);
}

LRESULT Win32Host::handleForm(UINT message, WPARAM wp, LPARAM lp) {
  // The form's keys first (character keys when hooked), then the viewer's.
  if (message == WM_CHAR && keysHooked_) {
    report(app::ShellEvent::Type::CharacterKey);
    return 0;
  }
  if (message == WM_SETCURSOR && previewParent_ && LOWORD(lp) == HTCLIENT) {
    SetCursor(nullptr);
    return TRUE;
  }
  if (handleMouse(message, lp)) return 0;
  switch (message) {
    case kCoverClickMessage:
      report(app::ShellEvent::Type::LeftClick);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // every paint draws a whole frame
    case WM_PAINT:
      paint();
      return 0;
    case WM_SIZE:
      reportSize(LOWORD(lp), HIWORD(lp));
      return 0;
    case WM_DISPLAYCHANGE:
      // A monitor came, went, moved or changed its mode: the covers follow
      // at once, the scene's window stays maximized on the primary.
      if (maximized_ && !previewParent_) coverOtherMonitors();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) report(app::ShellEvent::Type::Activated);
      return 0;
    case WM_POWERBROADCAST:
      if (wp == PBT_POWERSETTINGCHANGE && lp) {
        if (const auto sight = sightOfPowerSetting(*reinterpret_cast<const POWERBROADCAST_SETTING*>(lp)))
          report(*sight);
        return TRUE;
      }
      break;
    case WM_WTSSESSION_CHANGE:
      if (const auto sight = sightOfSessionChange(wp)) report(*sight);
      return 0;
    case WM_TIMER:
      if (wp == kPreviewWatch) lookAtPreview();
      if (wp == kPreviewWatch && !IsWindow(previewParent_)) {
        KillTimer(form_, kPreviewWatch);
        requestQuit();
      } else if (wp == kPreviewWatch && previewFramesShown_ < kPreviewFramesWanted) {
        // The same still picture again until enough frames were drawn into
        // a visible window: Wine loses the first frames of a window just
        // moved into another process's window, the more so on a busy
        // machine, so counting frames drawn rather than time is what holds.
        viewer_.requestRepaint();
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(form_);
      return 0;
    case WM_DESTROY:
      // Closing the main window ends the program; in preview this also
      // follows the host window's destruction.
      KillTimer(form_, kPreviewWatch);
      unwatchSight();
      releaseDrawing();
      viewer_.destroy();
      form_ = nullptr;
      if (core_)
        report(app::ShellEvent::Type::Closed);
      else
        requestQuit();
      return 0;
  }
  return DefWindowProcA(form_, message, wp, lp);
}

}  // namespace win32
