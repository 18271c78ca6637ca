#pragma once
// A surface that covers one output: on the overlay layer of the wlr layer
// shell (anchored to all four edges, exclusive zone -1, the keyboard
// exclusively), or an xdg_toplevel made full screen where the compositor
// has no layer shell.  The scene and the covers are both such surfaces.

#include <wayland-client.h>

#include <cstdint>
#include <functional>

#include "platform/wayland/connection.h"

struct zwlr_layer_surface_v1;
struct xdg_surface;
struct xdg_toplevel;
struct wp_viewport;
struct wp_fractional_scale_v1;

namespace wayland {

enum class ShellKind { LayerShell, XdgShell };

class ShellSurface {
 public:
  // output: where it goes; nullptr lets the compositor pick (the focused
  // output).  Nothing shows before show() and the first configure.
  ShellSurface(Connection& connection, ShellKind kind, wl_output* output);
  ~ShellSurface();
  ShellSurface(const ShellSurface&) = delete;
  ShellSurface& operator=(const ShellSurface&) = delete;

  wl_surface* surface() const { return surface_; }
  wl_output* output() const { return output_; }
  wp_viewport* viewport() const { return viewport_; }
  // The first commit, with no buffer: asks for the first configure.
  void show();
  bool configured() const { return configured_; }
  // The logical size the compositor gave (the output's size when it gave none).
  int logicalWidth() const { return width_; }
  int logicalHeight() const { return height_; }
  // The compositor's fractional scale for it in 120ths, 0 where none.
  int preferred120() const { return preferred120_; }
  // The buffer's real pixels for the integer scale of the output it is on.
  BufferPlan plan(int outputScale) const;
  // Sets the buffer scale or the viewport for plan (before the commit).
  void apply(const BufferPlan& plan);
  // The connection is gone: nothing is destroyed through it any more.
  void abandon() { abandoned_ = true; }

  // Told while events are dispatched.
  std::function<void()> configuredNow;  // configure acknowledged; commit a buffer
  std::function<void()> closed;         // the compositor took it away (its output went)
  std::function<void(wl_output*)> entered;
  std::function<void(wl_output*)> left;
  std::function<void()> scaleChanged;

 private:
  struct Listeners;
  void configure(std::uint32_t serial, int width, int height);
  void fallBackToOutputSize();

  Connection& connection_;
  ShellKind kind_;
  wl_output* output_;
  wl_surface* surface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  xdg_surface* xdgSurface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* fractional_ = nullptr;
  int width_ = 0, height_ = 0;
  int pendingWidth_ = 0, pendingHeight_ = 0;  // xdg_toplevel's, until xdg_surface's configure
  int preferred120_ = 0;
  bool configured_ = false;
  bool abandoned_ = false;
};

}  // namespace wayland
