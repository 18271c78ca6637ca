/*
 * Gathers the mode, the options and the environment into a ShellSituation, then tries the chosen
 * shells in order. A Wayland run that took place gives its status, and a failed one leaves its
 * reason for the closing message. X11 is not run here but left to the caller.
 */
#include "platform/linux/shell_entry.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/shell_choice.h"
#include "platform/wayland/run.h"

namespace linux_shell {

namespace {

// An empty variable counts as unset.
bool set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

std::optional<int> runUnlessX11(const app::LinuxCommandLine& line) {
  ShellSituation situation;
  situation.mode = line.cmd.mode;
  situation.namesXWindow = line.root || line.windowId || set("XSCREENSAVER_WINDOW");
  situation.shellVariable = std::getenv("SAVER_SHELL");
  situation.waylandDisplay = set("WAYLAND_DISPLAY");
  situation.xDisplay = set("DISPLAY") || !line.display.empty();
  const ShellChoice choice = chooseShell(situation);
  if (!choice.error.empty()) {
    std::fprintf(stderr, "%s\n", choice.error.c_str());
    // Status 2 marks a bad SAVER_SHELL value, 1 that no shell worked.
    return 2;
  }
  std::vector<std::string> failures;
  for (const Shell shell : choice.tries) {
    if (shell == Shell::X11) return std::nullopt;
    const wayland::RunResult result = wayland::runSaver(line, shell == Shell::WaylandXdg);
    if (result.ran) return result.status;
    failures.push_back(result.failure);
  }
  std::fprintf(stderr, "%s\n", noShellText(failures).c_str());
  return 1;
}

}  // namespace linux_shell
