// The Linux command line: the modes in their Windows spelling, the
// XScreenSaver switches, and the usage errors that keep a mistyped switch
// from grabbing the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/linux_command_line.h"

using app::LinuxCommandLine;
using app::Mode;
using Action = LinuxCommandLine::Action;

namespace {

// Spells the arguments out for failure messages. The brackets keep the boundaries visible: {"/p",
// "12"} becomes "[/p][12]", and one empty argument shows as "[]" where no arguments at all give an
// empty string.
std::string joined(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& a : args) out += "[" + a + "]";
  return out;
}

}  // namespace

// Runs each row through the parser and checks the mode, both places an id can land, and the root
// flag. Only command lines that must be accepted belong here; the rejected ones have their own
// table below.
TEST(LinuxCommandLine, ModesAndXScreenSaverSwitches) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    app::WindowHandle handle;
    // Empty means that no -window-id was given. An id after /p or /a is expected in handle
    // instead, so a row fills at most one of the two.
    std::optional<std::uint64_t> windowId;
  };
  // A number after /c must be accepted yet leave the handle at 0, unlike after /p and /a. The two
  // -window-id rows name the same window, since 0x1c00007 is 29360135, and so pin both notations
  // to one value.
  const Case cases[] = {
      {{}, Mode::Configure, 0, {}},
      {{"/c"}, Mode::Configure, 0, {}},
      {{"-C"}, Mode::Configure, 0, {}},
      {{"/c:1234"}, Mode::Configure, 0, {}},
      {{"/c", "99"}, Mode::Configure, 0, {}},  // the parent Windows names
      {{"/s"}, Mode::Run, 0, {}},
      {{"/S"}, Mode::Run, 0, {}},
      {{"/p", "1234"}, Mode::Preview, 1234, {}},
      {{"/p", "0x800000"}, Mode::Preview, 0x800000, {}},
      {{"/P:0X1f"}, Mode::Preview, 0x1f, {}},
      {{"/a"}, Mode::ChangePassword, 0, {}},
      {{"/a", "77"}, Mode::ChangePassword, 77, {}},
      {{"-root"}, Mode::Run, 0, {}},
      {{"--root"}, Mode::Run, 0, {}},
      {{"-window-id", "0x1c00007"}, Mode::Run, 0, 0x1c00007},
      {{"--window-id", "29360135"}, Mode::Run, 0, 29360135},
      {{"-no-clock"}, Mode::Run, 0, {}},  // options alone: the hack runs
      {{"-clock"}, Mode::Run, 0, {}},     // not /c
      {{"-stars"}, Mode::Run, 0, {}},     // not /s
      {{"-root", "-fps", "-speed", "5"}, Mode::Run, 0, {}},
      {{"/s", "-root"}, Mode::Run, 0, {}},  // the same mode twice
      {{"/p", "12", "-no-stars"}, Mode::Preview, 12, {}},
  };
  for (const Case& c : cases) {
    const LinuxCommandLine got = app::parseLinuxCommandLine(c.args);
    // Stops the test at the first refused row, because the remaining fields mean nothing after a
    // usage error; the parser's own message says why it refused.
    ASSERT_EQ(got.action, Action::Start) << joined(c.args) << ": " << got.error;
    EXPECT_EQ(got.cmd.mode, c.mode) << joined(c.args);
    EXPECT_EQ(got.cmd.handle, c.handle) << joined(c.args);
    EXPECT_EQ(got.windowId, c.windowId) << joined(c.args);
    // -root names an X window to draw into (XScreenSaver's), /s does not.
    const bool root = std::count(c.args.begin(), c.args.end(), "-root") +
                      std::count(c.args.begin(), c.args.end(), "--root");
    // The mode alone cannot tell these apart: "/s" and "-root" both give Mode::Run, but only the
    // second may set root. {"/s", "-root"} must set it too.
    EXPECT_EQ(got.root, root) << joined(c.args);
  }
}

