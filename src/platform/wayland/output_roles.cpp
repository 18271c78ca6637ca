#include "platform/wayland/output_roles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wayland {

namespace {

bool contains(const std::vector<OutputId>& list, OutputId id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

void erase(std::vector<OutputId>& list, OutputId id) { list.erase(std::remove(list.begin(), list.end(), id), list.end()); }

}  // namespace

void OutputRoles::added(OutputId id) {
  if (!contains(outputs_, id)) outputs_.push_back(id);
}

void OutputRoles::removed(OutputId id) {
  erase(outputs_, id);
  erase(entered_, id);
  if (scene_ == id) scene_ = entered_.empty() ? std::nullopt : std::optional<OutputId>(entered_.front());
}

void OutputRoles::sceneEntered(OutputId id) {
  if (!contains(outputs_, id)) return;
  if (!contains(entered_, id)) entered_.push_back(id);
  // The first output it enters is where the compositor put it; a surface
  // that left every output goes to the next one it enters.
  if (!scene_) scene_ = id;
}

void OutputRoles::sceneLeft(OutputId id) {
  erase(entered_, id);
  if (scene_ == id && !entered_.empty()) scene_ = entered_.front();
}

void OutputRoles::sceneLost() {
  entered_.clear();
  scene_.reset();
}

std::optional<OutputId> OutputRoles::fallback() const {
  if (outputs_.empty()) return std::nullopt;
  return outputs_.front();
}

std::vector<OutputId> OutputRoles::covered() const {
  // Not before the scene's output is known: a cover made earlier could
  // land where the scene goes.
  if (!scene_) return {};
  std::vector<OutputId> covers;
  for (OutputId id : outputs_)
    if (id != *scene_) covers.push_back(id);
  return covers;
}

BufferPlan planBuffer(int logicalWidth, int logicalHeight, int outputScale, int preferred120, bool viewporter) {
  BufferPlan plan;
  logicalWidth = std::max(1, logicalWidth);
  logicalHeight = std::max(1, logicalHeight);
  if (preferred120 > 0 && viewporter) {
    // A buffer of the real pixels, shown at the logical size.
    plan.scale = preferred120 / 120.0;
    plan.width = int(std::lround(logicalWidth * plan.scale));
    plan.height = int(std::lround(logicalHeight * plan.scale));
    plan.viewport = true;
    return plan;
  }
  plan.bufferScale = std::max(1, outputScale);
  plan.scale = plan.bufferScale;
  plan.width = logicalWidth * plan.bufferScale;
  plan.height = logicalHeight * plan.bufferScale;
  return plan;
}

std::string scaleText(double scale) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", scale);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string outputLine(const std::string& name, const BufferPlan& plan, bool scene) {
  return "output " + name + ": " + std::to_string(plan.width) + "x" + std::to_string(plan.height) + " pixels, scale " +
         scaleText(plan.scale) + (scene ? ", scene" : ", cover");
}

}  // namespace wayland
