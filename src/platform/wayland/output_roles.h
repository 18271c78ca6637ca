#pragma once
// Which output shows the scene and which ones get a black cover, and how
// many real pixels each surface draws.  No Wayland connection: the unit
// tests read it.
//
// The scene's surface is made with no output named, so the compositor puts
// it on the output it picks (the focused one); the surface's first `enter`
// says which that is.  Until then no cover is made, so that none lands on
// the scene's output.  Every other output gets a cover.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wayland {

using OutputId = std::uint32_t;  // the wl_output's name in the registry

class OutputRoles {
 public:
  void added(OutputId id);
  void removed(OutputId id);
  // The scene's surface entered or left an output.
  void sceneEntered(OutputId id);
  void sceneLeft(OutputId id);
  // The scene's surface is gone (its output went away) and is made again.
  void sceneLost();

  // The scene's output, once the compositor said.
  std::optional<OutputId> scene() const { return scene_; }
  // Where a new scene surface goes when its output went: the first output
  // that remains (none when none does).
  std::optional<OutputId> fallback() const;
  // The outputs that should have a cover now, in the order they came.
  std::vector<OutputId> covered() const;
  const std::vector<OutputId>& outputs() const { return outputs_; }

 private:
  std::vector<OutputId> outputs_;
  std::vector<OutputId> entered_;  // the outputs the scene's surface is on
  std::optional<OutputId> scene_;
};

// A surface of logical width x height on an output of integer scale
// outputScale; preferred120: the compositor's fractional scale in 120ths
// (0 where it offers none); viewporter: whether wp_viewporter is there to
// show a buffer of another size.
struct BufferPlan {
  int width = 0, height = 0;  // the buffer's real pixels
  int bufferScale = 1;        // wl_surface.set_buffer_scale
  bool viewport = false;      // wp_viewport.set_destination(logical size)
  double scale = 1;           // real pixels per logical pixel
};
BufferPlan planBuffer(int logicalWidth, int logicalHeight, int outputScale, int preferred120, bool viewporter);

// A scale as the diagnostics write it: "2", "1.5", "1.25".
std::string scaleText(double scale);

// The diagnostics line of an output's surface once it is configured:
// "output NAME: WxH pixels, scale S, scene" (or "cover").
std::string outputLine(const std::string& name, const BufferPlan& plan, bool scene);

}  // namespace wayland
