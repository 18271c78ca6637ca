#pragma once
// Builds a Scene from the scene description (a JSON text).

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "scene/scene.h"

namespace scene {

// Raised when a description cannot be loaded; the message names the node
// (where there is one) and the problem.  Nothing of the failed load remains.
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses and builds; throws SceneError.  Images that the description names
// but that are not embedded are listed in Scene::missingImages.
std::unique_ptr<Scene> loadScene(std::string_view descriptionJson);

// The description compiled into the program.
std::string_view builtInDescription();
std::unique_ptr<Scene> loadBuiltInScene();

// One line naming every missing image, or an empty string when none is.
std::string missingImagesReport(const Scene& s);

}  // namespace scene
