// The motion driver: master angle in Rotate and Balance mode, FormActivate.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "motion/driver.h"

using motion::DriverState;

namespace {

std::vector<double> run(DriverState& d, bool rotate, int ticks) {
  std::vector<double> out;
  for (int i = 0; i < ticks; ++i) {
    motion::advanceMasterAngle(d, rotate);
    out.push_back(d.masterAngle);
  }
  return out;
}

}  // namespace

TEST(MotionDriver, RotateClimbsByItsStepAndWrapsToExactlyZeroAbove360) {
  struct Case {
    int speed;
    double start;  // 179.99999994: the normalised angle after FormActivate
    int step;
    int ticksUpTo360;   // ticks whose angle is at most 360
    double highest;     // the last of them
  };
  const Case cases[] = {
      {5, 0, 1, 360, 360.0},                // 360 itself stays for a tick
      {1, 179.99999994, 5, 36, 359.99999994},  // just below 360, so it stays too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    DriverState d;
    d.speed = c.speed;
    d.masterAngle = c.start;
    const auto a = run(d, true, c.ticksUpTo360 + 2);
    for (int k = 0; k < c.ticksUpTo360; ++k) ASSERT_NEAR(a[k], c.start + c.step * (k + 1), 1e-9) << "tick " << k + 1;
    EXPECT_NEAR(a[c.ticksUpTo360 - 1], c.highest, 1e-9);
    EXPECT_EQ(a[c.ticksUpTo360], 0.0);  // not the angle less 360
    EXPECT_EQ(a[c.ticksUpTo360 + 1], c.step);
  }
}

TEST(MotionDriver, StepAndHalfSwingLengthPerSpeed) {
  struct Case {
    int speed, rotateStep, ticksPerHalfSwing;
  };
  for (const Case c : {Case{1, 5, 181}, Case{2, 4, 361}, Case{3, 3, 541}, Case{4, 2, 721}, Case{5, 1, 901}}) {
    DriverState r;
    r.speed = c.speed;
    motion::advanceMasterAngle(r, true);
    EXPECT_EQ(r.masterAngle, c.rotateStep) << "speed " << c.speed;

    // From counter 0 the counter is back at 0 (and the direction turned)
    // after one whole half swing.
    DriverState b;
    b.speed = c.speed;
    int ticks = 0;
    do {
      motion::advanceMasterAngle(b, false);
      ++ticks;
    } while (b.balanceCounter != 0 && ticks < 2000);
    EXPECT_EQ(ticks, c.ticksPerHalfSwing) << "speed " << c.speed;
    EXPECT_EQ(b.balanceDirection, 1);
    EXPECT_EQ(b.masterAngle, 0.0);
  }
}

TEST(MotionDriver, FormActivatePutsTheSwingAtItsPeak) {
  for (int speed = 1; speed <= 5; ++speed) {
    DriverState d;
    d.speed = speed;
    motion::startAtPeak(d);
    EXPECT_EQ(d.balanceCounter, speed * 90);
    EXPECT_NEAR(d.balanceSine, 0.99999999965, 1e-11);
    EXPECT_NEAR(d.masterAngle, -539.99999994, 1e-8) << "speed " << speed;
    EXPECT_EQ(d.balanceDirection, -1);
  }
  DriverState up;
  up.speed = 3;
  up.balanceDirection = 1;
  up.balanceCounter = 100;  // in the middle of a half swing
  motion::startAtPeak(up);
  EXPECT_NEAR(up.masterAngle, 539.99999994, 1e-8);
}

TEST(MotionDriver, BalanceSpeed1AfterActivateSwingsBackThenTurns) {
  // Master angles worked out by hand with the five-digit degree factor
  // 0.017453 (at counter 180 the sine is 0.0000527, not 0 as with pi/180).
  struct Case {
    int counter;
    double angle;
  };
  const Case pinned[] = {{91, -539.9726686871855},  {120, -515.8877318005472}, {135, -487.2842467952364},
                         {150, -450.0068398153145}, {179, -363.1508567115013}, {180, -360.0094776461584}};
  DriverState d;
  d.speed = 1;
  motion::startAtPeak(d);
  double previous = d.masterAngle;
  const Case* next = pinned;
  for (int counter = 91; counter <= 180; ++counter) {
    motion::advanceMasterAngle(d, false);
    ASSERT_EQ(d.balanceCounter, counter);
    ASSERT_GT(d.masterAngle, previous);  // swinging back from the peak, direction -1
    previous = d.masterAngle;
    if (next != std::end(pinned) && next->counter == counter) {
      EXPECT_NEAR(d.masterAngle, next->angle, 1e-9) << counter;
      ++next;
    }
  }
  EXPECT_EQ(next, std::end(pinned));
  motion::advanceMasterAngle(d, false);
  EXPECT_EQ(d.balanceCounter, 0);
  EXPECT_EQ(d.balanceDirection, 1);
  EXPECT_EQ(d.masterAngle, 0.0);
  motion::advanceMasterAngle(d, false);
  EXPECT_NEAR(d.masterAngle, 3.1413805131405015, 1e-12);  // first formula, direction +1
}

TEST(MotionDriver, BalancePhaseIsAFloatingPointDivision) {
  DriverState d;
  d.speed = 2;
  d.balanceDirection = 1;
  d.balanceCounter = 44;
  motion::advanceMasterAngle(d, false);
  EXPECT_NEAR(d.masterAngle, 68.88192329881093, 1e-9);  // phase 22.5; 22 would give 67.428
}

TEST(MotionDriver, ADirectionOtherThanPlusOneBecomesPlusOne) {
  DriverState d;
  d.speed = 1;
  d.balanceDirection = 7;
  d.balanceCounter = 180;
  motion::advanceMasterAngle(d, false);
  EXPECT_EQ(d.balanceDirection, 1);
  d.balanceCounter = 180;
  motion::advanceMasterAngle(d, false);
  EXPECT_EQ(d.balanceDirection, -1);
}

TEST(MotionDriver, StoredSpeedOutsideOneToFiveIsClampedForTheMotion) {
  struct Case {
    int stored, runsAs;
  };
  for (const Case c : {Case{0, 1}, Case{-4, 1}, Case{6, 5}, Case{9, 5}, Case{3, 3}}) {
    for (bool rotate : {true, false}) {
      DriverState odd, ref;
      odd.speed = c.stored;
      ref.speed = c.runsAs;
      motion::startAtPeak(odd);
      motion::startAtPeak(ref);
      EXPECT_EQ(odd.masterAngle, ref.masterAngle);
      const auto a = run(odd, rotate, 1000);
      const auto b = run(ref, rotate, 1000);
      EXPECT_EQ(a, b) << "stored " << c.stored << " rotate " << rotate;
      EXPECT_EQ(odd.speed, c.stored);  // the stored value itself is kept
      for (double v : a) ASSERT_FALSE(std::isnan(v));
    }
  }
}