TEST(LinuxCommandLine, EveryOptionOverridesItsSettingAndNothingElse) {
  struct Case {
    std::vector<std::string> args;
    app::SettingOverrides overrides;
    bool fps;
  };
  // The last row fills the overrides by position, in the order speed, clock, rot, star: -speed 2
  // gives 2, -no-clock 0, -rotate 1 and -stars 1. Reordering the members of SettingOverrides would
  // change what that row expects.
  const Case cases[] = {
      {{"-root"}, {}, false},
      {{"-speed", "1"}, {.speed = 1}, false},
      {{"--speed", "5"}, {.speed = 5}, false},
      {{"-clock"}, {.clock = 1}, false},
      {{"-no-clock"}, {.clock = 0}, false},
      {{"-rotate"}, {.rot = 1}, false},
      {{"-balance"}, {.rot = 0}, false},
      {{"-stars"}, {.star = 1}, false},
      {{"-no-stars"}, {.star = 0}, false},
      {{"-fps"}, {}, true},
      {{"--fps", "-no-fps"}, {}, false},
      {{"-clock", "-no-clock"}, {.clock = 0}, false},  // the last one counts
      {{"-root", "-speed", "2", "-no-clock", "-rotate", "-stars", "-fps"}, {2, 0, 1, 1}, true},
  };
  for (const Case& c : cases) {
    const LinuxCommandLine got = app::parseLinuxCommandLine(c.args);
    ASSERT_EQ(got.action, Action::Start) << joined(c.args) << ": " << got.error;
    // Compares the whole set of overrides, so an option that also touched a second setting would
    // fail its row.
    EXPECT_EQ(got.overrides, c.overrides) << joined(c.args);
    EXPECT_EQ(got.fps, c.fps) << joined(c.args);
  }
  EXPECT_EQ(app::parseLinuxCommandLine({"-display", ":87", "-root"}).display, ":87");
}

TEST(LinuxCommandLine, HelpAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    // A piece of text the error has to contain, usually the offending argument, so that the
    // wording around it can change freely.
    const char* errorMentions;
  };
  // Some rows depend on precedence. --help wins even beside --add-to-xscreensaver, which otherwise
  // tolerates no other argument. {"/p", "5", "-root"} clashes because it asks for Preview and Run,
  // while {"/s", "-root"} in the first table passes because both ask for Run. "-1" after -speed is
  // taken as its value, not as a switch of its own.
  const Case cases[] = {
      {{"--help"}, Action::Help, ""},
      {{"-h"}, Action::Help, ""},
      {{"-root", "-help"}, Action::Help, ""},
      {{"/x"}, Action::UsageError, "/x"},
      {{"/x", "5"}, Action::UsageError, "/x"},
      {{"x"}, Action::UsageError, "\"x\""},
      {{""}, Action::UsageError, "empty"},
      {{"/s", "77"}, Action::UsageError, "77"},
      {{"-speed"}, Action::UsageError, "-speed"},
      {{"-speed", "0"}, Action::UsageError, "\"0\""},
      {{"-speed", "6"}, Action::UsageError, "\"6\""},
      {{"-speed", "3x"}, Action::UsageError, "\"3x\""},
      {{"-speed", "-1"}, Action::UsageError, "\"-1\""},
      {{"-speed", "fast"}, Action::UsageError, "fast"},
      {{"/p"}, Action::UsageError, "window id"},
      {{"/p", "window"}, Action::UsageError, "window id"},
      {{"/p", "0"}, Action::UsageError, "window id"},
      {{"/p:zz"}, Action::UsageError, "window id"},
      {{"-window-id"}, Action::UsageError, "window id"},
      {{"-window-id", "0x"}, Action::UsageError, "window id"},
      {{"-window-id", "12abc"}, Action::UsageError, "window id"},
      {{"-display"}, Action::UsageError, "-display"},
      {{"/s", "/c"}, Action::UsageError, "different modes"},
      {{"/p", "5", "-root"}, Action::UsageError, "different modes"},
      {{"/c", "-no-clock"}, Action::UsageError, "-no-clock"},
      {{"/a", "-fps"}, Action::UsageError, "-fps"},
      {{"-clocks"}, Action::UsageError, "-clocks"},
      {{"--add-to-xscreensaver"}, Action::XScreenSaverList, ""},
      {{"--remove-from-xscreensaver"}, Action::XScreenSaverList, ""},
      {{"--add-to-xscreensaver", "/s"}, Action::UsageError, "no other argument"},
      {{"-root", "--remove-from-xscreensaver"}, Action::UsageError, "no other argument"},
      {{"--add-to-xscreensaver", "--remove-from-xscreensaver"}, Action::UsageError, "\"--add-to-xscreensaver\""},
      {{"--add-to-xscreensaver", "--help"}, Action::Help, ""},
  };
  for (const Case& c : cases) {
    const LinuxCommandLine got = app::parseLinuxCommandLine(c.args);
    EXPECT_EQ(got.action, c.action) << joined(c.args);
    // An empty errorMentions is found in any string, so the Help and XScreenSaverList rows check
    // the action alone.
    EXPECT_NE(got.error.find(c.errorMentions), std::string::npos) << joined(c.args) << ": " << got.error;
  }
  using app::xscreensaver::ListChange;
  // The table sees the same action for adding and removing, so the direction is checked here, the
  // second time with a single dash.
  EXPECT_EQ(app::parseLinuxCommandLine({"--add-to-xscreensaver"}).listChange, ListChange::Add);
  EXPECT_EQ(app::parseLinuxCommandLine({"-remove-from-xscreensaver"}).listChange, ListChange::Remove);
}

