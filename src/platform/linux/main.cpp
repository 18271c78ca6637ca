// The Linux screen saver's program entry: the command line, the choice of
// shell (Wayland or X11), then that shell's run.
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/linux_command_line.h"
#include "app/xscreensaver_list_command.h"
#include "platform/linux/dialog_host.h"
#include "platform/linux/program.h"
#include "platform/linux/shell_choice.h"
#include "platform/wayland/run.h"
#include "platform/x11/run.h"

namespace {

std::string programName(const char* argv0) {
  const std::string path = argv0 ? argv0 : "";
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

linux_shell::ShellSituation situationOf(const app::LinuxCommandLine& line) {
  linux_shell::ShellSituation s;
  s.mode = line.cmd.mode;
  s.namesXWindow = line.root || line.windowId || set("XSCREENSAVER_WINDOW") || line.cmd.mode == app::Mode::Preview;
  s.shellVariable = std::getenv("SAVER_SHELL");
  s.waylandDisplay = set("WAYLAND_DISPLAY");
  s.xDisplay = set("DISPLAY") || !line.display.empty();
  return s;
}

// The dialog and the password change with no X server: GTK picks the
// session's Wayland display itself.
int runWithoutX(const app::LinuxCommandLine& line) {
  const auto store = linux_shell::openSettings(line.cmd.mode);
  linux_shell::DialogHost host(*store);
  return linux_shell::runProgramOn(host, *store, line).status;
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
  const linux_shell::ShellChoice choice = linux_shell::chooseShell(situationOf(line));
  if (!choice.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", programName(argv[0]).c_str(), choice.error.c_str());
    return 2;
  }
  // Only the time format and the text encoding follow the user's locale;
  // numbers keep the C locale everywhere.
  gtk_disable_setlocale();
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_TIME, "");

  std::vector<std::string> failures;
  for (const linux_shell::Shell shell : choice.tries) {
    if (shell == linux_shell::Shell::X11) {
      // After a Wayland shell that could not start: why, then X11's own word.
      for (const std::string& f : failures) std::fprintf(stderr, "%s  Trying X11.\n", f.c_str());
      return x11::runSaver(line);
    }
    if (line.cmd.mode != app::Mode::Run) return runWithoutX(line);
    const wayland::RunResult result = wayland::runSaver(line, shell == linux_shell::Shell::WaylandXdg);
    if (result.ran) return result.status;
    failures.push_back(result.failure);
  }
  std::fprintf(stderr, "%s\n", linux_shell::noShellText(failures).c_str());
  return 1;
}
