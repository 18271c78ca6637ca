/*
 * Flattens a scene tree into a list of draw items, a parent directly ahead of its descendants and
 * siblings sorted back to front. compute clears the list and starts visit, which passes twice over
 * a node's children: first to fill the Level of that depth with slots and sort keys, then to
 * follow the sorted keys, emit items and recurse. One Level per depth suffices, since recursion
 * writes only to deeper ones. The returned list is a member, so the next compute overwrites it.
 */
#include "scene/draw_order.h"

#include <algorithm>
#include <cstring>

namespace scene {

const std::vector<DrawItem>& DrawOrder::compute(const Node& root, const Vec4& eye) {
  items_.clear();
  // A root without a parent counts as the identity, so its own pose is not applied.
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
      // Row vectors: the local matrix comes first and row 3 holds the translation.
      const Mat4 w = child->localMatrix() * world;
      const float dx = w.m[3][0] - eye.x, dy = w.m[3][1] - eye.y, dz = w.m[3][2] - eye.z;
      const float dist2 = dx * dx + dy * dy + dz * dz;
      std::uint32_t bits;
      std::memcpy(&bits, &dist2, sizeof bits);
      // Squared distance 4 (0x40800000) becomes 0xBF7FFFFF and 1 (0x3F800000) becomes 0xC07FFFFF,
      // so 4 sorts first.
      level.keys.push_back((std::uint64_t(~bits) << 32) | std::uint32_t(level.nodes.size()));
      const Kind k = child->kind();
      level.nodes.push_back({child.get(), k != Kind::TGLLightSource && k != Kind::TGLCamera, !child->children().empty()});
      level.worlds.push_back(w);
    }
    sortKeys(level.keys);
  }
  // Deeper calls may grow levels_, so the level is looked up afresh each time.
  const size_t count = levels_[depth].keys.size();
  for (size_t i = 0; i < count; ++i) {
    const Level& level = levels_[depth];
    const std::uint32_t slot = std::uint32_t(level.keys[i]);
    const Child child = level.nodes[slot];
    // This drops the light's or camera's whole subtree too.
    if (!child.drawn) continue;
    const Mat4 w = level.worlds[slot];
    items_.push_back({child.node, w, depth + 1});
    if (child.hasChildren) visit(*child.node, w, depth + 1, eye);
  }
}

void DrawOrder::sortKeys(std::vector<std::uint64_t>& keys) {
  constexpr std::size_t kRadixFrom = 4096;
  if (keys.size() < kRadixFrom) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  // Least significant 16 bits first; a pass in which every key has the same
  // digit changes nothing and is skipped.
  radixScratch_.resize(keys.size());
  radixCounts_.resize(1u << 16);
  std::uint64_t* from = keys.data();
  std::uint64_t* to = radixScratch_.data();
  const std::size_t n = keys.size();
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(radixCounts_.begin(), radixCounts_.end(), 0u);
    for (std::size_t i = 0; i < n; ++i) ++radixCounts_[(from[i] >> shift) & 0xFFFF];
    // Below 65536 children the slot's upper 16 bits are zero, so that pass ends here.
    if (radixCounts_[(from[0] >> shift) & 0xFFFF] == n) continue;
    std::uint32_t sum = 0;
    // Counts become start positions: 2, 0, 3 turn into 0, 2, 2.
    for (auto& c : radixCounts_) {
      const std::uint32_t here = c;
      c = sum;
      sum += here;
    }
    for (std::size_t i = 0; i < n; ++i) to[radixCounts_[(from[i] >> shift) & 0xFFFF]++] = from[i];
    std::swap(from, to);
  }
  // After an odd number of passes the result lies in the scratch buffer.
  if (from != keys.data()) std::copy(from, from + n, keys.data());
}

}  // namespace scene
