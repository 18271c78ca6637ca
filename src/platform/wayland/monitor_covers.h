#pragma once
// Run mode's black covers over the outputs beside the scene's: one
// surface per output, showing a small black buffer that wp_viewporter
// stretches over the output (without the viewporter, one black buffer of
// the output's size).  Drawn once when configured, never per frame.

#include <wayland-client.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/wayland/connection.h"
#include "platform/wayland/shell_surface.h"

namespace wayland {

class MonitorCovers {
 public:
  MonitorCovers(Connection& connection, ShellKind kind) : connection_(connection), kind_(kind) {}
  ~MonitorCovers();
  MonitorCovers(const MonitorCovers&) = delete;
  MonitorCovers& operator=(const MonitorCovers&) = delete;

  // Exactly the outputs in ids get a cover: missing ones are made and
  // shown, the others' destroyed.  A cover the compositor closed is not
  // made again while its output stays.
  void place(const std::vector<OutputId>& ids);
  void remove(OutputId id);
  // The output's scale changed: the cover is sized again.
  void rescale(OutputId id);
  bool owns(wl_surface* surface) const;
  void abandon();

  // A cover was configured: its output and the pixels it covers.
  std::function<void(const Output&, const BufferPlan&)> configured;

 private:
  struct Cover {
    std::unique_ptr<ShellSurface> shell;
    wl_buffer* buffer = nullptr;  // its own, without the viewporter
    BufferPlan told;              // what the diagnostics said last
    bool closed = false;
  };
  void fill(OutputId id, Cover& cover);
  wl_buffer* blackBuffer(int width, int height);

  Connection& connection_;
  ShellKind kind_;
  std::map<OutputId, Cover> covers_;
  wl_buffer* pixel_ = nullptr;  // the small black buffer all covers show
  bool abandoned_ = false;
};

}  // namespace wayland
