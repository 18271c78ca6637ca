/*
 * Turns the master angle and three counters of its own into node angles, positions and scales. The
 * constructor looks up the nodes and materials once and keeps pointers, so the scene must outlive
 * this object. Each update poses the ring, places the followers, then advances the flash, slabs,
 * star pole and flyers, and hands the folded master angle back to the caller.
 */
#include "motion/scene_pose.h"

#include <stdexcept>

#include "motion/random_below.h"
#include "scene/scene.h"

namespace motion {

namespace {

// Marker first, follower second, the order in which the constructor fills the pairs.
constexpr const char* kFollowNames[18][2] = {
    {"s8", "Cube8"},   {"s9", "Cube9"},   {"s10", "Cube10"}, {"s11", "Cube11"}, {"s12", "Cube12"},
    {"os1", "cs1"},    {"os2", "cs2"},    {"os3", "cs3"},    {"os4", "cs4"},    {"os5", "cs5"},
    {"os6", "cs6"},    {"os7", "cs7"},    {"f1", "fs1"},     {"f2", "fs2"},     {"f3", "fs3"},
    {"f4", "fs4"},     {"f5", "fs5"},     {"f6", "fs6"},
};

// Added per run in extended precision: the 3600th addition lands just above
// 360, so the pole angle never holds 360 itself.
constexpr long double kStarPoleStep = 0.1L;

}  // namespace

ScenePose::ScenePose(scene::Scene& s)
    : dummyCube1_(&s.at("DummyCube1")),
      dummyCube3_(&s.at("DummyCube3")),
      dummyCube4_(&s.at("DummyCube4")),
      dummyCube7_(&s.at("DummyCube7")),
      dummyCube8_(&s.at("DummyCube8")),
      dummyCube10_(&s.at("DummyCube10")),
      dummyCube11_(&s.at("DummyCube11")),
      dummyCube12_(&s.at("DummyCube12")),
      sphere20_(&s.at("Sphere20")),
      sprite7_(&s.at("Sprite7")),
      bl1_(&s.at("bl1")),
      bl2_(&s.at("bl2")),
      cube1_(&s.at("Cube1")),
      cube2_(&s.at("Cube2")),
      cube3_(&s.at("Cube3")),
      starPoleNode_(&s.at("StarPole")),
      centrLetalok_(&s.at("CentrLetalok")) {
  for (std::size_t i = 0; i < follow_.size(); ++i)
    follow_[i] = {&s.at(kFollowNames[i][0]), &s.at(kFollowNames[i][1])};
  // Checked before the two addresses are taken; they are kept, so the library's items must not
  // move afterwards.
  if (s.library.items.size() < 2) throw std::runtime_error("the material library needs at least two items");
  ringMaterial_ = &s.library.items[0];
  material2_ = &s.library.items[1];
  flyers_[0] = {&s.at("l1"), 0, true};
  flyers_[1] = {&s.at("l2"), 0, false};
  flyers_[2] = {&s.at("l3"), 1, true};
  flyers_[3] = {&s.at("l4"), 1, false};
}

void ScenePose::FollowMarkers() {
  for (const FollowPair& p : follow_) p.follower->setPosition(p.marker->WorldPosition());
}

void ScenePose::UpdateScenePose(double& masterAngle, Random& random) {
  // The ring nodes get the angle as passed in; only the texture offset and the caller see the
  // folded one. So -540 poses the ring unchanged, then is stored as 180.
  double a = masterAngle;

  // Ring assembly.
  dummyCube1_->setTurnAngle(float(a));
  dummyCube8_->setTurnAngle(float(a));
  dummyCube3_->setTurnAngle(float(a));
  dummyCube4_->setRollAngle(float(a + 45));
  dummyCube7_->setPitchAngle(float(-2 * a));
  // Comes after the cube angles, so a marker below one of those cubes is read at its new place.
  FollowMarkers();
  // Roll first, then turn: the turn is about the axes the roll left.
  sphere20_->setRollAngle(float(a));
  sphere20_->setTurnAngle(float(a));

  // Flash ring and the flash sprite.
  flash_ = flash_ + 1;
  if (flash_ == 360) flash_ = 0;
  dummyCube10_->setTurnAngle(float(flash_));
  dummyCube12_->setRollAngle(float(-flash_));
  dummyCube11_->setRollAngle(float(flash_ - 90));
  // Counts 311 to 339 show the sprite at bl2, 131 to 159 at bl1; in both spans its scale falls
  // from 0.49 to 0.21.
  const bool second = 310 < flash_ && flash_ < 340;
  if (second || (130 < flash_ && flash_ < 160)) {
    sprite7_->setVisible(true);
    const scene::Node* anchor = second ? bl2_ : bl1_;
    const std::int32_t start = second ? 310 : 130;
    sprite7_->setPosition(anchor->WorldPosition());
    const float s = float(0.5L - static_cast<long double>(flash_ - start) / 100);
    sprite7_->setScaleComponent(0, s);
    sprite7_->setScaleComponent(1, s);
    // Must follow setPosition, which would overwrite this fixed Z with the anchor's.
    sprite7_->setPositionComponent(2, -0.55f);
  } else {
    sprite7_->setVisible(false);
  }

  // Background slabs.
  slab_ = slab_ + 1;
  // Runs to 720 because cube3 turns at half speed: 720 / 2 is one whole turn.
  if (slab_ > 720) slab_ = 0;
  cube1_->setRollAngle(float(slab_));
  cube2_->setRollAngle(float(-slab_));
  cube3_->setRollAngle(float(-slab_ / 2.0));

  // One reflection and at most one subtraction, as the driver expects.
  if (!(a >= 0)) a = -a;
  if (a > 360) a = a - 360;
  masterAngle = a;
  ringMaterial_->TextureOffset.x = float(a / 100);

  starPole_ = double(static_cast<long double>(starPole_) + kStarPoleStep);
  if (starPole_ > 360) starPole_ = 0;
  starPoleNode_->setTurnAngle(float(-starPole_));

  // The roll has no counter here: each run adds 2 degrees to the node's own angle.
  centrLetalok_->setRollAngle(centrLetalok_->RollAngle() + 2);
  stepFlyers(flyers_, random);
  // Discarded: it only keeps the generator's sequence as the flyers expect.
  (void)random.RandomBelow(2);
  material2_->TextureOffset.x = float(starPole_ / 100);
}

}  // namespace motion