TEST(LinuxCommandLine, WindowIdsInDecimalOrHexadecimal) {
  EXPECT_EQ(app::parseWindowId("8388608"), 8388608u);
  EXPECT_EQ(app::parseWindowId("0x800000"), 0x800000u);
  EXPECT_EQ(app::parseWindowId("0XABCdef"), 0xabcdefu);
  // Zero is refused in both notations, as are signs, spaces on either side, a bare prefix and
  // trailing characters. The last entry has 23 digits, too many for 64 bits.
  for (const char* bad : {"", "0", "0x0", "0x", "x10", "-5", "+5", " 12", "12 ", "0x1g", "1e3",
                          "99999999999999999999999"})
    EXPECT_FALSE(app::parseWindowId(bad)) << bad;
}

// X ids are 32 bits with the top three clear: a number beyond that is a
// usage error wherever an id stands, never an id cut down to another's.
TEST(LinuxCommandLine, WindowIdsBeyondTheXRangeAreUsageErrors) {
  // The values sit on the edges where a narrower type would cut them: 2^29 is the first beyond the
  // range, 2^32 would become 0 in 32 bits, and 2^64 no longer fits 64 bits.
  const std::string ids[] = {"536870912",   "0x20000000",          "4294967296",          "0x100000000",
                             "9223372036854775808", "0x8000000000000000", "18446744073709551615",
                             "18446744073709551616", "0x10000000000000000"};
  for (const std::string& id : ids) {
    // The /c forms are included although a valid number there is dropped: being ignored does not
    // excuse it from the range check.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/p", id}, std::vector<std::string>{"/p:" + id},
          std::vector<std::string>{"/a", id}, std::vector<std::string>{"/c:" + id},
          std::vector<std::string>{"/c", id}, std::vector<std::string>{"-window-id", id}}) {
      const LinuxCommandLine got = app::parseLinuxCommandLine(args);
      EXPECT_EQ(got.action, Action::UsageError) << joined(args);
      EXPECT_NE(got.error.find("no X window id"), std::string::npos) << joined(args) << ": " << got.error;
    }
  }
  // The largest id there can be is kept whole.
  const LinuxCommandLine top = app::parseLinuxCommandLine({"/p", "0x1fffffff"});
  // 0x1fffffff is 536870911, one below the first refused id above, so the two together fix the
  // limit exactly.
  ASSERT_EQ(top.action, Action::Start);
  EXPECT_EQ(top.cmd.handle, 0x1fffffffu);
  EXPECT_EQ(app::parseLinuxCommandLine({"-window-id", "536870911"}).windowId, 0x1fffffffu);
}

TEST(LinuxCommandLine, UsageNamesModesSwitchesAndTheSettingsFile) {
  const std::string text = app::usageText("quenvold");
  // Plain substring searches: the layout and order of the usage text are free, but renaming a
  // switch means changing this list as well.
  for (const char* word : {"/c", "/s", "/p ID", "-root", "-window-id", "-speed N", "-no-clock", "-balance",
                           "-no-stars", "star sphere", "-fps", "ScreenSaver1.reg", "--help", "--add-to-xscreensaver",
                           "--remove-from-xscreensaver"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
}
