// The X11 host: its window and drawing context, the messages and the
// dialog, and the event loop that reports to the core.
#include "platform/x11/host.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/dpms.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <thread>

#include "app/diagnostics.h"
#include "platform/linux/local_time.h"
#include "platform/linux/message_box.h"
#include "platform/linux/password.h"
#include "platform/linux/properties_dialog.h"
#include "platform/linux/stop_signals.h"
#include "platform/x11/fps_overlay.h"
#include "platform/x11/gl_context.h"
#include "platform/x11/sight_events.h"
#include "platform/x11/x_errors.h"

namespace x11 {

X11Host::X11Host(Display* dpy, Window embedInto, ModeGuardian* guardian, settings::KeyStore& store)
    : dpy_(dpy), embedInto_(embedInto), guardian_(guardian), store_(store), randr_(dpy), covers_(dpy) {
  tickFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  desktop_ = randr_.current();
  const int screen = DefaultScreen(dpy_);
  dpi_ = linux_shell::pixelsPerInch(DisplayWidth(dpy_, screen), DisplayWidthMM(dpy_, screen));
  int dpmsEvent = 0, dpmsError = 0;
  dpms_ = DPMSQueryExtension(dpy_, &dpmsEvent, &dpmsError) && DPMSCapable(dpy_);
}

X11Host::~X11Host() {
  releaseInput();
  covers_.destroy();
  if (viewer_) {
    viewer_->makeCurrent();
    view_.close();
  }
  fps_.reset();
  viewer_.reset();
  if (blank_) XFreeCursor(dpy_, blank_);
  if (tickFd_ >= 0) close(tickFd_);
  XSync(dpy_, False);
}

app::PasswordFlag X11Host::screenSaveUsePassword() { return {}; }

std::optional<bool> X11Host::verifyScreenSavePassword() { return std::nullopt; }

void X11Host::changeScreenSavePassword(app::WindowHandle) { linux_shell::sayNoPasswordOfItsOwn(); }

// --- user interface ----------------------------------------------------------

// Nobody can answer a box over XScreenSaver's window (its locker holds the
// keyboard and the pointer), behind a host's small preview or under run
// mode's cover: there the message goes to standard error, which
// XScreenSaver shows its own way.
bool X11Host::messagesAreBoxes() const { return !standardErrorOnly_; }

void X11Host::showMessage(const std::string& text) {
  if (!messagesAreBoxes()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return;
  }
  linux_shell::NotListening modal;
  linux_shell::showMessageBox(text);
}

// The GTK dialog stands alone: an owner named on the command line is not used here.
void X11Host::showPropertiesDialog(app::WindowHandle) {
  linux_shell::runPropertiesDialog(store_);
  // The dialog has told the user of any settings problem; the program only
  // ends now, so the main window's own load repeats it on standard error
  // rather than in a second box after the dialog.
  standardErrorOnly_ = true;
}

std::string X11Host::longTimeText() { return linux_shell::longTimeText(); }

// --- main window ---------------------------------------------------------------

namespace {

// The glX and gl entry points of the view's GL library.
void* resolveSystemSymbol(const char* name, const void* view) {
  return static_cast<const render::SceneView*>(view)->systemSymbol(name);
}

void* resolveNothing(const char*, const void*) { return nullptr; }

}  // namespace

void X11Host::connect(app::EventSink& core) {
  // Without the GL library the window is still made; nothing is drawn.
  if (drawing_) view_.loadSystemLibrary();
  // The only top-level window the saver ever shows is run mode's full-screen
  // one (a preview or embedded window is a child, where this means
  // nothing).  On X it is override-redirect from the start: no window
  // manager between it and the screen.  Under XWayland an override-redirect
  // window never gets the keyboard (the compositor gives focus only to
  // windows it manages), so there it is a managed window that asks to be
  // full screen and above the rest (see makeFullScreenWindow).
  viewer_ = std::make_unique<GlxWindow>(dpy_, DefaultRootWindow(dpy_), width_, height_, !randr_.emulated(),
                                        drawing_ ? resolveSystemSymbol : resolveNothing, &view_);
  XStoreName(dpy_, viewer_->window(), "Form1");
  if (viewer_->hasContext()) view_.open(viewer_->colourBits());  // "Need at least OpenGL version 1.1"
  if (app::Diagnostics::enabledByEnvironment() && view_.isOpen())
    writeDiagnosticsLine(view_.diagnosticsLine().c_str());
  core_ = &core;
  core_->handleEvent(app::ShellEvent::resized(width_, height_));
}

void X11Host::showFrameRate() {
  fps_ = std::make_unique<FpsOverlay>(dpy_, resolveSystemSymbol, &view_);
}

void X11Host::report(app::ShellEvent::Type type) {
  if (core_) core_->handleEvent({type});
}

void X11Host::postTick() {
  const std::uint64_t one = 1;
  (void)!write(tickFd_, &one, sizeof one);
}

// --- the loop --------------------------------------------------------------------

void X11Host::runMessageLoop() {
  if (quit_ || !viewer_) return;
  covers_.map();
  XMapRaised(dpy_, viewer_->window());
  keepSceneOnTop();
  linux_shell::LoopListening listening;
  while (!quit_) {
    while (!quit_ && XPending(dpy_)) {
      XEvent event;
      XNextEvent(dpy_, &event);
      handle(event);
    }
    if (quit_) break;
    // After the whole burst of a layout change, once.
    if (arrangePending_) arrangeMonitors();
    // A tick is taken only once the window was shown; then also while
    // nobody can see it, so the motion keeps its place in time.
    std::uint64_t ticks = 0;
    if (shown_ && read(tickFd_, &ticks, sizeof ticks) == sizeof ticks && ticks > 0)
      report(app::ShellEvent::Type::TimerTick);
    if (quit_) break;
    lookAtMonitor();
    paint();
    if (!waitForWork()) break;
  }
  releaseInput();
  if (viewer_) XUnmapWindow(dpy_, viewer_->window());
  XSync(dpy_, False);
}

bool X11Host::waitForWork() {
  if (XPending(dpy_)) return true;  // also flushes what this turn sent
  pollfd fds[3] = {{ConnectionNumber(dpy_), POLLIN, 0},
                   {tickFd_, short(shown_ ? POLLIN : 0), 0},
                   {linux_shell::stopSignalFd(), POLLIN, 0}};
  const int timeout = repaintPending_ && mapped_ ? 0 : msUntilMonitorLook();
  int n;
  do {
    n = poll(fds, fds[2].fd >= 0 ? 3 : 2, timeout);
  } while (n < 0 && errno == EINTR);
  if (fds[2].fd >= 0 && (fds[2].revents & POLLIN)) {
    quit_ = true;
    return false;
  }
  if (fds[0].revents & (POLLHUP | POLLERR)) {
    quit_ = true;  // the X server went away
    return false;
  }
  return true;
}

void X11Host::paint() {
  if (!repaintPending_ || !mapped_ || !viewer_) return;
  repaintPending_ = false;
  viewer_->makeCurrent();
  if (width_ != swappedWidth_ || height_ != swappedHeight_) {
    // Mesa's software GLX learns a window's new size only at a buffer swap;
    // a frame drawn before it would land in the old-sized buffer.
    viewer_->swapBuffers();
    swappedWidth_ = width_;
    swappedHeight_ = height_;
  }
  report(app::ShellEvent::Type::Paint);
  if (fps_ && viewer_->hasContext()) fps_->draw(width_, height_);
  viewer_->swapBuffers();
}

void X11Host::onMapped() {
  if (mapped_) return;
  mapped_ = true;
  shown_ = true;
  repaintPending_ = true;
  takeInput();
  // A child of the host's preview window is never the active window: the
  // preview shows the pose that creation left.
  if (!activated_ && placement_ != Placement::Preview) {
    activated_ = true;
    focused_ = true;
    report(app::ShellEvent::Type::Activated);
  }
}

void X11Host::handle(XEvent& event) {
  const Window self = viewer_ ? viewer_->window() : 0;
  switch (event.type) {
    case MapNotify:
      if (event.xmap.window == self) {
        watchAncestors();
        onMapped();
        lookAgain();
      } else if (isAncestor(event.xmap.window)) {
        lookAgain();
      }
      break;
    case UnmapNotify:
      if (event.xunmap.window == self) mapped_ = false;
      if (event.xunmap.window == self || isAncestor(event.xunmap.window)) lookAgain();
      break;
    case ReparentNotify:
      // The chain of windows it lies in changed (a window manager framed
      // the host's window, the saver moved into the preview's).
      if (event.xreparent.window == self || isAncestor(event.xreparent.window)) {
        watchAncestors();
        lookAgain();
      }
      break;
    case ConfigureNotify:
      if (event.xconfigure.window == self) {
        width_ = event.xconfigure.width;
        height_ = event.xconfigure.height;
        if (core_) core_->handleEvent(app::ShellEvent::resized(width_, height_));
        repaintPending_ = true;
      } else if (event.xconfigure.window == parent_ && self) {
        XResizeWindow(dpy_, self, unsigned(std::max(1, event.xconfigure.width)),
                      unsigned(std::max(1, event.xconfigure.height)));
      }
      break;
    case DestroyNotify:
      // The preview's or XScreenSaver's window went away, and ours with it.
      if (event.xdestroywindow.window == parent_ || event.xdestroywindow.window == self)
        report(app::ShellEvent::Type::Closed);
      break;
    case FocusOut:
      if (event.xfocus.window == self && event.xfocus.mode == NotifyNormal &&
          event.xfocus.detail != NotifyInferior)
        focused_ = false;
      break;
    case FocusIn:
      // Becoming the active window again, after another window had the
      // keyboard (a message box), starts the motion's pose anew.
      if (event.xfocus.window == self && event.xfocus.mode != NotifyGrab &&
          event.xfocus.mode != NotifyUngrab && event.xfocus.detail != NotifyInferior &&
          activated_ && !focused_) {
        focused_ = true;
        report(app::ShellEvent::Type::Activated);
      }
      break;
    case VisibilityNotify:
      if (event.xvisibility.window == self) report(sightOfVisibility(event.xvisibility.state));
      // Stay above windows that are mapped later (notifications, menus),
      // the covers right below the scene.
      if (placement_ == Placement::FullScreen && event.xvisibility.state != VisibilityUnobscured &&
          (event.xvisibility.window == self || covers_.owns(event.xvisibility.window)))
        keepSceneOnTop();
      break;
    case Expose:
      if (event.xexpose.count == 0) repaintPending_ = true;
      break;
    case KeyPress:
      if (keysHooked_ && placement_ == Placement::FullScreen) {
        char text[16];
        KeySym sym = 0;
        if (XLookupString(&event.xkey, text, sizeof text, &sym, nullptr) > 0)
          report(app::ShellEvent::Type::CharacterKey);
      }
      break;
    case ButtonPress:
      // XScreenSaver's locker owns the pointer; its clicks are not ours.
      if (event.xbutton.button == Button1 && placement_ != Placement::Embedded)
        report(app::ShellEvent::Type::LeftClick);
      break;
    default:
      // The screen's layout changed: a monitor came, went, moved or
      // switched its mode (also the saver's own switch).
      if (placement_ == Placement::FullScreen && randr_.eventBase() &&
          (event.type == randr_.eventBase() + RRScreenChangeNotify ||
           event.type == randr_.eventBase() + RRNotify)) {
        XRRUpdateConfiguration(&event);
        arrangePending_ = true;
      }
      break;
  }
}

}  // namespace x11
