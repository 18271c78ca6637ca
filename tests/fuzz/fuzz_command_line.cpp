// Both command lines on any arguments (the input split at NUL bytes): the
// portable one that Windows gives and the Linux one with XScreenSaver's
// switches.  Window handles are kept at their full width or refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/linux_command_line.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  if (size > 0) {
    args.emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
      if (data[i] == 0)
        args.emplace_back();
      else
        args.back() += char(data[i]);
    }
  }

  std::string usageError = "not cleared";
  const app::CommandLine portable = app::parseCommandLine(args, &usageError);
  if (usageError.empty() && args.size() > 1 &&
      (portable.mode == app::Mode::Preview || portable.mode == app::Mode::ChangePassword)) {
    const auto handle = app::parseHandle(args[1]);
    FUZZ_REQUIRE(handle && *handle == portable.handle);
  }

  const app::LinuxCommandLine line = app::parseLinuxCommandLine(args);
  switch (line.action) {
    case app::LinuxCommandLine::Action::UsageError: FUZZ_REQUIRE(!line.error.empty()); break;
    case app::LinuxCommandLine::Action::Help: break;
    case app::LinuxCommandLine::Action::XScreenSaverList: FUZZ_REQUIRE(args.size() == 1); break;
    case app::LinuxCommandLine::Action::Start:
      if (line.cmd.mode == app::Mode::Preview)
        FUZZ_REQUIRE(line.cmd.handle >= 1 && line.cmd.handle <= app::kLargestXWindowId);
      FUZZ_REQUIRE(line.cmd.handle <= app::kLargestXWindowId);
      if (line.windowId) FUZZ_REQUIRE(*line.windowId >= 1 && *line.windowId <= app::kLargestXWindowId);
      break;
  }
  return 0;
}
