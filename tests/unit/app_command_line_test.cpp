// The screen-saver command line: every row of the mode table.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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
  EXPECT_EQ(app::parseHandle("4063624"), app::WindowHandle(4063624));
  EXPECT_EQ(app::parseHandle("+17"), app::WindowHandle(17));
  EXPECT_EQ(app::parseHandle("-1"), app::WindowHandle(-1));
  for (const char* bad : {"", "abc", "12x", " 12", "0x10", "-", "+"})
    EXPECT_EQ(app::parseHandle(bad), app::WindowHandle(0)) << bad;
}

// A number is kept at the full width of a handle; one beyond it is a usage
// error, never a handle cut down to another window's.
TEST(CommandLine, HandlesAtTheEdgesOfTheirWidth) {
  struct Case {
    const char* text;
    std::optional<app::WindowHandle> handle;  // empty: a usage error
  };
  const Case cases[] = {
      {"536870912", app::WindowHandle(1) << 29},
      {"4294967296", app::WindowHandle(1) << 32},
      {"9223372036854775808", app::WindowHandle(1) << 63},
      {"18446744073709551615", ~app::WindowHandle(0)},
      {"-9223372036854775808", app::WindowHandle(1) << 63},
      {"18446744073709551616", std::nullopt},  // 2^64
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  static_assert(sizeof(app::WindowHandle) == 8, "these rows are for 64-bit handles");
  for (const Case& c : cases) {
    EXPECT_EQ(app::parseHandle(c.text), c.handle) << c.text;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"/p", c.text},
                                                 std::vector<std::string>{"/a", c.text},
                                                 std::vector<std::string>{"/c:" + std::string(c.text)},
                                                 std::vector<std::string>{"/c", c.text}}) {
      std::string error = "left over";
      const CommandLine got = app::parseCommandLine(args, &error);
      EXPECT_EQ(error.empty(), c.handle.has_value()) << args[0] << " " << c.text << ": " << error;
      if (c.handle) {
        EXPECT_EQ(got.handle, *c.handle) << args[0] << " " << c.text;
      } else {
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
      }
    }
  }
}
