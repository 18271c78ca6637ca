// Whether a frame is worth drawing, decided in the core from the shells'
// sight events: nothing is asked for or drawn while the window is hidden,
// covered, on a monitor that is off or in a locked session; the motion
// goes on; the first frame is asked for at once when it can be seen again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/main_window.h"
#include "app/sight.h"
#include "settings/memory_key_store.h"
#include "support/diagnostics_on.h"
#include "support/recording_host.h"

using T = app::ShellEvent::Type;
using testsupport::RecordingHost;

namespace {

// Each way to stop drawing with its way back, and its name.
struct Pair {
  T lose, regain;
  const char* why;
  const char* back;
};
const Pair kPairs[] = {
    {T::Hidden, T::Shown, "hidden", "shown"},
    {T::Covered, T::Uncovered, "covered", "uncovered"},
    {T::MonitorOff, T::MonitorOn, "monitor off", "monitor on"},
    {T::Locked, T::Unlocked, "locked", "unlocked"},
};

}  // namespace

TEST(Sight, EachReasonStopsDrawingUntilItsOwnWayBack) {
  for (const Pair& p : kPairs) {
    app::Sight sight;
    EXPECT_TRUE(sight.worthDrawing());
    EXPECT_EQ(sight.apply(p.lose), app::Sight::Change::Lost) << p.why;
    EXPECT_FALSE(sight.worthDrawing()) << p.why;
    EXPECT_STREQ(sight.reason(), p.why);
    EXPECT_EQ(sight.apply(p.lose), app::Sight::Change::Same) << p.why << " told twice";
    // Another reason's way back changes nothing.
    for (const Pair& other : kPairs)
      if (other.regain != p.regain) {
        EXPECT_EQ(sight.apply(other.regain), app::Sight::Change::Same) << p.why;
      }
    EXPECT_FALSE(sight.worthDrawing()) << p.why;
    EXPECT_EQ(sight.apply(p.regain), app::Sight::Change::Regained) << p.back;
    EXPECT_TRUE(sight.worthDrawing()) << p.back;
    EXPECT_EQ(sight.reason(), nullptr);
    EXPECT_EQ(sight.apply(p.regain), app::Sight::Change::Same) << p.back << " told twice";
  }
}

TEST(Sight, DrawsOnlyWhenEveryReasonHasGone) {
  // Hidden and then covered while hidden (a host window unmapped under
  // another), monitor off meanwhile: all three must go.
  app::Sight sight;
  EXPECT_EQ(sight.apply(T::Hidden), app::Sight::Change::Lost);
  EXPECT_EQ(sight.apply(T::Covered), app::Sight::Change::Same);
  EXPECT_EQ(sight.apply(T::MonitorOff), app::Sight::Change::Same);
  EXPECT_STREQ(sight.reason(), "hidden");
  EXPECT_EQ(sight.apply(T::Shown), app::Sight::Change::Same);
  EXPECT_STREQ(sight.reason(), "covered");
  EXPECT_EQ(sight.apply(T::Uncovered), app::Sight::Change::Same);
  EXPECT_STREQ(sight.reason(), "monitor off");
  EXPECT_EQ(sight.apply(T::MonitorOn), app::Sight::Change::Regained);
  // Events that are not about sight leave it alone.
  EXPECT_EQ(sight.apply(T::Paint), app::Sight::Change::Same);
  EXPECT_EQ(sight.apply(T::TimerTick), app::Sight::Change::Same);
  EXPECT_TRUE(sight.worthDrawing());
}

