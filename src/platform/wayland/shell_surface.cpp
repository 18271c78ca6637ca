/*
 * Makes one surface fill an output, as a layer-shell overlay or a full-screen xdg_toplevel, behind
 * one interface. The constructor gives the surface its role, and show() makes the commit that asks
 * for a configure. configure() acknowledges it, settles the logical size and calls configuredNow,
 * from which point the owner may attach a buffer. plan() combines that size with the latest scale,
 * and apply() puts the result on the surface.
 */
#include "platform/wayland/shell_surface.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "platform/wayland/layer_shell_protocol.h"
#include "xdg-shell-client-protocol.h"

namespace wayland {

namespace {

ShellSurface& self(void* data) { return *static_cast<ShellSurface*>(data); }

}  // namespace

struct ShellSurface::Listeners {
  static void enter(void* data, wl_surface*, wl_output* output) {
    if (self(data).entered) self(data).entered(output);
  }
  static void leave(void* data, wl_surface*, wl_output* output) {
    if (self(data).left) self(data).left(output);
  }
  static void layerConfigure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width,
                             std::uint32_t height) {
    self(data).configure(serial, int(width), int(height));
  }
  static void layerClosed(void* data, zwlr_layer_surface_v1*) {
    if (self(data).closed) self(data).closed();
  }
  // This event closes a configure sequence: the toplevel's configure came before it and only
  // stored the size, which is used here together with the serial.
  static void xdgConfigure(void* data, xdg_surface*, std::uint32_t serial) {
    ShellSurface& s = self(data);
    s.configure(serial, s.pendingWidth_, s.pendingHeight_);
  }
  // A width or height of 0 leaves the choice to the client; configure() then falls back to the
  // output's size.
  static void toplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    self(data).pendingWidth_ = width;
    self(data).pendingHeight_ = height;
  }
  static void toplevelClose(void* data, xdg_toplevel*) {
    if (self(data).closed) self(data).closed();
  }
  static void toplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
  static void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
  // The scale comes in 120ths, so 180 means 1.5. A repeated value is dropped, which spares the
  // owner a needless redraw.
  static void preferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    if (self(data).preferred120_ == int(scale)) return;
    self(data).preferred120_ = int(scale);
    if (self(data).scaleChanged) self(data).scaleChanged();
  }

  static constexpr wl_surface_listener surface = {enter, leave};
  static constexpr zwlr_layer_surface_v1_listener layer = {layerConfigure, layerClosed};
  static constexpr xdg_surface_listener xdg = {xdgConfigure};
  static constexpr xdg_toplevel_listener toplevel = {toplevelConfigure, toplevelClose, toplevelBounds,
                                                     toplevelCapabilities};
  static constexpr wp_fractional_scale_v1_listener fractional = {preferredScale};
};

// A null output leaves the choice to the compositor under either protocol. The listeners are added
// before any event can be dispatched, so none is missed.
ShellSurface::ShellSurface(Connection& connection, ShellKind kind, wl_output* output)
    : connection_(connection), kind_(kind), output_(output) {
  surface_ = wl_compositor_create_surface(connection_.compositor());
  wl_surface_add_listener(surface_, &Listeners::surface, this);
  if (connection_.viewporter()) viewport_ = wp_viewporter_get_viewport(connection_.viewporter(), surface_);
  if (connection_.fractionalScale()) {
    fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(connection_.fractionalScale(), surface_);
    wp_fractional_scale_v1_add_listener(fractional_, &Listeners::fractional, this);
  }
  if (kind_ == ShellKind::LayerShell) {
    layer_ = zwlr_layer_shell_v1_get_layer_surface(connection_.layerShell(), surface_, output,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "quenvold");
    zwlr_layer_surface_v1_add_listener(layer_, &Listeners::layer, this);
    // Anchoring to all four edges is what permits the 0x0 size below: the compositor then supplies
    // both dimensions. A 0 without both opposite anchors is a protocol error.
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(layer_, 0, 0);
    // With -1 the surface ignores the zones that panels reserve and reaches under them to the
    // output's edges.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    // Exclusive: every key reaches the saver, whatever had the keyboard.
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, 1);
  } else {
    xdgSurface_ = xdg_wm_base_get_xdg_surface(connection_.wmBase(), surface_);
    xdg_surface_add_listener(xdgSurface_, &Listeners::xdg, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    xdg_toplevel_add_listener(toplevel_, &Listeners::toplevel, this);
    xdg_toplevel_set_title(toplevel_, "Form1");
    xdg_toplevel_set_app_id(toplevel_, "quenvold");
    // Asked for before the first commit, so the compositor can already take it into account in its
    // first configure.
    xdg_toplevel_set_fullscreen(toplevel_, output);
  }
}

