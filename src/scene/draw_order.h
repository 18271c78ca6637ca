#pragma once
// The order in which a frame draws the tree: at every level the visible
// children, farthest world origin from the camera first; hidden subtrees are
// skipped; lights and the camera are never drawn.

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
  // The visible children of one node: their world transforms, and small
  // sort keys (distance, child slot) so that ordering moves 8 bytes a child
  // rather than a whole transform.
  struct Key {
    float dist2;
    unsigned slot;
  };
  struct Level {
    std::vector<const Node*> nodes;
    std::vector<Mat4> worlds;
    std::vector<Key> keys;
  };
  void visit(const Node& node, const Mat4& world, int depth, const Vec4& eye);

  std::vector<DrawItem> items_;
  std::vector<Level> levels_;
};

}  // namespace scene
