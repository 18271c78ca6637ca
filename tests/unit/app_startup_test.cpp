// The main window over a fake host that records every call in order:
// program entry per mode, run-mode set-up, mode picks, close request,
// FormCreate and the handlers' error handling.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "app/display_modes.h"
#include "app/failure_text.h"
#include "app/main_window.h"
#include "render/renderer.h"
#include "support/recording_host.h"
#include "settings/memory_key_store.h"

using app::DisplayMode;
using app::Mode;
using app::PasswordFlag;
using namespace std::chrono_literals;

using testsupport::RecordingHost;

namespace {

// Searching with rfind from position 0 can match only at the very start, so "test 640x480x16" is
// dropped for the prefix "test" while a call that merely contains the word later is kept. The
// order of the remaining calls does not change.
std::vector<std::string> without(const std::vector<std::string>& calls, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.rfind(prefix, 0) != 0) out.push_back(c);
  return out;
}

// GoogleTest builds a new fixture for each test, so the call log and the key store do not carry
// over from one test to the next. Inside one test they do, which is why loops over cases either
// clear the log or make a RecordingHost of their own.
class Startup : public ::testing::Test {
 protected:
  int run(std::vector<std::string> args) { return app::runProgram(host, store, args); }
  RecordingHost host;
  settings::MemoryKeyStore store;
};

}  // namespace

TEST_F(Startup, ConfigureModeShowsTheDialogAndEndsAfterFormCreate) {
  // The parent window's number can come joined to the switch, as in "/c:99", or as the next
  // argument, as in "/c" "4711". With no arguments at all the program also configures, with 0 as
  // the parent.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "dialog 0"}, {{"/c:99"}, "dialog 99"}, {{"/c", "4711"}, "dialog 4711"}};
  for (const auto& [args, dialog] : cases) {
    // The three runs share one host, so without this the second run would be compared against ten
    // entries instead of its own five.
    host.calls.clear();
    EXPECT_EQ(run(args), 0);
    // "quit" is recorded before the loop starts, so the loop is still entered once and ends by
    // itself. The 609 stars in the loop entry show that the scene was already built by then.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"created", dialog, "quit", "loop stars=609", "loop ends"}));
  }
}

TEST_F(Startup, ChangePasswordModeCallsTheHostWithTheParentAndEnds) {
  run({"/a", "4711"});
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"created", "changePassword 4711", "quit", "loop stars=609", "loop ends"}));
}

TEST_F(Startup, PreviewModeEmbedsWithoutSwitchOrTicks) {
  // Starting from true makes the later check fail if the loop hook did not run at all, since only
  // the hook can set this to false.
  bool enabled = true;
  // The hook runs inside the host's message loop, so whatever it causes is logged between "loop
  // stars=609" and "loop ends". Two events are sent here but only one "quit" is expected, which
  // shows that the key did nothing.
  host.loop = [&] {
    enabled = host.window->timer().enabled();
    host.send(app::ShellEvent::Type::LeftClick);     // ends the preview at once
    host.send(app::ShellEvent::Type::CharacterKey);  // keys are not hooked in preview
  };
  run({"/p", "1234"});
  EXPECT_FALSE(enabled);
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"created", "previewChild 1234", "loop stars=609", "quit", "loop ends"}));
}

