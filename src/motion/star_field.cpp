#include "motion/star_field.h"

#include <cmath>

#include "motion/random_below.h"
#include "scene/scene.h"

namespace motion {

namespace {

// pi/180 as a single-precision constant, so 15 x cos(180 deg) stays just
// above -15 and ring 1 never reaches +-15 after truncation.
constexpr float kDegree = 0.017453292f;

struct Ring {
  const char* tmpl;
  long double radius;
  bool selective;  // a RandomBelow(3) draw per degree picks the degrees used
  bool truncate;   // X and Z cut toward zero to whole numbers
  bool randomScale;
};

constexpr Ring kRings[] = {
    {"SpriteB", 15.0L, true, true, true},
    {"SpriteS", 14.9L, true, false, true},
    {"SpriteSt", 14.8L, false, false, false},
};

}  // namespace

int buildStarField(scene::Scene& s, Random& random) {
  scene::Node& pole = s.at("StarPole");
  int added = 0;
  for (const Ring& ring : kRings) {
    const scene::Node& tmpl = s.at(ring.tmpl);
    for (int i = 1; i <= 360; ++i) {
      if (ring.selective && random.RandomBelow(3) != 0) continue;
      scene::Node& star = pole.AddChildOfKind(scene::Kind::TSprite);
      star.CopyFrom(tmpl);
      const long double rad = i * static_cast<long double>(kDegree);
      long double x = ring.radius * std::cos(rad);
      long double z = ring.radius * std::sin(rad);
      if (ring.truncate) {
        x = std::trunc(x);
        z = std::trunc(z);
      }
      star.setPositionComponent(0, float(x));
      star.setPositionComponent(2, float(z));
      star.setPositionComponent(1, float(random.RandomBelow(30) - 15));
      const float scale = ring.randomScale ? float(0.3L + 0.1L * random.RandomBelow(6)) : float(0.3L);
      for (int c = 0; c < 3; ++c) star.setScaleComponent(c, scale);
      ++added;
    }
  }
  return added;
}

}  // namespace motion
