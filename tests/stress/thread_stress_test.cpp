// The program's two places where threads meet, run many times over: the
// timer's worker handing ticks to the user-interface thread (enabled,
// disabled and stopped at every moment of a hand-off), and several savers
// of one settings file at once, each with its own store and so its own
// lock.  The assertions hold the promises; the thread sanitizer (tsan
// preset) holds the memory accesses between them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/async_timer.h"
#include "settings/file_key_store.h"
#include "support/fake_ui.h"
#include "settings/settings.h"

using namespace std::chrono_literals;

namespace {

using testsupport::FakeUi;

TEST(ThreadStress, TimerHandOffEnabledDisabledAndStoppedAtAnyMoment) {
  std::mt19937 rng(7);
  const std::thread::id uiThread = std::this_thread::get_id();
  for (int round = 0; round < 60; ++round) {
    FakeUi ui;
    int runs = 0, runsWhileDisabled = 0, foreign = 0;
    bool enabled = true;
    {
      app::AsyncTimer timer(ui, 1);
      timer.setOnTimer([&] {
        ++runs;  // unguarded on purpose: only the user-interface thread may touch it
        if (!enabled) ++runsWhileDisabled;
        if (std::this_thread::get_id() != uiThread) ++foreign;
      });
      timer.setEnabled(true);
      const int turns = 20 + int(rng() % 40);
      for (int turn = 0; turn < turns; ++turn) {
        switch (rng() % 8) {
          case 0:
            enabled = !enabled;
            timer.setEnabled(enabled);
            break;
          case 1: std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000)); break;
          default: break;
        }
        ui.pump(timer, 3ms);
      }
      // A starved machine may not have let the worker tick while the
      // timer was on: give it the time it needs to show it ticks at all.
      // (Only then: the moment of the stop below stays the random one.)
      if (runs == 0) {
        if (!enabled) timer.setEnabled(enabled = true);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (runs == 0 && std::chrono::steady_clock::now() < deadline) ui.pump(timer, 100ms);
        ASSERT_GT(runs, 0) << "round " << round << ": no tick in 30 s";
      }
      if (rng() % 2) {
        // Stopped with a tick possibly handed off and not taken: stop must
        // not wait for the loop, and the late tick runs nothing.
        const int before = runs;
        timer.stop();
        ui.pump(timer, 0ms);
        EXPECT_EQ(runs, before) << "round " << round;
      }
    }
    EXPECT_EQ(runsWhileDisabled, 0) << "round " << round;
    EXPECT_EQ(foreign, 0) << "round " << round;
    EXPECT_LE(ui.maxOutstanding, 1) << "round " << round;
  }
}

TEST(ThreadStress, SaversOfOneFileEachSeeAWholeRecord) {
  const auto root = std::filesystem::temp_directory_path() /
                    ("saver-stress-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  constexpr int kThreads = 4, kSaves = 60;
  std::atomic<int> faults{0}, unavailable{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      settings::FileKeyStore store(root);
      // Each thread's record is its own: all four values carry its number.
      const settings::Settings mine{t + 1, t + 1, t + 1, t + 1};
      for (int i = 0; i < kSaves; ++i) {
        try {
          settings::SaveSettings(store, mine);
          settings::Settings seen;
          settings::LoadSettings(store, seen);
          // Whole records only: never values of two savers mixed.
          if (!(seen.speed == seen.clock && seen.clock == seen.rot && seen.rot == seen.star &&
                seen.speed >= 1 && seen.speed <= kThreads))
            ++faults;
        } catch (const settings::SettingsUnavailable&) {
          ++unavailable;  // the lock held beyond its wait: named, never a torn file
        } catch (const settings::SettingsError&) {
          ++faults;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(faults, 0);
  EXPECT_LT(unavailable, kThreads * kSaves / 10);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

}  // namespace
