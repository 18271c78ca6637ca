#pragma once
// The material state of the drawing context, remembered so that state that
// does not change between draws is not sent again.

#include "render/gl_api.h"
#include "render/textures.h"
#include "scene/material.h"
#include "scene/math.h"

namespace render {

// Loads m into the current matrix stack.
inline void loadMatrix(const GlApi& gl, const scene::Mat4& m) { gl.glLoadMatrixf(&m.m[0][0]); }

class GlState {
 public:
  GlState(const GlApi& gl, TextureCache& textures) : gl_(gl), textures_(textures) {}

  // Whether the viewer's fog is on this frame; a material that ignores fog
  // turns it off until endMaterial.
  void setFog(bool on) { fogOn_ = on; }
  // Colours, polygon mode, blending, texture and texture matrix of a
  // material drawn with a sprite's alpha (1 for shapes).  overBlack: the
  // buffer under the draw is black, not yet cleared, so a blended material
  // takes nothing from it.
  void applyMaterial(const scene::Material& m, const scene::LibMaterial* lib, float alpha, bool overBlack = false);
  // Puts back what applyMaterial changed for this draw only.
  void endMaterial();
  // After the context state changed behind the cache's back.
  void invalidate();

 private:
  void applyColors(const scene::Material& m, float alpha);
  void applyBlending(const scene::Material& m, bool overBlack);
  void applyTexture(const scene::Material& m, const scene::LibMaterial* lib);

  const GlApi& gl_;
  TextureCache& textures_;
  bool fogOn_ = false;       // the viewer's fog is on this frame
  bool fogIgnored_ = false;  // the current material switched it off

  // What the context holds now; -1 for unknown.
  struct State {
    int blend = -1, texture = -1, envMode = -1, polygonMode = -1;
    unsigned boundTexture = 0;
    bool haveFront = false;
    scene::FaceProperties front;
    bool textureMatrix = false;  // a non-identity texture matrix is loaded
  } state_;
};

}  // namespace render
