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
  auto& level = levels_[depth];
  level.clear();
  int index = 0;
  for (const auto& child : children) {
    ++index;
    if (!child->Visible()) continue;
    const Mat4 w = child->localMatrix() * world;
    const float dx = w.m[3][0] - eye.x, dy = w.m[3][1] - eye.y, dz = w.m[3][2] - eye.z;
    level.push_back({child.get(), w, dx * dx + dy * dy + dz * dz, index});
  }
  std::sort(level.begin(), level.end(), [](const Entry& a, const Entry& b) {
    return a.dist2 != b.dist2 ? a.dist2 > b.dist2 : a.index < b.index;
  });
  // The level buffer is reused by deeper calls at other depths only, so it
  // stays valid while its entries are walked; copy each entry out first all
  // the same, since a deeper level may resize levels_.
  for (size_t i = 0; i < levels_[depth].size(); ++i) {
    const Entry e = levels_[depth][i];
    const Kind k = e.node->kind();
    if (k == Kind::TGLLightSource || k == Kind::TGLCamera) continue;
    items_.push_back({e.node, e.world, depth + 1});
    visit(*e.node, e.world, depth + 1, eye);
  }
}

}  // namespace scene
