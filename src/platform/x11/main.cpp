// The Linux screen saver's program entry: the host's command line (and
// XScreenSaver's window), the X connection, then the portable program
// entry over the X11 host.
#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_window.h"
#include "platform/x11/message_box.h"
#include "platform/x11/mode_guardian.h"
#include "platform/x11/host.h"
#include "platform/x11/password.h"
#include "platform/x11/run_lock.h"
#include "platform/x11/x_errors.h"
#include "settings/file_key_store.h"

namespace {

// XScreenSaver names its window in hexadecimal, the command line in decimal.
Window parseWindowId(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  const unsigned long long id = std::strtoull(text.c_str(), &end, 0);
  return end && *end == '\0' ? Window(id) : 0;
}

// XScreenSaver's window: "-window-id ID", else $XSCREENSAVER_WINDOW.
Window xscreensaverWindow(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "-window-id" || args[i] == "--window-id") return parseWindowId(args[i + 1]);
  const char* env = std::getenv("XSCREENSAVER_WINDOW");
  return env ? parseWindowId(env) : 0;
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
  // Only the time format and the text encoding follow the user's locale;
  // numbers keep the C locale everywhere.
  gtk_disable_setlocale();
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_TIME, "");

  const app::CommandLine cmd = app::parseCommandLine(args);
  const Window embedInto = cmd.mode == app::Mode::Run ? xscreensaverWindow(args) : 0;
  const char* displayEnv = std::getenv("DISPLAY");
  const std::string displayName = displayEnv ? displayEnv : "";

  // One saver at a time on a display: a second run ends at once and leaves
  // the first to put the mode back.  Taken before the guardian starts, so
  // the guardian holds it too until the mode is back.
  x11::RunLock runLock;
  if (cmd.mode == app::Mode::Run && !embedInto && !runLock.take(displayName)) return 0;

  // Started while this process has one thread and no X connection yet.
  x11::ModeGuardian guardian;
  const bool guarded = cmd.mode == app::Mode::Run && !embedInto && guardian.start(displayName);

  Display* dpy = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (!dpy) {
    // The password change needs no display: there is nothing to change.
    if (cmd.mode == app::Mode::ChangePassword) {
      x11::sayNoPasswordOfItsOwn();
      return 0;
    }
    std::fprintf(stderr, "Cannot open the X display \"%s\".\n", displayName.c_str());
    return 1;
  }
  x11::installErrorHandler();

  if (cmd.mode == app::Mode::Preview && !isWindow(dpy, Window(cmd.handle))) {
    std::fprintf(stderr, "Preview: \"%s\" is not the id of a window on this display.\n",
                 args.size() > 1 ? args[1].c_str() : "");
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
    try {
      status = app::runProgram(host, *store, args);
      completed = true;
    } catch (const std::exception& e) {
      x11::showMessageBox(e.what());
    }
  }
  // The mode is back unless the program stopped half-way; then the
  // guardian puts it back.
  if (completed) guardian.release();
  XCloseDisplay(dpy);
  return status;
}
