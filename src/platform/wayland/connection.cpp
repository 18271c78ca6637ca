/*
 * Opens the compositor connection, binds the globals it recognises and keeps the list of outputs
 * current. Registry events reach global(), which binds or notes each known interface; output
 * events then fill the Output registered as listener data, and OutputListener::done marks it
 * complete and calls the owner's callbacks. The constructor drives this with round trips, and
 * later the same handlers run whenever the owner dispatches events.
 */
#include "platform/wayland/connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "platform/wayland/layer_shell_protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace wayland {

namespace {

// Never a version higher than the compositor offers, nor than this code knows.
template <class T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t offered,
        std::uint32_t known, std::uint32_t* bound = nullptr) {
  // With 6 offered and 4 known this binds 4; with 3 offered, 3. Raising a known version requires
  // handlers for the events it adds.
  const std::uint32_t version = std::min(offered, known);
  if (bound) *bound = version;
  return static_cast<T*>(wl_registry_bind(registry, name, &interface, version));
}

void ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wmBaseListener = {ping};

Output& self(void* data) { return *static_cast<Output*>(data); }

void geometry(void* data, wl_output*, int32_t, int32_t, int32_t physicalWidth, int32_t, int32_t, const char*,
              const char*, int32_t) {
  self(data).millimetresWide = physicalWidth;
}

// Several modes may be announced; the flag test keeps a mode that is not in use from overwriting
// the current one.
void mode(void* data, wl_output*, std::uint32_t flags, int32_t width, int32_t height, int32_t) {
  if (flags & WL_OUTPUT_MODE_CURRENT) {
    self(data).modeWidth = width;
    self(data).modeHeight = height;
  }
}

void scale(void* data, wl_output*, int32_t factor) { self(data).scale = std::max(1, factor); }

void name(void* data, wl_output*, const char* text) {
  if (text && *text) self(data).name = text;
}

// Even an unused event needs a handler, because libwayland aborts when an event meets a null
// listener entry.
void description(void*, wl_output*, const char*) {}

void xdgPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}

void xdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  self(data).logicalWidth = width;
  self(data).logicalHeight = height;
}

void xdgDone(void*, zxdg_output_v1*) {}

// Replaces only a name that still has the placeholder's prefix: "wl_output-42" gives way to
// "DP-1". If wl_output's own name comes later, name() overwrites this one.
void xdgName(void* data, zxdg_output_v1*, const char* text) {
  // wl_output's own name wins where both are given; they agree anyway.
  if (text && *text && self(data).name.rfind("wl_output-", 0) == 0) self(data).name = text;
}

void xdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener xdgOutputListener = {xdgPosition, xdgSize, xdgDone, xdgName, xdgDescription};

}  // namespace

struct OutputListener {
  static void done(void* data, wl_output*);
  static const wl_output_listener listener;
};

Connection::Connection() {
  display_ = wl_display_connect(nullptr);
  if (!display_) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    throw ConnectError(std::string("Cannot connect to the Wayland compositor \"") + (name ? name : "") + "\".");
  }
  registry_ = wl_display_get_registry(display_);
  // Static because libwayland keeps the pointer to the table, not a copy, and reads it at later
  // events.
  static const wl_registry_listener listener = {global, globalRemove};
  wl_registry_add_listener(registry_, &listener, this);
  // The globals, then the outputs' descriptions (and xdg-output's).
  if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0)
    throw ConnectError("The Wayland compositor closed the connection at once.");
  // Outputs announced before the xdg-output manager have no xdg-output yet; describe() skips those
  // that got theirs in addOutput. The round trip below collects the logical sizes.
  if (xdgOutputs_)
    for (auto& output : outputs_) describe(*output);
  if (wl_display_roundtrip(display_) < 0) throw ConnectError("The Wayland compositor closed the connection at once.");
}

