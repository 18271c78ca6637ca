// One tick of the running saver: clock text, master angle, pose update with
// the flyers.  Counts heap allocations to show that a tick makes none.
#include <benchmark/benchmark.h>

#include <atomic>

#include "app/simulation.h"
#include "settings/memory_key_store.h"
#include "settings/settings.h"
#include "support/allocation_counter.h"

namespace {
std::atomic<long long>& allocations = allocation_counter::count;
}

namespace {

void tick(benchmark::State& state) {
  settings::MemoryKeyStore store;
  store.setInt(settings::kSettingsKey, "Rot", std::int32_t(state.range(0)));
  app::Simulation sim(store, "21:07:45");
  sim.runTicks(1000);  // past start-up
  const long long before = allocations.load();
  for (auto _ : state) {
    sim.window().AsyncTimer1Timer();
    benchmark::DoNotOptimize(sim.window().motion().driver().masterAngle);
  }
  state.counters["allocs_per_tick"] =
      benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}

}  // namespace

BENCHMARK(tick)->Arg(0)->Arg(1)->ArgName("rot")->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
