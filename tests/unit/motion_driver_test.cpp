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

TEST(MotionDriver, RotateSpeed5CountsUpTo360ThenWrapsToExactlyZero) {
  DriverState d;
  d.speed = 5;
  const auto a = run(d, true, 362);
  for (int i = 0; i < 360; ++i) ASSERT_EQ(a[i], i + 1) << "tick " << i + 1;
  EXPECT_EQ(a[360], 0.0);  // 361 > 360 becomes 0, not 1
  EXPECT_EQ(a[361], 1.0);
}

TEST(MotionDriver, RotateSpeed1FromTheActivatedAngleStaysJustBelow360ThenWraps) {
  DriverState d;
  d.speed = 1;
  d.masterAngle = 179.99999994;  // the normalised angle after FormActivate
  const auto a = run(d, true, 38);
  for (int k = 0; k < 36; ++k) EXPECT_NEAR(a[k], 179.99999994 + 5 * (k + 1), 1e-9);
  EXPECT_LT(a[35], 360.0);
  EXPECT_EQ(a[36], 0.0);
  EXPECT_EQ(a[37], 5.0);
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
  DriverState d;
  d.speed = 1;
  motion::startAtPeak(d);
  double previous = d.masterAngle;
  for (int counter = 91; counter <= 180; ++counter) {
    motion::advanceMasterAngle(d, false);
    ASSERT_EQ(d.balanceCounter, counter);
    // Second formula from the peak on, direction -1.
    const double expected = -(360 + 180 * std::sin(counter * 0.017453));
    ASSERT_NEAR(d.masterAngle, expected, 1e-9) << "counter " << counter;
    ASSERT_GT(d.masterAngle, previous);
    previous = d.masterAngle;
  }
  EXPECT_NEAR(d.masterAngle, -360.0, 0.01);  // sin(3.14154) is a little above 0
  motion::advanceMasterAngle(d, false);
  EXPECT_EQ(d.balanceCounter, 0);
  EXPECT_EQ(d.balanceDirection, 1);
  EXPECT_EQ(d.masterAngle, 0.0);
  motion::advanceMasterAngle(d, false);
  EXPECT_NEAR(d.masterAngle, 180 * std::sin(0.017453), 1e-12);  // first formula, direction +1
}

TEST(MotionDriver, BalancePhaseIsAFloatingPointDivision) {
  DriverState d;
  d.speed = 2;
  d.balanceDirection = 1;
  d.balanceCounter = 44;
  motion::advanceMasterAngle(d, false);
  EXPECT_NEAR(d.masterAngle, 180 * std::sin(22.5 * 0.017453), 1e-9);  // not 22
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
