// The once-a-second report of ticks and frames, and what run mode did
// with the display mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/main_window.h"
#include "settings/memory_key_store.h"
#include "support/diagnostics_on.h"
#include "support/recording_host.h"

namespace {

struct Recorder {
  double now = 0;
  std::vector<std::string> lines;
  app::Diagnostics make() {
    return app::Diagnostics([this] { return now; }, [this](const char* l) { lines.emplace_back(l); });
  }
};

}  // namespace

TEST(Diagnostics, ReportsRatesOncePerSecond) {
  Recorder r;
  auto d = r.make();
  // Ticks every 10 ms with a frame after every second tick, for 2.5 s.
  for (int i = 0; i < 250; ++i) {
    r.now = i * 0.010;
    d.countTick();
    if (i % 2 == 0) d.countFrame();
  }
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0], "ticks/s=100 frames/s=50");
  EXPECT_EQ(r.lines[1], "ticks/s=100 frames/s=50");
}

TEST(Diagnostics, ScalesAWindowLongerThanASecond) {
  Recorder r;
  auto d = r.make();
  // 60 ticks spread over the first 1.2 s, then one that closes the window.
  for (int i = 0; i < 60; ++i) {
    r.now = i * 0.020;
    d.countTick();
  }
  r.now = 1.2;
  d.countFrame();
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], "ticks/s=50 frames/s=0");
}

TEST(Diagnostics, OffWithoutASink) {
  app::Diagnostics off;
  EXPECT_FALSE(off.enabled());
  off.countTick();  // nothing to write to, and no clock asked
}

using testsupport::DiagnosticsOn;

// Run mode on a 1280 x 1024 desktop at 32 bits, asking for 800 x 600 at 16:
// where the pick is the desktop's own mode (entry 0, or an entry equal to
// it) nothing changes on the screen and the diagnostics say so, with what
// was asked; a switch to another mode is the shell's to tell.
TEST(Diagnostics, RunModeSaysWhenItKeptTheDesktopsMode) {
  using app::DisplayMode;
  struct Case {
    const char* what;
    std::vector<DisplayMode> modes;  // the host's list
    std::vector<std::string> kept;   // the lines about the mode
  };
  const Case cases[] = {
      {"800 x 600 among the modes", {{640, 480, 16}, {800, 600, 16}, {1024, 768, 32}}, {}},
      {"none qualifies: entry 0",
       {{640, 480, 32}, {800, 600, 8}},
       {"kept the desktop's mode 1280x1024 at 32 bits: asked for 800x600 at 16 bits or more, and no mode the "
        "screen can switch to has that"}},
      {"no modes at all", {}, {"kept the desktop's mode 1280x1024 at 32 bits: asked for 800x600 at 16 bits or "
                               "more, and no mode the screen can switch to has that"}},
      {"the best is the desktop's own",
       {{640, 480, 32}, {1280, 1024, 32}, {1600, 1200, 32}},
       {"kept the desktop's mode 1280x1024 at 32 bits: asked for 800x600 at 16 bits or more, and the desktop's is "
        "the closest"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiagnosticsOn on;
    testsupport::RecordingHost h;
    h.modes = c.modes;
    h.loop = [&] { h.send(app::ShellEvent::Type::LeftClick); };
    settings::MemoryKeyStore store;
    app::runProgram(h, store, {"/s"});
    std::vector<std::string> kept;
    for (const auto& l : h.diagnostics)
      if (l.find("mode") != std::string::npos) kept.push_back(l);
    EXPECT_EQ(kept, c.kept);
  }
  // Switched off, nothing is said.
  testsupport::RecordingHost h;
  h.modes = {};
  h.loop = [&] { h.send(app::ShellEvent::Type::LeftClick); };
  settings::MemoryKeyStore store;
  app::runProgram(h, store, {"/s"});
  EXPECT_TRUE(h.diagnostics.empty());
}
