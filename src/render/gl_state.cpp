/*
 * Sends a material's colours, blending, texture and texture matrix to OpenGL, leaving out much of
 * what the cached state says is already set. A draw is bracketed by applyMaterial and endMaterial:
 * the first may switch fog off and load a texture matrix, and the second undoes those two. Other
 * code that changes the cached settings directly has to call invalidate, or the next material goes
 * by stale values.
 */
#include "render/gl_state.h"

namespace render {

void GlState::invalidate() {
  // Only this class loads the texture matrix, so what it knows of it stays true.
  const bool textureMatrix = state_.textureMatrix;
  // The unknown values match no real setting, so the next material sends its own again.
  state_ = State{};
  state_.textureMatrix = textureMatrix;
}

void GlState::applyMaterial(const scene::Material& m, const scene::LibMaterial* lib, float alpha, bool overBlack) {
  applyColors(m, alpha);
  applyBlending(m, overBlack);
  applyTexture(m, lib);
  fogIgnored_ = m.IgnoreFog;
}

void GlState::applyColors(const scene::Material& m, float alpha) {
  scene::FaceProperties front = m.FrontProperties;
  // An alpha of 1 keeps the material's own diffuse alpha; another value, say 0.5, replaces it and
  // does not multiply it.
  if (alpha != 1) front.Diffuse.w = alpha;
  if (!state_.haveFront || !(state_.front == front)) {
    gl_.glMaterialfv(GL_FRONT, GL_AMBIENT, &front.Ambient.x);
    gl_.glMaterialfv(GL_FRONT, GL_DIFFUSE, &front.Diffuse.x);
    gl_.glMaterialfv(GL_FRONT, GL_EMISSION, &front.Emission.x);
    gl_.glMaterialfv(GL_FRONT, GL_SPECULAR, &front.Specular.x);
    gl_.glMaterialf(GL_FRONT, GL_SHININESS, float(front.Shininess));
    state_.front = front;
    state_.haveFront = true;
  }
  const GLenum modes[] = {GL_FILL, GL_LINE, GL_POINT};
  const int polygon = int(modes[int(front.Mode)]);
  if (state_.polygonMode != polygon) gl_.glPolygonMode(GL_FRONT, GLenum(state_.polygonMode = polygon));
  // Back colours count only while back faces are drawn.
  if (!gl_.glIsEnabled(GL_CULL_FACE)) {
    const scene::FaceProperties& back = m.BackProperties;
    gl_.glMaterialfv(GL_BACK, GL_AMBIENT, &back.Ambient.x);
    gl_.glMaterialfv(GL_BACK, GL_DIFFUSE, &back.Diffuse.x);
    gl_.glMaterialfv(GL_BACK, GL_EMISSION, &back.Emission.x);
    gl_.glMaterialfv(GL_BACK, GL_SPECULAR, &back.Specular.x);
    gl_.glMaterialf(GL_BACK, GL_SHININESS, float(back.Shininess));
    gl_.glPolygonMode(GL_BACK, modes[int(back.Mode)]);
    // Marked unknown after the back mode is set, so the next material sends its front mode again.
    state_.polygonMode = -1;
  }
}

void GlState::applyBlending(const scene::Material& m, bool overBlack) {
  // Depth test and depth writing stay as they are, blended or not.
  const int blend = int(m.Blending);
  if (overBlack && m.Blending != scene::BlendingMode::bmOpaque) {
    // Whatever the material's blending, the colour under it counts zero.
    gl_.glEnable(GL_BLEND);
    gl_.glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
    // This blend function belongs to no BlendingMode, so the cache must not claim one; the next
    // material then sets its own.
    state_.blend = -1;
  } else if (state_.blend != blend) {
    switch (m.Blending) {
      case scene::BlendingMode::bmOpaque: gl_.glDisable(GL_BLEND); break;
      case scene::BlendingMode::bmTransparency:
        gl_.glEnable(GL_BLEND);
        gl_.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case scene::BlendingMode::bmAdditive:
        gl_.glEnable(GL_BLEND);
        gl_.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    }
    state_.blend = blend;
  }
  // Fog goes off only if the viewer had it on, and fogIgnored_ tells endMaterial to bring it back.
  if (m.IgnoreFog && fogOn_) gl_.glDisable(GL_FOG);
}

void GlState::applyTexture(const scene::Material& m, const scene::LibMaterial* lib) {
  unsigned texture = 0;
  // A texture name of 0 means there is nothing to draw with, and the material goes on untextured.
  if (!m.Texture.Disabled) texture = textures_.bind(m.Texture);
  if (texture) {
    if (state_.texture != 1) gl_.glEnable(GL_TEXTURE_2D);
    state_.texture = 1;
    state_.boundTexture = texture;
    const GLint env[] = {GL_DECAL, GL_MODULATE, GL_BLEND, GL_REPLACE};
    const int mode = env[int(m.Texture.Mode)];
    if (state_.envMode != mode) gl_.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, state_.envMode = mode);
  } else if (state_.texture != 0) {
    gl_.glDisable(GL_TEXTURE_2D);
    state_.texture = 0;
  }

  if (lib && !lib->hasIdentityTextureTransform()) {
    scene::Mat4 t;
    // Scale on the diagonal, offset in the fourth row: with scale 2 and offset 0.5, s = 0.25
    // becomes 0.25 * 2 + 0.5 = 1.
    t.m[0][0] = lib->TextureScale.x, t.m[1][1] = lib->TextureScale.y, t.m[2][2] = lib->TextureScale.z;
    t.m[3][0] = lib->TextureOffset.x, t.m[3][1] = lib->TextureOffset.y, t.m[3][2] = lib->TextureOffset.z;
    gl_.glMatrixMode(GL_TEXTURE);
    loadMatrix(gl_, t);
    gl_.glMatrixMode(GL_MODELVIEW);
    state_.textureMatrix = true;
  }
}

void GlState::endMaterial() {
  if (state_.textureMatrix) {
    gl_.glMatrixMode(GL_TEXTURE);
    gl_.glLoadIdentity();
    gl_.glMatrixMode(GL_MODELVIEW);
    state_.textureMatrix = false;
  }
  if (fogIgnored_ && fogOn_) gl_.glEnable(GL_FOG);
  fogIgnored_ = false;
}

}  // namespace render