// The core over a shell's events: no frame asked for while unseen, the
// motion moving on, one frame asked for as soon as it can be seen.
TEST(SightOfTheCore, NoFrameWhileUnseenTheMotionGoesOnAndTheFirstFrameComesAtOnce) {
  for (const Pair& p : kPairs) {
    RecordingHost host;
    settings::MemoryKeyStore store;
    app::MainWindow w(host, store);
    w.FormCreate();
    w.FormActivate();
    w.AsyncTimer1Timer();
    EXPECT_GT(host.repaints, 0);

    w.handleEvent({p.lose});
    EXPECT_FALSE(w.worthDrawing()) << p.why;
    const int asked = host.repaints;
    const double angle = w.motion().driver().masterAngle;
    for (int i = 0; i < 50; ++i) w.AsyncTimer1Timer();
    w.FormActivate();
    w.handleEvent({T::Paint});  // a frame the shell asks for by itself is not drawn either
    EXPECT_EQ(host.repaints, asked) << p.why << ": frames asked for while unseen";
    EXPECT_NE(w.motion().driver().masterAngle, angle) << p.why << ": the motion stood still";

    w.handleEvent({p.regain});
    EXPECT_TRUE(w.worthDrawing()) << p.back;
    EXPECT_EQ(host.repaints, asked + 1) << p.back << ": a frame at once, not at the next tick";
    w.handleEvent({p.regain});
    EXPECT_EQ(host.repaints, asked + 1) << p.back << " told twice asks once";
    w.AsyncTimer1Timer();
    EXPECT_EQ(host.repaints, asked + 2) << p.back << ": ticks ask for frames again";
  }
}

TEST(SightOfTheCore, TicksComeThroughTheShellWhileUnseen) {
  // Run mode with the loop of a shell that hides the window and hands on
  // the timer's ticks.
  RecordingHost host;
  settings::MemoryKeyStore store;
  double before = 0, after = 0;
  host.loop = [&] {
    host.send(T::Activated);
    host.send(T::MonitorOff);
    before = host.window->motion().driver().masterAngle;
    for (int n = 1; n <= 5; ++n) {
      ASSERT_TRUE(host.waitPosted(n));
      host.send(T::TimerTick);
    }
    after = host.window->motion().driver().masterAngle;
  };
  app::runProgram(host, store, std::vector<std::string>{"/s"});
  EXPECT_NE(before, after);
}

using testsupport::DiagnosticsOn;

TEST(SightOfTheCore, DiagnosticsSayWhyOnce) {
  RecordingHost host;
  settings::MemoryKeyStore store;
  {
    DiagnosticsOn on;
    app::MainWindow w(host, store);
    w.FormCreate();
    w.handleEvent({T::Covered});
    w.handleEvent({T::Hidden});
    w.handleEvent({T::Covered});
    w.handleEvent({T::Uncovered});
    w.handleEvent({T::Shown});
    w.handleEvent({T::MonitorOff});
  }
  EXPECT_EQ(host.diagnostics, (std::vector<std::string>{"not drawing: covered", "not drawing: monitor off"}));
}

TEST(Diagnostics, FramesZeroWhileUnseenAndTheDelayOfTheFirstFrameAfter) {
  double now = 0;
  std::vector<std::string> rates, notes;
  app::Diagnostics d([&] { return now; }, [&](const char* l) { rates.emplace_back(l); },
                     [&](const char* l) { notes.emplace_back(l); });
  // Ticks every 10 ms and a frame each for 1 s, then 2 s of ticks alone
  // while hidden, then the window is shown at 3.0025 s and its first frame
  // ends 1.5 ms later.
  int i = 0;
  for (; i < 100; ++i) {
    now = i * 0.010;
    d.countTick();
    d.countFrame();
  }
  d.stoppedDrawing("hidden");
  for (; i < 300; ++i) {
    now = i * 0.010;
    d.countTick();
  }
  now = 3.0025;
  d.mayDrawAgain("shown");
  now = 3.004;
  d.countFrame();
  now = 3.010;
  d.countTick();
  d.countFrame();
  EXPECT_EQ(rates, (std::vector<std::string>{"ticks/s=100 frames/s=100", "ticks/s=100 frames/s=0",
                                             "ticks/s=100 frames/s=0"}));
  EXPECT_EQ(notes, (std::vector<std::string>{"not drawing: hidden", "drawing again: first frame 1.50 ms after shown"}));
}
