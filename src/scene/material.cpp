/*
 * Finds library items by name with a linear scan; the mutable overload reuses the const one
 * through casts.
 */
#include "scene/material.h"

namespace scene {

const LibMaterial* MaterialLibrary::find(const std::string& name) const {
  for (const auto& item : items)
    if (item.Name == name) return &item;
  return nullptr;
}

LibMaterial* MaterialLibrary::find(const std::string& name) {
  return const_cast<LibMaterial*>(static_cast<const MaterialLibrary*>(this)->find(name));
}

}  // namespace scene