// The role objects must go before the wl_surface, and the toplevel before its xdg_surface, or the
// compositor raises a protocol error. An abandoned surface sends no requests at all.
ShellSurface::~ShellSurface() {
  if (abandoned_) return;
  if (layer_) zwlr_layer_surface_v1_destroy(layer_);
  if (toplevel_) xdg_toplevel_destroy(toplevel_);
  if (xdgSurface_) xdg_surface_destroy(xdgSurface_);
  if (fractional_) wp_fractional_scale_v1_destroy(fractional_);
  if (viewport_) wp_viewport_destroy(viewport_);
  wl_surface_destroy(surface_);
}

// This first commit carries no buffer, as both protocols require: one may be attached only after
// the first configure has been acknowledged.
void ShellSurface::show() { wl_surface_commit(surface_); }

// The acknowledgement goes out before configuredNow, so a commit made in that callback answers
// this configure. configured_ is also set first, so the callback already sees the surface as
// configured. Only the role object that was made is non-null, so one acknowledgement is sent.
void ShellSurface::configure(std::uint32_t serial, int width, int height) {
  if (layer_) zwlr_layer_surface_v1_ack_configure(layer_, serial);
  if (xdgSurface_) xdg_surface_ack_configure(xdgSurface_, serial);
  width_ = width;
  height_ = height;
  if (width_ <= 0 || height_ <= 0) fallBackToOutputSize();
  configured_ = true;
  if (configuredNow) configuredNow();
}

void ShellSurface::fallBackToOutputSize() {
  // A compositor may leave the size to the client: the output's.
  const Output* o = output_ ? connection_.find(output_) : nullptr;
  // With no output named, or the named one no longer known, the first output's size stands in.
  if (!o && !connection_.outputs().empty()) o = connection_.outputs().front().get();
  if (o && o->logicalWidth > 0) {
    width_ = o->logicalWidth;
    height_ = o->logicalHeight;
  } else if (o && o->modeWidth > 0) {
    // A mode counts real pixels, so it is divided by the integer scale: 3840x2160 at scale 2 gives
    // 1920x1080.
    width_ = o->modeWidth / o->scale;
    height_ = o->modeHeight / o->scale;
  } else {
    // The last resort when no size is known, so that the surface does not end up with an empty
    // one.
    width_ = 800;
    height_ = 600;
  }
}

// For 1920x1080 with preferred120_ at 180 and a viewport, the plan is 2880x1620 pixels at scale
// 1.5. Without a viewport the output's integer scale decides instead.
BufferPlan ShellSurface::plan(int outputScale) const {
  return planBuffer(width_, height_, outputScale, preferred120_, viewport_ != nullptr);
}

// These settings are pending state and take effect with the next commit. The destination -1, -1
// unsets an earlier one, which would otherwise go on stretching the buffer.
void ShellSurface::apply(const BufferPlan& plan) {
  wl_surface_set_buffer_scale(surface_, plan.bufferScale);
  if (viewport_) {
    if (plan.viewport) wp_viewport_set_destination(viewport_, width_, height_);
    else wp_viewport_set_destination(viewport_, -1, -1);
  }
}

}  // namespace wayland
