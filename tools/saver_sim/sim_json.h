#pragma once
// The state of a simulation as one JSON object.

#include <nlohmann/json.hpp>

#include "app/simulation.h"

namespace saver_sim {

nlohmann::ordered_json stateJson(const app::Simulation& sim);

}  // namespace saver_sim
