// The X11 host's display modes: XRandR's, on the primary monitor.
#include "platform/x11/host.h"

#include "app/diagnostics.h"
#include "platform/x11/mode_guardian.h"

namespace x11 {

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
  const app::DisplayMode before = desktopMode();
  // Told first, so that a saver killed halfway still has its switch undone.
  if (guardian_) guardian_->switching(id);
  if (!randr_.set(mode.width, mode.height)) return false;
  switchedTo_ = id;
  // The desktop's own mode changes nothing, which the core tells.
  if (app::Diagnostics::enabledByEnvironment() && !(mode == before)) {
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

}  // namespace x11
