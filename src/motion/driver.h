#pragma once
// The motion driver: the master angle from which most rotations derive,
// advanced once per tick in Rotate or Balance mode.

#include <cstdint>

namespace motion {

struct DriverState {
  double masterAngle = 0;             // degrees; normalised in place by the pose update
  std::int32_t balanceCounter = 0;    // ticks into the current half swing
  std::int32_t balanceDirection = -1; // sign of the current half swing
  double balanceSine = 0;             // last sine computed in Balance mode
  std::int32_t speed = 0;             // the stored speed setting, as loaded
};

// The speed the motion runs at: the stored one clamped into 1 ... 5, since
// Balance mode divides by it and 0 would give no defined angle.
std::int32_t effectiveSpeed(std::int32_t stored);

// One tick's master angle: Rotate mode when rotate is true, else Balance.
void advanceMasterAngle(DriverState& d, bool rotate);

// Puts the current half swing at its peak (FormActivate); the direction stays.
void startAtPeak(DriverState& d);

}  // namespace motion
