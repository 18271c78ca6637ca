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
#include "platform/x11/fps_overlay.h"
#include "platform/x11/gl_context.h"
#include "platform/x11/message_box.h"
#include "platform/x11/mode_guardian.h"
#include "platform/linux/password.h"
#include "platform/x11/properties_dialog.h"
#include "platform/x11/sight_events.h"
#include "platform/x11/x_errors.h"

namespace x11 {
namespace {

int stopPipe[2] = {-1, -1};
// Set while the event loop can see the stop pipe; outside it (the dialog,
// a message box) a stop signal ends the process as it normally would.
volatile sig_atomic_t loopListening = 0;

void onStopSignal(int sig) {
  if (!loopListening) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  const int saved = errno;
  const char byte = 1;
  (void)!write(stopPipe[1], &byte, 1);
  errno = saved;
}

// Stops the loop from listening while a modal GTK loop runs in its place.
struct NotListening {
  sig_atomic_t saved = loopListening;
  NotListening() { loopListening = 0; }
  ~NotListening() { loopListening = saved; }
};

Cursor makeBlankCursor(Display* dpy, Window window) {
  static const char bits[1] = {0};
  Pixmap empty = XCreateBitmapFromData(dpy, window, bits, 1, 1);
  XColor black{};
  Cursor cursor = XCreatePixmapCursor(dpy, empty, empty, &black, &black, 0, 0);
  XFreePixmap(dpy, empty);
  return cursor;
}

bool windowSize(Display* dpy, Window window, int& width, int& height) {
  ErrorTrap trap(dpy);
  XWindowAttributes wa{};
  const Status ok = XGetWindowAttributes(dpy, window, &wa);
  if (trap.failed() || !ok) return false;
  width = wa.width;
  height = wa.height;
  return true;
}

// The window that window lies in; 0 when that is the root (or on an error).
Window parentBelowRoot(Display* dpy, Window window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, window, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return parent == root ? 0 : parent;
}

}  // namespace

int pixelsPerInch(int pixels, int millimetres) {
  if (pixels <= 0 || millimetres <= 0) return 96;
  return int(std::lround(pixels * 25.4 / millimetres));
}

void X11Host::installStopSignals() {
  if (stopPipe[0] < 0 && pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

X11Host::X11Host(Display* dpy, Window embedInto, ModeGuardian* guardian, settings::KeyStore& store)
    : dpy_(dpy), embedInto_(embedInto), guardian_(guardian), store_(store), randr_(dpy), covers_(dpy) {
  tickFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  desktop_ = randr_.current();
  const int screen = DefaultScreen(dpy_);
  dpi_ = pixelsPerInch(DisplayWidth(dpy_, screen), DisplayWidthMM(dpy_, screen));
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

// --- display modes -----------------------------------------------------------

app::DisplayMode X11Host::desktopMode() {
  const int screen = DefaultScreen(dpy_);
  int width = DisplayWidth(dpy_, screen), height = DisplayHeight(dpy_, screen);
  const CrtcState* main = desktop_.find(randr_.mainCrtc());
  if (main) {
    for (const OutputMode& m : randr_.modes()) {
      if (m.id == main->mode) {
        width = int(m.width);
        height = int(m.height);
      }
    }
  }
  return {std::uint16_t(width), std::uint16_t(height), std::uint8_t(randr_.rootDepth())};
}

std::vector<app::DisplayMode> X11Host::enumerateDisplayModes() {
  // X cannot change the depth: every mode has the root window's.
  std::vector<app::DisplayMode> modes;
  for (const OutputMode& m : randr_.modes())
    modes.push_back({std::uint16_t(m.width), std::uint16_t(m.height),
                     std::uint8_t(randr_.rootDepth())});
  return modes;
}

bool X11Host::testDisplayMode(const app::DisplayMode& mode) {
  return mode.depth == randr_.rootDepth() && randr_.canSet(mode.width, mode.height);
}

bool X11Host::switchDisplayMode(const app::DisplayMode& mode) {
  // Inside XScreenSaver's window the screen belongs to the locker.
  if (placement_ == Placement::Embedded || embedInto_) return false;
  if (!testDisplayMode(mode)) {
    if (!randr_.keepReason().empty() && app::Diagnostics::enabledByEnvironment())
      writeDiagnosticsLine(("kept the desktop's mode: " + randr_.keepReason()).c_str());
    return false;
  }
  const RRMode id = randr_.modeFor(mode.width, mode.height);
  // Told first, so that a saver killed halfway still has its switch undone.
  if (guardian_) guardian_->switching(id);
  if (!randr_.set(mode.width, mode.height)) return false;
  switchedTo_ = id;
  if (app::Diagnostics::enabledByEnvironment()) {
    const std::string line = "switched to " + std::to_string(mode.width) + "x" + std::to_string(mode.height) +
                             (randr_.emulated() ? " (emulated)" : "");
    writeDiagnosticsLine(line.c_str());
  }
  // The primary monitor keeps its place; the others their modes and places.
  if (viewer_ && placement_ == Placement::FullScreen) arrangeMonitors();
  return true;
}

void X11Host::restoreDisplayMode() {
  // The primary's own mode, nothing else: a monitor turned on or off during
  // the run stays as it was left.
  if (switchedTo_ && desktop_.valid) randr_.undo(desktop_, switchedTo_);
  switchedTo_ = 0;
  XSync(dpy_, False);
  if (guardian_) guardian_->release();
}

// --- pointer, password -------------------------------------------------------

void X11Host::cursorStep(int delta) {
  cursorCount_ += delta;
  applyCursor();
}

void X11Host::applyCursor() {
  if (!viewer_) return;
  const bool hidden = cursorCount_ < 0 || placement_ == Placement::Preview;
  if (hidden) {
    if (!blank_) blank_ = makeBlankCursor(dpy_, viewer_->window());
    XDefineCursor(dpy_, viewer_->window(), blank_);
  } else {
    XUndefineCursor(dpy_, viewer_->window());
  }
  if (grabbed_) XChangeActivePointerGrab(dpy_, ButtonPressMask, hidden ? blank_ : None, CurrentTime);
  XFlush(dpy_);
}

// The screen locker checks passwords on this host; the saver has none.
app::PasswordFlag X11Host::screenSaveUsePassword() { return {}; }

std::optional<bool> X11Host::verifyScreenSavePassword() { return std::nullopt; }

void X11Host::changeScreenSavePassword(app::WindowHandle) { linux_shell::sayNoPasswordOfItsOwn(); }

// --- user interface ----------------------------------------------------------

void X11Host::showMessage(const std::string& text) {
  // Nobody can answer a box over XScreenSaver's window (its locker holds
  // the keyboard and the pointer) or behind a host's small preview: the
  // message goes to standard error, which XScreenSaver shows its own way.
  if (embedInto_ || placement_ == Placement::Preview || placement_ == Placement::Embedded) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return;
  }
  // The box must get the keyboard and the pointer.
  const bool wasGrabbed = grabbed_;
  releaseInput();
  NotListening modal;
  showMessageBox(text);
  if (wasGrabbed) takeInput();
}

// The GTK dialog stands alone: an owner named on the command line is not used here.
void X11Host::showPropertiesDialog(app::WindowHandle) { runPropertiesDialog(store_); }

std::string X11Host::longTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%X", &local);
  return std::string(text, n);
}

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

void X11Host::setNormalBounds(int left, int top, int width, int height) {
  // Only a window that is not maximized uses them; the full-screen window
  // follows the screen instead.
  if (viewer_ && placement_ == Placement::TopLevel)
    XMoveResizeWindow(dpy_, viewer_->window(), left, top, unsigned(width), unsigned(height));
}

void X11Host::makeFullScreenWindow() {
  if (!viewer_) return;
  if (embedInto_) {
    placement_ = Placement::Embedded;
    follow(embedInto_);
    return;
  }
  placement_ = Placement::FullScreen;
  if (randr_.emulated()) askForFullScreen();  // XWayland
  if (!blank_) blank_ = makeBlankCursor(dpy_, viewer_->window());
  // Monitors that come, go or change while it runs are followed.
  randr_.watchChanges();
  arrangeMonitors();
}

void X11Host::arrangeMonitors() {
  arrangePending_ = false;
  // The scene on the primary monitor, black over whatever the others show
  // beside it.
  const std::vector<Monitor> monitors = randr_.monitors();
  const Monitor primary = monitors.front();
  if (!(primary == primary_)) {
    primary_ = primary;
    XMoveResizeWindow(dpy_, viewer_->window(), primary_.x, primary_.y, unsigned(std::max(1, primary_.width)),
                      unsigned(std::max(1, primary_.height)));
  }
  covers_.place(coverRects(primary_, {monitors.begin() + 1, monitors.end()}), blank_);
  keepSceneOnTop();
  if (covers_.shown()) covers_.map();
}

void X11Host::keepSceneOnTop() {
  if (!viewer_) return;
  // The covers stand right below the scene's window (or the frame a window
  // manager put around it), never above: where a cover and the scene meet
  // (a mirror of the primary), the scene shows.
  Window top = viewer_->window();
  ErrorTrap trap(dpy_);
  while (const Window parent = parentBelowRoot(dpy_, top)) top = parent;
  XRaiseWindow(dpy_, top);
  covers_.stackBelow(top);
  XFlush(dpy_);
}

void X11Host::askForFullScreen() {
  // Read by the window manager when the window is first mapped.
  const Window w = viewer_->window();
  Atom states[] = {XInternAtom(dpy_, "_NET_WM_STATE_FULLSCREEN", False),
                   XInternAtom(dpy_, "_NET_WM_STATE_ABOVE", False)};
  XChangeProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(states), 2);
  // No frame: _MOTIF_WM_HINTS with the decorations flag and none of them.
  long motif[5] = {2, 0, 0, 0, 0};
  const Atom hints = XInternAtom(dpy_, "_MOTIF_WM_HINTS", False);
  XChangeProperty(dpy_, w, hints, hints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
}

void X11Host::becomePreviewChild(app::WindowHandle preview) {
  if (!viewer_) return;
  placement_ = Placement::Preview;
  follow(Window(preview));
  applyCursor();
}

void X11Host::follow(Window parent) {
  int width = 1, height = 1;
  if (!windowSize(dpy_, parent, width, height)) {
    quit_ = true;  // the window is already gone
    return;
  }
  parent_ = parent;
  ErrorTrap trap(dpy_);
  // Its size changes and its end reach the saver.
  XSelectInput(dpy_, parent_, StructureNotifyMask);
  XReparentWindow(dpy_, viewer_->window(), parent_, 0, 0);
  if (placement_ == Placement::Embedded) {
    // Keys and clicks pass through to XScreenSaver's window.
    XSelectInput(dpy_, viewer_->window(), StructureNotifyMask | ExposureMask | VisibilityChangeMask);
  }
  XMoveResizeWindow(dpy_, viewer_->window(), 0, 0, unsigned(width), unsigned(height));
  if (trap.failed()) quit_ = true;
}

void X11Host::postTick() {
  const std::uint64_t one = 1;
  (void)!write(tickFd_, &one, sizeof one);
}

X11Host::HeldElsewhere X11Host::grabInput() {
  // On the root window: it is always viewable, so the grabs can be had
  // before the saver's own window is shown, and they stay the same when it
  // is.  Events on the saver's windows still reach them (owner events); a
  // click on another monitor's cover ends the saver as one on the scene does.
  const Window root = DefaultRootWindow(dpy_);
  // Another client may hold a grab for a moment; screen lockers give it
  // about a second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  bool told = false;
  for (;;) {
    const int keyboard = XGrabKeyboard(dpy_, root, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    const int pointer = XGrabPointer(dpy_, root, True, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                                     cursorCount_ < 0 ? blank_ : None, CurrentTime);
    if (keyboard == GrabSuccess && pointer == GrabSuccess) {
      grabbed_ = true;
      XFlush(dpy_);
      return {};
    }
    if (keyboard == GrabSuccess) XUngrabKeyboard(dpy_, CurrentTime);
    if (pointer == GrabSuccess) XUngrabPointer(dpy_, CurrentTime);
    const HeldElsewhere held{keyboard != GrabSuccess, pointer != GrabSuccess};
    if (std::chrono::steady_clock::now() >= deadline) {
      XFlush(dpy_);
      return held;
    }
    if (!told && app::Diagnostics::enabledByEnvironment()) {
      told = true;
      writeDiagnosticsLine("waiting for the keyboard and pointer grabs");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string X11Host::claimInput() {
  if (grabbed_) return {};
  const HeldElsewhere held = grabInput();
  if (!held.keyboard && !held.pointer) return {};
  const char* what = held.keyboard && held.pointer ? "both the keyboard and the pointer"
                     : held.keyboard               ? "the keyboard"
                                                   : "the pointer";
  return std::string("The screen saver does not start: another program holds ") + what +
         " (an X input grab).  Run mode covers the screen only when it has both, so that a key or a click "
         "always ends it.";
}

void X11Host::takeInput() {
  if (placement_ != Placement::FullScreen || !viewer_) return;
  if (mapped_) {
    const Window w = viewer_->window();
    XRaiseWindow(dpy_, w);
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
  }
  // Held since the start, unless a message box borrowed them; a grab that
  // another client took meanwhile leaves the saver running without.
  if (!grabbed_) grabInput();
  XFlush(dpy_);
}

void X11Host::releaseInput() {
  if (!grabbed_) return;
  XUngrabKeyboard(dpy_, CurrentTime);
  XUngrabPointer(dpy_, CurrentTime);
  XFlush(dpy_);
  grabbed_ = false;
}

// --- the loop --------------------------------------------------------------------

void X11Host::runMessageLoop() {
  if (quit_ || !viewer_) return;
  covers_.map();
  XMapRaised(dpy_, viewer_->window());
  keepSceneOnTop();
  loopListening = 1;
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
  loopListening = 0;
  releaseInput();
  if (viewer_) XUnmapWindow(dpy_, viewer_->window());
  XSync(dpy_, False);
}

bool X11Host::waitForWork() {
  if (XPending(dpy_)) return true;  // also flushes what this turn sent
  pollfd fds[3] = {{ConnectionNumber(dpy_), POLLIN, 0},
                   {tickFd_, short(shown_ ? POLLIN : 0), 0},
                   {stopPipe[0], POLLIN, 0}};
  const int timeout = repaintPending_ && mapped_ ? 0 : msUntilMonitorLook();
  int n;
  do {
    n = poll(fds, stopPipe[0] >= 0 ? 3 : 2, timeout);
  } while (n < 0 && errno == EINTR);
  if (stopPipe[0] >= 0 && (fds[2].revents & POLLIN)) {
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

int X11Host::msUntilMonitorLook() const {
  if (!dpms_) return -1;
  const auto due = monitorLookedAt_ + std::chrono::seconds(1);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
  return int(std::clamp<std::chrono::milliseconds::rep>(left.count() + 1, 0, 1000));
}

void X11Host::lookAtMonitor() {
  if (!dpms_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - monitorLookedAt_ < std::chrono::seconds(1)) return;
  monitorLookedAt_ = now;
  CARD16 level = DPMSModeOn;
  BOOL enabled = False;
  if (DPMSInfo(dpy_, &level, &enabled)) report(sightOfMonitor(enabled, level));
}

void X11Host::watchAncestors() {
  if (!viewer_) return;
  ancestors_.clear();
  ErrorTrap trap(dpy_);
  Window window = viewer_->window();
  while (const Window parent = parentBelowRoot(dpy_, window)) {
    // Their mapping and their own moves to other parents reach the saver
    // (the preview's or XScreenSaver's window has this mask already).
    XSelectInput(dpy_, parent, StructureNotifyMask);
    ancestors_.push_back(parent);
    window = parent;
  }
}

bool X11Host::isAncestor(Window window) const {
  return std::find(ancestors_.begin(), ancestors_.end(), window) != ancestors_.end();
}

void X11Host::lookAgain() {
  if (!viewer_) return;
  // Viewable: the window and every window it lies in are mapped.
  ErrorTrap trap(dpy_);
  XWindowAttributes wa{};
  const bool viewable = XGetWindowAttributes(dpy_, viewer_->window(), &wa) && !trap.failed() &&
                        wa.map_state == IsViewable;
  report(viewable ? app::ShellEvent::Type::Shown : app::ShellEvent::Type::Hidden);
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
