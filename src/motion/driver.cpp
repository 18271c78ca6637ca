#include "motion/driver.h"

#include <algorithm>
#include <cmath>

namespace motion {

namespace {

// A five-digit factor, not pi/180: the half swing ends at sin(3.14154) > 0.
// Kept in extended precision like the rest of the balance arithmetic.
constexpr long double kDegreeFactor = 0.017453L;

void applyBalanceFormula(DriverState& d, std::int32_t speed) {
  const long double sine = d.balanceSine;
  if (d.balanceCounter < speed * 90)
    d.masterAngle = double(180.0L * sine * d.balanceDirection);
  else
    d.masterAngle = double((360.0L + 180.0L * sine) * d.balanceDirection);
}

double balanceSine(std::int32_t counter, std::int32_t speed) {
  return double(std::sin(static_cast<long double>(counter) / speed * kDegreeFactor));
}

}  // namespace

std::int32_t effectiveSpeed(std::int32_t stored) { return std::clamp<std::int32_t>(stored, 1, 5); }

void advanceMasterAngle(DriverState& d, bool rotate) {
  const std::int32_t speed = effectiveSpeed(d.speed);
  if (rotate) {
    d.masterAngle = d.masterAngle + (6 - speed);
    // Wraps to exactly 0, so 360 and 0 may be consecutive values.
    if (d.masterAngle > 360) d.masterAngle = 0;
    return;
  }
  d.balanceCounter = d.balanceCounter + 1;
  if (d.balanceCounter > speed * 180) {
    d.balanceCounter = 0;
    d.balanceDirection = d.balanceDirection == 1 ? -1 : 1;
  }
  d.balanceSine = balanceSine(d.balanceCounter, speed);
  applyBalanceFormula(d, speed);
}

void startAtPeak(DriverState& d) {
  const std::int32_t speed = effectiveSpeed(d.speed);
  d.balanceCounter = speed * 90;
  d.balanceSine = balanceSine(speed * 90, speed);
  applyBalanceFormula(d, speed);
}

}  // namespace motion