// Destroys the proxies while the display still exists and disconnects last. The Output objects are
// freed after this body, when no proxy's listener can reach them.
Connection::~Connection() {
  for (auto& output : outputs_) {
    if (output->xdgOutput) zxdg_output_v1_destroy(output->xdgOutput);
    wl_output_destroy(output->output);
  }
  if (xdgOutputs_) zxdg_output_manager_v1_destroy(xdgOutputs_);
  if (fractionalScale_) wp_fractional_scale_manager_v1_destroy(fractionalScale_);
  if (viewporter_) wp_viewporter_destroy(viewporter_);
  if (wmBase_) xdg_wm_base_destroy(wmBase_);
  if (layerShell_) zwlr_layer_shell_v1_destroy(layerShell_);
  if (seat_) wl_seat_destroy(seat_);
  if (shm_) wl_shm_destroy(shm_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  if (display_) wl_display_disconnect(display_);
}

void Connection::global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t version) {
  auto& c = *static_cast<Connection*>(data);
  const std::string_view is = interface;
  if (is == wl_compositor_interface.name) {
    c.compositor_ = bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
  } else if (is == wl_shm_interface.name) {
    c.shm_ = bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
  } else if (is == wl_seat_interface.name && !c.seatName_) {
    // Only notes the first seat, for seat() to bind. A further seat fails the test above, matches
    // no other branch and is ignored.
    c.seatName_ = name;
    c.seatOffered_ = version;
  } else if (is == zwlr_layer_shell_v1_interface.name) {
    c.layerShell_ =
        bind<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, version, 4, &c.layerShellVersion_);
  } else if (is == xdg_wm_base_interface.name) {
    c.wmBase_ = bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 2);
    xdg_wm_base_add_listener(c.wmBase_, &wmBaseListener, nullptr);
  } else if (is == wp_viewporter_interface.name) {
    c.viewporter_ = bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
  } else if (is == wp_fractional_scale_manager_v1_interface.name) {
    c.fractionalScale_ = bind<wp_fractional_scale_manager_v1>(registry, name,
                                                              wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (is == zxdg_output_manager_v1_interface.name) {
    c.xdgOutputs_ = bind<zxdg_output_manager_v1>(registry, name, zxdg_output_manager_v1_interface, version, 3);
  } else if (is == wl_output_interface.name) {
    c.addOutput(name, version);
  }
}

void Connection::addOutput(std::uint32_t name, std::uint32_t version) {
  auto output = std::make_unique<Output>();
  output->id = name;
  output->connection = this;
  output->name = "wl_output-" + std::to_string(name);
  output->output = bind<wl_output>(registry_, name, wl_output_interface, version, 4);
  // The raw pointer stays valid when outputs_ grows, since the vector moves the unique_ptrs and
  // not the Outputs they own.
  wl_output_add_listener(output->output, &OutputListener::listener, output.get());
  outputs_.push_back(std::move(output));
  // One that comes later is described at once; those of the start once
  // the manager is known.
  if (xdgOutputs_) describe(*outputs_.back());
}

void Connection::describe(Output& output) {
  if (output.xdgOutput) return;
  output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, output.output);
  zxdg_output_v1_add_listener(output.xdgOutput, &xdgOutputListener, &output);
}

// The first done makes the output ready; each later one counts as a change. Both callbacks are
// still empty while the constructor runs, so the owner must go through outputs() for those already
// ready, as WaylandHost does.
void OutputListener::done(void* data, wl_output*) {
  Output& output = self(data);
  const bool first = !output.ready;
  output.ready = true;
  Connection& c = *output.connection;
  if (first && c.outputReady) c.outputReady(output);
  if (!first && c.outputChanged) c.outputChanged(output);
}

const wl_output_listener OutputListener::listener = {geometry, mode, OutputListener::done, scale, name, description};

void Connection::globalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto& c = *static_cast<Connection*>(data);
  const auto it = std::find_if(c.outputs_.begin(), c.outputs_.end(), [&](auto& o) { return o->id == name; });
  if (it == c.outputs_.end()) return;
  // An output that never became ready was never reported, so its going is not either. The callback
  // runs before the erase, so find() still works inside it.
  if ((*it)->ready && c.outputGone) c.outputGone(**it);
  if ((*it)->xdgOutput) zxdg_output_v1_destroy((*it)->xdgOutput);
  wl_output_destroy((*it)->output);
  c.outputs_.erase(it);
}

// Binds once and returns the same seat afterwards. seatVersion() gives 0 until then, so call this
// first.
wl_seat* Connection::seat() {
  if (!seat_ && seatName_) seat_ = bind<wl_seat>(registry_, seatName_, wl_seat_interface, seatOffered_, 5, &seatVersion_);
  return seat_;
}

Output* Connection::find(wl_output* output) const {
  for (auto& o : outputs_)
    if (o->output == output) return o.get();
  return nullptr;
}

// The pointer is good only until globalRemove erases the output; keep the id and look it up again.
Output* Connection::find(OutputId id) const {
  for (auto& o : outputs_)
    if (o->id == id) return o.get();
  return nullptr;
}

}  // namespace wayland
