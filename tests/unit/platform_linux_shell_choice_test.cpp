// Which Linux shell runs for each mode, session and SAVER_SHELL value.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/shell_choice.h"

using linux_shell::Shell;
using linux_shell::ShellSituation;
using app::Mode;

// Checks the order in which chooseShell offers shells to try, given the mode, the session and
// SAVER_SHELL. An X window to draw in outranks everything, then a forced value, and only then does
// the session decide. Left to itself, run mode puts Wayland first with X11 as the fallback, while
// the two dialog modes take X11 whenever there is an X server.
TEST(ShellChoice, RunModeUsesWaylandInAWaylandSessionAndFallsBackToX11) {
  struct Case {
    const char* what;
    // In order: the mode, whether an existing X window is to be used, the value of SAVER_SHELL or
    // null, whether there is a Wayland display, and whether there is an X display.
    ShellSituation situation;
    std::vector<Shell> tries;
  };
  const Shell X = Shell::X11, W = Shell::Wayland, XDG = Shell::WaylandXdg;
  const Case cases[] = {
      {"Wayland with XWayland", {Mode::Run, false, nullptr, true, true}, {W, X}},
      {"Wayland alone", {Mode::Run, false, nullptr, true, false}, {W}},
      {"X alone", {Mode::Run, false, nullptr, false, true}, {X}},
      {"neither: X11 says why", {Mode::Run, false, nullptr, false, false}, {X}},
      {"empty SAVER_SHELL is automatic", {Mode::Run, false, "", true, true}, {W, X}},
      {"forced X11", {Mode::Run, false, "x11", true, true}, {X}},
      {"forced Wayland: no fallback", {Mode::Run, false, "wayland", true, true}, {W}},
      {"forced xdg-shell", {Mode::Run, false, "wayland-xdg", true, true}, {XDG}},
      {"forced Wayland without WAYLAND_DISPLAY still tries", {Mode::Run, false, "wayland", false, true}, {W}},
      // -root, -window-id, $XSCREENSAVER_WINDOW and a preview are X windows.
      {"XScreenSaver's window", {Mode::Run, true, nullptr, true, true}, {X}},
      {"XScreenSaver's window, Wayland forced", {Mode::Run, true, "wayland", true, true}, {X}},
      {"a preview", {Mode::Preview, true, "wayland", true, true}, {X}},
      // The dialog asks its questions where there is no X server.
      {"the dialog without X", {Mode::Configure, false, nullptr, true, false}, {W}},
      {"the dialog with XWayland", {Mode::Configure, false, nullptr, true, true}, {X}},
      {"the dialog, Wayland forced", {Mode::Configure, false, "wayland", true, true}, {W}},
      {"the password change without X", {Mode::ChangePassword, false, nullptr, true, false}, {W}},
      {"the password change on X", {Mode::ChangePassword, false, nullptr, false, true}, {X}},
  };
  for (const Case& c : cases) {
    const auto choice = linux_shell::chooseShell(c.situation);
    // Compares the whole list in order, so an extra fallback fails just as a missing one does.
    EXPECT_EQ(choice.tries, c.tries) << c.what;
    EXPECT_EQ(choice.error, "") << c.what;
  }
}

// Values are matched exactly: a capital letter, a leading space or a longer name starting with a
// known value is refused.
TEST(ShellChoice, AnUnknownSaverShellNamesTheValuesItTakes) {
  for (const char* value : {"X11", "wayland-layer", " x11", "gtk"}) {
    const auto choice = linux_shell::chooseShell({Mode::Run, false, value, true, true});
    // Both displays are present here, so an empty list shows that a bad value does not fall back
    // to automatic choice.
    EXPECT_TRUE(choice.tries.empty()) << value;
    EXPECT_NE(choice.error.find(std::string("\"") + value + "\""), std::string::npos) << choice.error;
    for (const char* allowed : {"x11", "wayland", "wayland-xdg"})
      EXPECT_NE(choice.error.find(allowed), std::string::npos) << choice.error;
  }
}
