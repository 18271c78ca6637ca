#include "platform/wayland/host.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/linux/local_time.h"
#include "platform/linux/password.h"
#include "platform/linux/program.h"
#include "platform/linux/stop_signals.h"
#include "platform/wayland/gl_context.h"
#include "platform/wayland/monitor_covers.h"
#include "platform/wayland/seat.h"

namespace wayland {

std::optional<ShellKind> chooseShellKind(const Connection& connection, bool forceXdg) {
  if (!connection.compositor()) return std::nullopt;
  if (connection.layerShell() && !forceXdg) return ShellKind::LayerShell;
  if (connection.wmBase()) return ShellKind::XdgShell;
  return std::nullopt;
}

WaylandHost::WaylandHost(std::unique_ptr<Connection> connection, ShellKind kind, settings::KeyStore& store)
    : connection_(std::move(connection)), kind_(kind), store_(store) {
  tickFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  covers_ = std::make_unique<MonitorCovers>(*connection_, kind_);
  covers_->configured = [this](const Output& output, const BufferPlan& plan) {
    diagnostics(outputLine(output.name, plan, false));
  };
  connection_->outputReady = [this](Output& o) { outputReady(o); };
  connection_->outputChanged = [this](Output& o) { outputChanged(o); };
  connection_->outputGone = [this](Output& o) { outputGone(o); };
  for (auto& output : connection_->outputs())
    if (output->ready) roles_.added(output->id);
  wl_seat* seat = connection_->seat();
  seat_ = std::make_unique<Seat>(seat, connection_->seatVersion());
  seat_->characterKey = [this] {
    if (keysHooked_) report(app::ShellEvent::Type::CharacterKey);
  };
  seat_->leftClick = [this] { report(app::ShellEvent::Type::LeftClick); };
}

WaylandHost::~WaylandHost() {
  if (frameCallback_ && !gone_) wl_callback_destroy(frameCallback_);
  if (gone_) {
    // Nothing is released through a connection that is gone: the process ends.
    if (gl_) gl_->abandon();
    if (scene_) scene_->abandon();
    covers_->abandon();
    seat_->abandon();
    (void)connection_.release();
    return;
  }
  if (gl_) {
    gl_->makeCurrent();
    view_.close();
    gl_->detach();
  }
  covers_.reset();
  scene_.reset();
  seat_.reset();
  gl_.reset();
  wl_display_flush(connection_->display());
  if (tickFd_ >= 0) close(tickFd_);
}

std::string WaylandHost::shellLine() const {
  if (kind_ == ShellKind::LayerShell)
    return "shell: wayland (layer shell v" + std::to_string(connection_->layerShellVersion()) + ")";
  return "shell: wayland (xdg-shell)";
}

void WaylandHost::diagnostics(const std::string& line) { linux_shell::diagnosticsLine(*this, line); }

void WaylandHost::report(app::ShellEvent::Type type) {
  if (core_) core_->handleEvent({type});
}

const Output* WaylandHost::sceneOutput() const {
  const auto id = roles_.scene();
  return id ? connection_->find(*id) : nullptr;
}

app::DisplayMode WaylandHost::desktopMode() {
  const Output* o = sceneOutput();
  if (!o && !connection_->outputs().empty()) o = connection_->outputs().front().get();
  if (!o || o->modeWidth <= 0) return {800, 600, 24};
  return {std::uint16_t(o->modeWidth), std::uint16_t(o->modeHeight), 24};
}

void WaylandHost::changeScreenSavePassword(app::WindowHandle) { linux_shell::sayNoPasswordOfItsOwn(); }

void WaylandHost::showMessage(const std::string& text) {
  // Nothing waits for an answer over a screen-covering saver: standard error.
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// The GTK dialog is configure mode's, which never runs on this host.
void WaylandHost::showPropertiesDialog(app::WindowHandle) {}

std::string WaylandHost::longTimeText() { return linux_shell::longTimeText(); }

void WaylandHost::connect(app::EventSink& core) {
  diagnostics(shellLine());
  gl_ = std::make_unique<EglContext>(connection_->display());
  // Given no output, the compositor puts the scene where the user is.
  makeScene(nullptr);
  // With the window surface current, so that its format is what is read.
  view_.open(gl_->gl(), gl_->colourBits());  // "Need at least OpenGL version 1.1"
  if (view_.isOpen()) diagnostics(view_.diagnosticsLine());
  core_ = &core;
  core_->handleEvent(app::ShellEvent::resized(plan_.width > 0 ? plan_.width : 800, plan_.height > 0 ? plan_.height : 600));
}

void WaylandHost::makeScene(wl_output* output) {
  // The old surface's frame is never answered; the new one's first answer
  // tells whether anybody sees the scene.
  if (frameCallback_) wl_callback_destroy(frameCallback_);
  frameCallback_ = nullptr;
  swapPending_ = false;
  gl_->detach();
  scene_ = std::make_unique<ShellSurface>(*connection_, kind_, output);
  ShellSurface& s = *scene_;
  gl_->attach(s.surface(), 1, 1);
  s.configuredNow = [this] { sceneConfigured(); };
  s.scaleChanged = [this] { sceneConfigured(); };
  s.entered = [this](wl_output* o) {
    if (const Output* out = connection_->find(o)) {
      roles_.sceneEntered(out->id);
      arrangePending_ = true;
    }
  };
  s.left = [this](wl_output* o) {
    if (const Output* out = connection_->find(o)) {
      roles_.sceneLeft(out->id);
      arrangePending_ = true;
    }
  };
  s.closed = [this] {
    if (kind_ == ShellKind::XdgShell) {
      // Asked to close by the compositor (the user closed the window).
      report(app::ShellEvent::Type::Closed);
      quit_ = true;
      return;
    }
    // Its output went away: the scene moves to one that remains, once this
    // callback of the old surface has returned.
    sceneClosed_ = true;
    arrangePending_ = true;
  };
}

void WaylandHost::sceneConfigured() {
  if (!scene_ || !scene_->configured()) return;
  const Output* o = sceneOutput();
  const BufferPlan plan = scene_->plan(o ? o->scale : 1);
  const std::optional<OutputId> on = o ? std::optional<OutputId>(o->id) : std::nullopt;
  const bool changed =
      plan.width != plan_.width || plan.height != plan_.height || plan.scale != plan_.scale || on != planOutput_;
  plan_ = plan;
  planOutput_ = on;
  // A frame not shown yet is of the old size: the next one replaces it.
  if (swapPending_) {
    swapPending_ = false;
    gl_->dropFrame();
  }
  scene_->apply(plan_);
  gl_->resize(plan_.width, plan_.height);
  if (o) dpi_ = linux_shell::pixelsPerInch(o->modeWidth, o->millimetresWide, int(96 * plan_.scale + 0.5));
  if (changed && core_) core_->handleEvent(app::ShellEvent::resized(plan_.width, plan_.height));
  if (changed && o) diagnostics(outputLine(o->name, plan_, true));
  repaintPending_ = true;
  if (!activated_) {
    activated_ = true;
    report(app::ShellEvent::Type::Activated);
  }
  // The configure is answered by a commit now, whether or not a frame is
  // on its way: the first maps the surface, and a new size takes effect
  // with the next buffer.
  mustCommit_ = true;
}

void WaylandHost::arrange() {
  arrangePending_ = false;
  if (sceneClosed_) {
    sceneClosed_ = false;
    roles_.sceneLost();
    const auto to = roles_.fallback();
    const Output* o = to ? connection_->find(*to) : nullptr;
    if (o) covers_->remove(o->id);
    makeScene(o ? o->output : nullptr);
    scene_->show();
  }
  const auto scene = roles_.scene();
  if (scene && shownSceneOn_ && *scene != *shownSceneOn_)
    if (const Output* o = connection_->find(*scene)) diagnostics("scene moved to output " + o->name);
  if (scene && scene != shownSceneOn_) {
    shownSceneOn_ = scene;
    // The new output's scale, pixels and name.
    sceneConfigured();
  }
  covers_->place(roles_.covered());
}

void WaylandHost::outputReady(Output& output) {
  roles_.added(output.id);
  arrangePending_ = true;
}

void WaylandHost::outputChanged(Output& output) {
  if (roles_.scene() == output.id) sceneConfigured();
  else covers_->rescale(output.id);
}

void WaylandHost::outputGone(Output& output) {
  const bool wasScene = roles_.scene() == output.id;
  roles_.removed(output.id);
  covers_->remove(output.id);
  arrangePending_ = true;
  // The layer shell closes the scene's surface as well (see makeScene); an
  // xdg_toplevel is moved by the compositor and enters its new output.
  (void)wasScene;
}

void WaylandHost::postTick() {
  const std::uint64_t one = 1;
  (void)!write(tickFd_, &one, sizeof one);
}

void WaylandHost::frameDone() {
  frameCallback_ = nullptr;
  if (const auto sight = frames_.answered()) report(*sight);
}

void WaylandHost::askForFrame() {
  static const wl_callback_listener listener = {[](void* data, wl_callback* callback, std::uint32_t) {
    wl_callback_destroy(callback);
    static_cast<WaylandHost*>(data)->frameDone();
  }};
  frameCallback_ = wl_surface_frame(scene_->surface());
  wl_callback_add_listener(frameCallback_, &listener, this);
  frames_.asked(FrameWatch::Clock::now());
}

bool WaylandHost::paintDue() const {
  if (!scene_ || !scene_->configured() || swapPending_) return false;
  // Only when the compositor asked for a frame: while one is on its way,
  // repaint requests merge into the next.
  return (repaintPending_ && !frameCallback_) || mustCommit_;
}

void WaylandHost::paint() {
  if (!paintDue()) return;
  if (mustCommit_ && frames_.unseen()) {
    // Nobody sees it: the frame shown stays, the configure is acknowledged,
    // and the frame asked for says when it shows again.
    mustCommit_ = false;
    if (!frameCallback_) askForFrame();
    wl_surface_commit(scene_->surface());
    return;
  }
  repaintPending_ = false;
  mustCommit_ = false;
  gl_->makeCurrent();
  report(app::ShellEvent::Type::Paint);
  // The software renderer fills the frame's pixels on threads of its own
  // (most of a frame's cost): the loop goes on meanwhile, so no tick waits
  // for them, and the frame is shown as soon as they are done.
  if (gl_->beginFrame())
    swapPending_ = true;
  else
    present();
}

void WaylandHost::present() {
  swapPending_ = false;
  if (!frameCallback_) askForFrame();
  gl_->swapBuffers();  // commits the surface with the frame callback
}

void WaylandHost::runMessageLoop() {
  if (quit_ || !scene_) return;
  wl_display* d = connection_->display();
  scene_->show();
  shown_ = true;
  linux_shell::LoopListening listening;
  while (!quit_) {
    if (wl_display_dispatch_pending(d) < 0) {
      gone_ = true;
      break;
    }
    if (quit_) break;
    if (arrangePending_) arrange();
    std::uint64_t ticks = 0;
    const auto now = std::chrono::steady_clock::now();
    if (read(tickFd_, &ticks, sizeof ticks) == sizeof ticks && ticks > 0) {
      report(app::ShellEvent::Type::TimerTick);
      lastTick_ = now;
    }
    if (quit_) break;
    if (const auto sight = frames_.look(FrameWatch::Clock::now())) report(*sight);
    if (swapPending_ && gl_->frameFilled()) present();
    // A frame is drawn in the timer's pause, right after a tick: drawn when
    // the compositor's callback comes, it would hold up the tick that falls
    // due meanwhile, and the motion would slow down with every frame.
    if (ticks > 0 || mustCommit_ || now - lastTick_ >= kTickGap) paint();
    if (!waitForWork()) break;
  }
  if (!gone_) wl_display_flush(d);
}

bool WaylandHost::waitForWork() {
  wl_display* d = connection_->display();
  while (wl_display_prepare_read(d) != 0) {
    if (wl_display_dispatch_pending(d) < 0) {
      gone_ = true;
      return false;
    }
  }
  if (wl_display_flush(d) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(d);
    gone_ = true;
    return false;
  }
  const int stopFd = linux_shell::stopSignalFd();
  pollfd fds[3] = {{wl_display_get_fd(d), POLLIN, 0}, {tickFd_, POLLIN, 0}, {stopFd, POLLIN, 0}};
  // A frame that is due waits for the next tick, or for kTickGap without
  // one (no timer running): never a busy wait.
  const auto sinceTick = std::chrono::steady_clock::now() - lastTick_;
  const int untilGap = int(std::chrono::ceil<std::chrono::milliseconds>(kTickGap - sinceTick).count());
  int timeout = frames_.msUntilLook(FrameWatch::Clock::now());  // -1: none
  if (arrangePending_ || (mustCommit_ && paintDue()))
    timeout = 0;
  else if (paintDue())
    timeout = timeout < 0 ? std::max(untilGap, 0) : std::min(timeout, std::max(untilGap, 0));
  else if (swapPending_)
    timeout = timeout < 0 ? kFillLook : std::min(timeout, kFillLook);  // look again soon
  int n;
  do n = poll(fds, stopFd >= 0 ? 3 : 2, timeout);
  while (n < 0 && errno == EINTR);
  if (fds[0].revents & POLLIN) {
    if (wl_display_read_events(d) < 0) {
      gone_ = true;
      return false;
    }
  } else {
    wl_display_cancel_read(d);
  }
  if (fds[0].revents & (POLLHUP | POLLERR)) {
    gone_ = true;
    return false;
  }
  if (stopFd >= 0 && (fds[2].revents & POLLIN)) {
    quit_ = true;
    return false;
  }
  return true;
}

}  // namespace wayland
