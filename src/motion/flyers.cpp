/*
 * Moves each flyer along one axis between 3 and 10 units from zero, shrinking it with distance.
 * The state runs home, outbound, out, returning and home again: random draws start each trip,
 * coordinate tests end it. The flyers share one generator, so their order decides which draw each
 * gets.
 */
#include "motion/flyers.h"

#include "motion/random_below.h"
#include "scene/node.h"

namespace motion {

namespace {

constexpr std::int32_t kDepartureRange = 200;
constexpr std::int32_t kReturnRange = 20;
// The step is an extended constant; the coordinate it is added to stays single.
constexpr long double kStep = 0.05L;
constexpr float kFar = 10;
constexpr float kNear = 3;

float coordinate(const Flyer& f) { return f.node->Position()[f.axis]; }

void move(Flyer& f, long double delta) {
  f.node->setPositionComponent(f.axis, float(static_cast<long double>(coordinate(f)) + delta));
}

}  // namespace

void stepFlyer(Flyer& f, Random& random) {
  // A flyer in motion takes no draw, and one that departs here already makes its first outbound
  // move in this run.
  if (f.state == kFlyerHome && random.RandomBelow(kDepartureRange) == 0) f.state = kFlyerOutbound;
  if (f.state == kFlyerOut && random.RandomBelow(kReturnRange) == 0) f.state = kFlyerReturning;

  if (f.state == kFlyerReturning) {
    if (f.positive) {
      if (coordinate(f) > kNear)
        move(f, -kStep);
      else
        f.state = kFlyerHome;
    } else {
      if (coordinate(f) >= -kNear)
        f.state = kFlyerHome;
      else
        move(f, kStep);
    }
  }

  if (f.state == kFlyerOutbound) {
    if (f.positive) {
      if (coordinate(f) >= kFar)
        f.state = kFlyerOut;
      else
        move(f, kStep);
    } else {
      if (coordinate(f) <= -kFar)
        f.state = kFlyerOut;
      else
        move(f, -kStep);
    }
  }

  // At 3 or -3 the scale is 0.7; at 10 or -10 it is 0.
  const long double p = coordinate(f);
  const long double k = f.positive ? (10.0L - p) / 10.0L : (p + 10.0L) / 10.0L;
  f.node->setScale(float(k));
}

void stepFlyers(std::array<Flyer, 4>& flyers, Random& random) {
  for (Flyer& f : flyers) stepFlyer(f, random);
}

}  // namespace motion