TEST_F(Startup, RunModeSetsUpSwitchesTicksAfterFormCreateAndRestores) {
  // The worker is given time to hand a tick off before FormCreate starts.
  bool postedBeforeFormCreate = false;
  // This shows that the timer was already enabled, with a first tick waiting, before FormCreate
  // began. The expected list then has the first "time" entry only after "loop stars=609", so that
  // early tick did not run against an unfinished scene.
  host.afterHide = [&] { postedBeforeFormCreate = host.waitPosted(1); };
  host.loop = [&] {
    host.send(app::ShellEvent::Type::Activated);
    for (int i = 0; i < 3; ++i) {
      // waitPosted takes the total number of ticks posted so far, not the number of new ones. For
      // i = 0 it is met by the tick that was posted before FormCreate; a later one can be posted
      // only after the previous tick has been handled.
      ASSERT_TRUE(host.waitPosted(i + 1));
      host.send(app::ShellEvent::Type::TimerTick);
    }
    host.send(app::ShellEvent::Type::CharacterKey);  // no password flag: closes
  };
  run({"/s"});
  EXPECT_TRUE(postedBeforeFormCreate);
  // The order is the point of this list. The window gets its bounds once before the modes are
  // tried and again after the switch, the pointer is hidden only after that, and "restore" comes
  // after the loop. Of the three modes tested, 800x600x16 meets the request exactly and is
  // switched to. The three "time" entries belong to the three ticks sent.
  const std::vector<std::string> expected{
      "created", "fullScreen", "hookKeys", "bounds 0 0 800 600", "desktopMode", "enumerate",
      "test 640x480x16", "test 800x600x16", "test 1024x768x32", "switch 800x600x16", "bounds 0 0 800 600",
      "cursor -1", "loop stars=609", "time stars=609", "time stars=609", "time stars=609", "flag", "cursor 1",
      "close", "loop ends", "restore"};
  EXPECT_EQ(host.calls, expected);
}

TEST_F(Startup, EventsFromTheShellReachTheirHandlersByMode) {
  using T = app::ShellEvent::Type;
  struct Case {
    std::vector<std::string> args;
    T event;
    std::vector<std::string> calls;  // what the host saw while the event was handled
  };
  const Case cases[] = {
      {{"/s"}, T::LeftClick, {"flag", "cursor 1", "close"}},
      {{"/s"}, T::CharacterKey, {"flag", "cursor 1", "close"}},
      {{"/s"}, T::Closed, {"quit"}},
      {{"/p", "5"}, T::LeftClick, {"quit"}},
      {{"/p", "5"}, T::CharacterKey, {}},
      {{"/p", "5"}, T::Paint, {}},  // no view to paint into: nothing, no error
  };
  for (const Case& c : cases) {
    // A host for each case keeps one run's window, hooks and log away from the next. The lambda
    // holds references to h and seen, which is fine because runProgram returns before either goes
    // out of scope.
    RecordingHost h;
    std::vector<std::string> seen;
    h.loop = [&] {
      // Set-up has already filled the log when the loop starts, and it differs by mode.
      // Remembering the size here cuts that part off, so the cases list only what the event itself
      // caused.
      const std::size_t before = h.calls.size();
      h.send(c.event);
      seen.assign(h.calls.begin() + std::ptrdiff_t(before), h.calls.end());
    };
    app::runProgram(h, store, c.args);
    EXPECT_EQ(seen, c.calls) << c.args[0] << " event " << int(c.event);
  }
}

TEST_F(Startup, ResizedSetsTheViewportThatFramesAreDrawnAt) {
  host.loop = [&] {
    // The viewport already has a size before the first resize event arrives, so a frame drawn
    // early has something to work with.
    EXPECT_EQ(host.window->viewportWidth(), 800);
    host.window->handleEvent(app::ShellEvent::resized(1024, 768));
    EXPECT_EQ(host.window->viewportWidth(), 1024);
    EXPECT_EQ(host.window->viewportHeight(), 768);
    // Zero and negative sizes are both raised to 1, each side on its own: 0 x -3 becomes 1 x 1.
    host.window->handleEvent(app::ShellEvent::resized(0, -3));  // a collapsed window still has a pixel
    EXPECT_EQ(host.window->viewportWidth(), 1);
    EXPECT_EQ(host.window->viewportHeight(), 1);
  };
  run({"/p", "5"});
}

