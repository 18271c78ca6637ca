#pragma once
// The scene component: the node tree under its root, the material library,
// the viewer settings and the glyph font, as the description gives them.

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/font.h"
#include "scene/material.h"
#include "scene/node.h"

namespace scene {

enum class FogMode { fmLinear, fmExp, fmExp2 };

struct FogEnvironment {
  Color FogColor{0, 0, 0, 1};
  float FogStart = 10, FogEnd = 1000;
  FogMode Mode = FogMode::fmLinear;
};

struct ViewerSettings {
  Color BackgroundColor{0, 0, 0, 1};
  std::string Camera;  // camera node name
  bool FullScreen = false;
  bool DepthTest = true;
  bool FaceCulling = true;
  bool Lighting = true;
  bool FogEnable = false;
  bool DoubleBuffer = true;
  bool TwoSideLighting = false;
  bool StencilTest = false;
  FogEnvironment Fog;
};

class Scene {
 public:
  Scene() : root_(Kind::TDummyCube) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Node& root() { return root_; }
  const Node& root() const { return root_; }

  // The node of that name; nullptr when none.  Nodes added at run time have
  // no name and are not found here.
  Node* find(const std::string& name);
  const Node* find(const std::string& name) const;
  // Like find, but the node must exist (throws std::out_of_range otherwise).
  Node& at(const std::string& name);
  const Node& at(const std::string& name) const;

  // Records a named node so that find() sees it; the loader calls it.
  void index(Node& node) { byName_[node.name()] = &node; }

  MaterialLibrary library;   // GLMaterialLibrary1
  ViewerSettings viewer;     // GLSceneViewer1
  BitmapFont font;           // BitmapFont1
  // The light in each of the drawing context's eight slots (nullptr for a
  // free slot); slots are given in description order when the scene loads.
  std::array<const Node*, 8> lightSlots{};
  // Images that materials or the font name but that are not embedded.
  std::vector<std::string> missingImages;

  // The camera that the viewer draws through, or nullptr.
  const Node* camera() const;

 private:
  Node root_;
  std::unordered_map<std::string, Node*> byName_;
};

}  // namespace scene
