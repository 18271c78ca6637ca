#pragma once
// The order in which a frame draws the tree: at every level the visible
// children, farthest world origin from the camera first; hidden subtrees are
// skipped; lights and the camera are never drawn.

#include <cstdint>
#include <vector>

#include "scene/node.h"

namespace scene {

struct DrawItem {
  const Node* node;
  Mat4 world;  // the node's world transform
  int depth;   // 1 for children of the root
};

class DrawOrder {
 public:
  // The nodes below root (root itself excluded) in drawing order.  The
  // returned list and the work buffers are reused from call to call, so a
  // frame allocates nothing once the tree has stopped growing.
  const std::vector<DrawItem>& compute(const Node& root, const Vec4& eye);

 private:
  // The visible children of one node: their world transforms, and one
  // 64-bit sort key each, so that ordering moves 8 bytes a child rather than
  // a whole transform.  The key's high half is the complement of the squared
  // distance's bits (for a non-negative float they order like the value), its
  // low half the child's slot: ascending keys are farthest first, equal
  // distances in child order.
  struct Child {
    const Node* node;
    bool drawn;        // not a light or camera
    bool hasChildren;  // read here so the node is not touched again
  };
  struct Level {
    std::vector<Child> nodes;
    std::vector<Mat4> worlds;
    std::vector<std::uint64_t> keys;
  };
  void visit(const Node& node, const Mat4& world, int depth, const Vec4& eye);
  // Ascending order; a radix sort for long lists (the star field), whose
  // buffers are kept for the next frame.
  void sortKeys(std::vector<std::uint64_t>& keys);

  std::vector<DrawItem> items_;
  std::vector<Level> levels_;
  std::vector<std::uint64_t> radixScratch_;
  std::vector<std::uint32_t> radixCounts_;
};

}  // namespace scene
