// A running tick allocates nothing: counted by replacing operator new for
// this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "app/simulation.h"
#include "settings/memory_key_store.h"
#include "settings/settings.h"
#include "support/allocation_counter.h"

namespace {
std::atomic<long long>& allocations = allocation_counter::count;
}

TEST(TickAllocation, NoHeapAllocationPerTickOnceRunning) {
  if (!allocation_counter::kCounting)
    GTEST_SKIP() << "the thread sanitizer's runtime owns operator new: allocations cannot be counted here";
  {
    const long long before = allocations.load();
    std::vector<int> v(10);
    ASSERT_GT(allocations.load(), before);  // the counter sees allocations
  }
  for (int rot : {0, 1}) {
    settings::MemoryKeyStore store;
    store.setInt(settings::kSettingsKey, "Rot", rot);
    app::Simulation sim(store, "21:07:45");
    sim.runTicks(2);  // the first tick sets the clock text
    const long long before = allocations.load();
    // Long enough for every flyer to leave and come back.
    sim.runTicks(20000);
    EXPECT_EQ(allocations.load() - before, 0) << "rot " << rot;
    EXPECT_EQ(sim.window().motion().driver().speed, 3);
  }
}