TEST(DisplayModes, BestPickForTheRequest) {
  struct Case {
    std::vector<DisplayMode> list;  // entry 0 first
    // The pick is an index into the list. 0 is the desktop's own entry and doubles as the answer
    // when nothing else qualifies.
    std::size_t pick;
  };
  const DisplayMode desk{1280, 1024, 32};
  // A mode qualifies only if width, height and depth each reach the request of 800x600x16. In the
  // fourth row 640x480 is too small, 8 bits are too few and 1600x500 is too low, so the pick is 0.
  // A later mode replaces the current pick only if it is no worse in size and in depth: in the
  // first row 800x600x16 replaces the desktop, and 1024x768x16 then loses to it for being further
  // from the requested size.
  const Case cases[] = {
      {{desk, {640, 480, 16}, {800, 600, 16}, {1024, 768, 16}}, 2},
      {{desk, {1024, 768, 16}, {800, 600, 32}}, 1},  // the second is worse in depth
      {{desk, {800, 600, 32}, {1024, 768, 16}}, 1},  // the second is worse in size
      {{desk, {640, 480, 32}, {800, 600, 8}, {1600, 500, 32}}, 0},
      {{desk, {800, 600, 16}, {800, 600, 16}}, 2},  // a later equal entry wins
      {{desk}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(app::bestDisplayMode(c.list, 800, 600, 16), c.pick);
}

TEST(DisplayModes, ListKeepsTestedModesOnceInHostOrderUpTo200) {
  RecordingHost host;
  host.desktop = {800, 600, 16};
  // Entry 0 is the desktop mode and takes no part in the search for duplicates, so 800x600x16
  // appears twice: once as the desktop and once as the first listed mode. The repeats of
  // 800x600x16 and 1024x768x16 are dropped, 640x480x8 fails its test, and 1024x768x32 stays
  // because its depth differs. That leaves four.
  host.modes = {{800, 600, 16}, {1024, 768, 16}, {800, 600, 16}, {640, 480, 8}, {1024, 768, 16}, {1024, 768, 32}};
  host.testRefuses = {{640, 480, 8}};
  const auto list = app::buildDisplayModeList(host);
  EXPECT_EQ(list, (std::vector<DisplayMode>{{800, 600, 16}, {800, 600, 16}, {1024, 768, 16}, {1024, 768, 32}}));

  host.modes.clear();
  // The widths run from 800 to 1099, so no two modes are equal and only the limit can shorten the
  // list. The 200 include the desktop's entry 0.
  for (int i = 0; i < 300; ++i) host.modes.push_back({std::uint16_t(800 + i), 600, 16});
  EXPECT_EQ(app::buildDisplayModeList(host).size(), 200u);
}

TEST_F(Startup, TheDisplayIsRestoredOnlyAfterASwitchThatWasAccepted) {
  struct Case {
    const char* what;
    std::vector<DisplayMode> modes;  // empty: the host's usual list
    bool acceptSwitch;
    std::string switched;
    bool restored;
  };
  // In the second row neither mode qualifies, so the program switches to entry 0, the desktop's
  // own mode, and there is nothing to put back afterwards. In the third the wanted mode is asked
  // for but refused, so the display was not changed and must not be restored either.
  const Case cases[] = {
      {"a qualifying mode", {}, true, "switch 800x600x16", true},
      {"none qualifies: entry 0, the desktop", {{640, 480, 32}, {800, 600, 8}}, true, "switch 1280x1024x32", false},
      {"the switch is refused", {}, false, "switch 800x600x16", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingHost h;
    if (!c.modes.empty()) h.modes = c.modes;
    h.acceptSwitch = c.acceptSwitch;
    h.loop = [&] { h.send(app::ShellEvent::Type::LeftClick); };
    app::runProgram(h, store, {"/s"});
    // The number of "test" calls depends on the case's mode list, so they are taken out before the
    // calls that matter here are counted.
    const auto calls = without(h.calls, "test");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), c.switched), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "restore"), c.restored ? 1 : 0);
    if (c.restored) EXPECT_EQ(calls.back(), "restore");  // after the loop, as the program ends
  }
}

