#include "scene/draw_order.h"

#include <algorithm>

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
    for (const auto& child : children) {
      if (!child->Visible()) continue;
      const Mat4 w = child->localMatrix() * world;
      const float dx = w.m[3][0] - eye.x, dy = w.m[3][1] - eye.y, dz = w.m[3][2] - eye.z;
      level.keys.push_back({dx * dx + dy * dy + dz * dz, unsigned(level.nodes.size())});
      level.nodes.push_back(child.get());
      level.worlds.push_back(w);
    }
    // Farthest first; equal distances keep child order.
    std::sort(level.keys.begin(), level.keys.end(), [](const Key& a, const Key& b) {
      return a.dist2 != b.dist2 ? a.dist2 > b.dist2 : a.slot < b.slot;
    });
  }
  // Deeper calls may grow levels_, so the level is looked up afresh each time.
  const size_t count = levels_[depth].keys.size();
  for (size_t i = 0; i < count; ++i) {
    const Level& level = levels_[depth];
    const unsigned slot = level.keys[i].slot;
    const Node* child = level.nodes[slot];
    const Kind k = child->kind();
    if (k == Kind::TGLLightSource || k == Kind::TGLCamera) continue;
    const Mat4 w = level.worlds[slot];
    items_.push_back({child, w, depth + 1});
    if (!child->children().empty()) visit(*child, w, depth + 1, eye);
  }
}

}  // namespace scene
