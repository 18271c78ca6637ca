#include "platform/linux/shell_choice.h"

#include <cstring>

namespace linux_shell {

ShellChoice chooseShell(const ShellSituation& s) {
  const char* value = s.shellVariable ? s.shellVariable : "";
  std::optional<Shell> forced;
  if (std::strcmp(value, "x11") == 0) forced = Shell::X11;
  else if (std::strcmp(value, "wayland") == 0) forced = Shell::Wayland;
  else if (std::strcmp(value, "wayland-xdg") == 0) forced = Shell::WaylandXdg;
  else if (*value)
    return {{}, std::string("SAVER_SHELL is \"") + value +
                    "\"; it takes x11, wayland or wayland-xdg (unset: Wayland in a Wayland session, else X11)."};

  // A preview, XScreenSaver's window and -root draw into X windows; the
  // dialog and the password change draw nothing, so only where they ask
  // their questions matters (the X display unless Wayland is the choice).
  const bool drawsFullScreen = s.mode == app::Mode::Run && !s.namesXWindow;
  const bool drawsNothing = s.mode == app::Mode::Configure || s.mode == app::Mode::ChangePassword;
  if (!drawsFullScreen && !drawsNothing) return {{Shell::X11}, {}};
  if (forced) return {{*forced}, {}};
  if (drawsNothing) return {{s.waylandDisplay && !s.xDisplay ? Shell::Wayland : Shell::X11}, {}};
  if (!s.waylandDisplay) return {{Shell::X11}, {}};
  if (s.xDisplay) return {{Shell::Wayland, Shell::X11}, {}};
  return {{Shell::Wayland}, {}};
}

std::string noShellText(const std::vector<std::string>& failures) {
  std::string text = "The screen saver found no display to run on:";
  for (const std::string& f : failures) text += " " + f;
  return text;
}

}  // namespace linux_shell
