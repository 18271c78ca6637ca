// A running tick allocates nothing: counted by replacing operator new for
// this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/simulation.h"
#include "settings/memory_key_store.h"
#include "settings/settings.h"

namespace {
std::atomic<long long> allocations{0};
}

// GCC pairs the free() below with the replaced new by mistake.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

TEST(TickAllocation, NoHeapAllocationPerTickOnceRunning) {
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
