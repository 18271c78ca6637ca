#include "app/simulation.h"

#include "motion/random_below.h"

namespace app {

HeadlessHost& Simulation::freshStart(HeadlessHost& h) {
  // Before the window exists, so the star field draws what it draws at start.
  motion::SetRandomStateForTesting(0);
  return h;
}

Simulation::Simulation(settings::KeyStore& store, std::string clockText)
    : host_(std::move(clockText)), window_(freshStart(host_), store) {
  window_.FormCreate();
  window_.FormActivate();
}

void Simulation::runTicks(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) window_.AsyncTimer1Timer();
  ticks_ += n;
}

}  // namespace app
