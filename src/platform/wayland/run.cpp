#include "platform/wayland/run.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/failure_text.h"
#include "app/main_window.h"
#include "app/setting_overrides.h"
#include "platform/linux/run_lock.h"
#include "platform/linux/stop_signals.h"
#include "platform/wayland/host.h"
#include "settings/file_key_store.h"

namespace wayland {

RunResult runSaver(const app::LinuxCommandLine& line, bool forceXdg) {
  std::unique_ptr<Connection> connection;
  try {
    connection = std::make_unique<Connection>();
  } catch (const ConnectError& e) {
    return {false, 1, e.what()};
  }
  const auto kind = chooseShellKind(*connection, forceXdg);
  if (!kind)
    return {false, 1,
            "The Wayland compositor offers no shell the saver can cover the screen with (neither the layer shell "
            "nor xdg-shell)."};
  // One saver at a time on a compositor, as on an X display.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  linux_shell::RunLock lock;
  if (!lock.take(std::string("wayland-") + (name && *name ? name : "wayland-0"))) return {true, 0, {}};

  RunResult result{true, 1, {}};
  const auto store = settings::FileKeyStore::forCurrentUser();
  WaylandHost host(std::move(connection), *kind, *store);
  linux_shell::installStopSignals();
  app::OverridingKeyStore runStore(*store, line.overrides);
  try {
    result.status =
        app::runProgram(host, line.overrides.any() ? static_cast<settings::KeyStore&>(runStore) : *store, line.cmd);
  } catch (const std::exception& e) {
    host.showMessage(app::failureMessage(e, "running"));
  } catch (...) {
    host.showMessage(app::unknownFailureMessage("running"));
  }
  if (host.compositorGone()) {
    std::fputs("The Wayland compositor went away, so the screen saver ends.\n", stderr);
    result.status = 1;
  }
  return result;
}

}  // namespace wayland
