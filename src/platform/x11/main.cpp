// The Linux screen saver's program entry: the host's command line (and
// XScreenSaver's window), the X connection, then the portable program
// entry over the X11 host.
#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/failure_text.h"
#include "app/linux_command_line.h"
#include "app/setting_overrides.h"
#include "app/main_window.h"
#include "platform/x11/message_box.h"
#include "platform/x11/mode_guardian.h"
#include "platform/x11/host.h"
#include "platform/linux/password.h"
#include "platform/linux/run_lock.h"
#include "platform/linux/shell_entry.h"
#include "platform/x11/x_errors.h"
#include "settings/file_key_store.h"

namespace {

// XScreenSaver's window: "-window-id ID", else $XSCREENSAVER_WINDOW.
Window xscreensaverWindow(const app::LinuxCommandLine& line) {
  if (line.windowId) return Window(*line.windowId);
  const char* env = std::getenv("XSCREENSAVER_WINDOW");
  return env ? Window(app::parseWindowId(env).value_or(0)) : 0;
}

std::string programName(const char* argv0) {
  const std::string path = argv0 ? argv0 : "";
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isWindow(Display* dpy, Window window) {
  if (!window) return false;
  x11::ErrorTrap trap(dpy);
  XWindowAttributes wa{};
  const Status ok = XGetWindowAttributes(dpy, window, &wa);
  return !trap.failed() && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Help, usage errors and the XScreenSaver list never touch the display.
  const app::LinuxCommandLine line = app::parseLinuxCommandLine(args);
  if (line.action == app::LinuxCommandLine::Action::Help) {
    std::fputs(app::usageText(programName(argv[0])).c_str(), stdout);
    return 0;
  }
  if (line.action == app::LinuxCommandLine::Action::XScreenSaverList)
    return app::xscreensaver::changeList(line.listChange, app::xscreensaver::ListFiles::forCurrentUser(), std::cout,
                                         std::cerr);
  if (line.action == app::LinuxCommandLine::Action::UsageError) {
    std::fprintf(stderr, "%s: %s\n\n%s", programName(argv[0]).c_str(), line.error.c_str(),
                 app::usageText(programName(argv[0])).c_str());
    return 2;
  }
  // Only the time format and the text encoding follow the user's locale;
  // numbers keep the C locale everywhere.
  gtk_disable_setlocale();
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_TIME, "");
  // A Wayland session's run mode runs on its own shell.
  if (const std::optional<int> status = linux_shell::runUnlessX11(line)) return *status;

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
    std::fprintf(stderr, "Cannot open the X display \"%s\".\n", displayName.c_str());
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
    // The one settings store of this process: the saver's and the dialog's.
    const auto store = settings::FileKeyStore::forCurrentUser();
    x11::X11Host host(dpy, embedInto, guarded ? &guardian : nullptr, *store);
    x11::X11Host::installStopSignals();
    if (line.fps) host.showFrameRate();
    // Only run mode and the preview draw the scene.
    if (cmd.mode == app::Mode::Configure || cmd.mode == app::Mode::ChangePassword) host.drawNothing();
    // Inside a host's preview nobody can answer a box: standard error.
    const auto report = [&](const std::string& text) {
      if (cmd.mode != app::Mode::Preview) return host.showMessage(text);
      std::fprintf(stderr, "%s\n", text.c_str());
      std::fflush(stderr);
    };
    // Run mode starts only with the keyboard and the pointer in hand: before
    // its window is made, the mode switched or anything shown.
    const std::string heldElsewhere =
        cmd.mode == app::Mode::Run && !embedInto ? host.claimInput() : std::string();
    // Options on the command line hold for this run and are never saved.
    app::OverridingKeyStore runStore(*store, line.overrides);
    if (!heldElsewhere.empty()) {
      std::fprintf(stderr, "%s\n", heldElsewhere.c_str());
      completed = true;  // nothing was switched
    } else {
      try {
        status = app::runProgram(host, line.overrides.any() ? static_cast<settings::KeyStore&>(runStore) : *store, cmd);
        completed = true;
      } catch (const std::exception& e) {
        // Through the host: run mode holds the keyboard and the pointer
        // from before its window is made, and the box needs them.  A
        // preview fails before its window is a child of the host's, so
        // the host cannot tell it apart yet.
        report(app::failureMessage(e, "running"));
      } catch (...) {
        report(app::unknownFailureMessage("running"));
      }
    }
  }
  // The mode is back unless the program stopped half-way; then the
  // guardian puts it back.
  if (completed) guardian.release();
  XCloseDisplay(dpy);
  return status;
}
