/*
 * Connects to the compositor, picks a shell protocol and takes the per-display lock before it
 * builds the host and runs the program on it.
 */
#include "platform/wayland/run.h"

#include <cstdio>
#include <cstdlib>

#include "platform/linux/program.h"
#include "platform/linux/run_lock.h"
#include "platform/linux/stop_signals.h"
#include "platform/wayland/host.h"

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
  // With WAYLAND_DISPLAY unset or empty the lock is named "wayland-wayland-0", after libwayland's
  // own default display. Failing to take it counts as a run with status 0.
  if (!lock.take(std::string("wayland-") + (name && *name ? name : "wayland-0"))) return {true, 0, {}};

  RunResult result{true, 1, {}};
  const auto store = linux_shell::openSettings(line.cmd.mode);
  // The host takes over the connection but keeps only a reference to the store, so the store is
  // declared first and destroyed last.
  WaylandHost host(std::move(connection), *kind, *store);
  linux_shell::installStopSignals();
  result.status = linux_shell::runProgramOn(host, *store, line).status;
  if (host.compositorGone()) {
    std::fputs("The Wayland compositor went away, so the screen saver ends.\n", stderr);
    result.status = 1;
  }
  return result;
}

}  // namespace wayland
