#pragma once
// UpdateScenePose: applies the master angle and the pose update's own
// counters to the named nodes, once per tick and once per FormActivate.
// The nodes are looked up once, at construction; a run allocates nothing.

#include <array>
#include <cstdint>

#include "motion/flyers.h"

namespace scene {
class Node;
class Scene;
struct LibMaterial;
}  // namespace scene

namespace motion {

class Random;

class ScenePose {
 public:
  // Throws std::out_of_range when the scene lacks a node the update poses,
  // std::runtime_error when its library has fewer than two items.
  explicit ScenePose(scene::Scene& s);

  // The 21 steps; normalises masterAngle in place.  The flyers and one
  // discarded draw take from random.
  void UpdateScenePose(double& masterAngle, Random& random);
  // Moves each follower onto its marker's world position.
  void FollowMarkers();

  std::int32_t flashCounter() const { return flash_; }
  std::int32_t slabCounter() const { return slab_; }
  double starPoleAngle() const { return starPole_; }
  const std::array<Flyer, 4>& flyers() const { return flyers_; }
  std::array<Flyer, 4>& flyers() { return flyers_; }

  // Only tests use these, to start the counters where a case needs them.
  void setCountersForTesting(std::int32_t flash, std::int32_t slab, double starPole) {
    flash_ = flash;
    slab_ = slab;
    starPole_ = starPole;
  }

 private:
  struct FollowPair {
    const scene::Node* marker;
    scene::Node* follower;
  };

  std::array<FollowPair, 18> follow_{};
  scene::Node *dummyCube1_, *dummyCube3_, *dummyCube4_, *dummyCube7_, *dummyCube8_;
  scene::Node *dummyCube10_, *dummyCube11_, *dummyCube12_;
  scene::Node *sphere20_, *sprite7_, *bl1_, *bl2_;
  scene::Node *cube1_, *cube2_, *cube3_, *starPoleNode_, *centrLetalok_;
  scene::LibMaterial *ringMaterial_, *material2_;
  std::array<Flyer, 4> flyers_{};

  std::int32_t flash_ = 0;   // 0 ... 359
  std::int32_t slab_ = 0;    // 0 ... 720
  double starPole_ = 0;      // 0 ... 360
};

}  // namespace motion