TEST_F(Startup, RunModeWaitsTenMillisecondsPerTickAndOtherModesNever) {
  struct Case {
    std::vector<std::string> args;
    int ticks;  // run by the loop; 0: none may come
  };
  const Case cases[] = {{{"/s"}, 3}, {{"/p", "5"}, 0}, {{"/c"}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RecordingHost h;
    // With a log installed the host's waits are recorded and end at once, so the test checks the
    // durations asked for instead of measuring time.
    h.waits = std::make_shared<testsupport::WaitLog>();
    h.loop = [&] {
      for (int i = 0; i < c.ticks; ++i) {
        ASSERT_TRUE(h.waitPosted(i + 1));
        h.send(app::ShellEvent::Type::TimerTick);
      }
      // A wait that must not happen can only be checked by giving it time to show up, here 100 ms
      // while the loop is still running and the window exists.
      if (c.ticks == 0) EXPECT_FALSE(h.waits->waitAsked(1, 100ms));
    };
    app::runProgram(h, store, c.args);
    const auto asked = h.waits->snapshot();
    // There may be one wait more than ticks, because the worker can begin its next wait before the
    // loop ends.
    EXPECT_GE(asked.size(), std::size_t(c.ticks));
    // The first wait asks for the interval itself.  Later ones may ask a
    // little less: the timer learns how late its waits end, and the
    // recording event's "at once" can still take a while on a busy machine
    // or under an emulator (each wait takes off at most a thirty-second).
    for (std::size_t i = 0; i < asked.size(); ++i) {
      if (i == 0) {
        EXPECT_EQ(asked[i], 10ms);
      } else {
        EXPECT_LE(asked[i], 10ms) << "wait " << i;
        // Three ticks allow at most four waits, since the worker holds back until a tick has run.
        // The fourth has been shortened at most three times by 10/32 ms, to about 9.06 ms, so it
        // still lies above this bound. Running more ticks here would need a lower one.
        EXPECT_GT(asked[i], 9ms) << "wait " << i;
      }
    }
  }
}

TEST_F(Startup, AnOpenGlOlderThan11StopsTheStartBeforeAnythingIsSwitched) {
  // The fault is thrown when the renderer is connected. That has to come before the window and
  // display calls, because an error leaving the start at this point finds nothing that would need
  // undoing.
  host.connectFault = [] { throw render::GlVersionError(); };
  std::string shown;
  try {
    run({"/s"});
    ADD_FAILURE() << "the start went on";
  } catch (const std::exception& e) {
    shown = app::failureMessage(e, "running");  // what the shell's message box says
  }
  EXPECT_EQ(shown, "Need at least OpenGL version 1.1");
  // No full-screen window, no display mode, no hidden pointer, no loop.
  EXPECT_EQ(host.calls, std::vector<std::string>{});
}

TEST_F(Startup, ExecuteEnablesTheTimerEvenWhenASwitchFails) {
  // The exception from the switch is caught inside the handler and shown as a message, so the
  // program goes on to its loop with the timer running.
  host.switchThrows = true;
  bool enabled = false;
  host.loop = [&] { enabled = host.window->timer().enabled(); };
  run({"/s"});
  EXPECT_TRUE(enabled);
  EXPECT_EQ(host.messages, std::vector<std::string>{"switch failed"});
  // The rest of the dispatch is skipped: no second bounds, no hidden pointer.
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "bounds 0 0 800 600"), 1);
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "cursor -1"), 0);
  // The log ends with the loop and no "restore" follows, because the failed switch left no changed
  // mode behind.
  EXPECT_EQ(host.calls.back(), "loop ends");
}

