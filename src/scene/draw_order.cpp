#include "scene/draw_order.h"

#include <algorithm>
#include <cstring>

namespace scene {

const std::vector<DrawItem>& DrawOrder::compute(const Node& root, const Vec4& eye) {
  items_.clear();
  if (root.Visible()) visit(root, root.parent() ? root.worldMatrix() : Mat4::identity(), 0, eye);
  return items_;
}

void DrawOrder::visit(const Node& node, const Mat4& world, int depth, const Vec4& eye) {
  const auto& children = node.children();
  if (children.empty()) return;
  if (levels_.size() <= size_t(depth)) levels_.resize(depth + 1);
  {
    Level& level = levels_[depth];
    level.nodes.clear();
    level.worlds.clear();
    level.keys.clear();
    const size_t n = children.size();
    for (size_t i = 0; i < n; ++i) {
      // Large child lists (the star field) are bound by memory latency:
      // fetch a few nodes ahead.
      if (i + 8 < n) __builtin_prefetch(&children[i + 8]->Position());
      const auto& child = children[i];
      if (!child->Visible()) continue;
      const Mat4 w = child->localMatrix() * world;
      const float dx = w.m[3][0] - eye.x, dy = w.m[3][1] - eye.y, dz = w.m[3][2] - eye.z;
      const float dist2 = dx * dx + dy * dy + dz * dz;
      std::uint32_t bits;
      std::memcpy(&bits, &dist2, sizeof bits);
      level.keys.push_back((std::uint64_t(~bits) << 32) | std::uint32_t(level.nodes.size()));
      const Kind k = child->kind();
      level.nodes.push_back({child.get(), k != Kind::TGLLightSource && k != Kind::TGLCamera, !child->children().empty()});
      level.worlds.push_back(w);
    }
    std::sort(level.keys.begin(), level.keys.end());
  }
  // Deeper calls may grow levels_, so the level is looked up afresh each time.
  const size_t count = levels_[depth].keys.size();
  for (size_t i = 0; i < count; ++i) {
    const Level& level = levels_[depth];
    const std::uint32_t slot = std::uint32_t(level.keys[i]);
    const Child child = level.nodes[slot];
    if (!child.drawn) continue;
    const Mat4 w = level.worlds[slot];
    items_.push_back({child.node, w, depth + 1});
    if (child.hasChildren) visit(*child.node, w, depth + 1, eye);
  }
}

}  // namespace scene
