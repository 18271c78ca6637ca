// A running tick allocates nothing: counted by replacing operator new for
// this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <vector>

#include "app/simulation.h"
#include "scene/node_pool.h"
#include "settings/memory_key_store.h"
#include "settings/settings.h"
#include "support/allocation_counter.h"

namespace {
std::atomic<long long>& allocations = allocation_counter::count;

struct alignas(64) Wide {
  char bytes[64];
};

// Calls through a volatile pointer, so that no form of new is optimised
// away with its delete.
template <typename T>
T* keep(T* p) {
  T* volatile held = p;
  return held;
}
}  // namespace

TEST(TickAllocation, EveryFormOfNewIsCounted) {
  if (!allocation_counter::kCounting)
    GTEST_SKIP() << "the thread sanitizer's runtime owns operator new: allocations cannot be counted here";
  const std::pair<const char*, std::function<void()>> forms[] = {
      {"plain", [] { delete keep(new int(1)); }},
      {"array", [] { delete[] keep(new int[3]); }},
      {"nothrow", [] { delete keep(new (std::nothrow) int(1)); }},
      {"nothrow array", [] { delete[] keep(new (std::nothrow) int[3]); }},
      {"aligned", [] { delete keep(new Wide); }},
      {"aligned array", [] { delete[] keep(new Wide[3]); }},
      {"aligned nothrow", [] { delete keep(new (std::nothrow) Wide); }},
      {"aligned nothrow array", [] { delete[] keep(new (std::nothrow) Wide[3]); }},
      {"vector", [] { std::vector<int> v(10); }},
  };
  for (const auto& [name, allocate] : forms) {
    const long long before = allocations.load();
    allocate();
    EXPECT_GT(allocations.load(), before) << name;
  }

  // Nodes live in the pool's blocks.  With slots of the first block's size
  // the first block holds one slot and each later block a few; the fourth
  // block is the first whose growth finds room in the pool's own list of
  // blocks, so the allocation seen then is the block alone.
  const std::size_t slot = scene::SlotPool::kFirstBlock;
  scene::SlotPool pool(slot);
  for (std::size_t i = 0; i < 1 + 2 * (scene::SlotPool::kBlock / slot); ++i) keep(pool.take());
  const long long before = allocations.load();
  keep(pool.take());
  EXPECT_GE(allocations.load() - before, 1) << "the node pool's fourth block";
}

TEST(TickAllocation, NoHeapAllocationPerTickOnceRunning) {
  if (!allocation_counter::kCounting)
    GTEST_SKIP() << "the thread sanitizer's runtime owns operator new: allocations cannot be counted here";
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
