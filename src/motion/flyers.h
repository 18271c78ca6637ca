#pragma once
// The four flyers that dart out from the spinning centre CentrLetalok and
// back at random moments.

#include <array>
#include <cstdint>

namespace scene {
class Node;
}

namespace motion {

class Random;

enum FlyerState : std::int32_t { kFlyerHome = 0, kFlyerReturning = 1, kFlyerOutbound = 2, kFlyerOut = 3 };

struct Flyer {
  scene::Node* node = nullptr;
  int axis = 0;          // the Position component that moves: 0 = X, 1 = Y
  bool positive = true;  // which side of the centre it flies to
  std::int32_t state = kFlyerHome;
};

// One run of one flyer: departure draw, return draw, returning move,
// outbound move, scale -- tested one after the other, not as alternatives.
void stepFlyer(Flyer& f, Random& random);

// l1, l2, l3, l4 in that order.
void stepFlyers(std::array<Flyer, 4>& flyers, Random& random);

}  // namespace motion
