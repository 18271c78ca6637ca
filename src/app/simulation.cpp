/*
 * Starts the window, then advances it by calling its timer handler directly, with no message loop
 * or real waiting.
 */
#include "app/simulation.h"

namespace app {

Simulation::Simulation(settings::KeyStore& store, std::string clockText)
    : host_(std::move(clockText)), window_(host_, store) {
  window_.FormCreate();
  window_.FormActivate();
}

void Simulation::runTicks(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) window_.AsyncTimer1Timer();
  ticks_ += n;
}

}  // namespace app
