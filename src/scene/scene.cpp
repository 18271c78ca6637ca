/*
 * Looks nodes up through the name index that Scene::index() fills; at() and camera() both go
 * through find().
 */
#include "scene/scene.h"

#include <stdexcept>

namespace scene {

Node* Scene::find(const std::string& name) {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const Node* Scene::find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

Node& Scene::at(const std::string& name) {
  if (Node* n = find(name)) return *n;
  throw std::out_of_range("no scene node named \"" + name + "\"");
}

const Node& Scene::at(const std::string& name) const {
  if (const Node* n = find(name)) return *n;
  throw std::out_of_range("no scene node named \"" + name + "\"");
}

// Resolved by name on each call; when viewer.Camera names a node of another kind, the result is
// nullptr, as for an unknown name.
const Node* Scene::camera() const {
  const Node* n = find(viewer.Camera);
  return n && n->kind() == Kind::TGLCamera ? n : nullptr;
}

}  // namespace scene
