#pragma once
// Which Linux shell runs: run mode in a Wayland session uses the Wayland
// shell and falls back to X11 where that fails; whatever names an X
// window stays X11.  SAVER_SHELL forces one:
//   x11          the X11 shell
//   wayland      the Wayland shell, no fallback
//   wayland-xdg  the Wayland shell through full-screen xdg_toplevels even
//                where the compositor offers the layer shell
// No X connection, no compositor: the unit tests read it.

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace linux_shell {

enum class Shell { X11, Wayland, WaylandXdg };

struct ShellSituation {
  app::Mode mode = app::Mode::Run;
  // -root, -window-id, $XSCREENSAVER_WINDOW or a preview: an X window.
  bool namesXWindow = false;
  const char* shellVariable = nullptr;  // $SAVER_SHELL, nullptr when unset
  bool waylandDisplay = false;          // $WAYLAND_DISPLAY set and not empty
  bool xDisplay = false;                // $DISPLAY or -display set and not empty
};

struct ShellChoice {
  // The shells to try, in order; the first that works runs.  Empty with
  // an error for a SAVER_SHELL value that means none.
  std::vector<Shell> tries;
  std::string error;
};

ShellChoice chooseShell(const ShellSituation& situation);

// The sentence for standard error when none of the shells tried worked,
// given what each of them said.
std::string noShellText(const std::vector<std::string>& failures);

}  // namespace linux_shell
