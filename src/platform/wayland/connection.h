#pragma once
// The connection to the compositor and the globals the shell uses: the
// compositor, shared memory, the seat, the shells (wlr layer shell,
// xdg-shell), the viewporter, fractional scale, xdg-output, and the
// outputs with their names, scales and sizes as they come and go.

#include <wayland-client.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/output_roles.h"

struct zwlr_layer_shell_v1;
struct xdg_wm_base;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace wayland {

class Connection;

struct Output {
  Connection* connection = nullptr;
  OutputId id = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  std::string name;  // wl_output.name (v4) or xdg-output's; else wl_output-<id>
  int scale = 1;
  int modeWidth = 0, modeHeight = 0;        // the current mode's pixels
  int logicalWidth = 0, logicalHeight = 0;  // xdg-output's, where offered
  int millimetresWide = 0;
  bool ready = false;  // its first `done` came
};

class Connection {
 public:
  // Connects to $WAYLAND_DISPLAY and learns the globals and the outputs
  // (two round trips).  throws ConnectError when there is no compositor.
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  wl_display* display() const { return display_; }
  wl_compositor* compositor() const { return compositor_; }
  wl_shm* shm() const { return shm_; }
  // The seat, bound on the first call (so that its listener, added right
  // after, hears its capabilities); nullptr without one.
  wl_seat* seat();
  std::uint32_t seatVersion() const { return seatVersion_; }
  zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
  std::uint32_t layerShellVersion() const { return layerShellVersion_; }
  xdg_wm_base* wmBase() const { return wmBase_; }
  wp_viewporter* viewporter() const { return viewporter_; }
  wp_fractional_scale_manager_v1* fractionalScale() const { return fractionalScale_; }

  const std::vector<std::unique_ptr<Output>>& outputs() const { return outputs_; }
  Output* find(wl_output* output) const;
  Output* find(OutputId id) const;

  // Told on the user-interface thread while events are dispatched: an
  // output is ready (its first description is complete) or changed, or it
  // went away (called before it is destroyed).
  std::function<void(Output&)> outputReady;
  std::function<void(Output&)> outputChanged;
  std::function<void(Output&)> outputGone;

 private:
  static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void globalRemove(void* data, wl_registry* registry, std::uint32_t name);
  void addOutput(std::uint32_t name, std::uint32_t version);
  void describe(Output& output);
  void outputDone(Output& output);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_seat* seat_ = nullptr;
  std::uint32_t seatName_ = 0;
  std::uint32_t seatOffered_ = 0;
  std::uint32_t seatVersion_ = 0;
  zwlr_layer_shell_v1* layerShell_ = nullptr;
  std::uint32_t layerShellVersion_ = 0;
  xdg_wm_base* wmBase_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractionalScale_ = nullptr;
  zxdg_output_manager_v1* xdgOutputs_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
};

class ConnectError : public std::exception {
 public:
  explicit ConnectError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace wayland
