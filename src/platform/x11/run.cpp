// The saver on the X11 shell: XScreenSaver's window, the X connection,
// then the portable program entry over the X11 host.
#include "platform/x11/run.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/password.h"
#include "platform/linux/program.h"
#include "platform/linux/run_lock.h"
#include "platform/linux/stop_signals.h"
#include "platform/x11/host.h"
#include "platform/x11/mode_guardian.h"
#include "platform/x11/x_errors.h"

namespace {

// XScreenSaver's window: "-window-id ID", else $XSCREENSAVER_WINDOW.
Window xscreensaverWindow(const app::LinuxCommandLine& line) {
  if (line.windowId) return Window(*line.windowId);
  const char* env = std::getenv("XSCREENSAVER_WINDOW");
  return env ? Window(app::parseWindowId(env).value_or(0)) : 0;
}

bool isWindow(Display* dpy, Window window) {
  if (!window) return false;
  x11::ErrorTrap trap(dpy);
  XWindowAttributes wa{};
  const Status ok = XGetWindowAttributes(dpy, window, &wa);
  return !trap.failed() && ok;
}

// Why there is no X connection, and what to do about it.
void sayWhyNoDisplay(const std::string& displayName) {
  if (displayName.empty())
    std::fputs("No X display is set: DISPLAY is unset or empty. Run the saver inside an X session, "
               "or name the display with -display :0 (or DISPLAY=:0).\n",
               stderr);
  else
    std::fprintf(stderr, "Cannot open the X display \"%s\".\n", displayName.c_str());
}

}  // namespace

namespace x11 {

int runSaver(const app::LinuxCommandLine& line) {
  const app::CommandLine cmd = line.cmd;
  const Window embedInto = cmd.mode == app::Mode::Run ? xscreensaverWindow(line) : 0;
  // -display also reaches GTK's dialogs through the environment.
  if (!line.display.empty()) setenv("DISPLAY", line.display.c_str(), 1);
  const char* displayEnv = std::getenv("DISPLAY");
  const std::string displayName = displayEnv ? displayEnv : "";

  // One saver at a time on a display: a second run ends at once and leaves
  // the first to put the mode back.  Taken before the guardian starts, so
  // the guardian holds it too until the mode is back.
  linux_shell::RunLock runLock;
  if (cmd.mode == app::Mode::Run && !embedInto && !runLock.take(displayName)) return 0;

  // Started while this process has one thread and no X connection yet.
  x11::ModeGuardian guardian;
  const bool guarded = cmd.mode == app::Mode::Run && !embedInto && guardian.start(displayName);

  Display* dpy = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (!dpy) {
    // The password change needs no display: there is nothing to change.
    if (cmd.mode == app::Mode::ChangePassword) {
      linux_shell::sayNoPasswordOfItsOwn();
      return 0;
    }
    sayWhyNoDisplay(displayName);
    return 1;
  }
  x11::installErrorHandler();

  if (cmd.mode == app::Mode::Preview && !isWindow(dpy, Window(cmd.handle))) {
    std::fprintf(stderr, "Preview: 0x%lx is not the id of a window on this display.\n",
                 static_cast<unsigned long>(cmd.handle));
    XCloseDisplay(dpy);
    return 1;
  }
  if (embedInto && !isWindow(dpy, embedInto)) {
    std::fprintf(stderr, "XScreenSaver's window 0x%lx does not exist.\n", embedInto);
    XCloseDisplay(dpy);
    return 1;
  }

  int status = 1;
  bool completed = false;
  {
    // Only run mode and the preview draw the scene; they only read the
    // settings, and nobody can answer a box over them.
    const bool draws = cmd.mode == app::Mode::Run || cmd.mode == app::Mode::Preview;
    // The one settings store of this process: the saver's and the dialog's.
    const auto store = linux_shell::openSettings(cmd.mode);
    x11::X11Host host(dpy, embedInto, guarded ? &guardian : nullptr, *store);
    linux_shell::installStopSignals();
    if (cmd.mode == app::Mode::Run) linux_shell::diagnosticsLine(host, "shell: x11");
    if (line.fps) host.showFrameRate();
    if (draws)
      host.tellOnStandardError();
    else
      host.drawNothing();
    // Run mode starts only with the keyboard and the pointer in hand: before
    // its window is made, the mode switched or anything shown.
    const std::string heldElsewhere =
        cmd.mode == app::Mode::Run && !embedInto ? host.claimInput() : std::string();
    if (!heldElsewhere.empty()) {
      std::fprintf(stderr, "%s\n", heldElsewhere.c_str());
      completed = true;  // nothing was switched
    } else {
      const linux_shell::ProgramEnd end = linux_shell::runProgramOn(host, *store, line);
      status = end.status;
      completed = end.completed;
    }
  }
  // The mode is back unless the program stopped half-way; then the
  // guardian puts it back.
  if (completed) guardian.release();
  XCloseDisplay(dpy);
  return status;
}

}  // namespace x11
