// saver-sim: runs the saver's start-up and N ticks without a window and
// prints the resulting state as JSON.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/simulation.h"
#include "settings/memory_key_store.h"
#include "settings/settings.h"
#include "settings/user_key_store.h"
#include "sim_json.h"

namespace {

constexpr const char* kUsage =
    "usage: saver-sim [--ticks N] [--speed N] [--clock N] [--rot N] [--star N] [--time TEXT]\n"
    "  Loads the scene, runs FormCreate and FormActivate, then N ticks (default 0)\n"
    "  with the clock text TEXT (default 12:00:00), and prints the state as JSON.\n"
    "  Without --speed, --clock, --rot and --star the settings come from the\n"
    "  user's store; with any of them, the others take their defaults.\n";

int usage() {
  std::cerr << kUsage;
  return 2;
}

template <class T>
bool parseNumber(const std::string& text, T& out) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, ec] = std::from_chars(first, last, out);
  return first != last && ec == std::errc() && end == last;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t ticks = 0;
  std::string clockText = "12:00:00";
  std::optional<std::int32_t> values[4];  // speed, clock, rot, star
  const char* names[4] = {"--speed", "--clock", "--rot", "--star"};
  const char* valueNames[4] = {"Resolutions", "Clock", "Rot", "Star"};

  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (flag == "--ticks") {
      if (!parseNumber(value, ticks)) return usage();
      continue;
    }
    if (flag == "--time") {
      clockText = value;
      continue;
    }
    bool known = false;
    for (int k = 0; k < 4; ++k) {
      if (flag != names[k]) continue;
      std::int32_t v = 0;
      if (!parseNumber(value, v)) return usage();
      values[k] = v;
      known = true;
    }
    if (!known) return usage();
  }

  std::unique_ptr<settings::KeyStore> store;
  if (values[0] || values[1] || values[2] || values[3]) {
    auto memory = std::make_unique<settings::MemoryKeyStore>();
    for (int k = 0; k < 4; ++k)
      if (values[k]) memory->setInt(settings::kSettingsKey, valueNames[k], *values[k]);
    store = std::move(memory);
  } else {
    store = settings::makeUserKeyStore();
  }

  try {
    app::Simulation sim(*store, clockText);
    for (const std::string& m : sim.messages()) std::cerr << "saver-sim: " << m << "\n";
    sim.runTicks(ticks);
    std::cout << saver_sim::stateJson(sim).dump(2) << "\n";
  } catch (const std::exception& e) {
    std::cerr << "saver-sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
