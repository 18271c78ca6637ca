#include "platform/wayland/monitor_covers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "viewporter-client-protocol.h"

namespace wayland {

namespace {

// The side of the small black buffer stretched over an output.  Not one
// pixel: a compositor that scales in 16.16 fixed point (pixman) rounds a
// stretch of one pixel over 1080 rows to a step that samples past the
// buffer's edge, and the last rows show the desktop.
constexpr int kSmallSide = 64;

}  // namespace

MonitorCovers::~MonitorCovers() {
  if (abandoned_) return;
  for (auto& [id, cover] : covers_)
    if (cover.buffer) wl_buffer_destroy(cover.buffer);
  covers_.clear();
  if (pixel_) wl_buffer_destroy(pixel_);
}

void MonitorCovers::abandon() {
  abandoned_ = true;
  for (auto& [id, cover] : covers_)
    if (cover.shell) cover.shell->abandon();
}

wl_buffer* MonitorCovers::blackBuffer(int width, int height) {
  // Zeroed memory is opaque black in XRGB8888.
  const int stride = width * 4;
  const std::size_t size = std::size_t(stride) * height;
  const int fd = memfd_create("quenvold-cover", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, off_t(size)) != 0) {
    close(fd);
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(connection_.shm(), fd, int(size));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

void MonitorCovers::place(const std::vector<OutputId>& ids) {
  for (auto it = covers_.begin(); it != covers_.end();) {
    if (std::find(ids.begin(), ids.end(), it->first) == ids.end()) {
      if (it->second.buffer) wl_buffer_destroy(it->second.buffer);
      it = covers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [id, cover] : covers_) {
    if (!cover.closed || !cover.shell) continue;
    if (cover.buffer) wl_buffer_destroy(cover.buffer);
    cover.buffer = nullptr;
    cover.shell.reset();
  }
  for (OutputId id : ids) {
    if (covers_.count(id)) continue;
    Output* output = connection_.find(id);
    if (!output) continue;
    Cover& cover = covers_[id];
    cover.shell = std::make_unique<ShellSurface>(connection_, kind_, output->output);
    ShellSurface& shell = *cover.shell;
    // No input region is set: a click on a cover counts as one on the scene.
    shell.configuredNow = [this, id] {
      auto it = covers_.find(id);
      if (it != covers_.end()) fill(id, it->second);
    };
    shell.scaleChanged = shell.configuredNow;
    // Destroyed at the next place() or remove(), not inside its own callback.
    shell.closed = [this, id] {
      auto it = covers_.find(id);
      if (it != covers_.end()) it->second.closed = true;
    };
    shell.show();
  }
}

void MonitorCovers::remove(OutputId id) {
  auto it = covers_.find(id);
  if (it == covers_.end()) return;
  if (it->second.buffer) wl_buffer_destroy(it->second.buffer);
  covers_.erase(it);
}

void MonitorCovers::rescale(OutputId id) {
  auto it = covers_.find(id);
  if (it != covers_.end() && it->second.shell && it->second.shell->configured()) fill(id, it->second);
}

void MonitorCovers::fill(OutputId id, Cover& cover) {
  const Output* output = connection_.find(id);
  if (!output || !cover.shell) return;
  ShellSurface& shell = *cover.shell;
  const BufferPlan plan = shell.plan(output->scale);
  wl_buffer* buffer = nullptr;
  if (shell.viewport()) {
    if (!pixel_) pixel_ = blackBuffer(kSmallSide, kSmallSide);
    buffer = pixel_;
    wl_surface_set_buffer_scale(shell.surface(), 1);
    wp_viewport_set_destination(shell.viewport(), shell.logicalWidth(), shell.logicalHeight());
  } else {
    if (cover.buffer) wl_buffer_destroy(cover.buffer);
    cover.buffer = blackBuffer(shell.logicalWidth(), shell.logicalHeight());
    buffer = cover.buffer;
    wl_surface_set_buffer_scale(shell.surface(), 1);
  }
  if (!buffer) return;
  wl_surface_attach(shell.surface(), buffer, 0, 0);
  wl_surface_damage(shell.surface(), 0, 0, shell.logicalWidth(), shell.logicalHeight());
  wl_surface_commit(shell.surface());
  const bool same = plan.width == cover.told.width && plan.height == cover.told.height && plan.scale == cover.told.scale;
  cover.told = plan;
  if (configured && !same) configured(*output, plan);
}

bool MonitorCovers::owns(wl_surface* surface) const {
  return std::any_of(covers_.begin(), covers_.end(),
                     [&](const auto& c) { return c.second.shell && c.second.shell->surface() == surface; });
}

}  // namespace wayland
