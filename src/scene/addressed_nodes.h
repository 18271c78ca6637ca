#pragma once
// The nodes that the program's own code addresses by name, with the kind it
// expects of each.  Loading a description that lacks one of them, or has it
// as another kind, fails.

#include <array>

#include "scene/kinds.h"

namespace scene {

struct AddressedNode {
  const char* name;
  Kind kind;
};

inline constexpr AddressedNode kAddressedNodes[] = {
    // ring assembly and its markers
    {"DummyCube1", Kind::TDummyCube}, {"DummyCube3", Kind::TDummyCube}, {"DummyCube4", Kind::TDummyCube},
    {"DummyCube7", Kind::TDummyCube}, {"DummyCube8", Kind::TDummyCube},
    {"s8", Kind::TDummyCube}, {"s9", Kind::TDummyCube}, {"s10", Kind::TDummyCube}, {"s11", Kind::TDummyCube},
    {"s12", Kind::TDummyCube},
    {"os1", Kind::TDummyCube}, {"os2", Kind::TDummyCube}, {"os3", Kind::TDummyCube}, {"os4", Kind::TDummyCube},
    {"os5", Kind::TDummyCube}, {"os6", Kind::TDummyCube}, {"os7", Kind::TDummyCube},
    {"f1", Kind::TDummyCube}, {"f2", Kind::TDummyCube}, {"f3", Kind::TDummyCube}, {"f4", Kind::TDummyCube},
    {"f5", Kind::TDummyCube}, {"f6", Kind::TDummyCube},
    // followers
    {"Cube8", Kind::TDummyCube}, {"Cube9", Kind::TDummyCube}, {"Cube10", Kind::TDummyCube},
    {"Cube11", Kind::TDummyCube}, {"Cube12", Kind::TDummyCube},
    {"cs1", Kind::TDummyCube}, {"cs2", Kind::TDummyCube}, {"cs3", Kind::TDummyCube}, {"cs4", Kind::TDummyCube},
    {"cs5", Kind::TDummyCube}, {"cs6", Kind::TDummyCube}, {"cs7", Kind::TDummyCube},
    {"fs1", Kind::TDummyCube}, {"fs2", Kind::TDummyCube}, {"fs3", Kind::TDummyCube}, {"fs4", Kind::TDummyCube},
    {"fs5", Kind::TDummyCube}, {"fs6", Kind::TDummyCube},
    // star sphere, flash, slabs
    {"Sphere20", Kind::TSphere},
    {"DummyCube10", Kind::TDummyCube}, {"DummyCube11", Kind::TDummyCube}, {"DummyCube12", Kind::TDummyCube},
    {"bl1", Kind::TDummyCube}, {"bl2", Kind::TDummyCube}, {"Sprite7", Kind::TSprite},
    {"Cube1", Kind::TCube}, {"Cube2", Kind::TCube}, {"Cube3", Kind::TCube},
    // star field and flyers
    {"StarPole", Kind::TDummyCube}, {"SpriteB", Kind::TSprite}, {"SpriteS", Kind::TSprite},
    {"SpriteSt", Kind::TSprite},
    {"CentrLetalok", Kind::TDummyCube}, {"l1", Kind::TSprite}, {"l2", Kind::TSprite}, {"l3", Kind::TSprite},
    {"l4", Kind::TSprite},
    // clock, lights, camera
    {"HUDText1", Kind::THUDText}, {"GLLightSource1", Kind::TGLLightSource},
    {"GLLightSource2", Kind::TGLLightSource}, {"GLCamera1", Kind::TGLCamera},
};

// The pose update addresses library items by index up to this one.
inline constexpr int kHighestAddressedLibraryIndex = 1;

}  // namespace scene
