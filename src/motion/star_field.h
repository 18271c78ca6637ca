#pragma once
// The star field: three rings of sprites under StarPole, copied from the
// templates SpriteB, SpriteS and SpriteSt and placed by RandomBelow.  With
// the generator fresh, the field is the same at every start.

namespace scene {
class Scene;
}

namespace motion {

class Random;

// Appends the three rings to StarPole, drawing from random; returns the
// number of sprites added.  Throws std::out_of_range when a template or
// StarPole is missing.
int buildStarField(scene::Scene& s, Random& random);

}  // namespace motion
