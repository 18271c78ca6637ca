// The screen-saver command line: every row of the mode table.
#include <gtest/gtest.h>

#include "app/command_line.h"

using app::CommandLine;
using app::Mode;

TEST(CommandLine, EveryRowOfTheModeTable) {
  struct Case {
    std::vector<std::string> args;
    CommandLine expected;
  };
  const Case cases[] = {
      {{}, {Mode::Configure, 0}},
      {{"/c"}, {Mode::Configure, 0}},
      {{"-C"}, {Mode::Configure, 0}},
      // The owner window: after a colon, or as the second argument.
      {{"/c:1234"}, {Mode::Configure, 1234}},
      {{"/C", "4711"}, {Mode::Configure, 4711}},
      {{"/c:77", "55"}, {Mode::Configure, 77}},  // the colon's handle wins
      {{"/c:"}, {Mode::Configure, 0}},
      {{"/c:window"}, {Mode::Configure, 0}},  // not a number
      {{"/cx:12"}, {Mode::Configure, 12}},    // only the second character picks the mode
      {{"xc", "55", "66"}, {Mode::Configure, 55}},  // the first character is not looked at
      {{"/s"}, {Mode::Run, 0}},
      {{"/p"}, {Mode::Run, 0}},  // preview without a handle
      {{"/a"}, {Mode::Run, 0}},  // password change without a handle
      {{"s"}, {Mode::Run, 0}},   // one character: no second one
      {{""}, {Mode::Run, 0}},
      {{"/a", "77"}, {Mode::ChangePassword, 77}},
      {{"-A", "12", "extra"}, {Mode::ChangePassword, 12}},
      {{"/p", "1234"}, {Mode::Preview, 1234}},
      {{"/P:9", "5"}, {Mode::Preview, 5}},
      {{"/p", "window"}, {Mode::Preview, 0}},  // not a number
      {{"/s", "77"}, {Mode::Run, 0}},
      {{"/x", "1"}, {Mode::Run, 0}},
      {{"p", "1"}, {Mode::Run, 0}},
  };
  for (const Case& c : cases) {
    const CommandLine got = app::parseCommandLine(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(got.mode, c.expected.mode) << joined;
    EXPECT_EQ(got.handle, c.expected.handle) << joined;
  }
}

TEST(CommandLine, HandleIsADecimalNumberOrZero) {
  EXPECT_EQ(app::parseHandle("4063624"), 4063624u);
  EXPECT_EQ(app::parseHandle("+17"), 17u);
  EXPECT_EQ(app::parseHandle("-1"), app::WindowHandle(-1));
  for (const char* bad : {"", "abc", "12x", " 12", "0x10", "99999999999999999999999"})
    EXPECT_EQ(app::parseHandle(bad), 0u) << bad;
}