TEST_F(Startup, CloseRequestFollowsTheDesktopPasswordFlag) {
  using T = PasswordFlag::Type;
  struct Case {
    PasswordFlag flag;
    // Empty stands for a host that has no password check to offer, which lets the close go ahead
    // even though the flag is set.
    std::optional<bool> verify;
    bool closes;
    std::vector<std::string> calls;
  };
  // The order of the rows matters, because one window serves them all: the message about the
  // unreadable flag is expected in the first Other row and must be missing in the second. Any
  // value but 0 asks for the password, -3 included. In the second row verify would refuse, but
  // with the flag at 0 it is not consulted.
  const Case cases[] = {
      {{T::Missing, 0}, true, true, {"flag", "cursor 1", "close"}},
      {{T::Int32, 0}, false, true, {"flag", "cursor 1", "close"}},
      {{T::Int32, 1}, true, true, {"flag", "verify", "cursor 1", "close"}},
      {{T::Int32, 1}, false, false, {"flag", "verify"}},
      {{T::Int32, -3}, std::nullopt, true, {"flag", "verify", "cursor 1", "close"}},  // no check on the host
      // An unreadable flag is told once per run and counts as no password.
      {{T::Other, 0}, true, true, {"flag", "message Invalid data type for 'ScreenSaveUsePassword'", "cursor 1", "close"}},
      {{T::Other, 0}, false, true, {"flag", "cursor 1", "close"}},
  };
  // The window is driven directly here, without runProgram or a loop, so loaded and FormCreate
  // must be called by hand and in this order before a close request means anything.
  app::MainWindow w(host, store);
  w.loaded({Mode::Run, 0});
  w.FormCreate();
  for (const Case& c : cases) {
    host.flag = c.flag;
    host.verify = c.verify;
    host.calls.clear();
    EXPECT_EQ(w.closeRequest(), c.closes);
    EXPECT_EQ(host.calls, c.calls) << int(c.flag.type) << " " << c.flag.value;
  }
  // Both ways in: a click and a character key.
  host.flag = {T::Int32, 1};
  host.verify = false;
  host.calls.clear();
  w.GLSceneViewer1Click();
  w.characterKey();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"flag", "verify", "flag", "verify"}));
  w.shutdown();
}

TEST_F(Startup, FormCreateAppliesTheSettings) {
  struct Case {
    int clock, star;
    bool clockShown, sphereShown;
  };
  // Only the value 1 shows the clock or the sphere. 0, 2 and -1 all hide them, so the settings are
  // not treated as plain true or false.
  for (const Case c : {Case{1, 1, true, true}, Case{0, 0, false, false}, Case{2, 2, false, false}, Case{1, -1, true, false}}) {
    settings::MemoryKeyStore s;
    s.setInt(settings::kSettingsKey, "Clock", c.clock);
    s.setInt(settings::kSettingsKey, "Star", c.star);
    // The value stored under "Resolutions" is the one that arrives as the speed, as the checks
    // below show.
    s.setInt(settings::kSettingsKey, "Resolutions", 9);
    app::MainWindow w(host, s);
    w.FormCreate();
    EXPECT_EQ(w.scene().at("HUDText1").Visible(), c.clockShown);
    EXPECT_EQ(w.scene().at("Sphere20").Visible(), c.sphereShown);
    EXPECT_EQ(w.settingsCopy().speed, 9);          // kept as stored
    EXPECT_EQ(w.motion().driver().speed, 9);        // clamped only where the motion uses it
    EXPECT_EQ(w.starCount(), 609);
  }
}

