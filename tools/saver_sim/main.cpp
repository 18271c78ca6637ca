// saver-sim: runs the saver's start-up and N ticks without a window and
// prints the resulting state as JSON.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "../common/headless_flags.h"
#include "app/simulation.h"
#include "settings/memory_key_store.h"
#include "settings/settings.h"
#ifdef _WIN32
#include "platform/win32/registry_key_store.h"
#else
#include "settings/file_key_store.h"
#endif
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

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t ticks = 0;
  std::string clockText = "12:00:00";
  // Filled only by settings flags. Once one is stored, this store replaces the user's own
  // entirely, so settings that were not given are not looked up there.
  settings::MemoryKeyStore given;  // the settings flags, when there are any
  bool anyGiven = false;

  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // Past the help flags, each flag takes the next argument as its value, whatever it looks like:
    // "--time --help" sets the clock text to "--help", while a trailing "--ticks" ends with usage
    // and exit code 2.
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (flag == "--ticks") {
      if (!headless::parseNumber(value, ticks)) return usage();
      continue;
    }
    if (flag == "--time") {
      clockText = value;
      continue;
    }
    if (headless::storeSettingFlag(flag, value, given) != headless::FlagResult::Stored) return usage();
    anyGiven = true;
  }

  std::unique_ptr<settings::KeyStore> userStore;
  // Without settings flags: the user's own, where the saver keeps them.
#ifdef _WIN32
  if (!anyGiven) userStore = std::make_unique<win32::RegistryKeyStore>();
#else
  if (!anyGiven) userStore = settings::FileKeyStore::forCurrentUser();
#endif
  // userStore is assigned only when anyGiven is false, the one case in which it is dereferenced
  // here. Both stores are declared outside the try block, so they outlive the simulation that is
  // built on this reference.
  settings::KeyStore& store = anyGiven ? static_cast<settings::KeyStore&>(given) : *userStore;

  // Messages and errors go to stderr, which leaves stdout with nothing but the JSON for a script
  // to parse. The start-up messages come out before the ticks run, so they are seen even if a tick
  // throws. Exceptions derived from std::exception give exit code 1, distinct from 2 for bad
  // arguments.
  try {
    app::Simulation sim(store, clockText);
    for (const std::string& m : sim.messages()) std::cerr << "saver-sim: " << m << "\n";
    sim.runTicks(ticks);
    std::cout << saver_sim::stateJson(sim).dump(2) << "\n";
  } catch (const std::exception& e) {
    std::cerr << "saver-sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
