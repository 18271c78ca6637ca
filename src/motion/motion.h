#pragma once
// The motion of the scene: the driver's state, the pose update over one
// scene and the random generator they draw from, advanced by the main
// window's tick and FormActivate.

#include "motion/driver.h"
#include "motion/random_below.h"
#include "motion/scene_pose.h"

namespace motion {

class Motion {
 public:
  explicit Motion(scene::Scene& s) : pose_(s) {}

  // The stored speed setting (FormCreate); the motion clamps it when used.
  void setSpeed(std::int32_t stored) { driver_.speed = stored; }

  // A tick's master angle (Rotate when rotate is true) and pose update.
  void tick(bool rotate) {
    advanceMasterAngle(driver_, rotate);
    pose_.UpdateScenePose(driver_.masterAngle, random_);
  }
  // FormActivate: the current half swing restarts at its peak.
  void activate() {
    startAtPeak(driver_);
    pose_.UpdateScenePose(driver_.masterAngle, random_);
  }

  const DriverState& driver() const { return driver_; }
  DriverState& driver() { return driver_; }
  const ScenePose& pose() const { return pose_; }
  ScenePose& pose() { return pose_; }
  // Fresh (state 0) with the motion: the star field draws from it first.
  const Random& random() const { return random_; }
  Random& random() { return random_; }

 private:
  DriverState driver_;
  ScenePose pose_;
  Random random_;
};

}  // namespace motion