TEST_F(Startup, ABadStoredValueCostsOnlyItselfAndTheSceneIsWhole) {
  // The wrong type makes this one value unreadable. The two stored after it must still arrive, and
  // the clock falls back to being shown.
  store.keys[settings::kSettingsKey]["Clock"] = {settings::StoredValue::Type::Other, 0, 5};
  store.setInt(settings::kSettingsKey, "Resolutions", 2);
  store.setInt(settings::kSettingsKey, "Star", 1);
  app::MainWindow w(host, store);
  w.FormCreate();
  EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to get data for 'Clock'"});
  EXPECT_EQ(w.settingsCopy(), (settings::Settings{2, 1, 0, 1}));
  EXPECT_EQ(w.motion().driver().speed, 2);
  EXPECT_EQ(w.starCount(), 609);
  EXPECT_TRUE(w.scene().at("HUDText1").Visible());
  EXPECT_TRUE(w.scene().at("Sphere20").Visible());
  w.FormActivate();
  for (int i = 0; i < 500; ++i) w.AsyncTimer1Timer();
  EXPECT_FALSE(std::isnan(w.motion().driver().masterAngle));
}

TEST_F(Startup, FormActivateAndTicksMoveTheScene) {
  app::MainWindow w(host, store);
  w.FormCreate();
  w.FormActivate();
  // The tolerance is smaller than the distance to 180, which is 6e-8, so an angle of exactly 180
  // would fail. The expected number has to be kept as it is.
  EXPECT_NEAR(w.motion().driver().masterAngle, 179.99999994, 1e-8);
  EXPECT_NEAR(w.scene().library.items[0].TextureOffset.x, 1.8, 1e-6);
  EXPECT_EQ(w.scene().at("HUDText1").as<scene::THUDText>().Text, "00:00:00");
  w.AsyncTimer1Timer();
  EXPECT_EQ(w.scene().at("HUDText1").as<scene::THUDText>().Text, "12:34:56");
  // With speed 3 the counter stands at 270 after activation, and the one tick adds 1, giving 271.
  EXPECT_EQ(w.motion().driver().balanceCounter, 3 * 90 + 1);  // default speed 3, Balance
}

TEST_F(Startup, AnErrorInsideATickSkipsItsRestAndTheNextTickRuns) {
  app::MainWindow w(host, store);
  w.FormCreate();
  w.FormActivate();
  // The clock is read before the motion advances, so the throw leaves the counter where it was. A
  // tick that moved the scene first would break the check on the counter below.
  host.clockFault = [] { throw app::HostError("no clock"); };
  const auto counter = w.motion().driver().balanceCounter;
  w.AsyncTimer1Timer();
  EXPECT_EQ(host.messages, std::vector<std::string>{"no clock"});
  EXPECT_EQ(w.motion().driver().balanceCounter, counter);
  host.clockFault = nullptr;
  w.AsyncTimer1Timer();
  EXPECT_EQ(w.motion().driver().balanceCounter, counter + 1);
}

// Whatever a fault's type, the user reads what failed in the saver's own
// words, never a library's text.
TEST_F(Startup, FaultsOfAnyKindAreNamedInTheSaversWords) {
  // std::get with the wrong alternative, at() beyond the end and bad_alloc all throw types derived
  // from std::exception whose what() is the library's wording, so that text must not be passed on.
  // The thrown 42 has no such base and is reached only by a catch-all. A HostError, by contrast,
  // is shown with its own text.
  struct Case {
    const char* what;
    std::function<void()> fault;
    std::string message;
  } cases[] = {
      {"variant", [] { (void)std::get<int>(std::variant<int, double>(1.0)); },
       "The saver met an internal error while moving the scene."},
      {"range", [] { (void)std::vector<int>().at(3); }, "The saver met an internal error while moving the scene."},
      {"memory", [] { throw std::bad_alloc(); }, "There was not enough memory while moving the scene."},
      {"not an exception", [] { throw 42; }, "The saver met an internal error while moving the scene."},
  };
  for (const auto& c : cases) {
    RecordingHost h;
    app::MainWindow w(h, store);
    w.FormCreate();
    w.FormActivate();
    h.clockFault = c.fault;
    w.AsyncTimer1Timer();
    EXPECT_EQ(h.messages, std::vector<std::string>{c.message}) << c.what;
  }
}
