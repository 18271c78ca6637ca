/*
 * Draws a scene in one pass over a list of items. drawFrame works out the fit, the camera view and
 * the item order, lets planLayers decide what clearing and depth testing can be saved, sets the
 * frame's state, lights and fog, and hands the items to drawItem one by one. Shapes are drawn from
 * cached display lists, while sprites are gathered and leave in batches through flushSprites,
 * which has to run before a shape or text so that the list order holds. initContext must come
 * first, with the context current; release frees what was built in it.
 */
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/geometry.h"

namespace render {

using scene::Kind;
using scene::Mat4;
using scene::Node;

bool versionAtLeast(const char* v, int major, int minor) {
  if (!v) return false;
  char* end = nullptr;
  const long ma = std::strtol(v, &end, 10);
  if (end == v || *end != '.') return false;
  const char* m = end + 1;
  const long mi = std::strtol(m, &end, 10);
  if (end == m) return false;
  return ma > major || (ma == major && mi >= minor);
}

Renderer::Renderer(const GlApi& gl) : gl_(gl), textures_(gl), glState_(gl, textures_) {}

Renderer::~Renderer() = default;

void Renderer::initContext(int colorBits) {
  const char* version = reinterpret_cast<const char*>(gl_.glGetString(GL_VERSION));
  if (!versionAtLeast(version, 1, 1)) throw GlVersionError();
  GLint lights = 8;
  gl_.glGetIntegerv(GL_MAX_LIGHTS, &lights);
  // setLights uses this as its slot count, so the cap of 8 bounds both the light ids and the index
  // into lightSlots.
  maxLights_ = std::clamp<int>(lights, 0, 8);

  gl_.glEnable(GL_DEPTH_TEST);
  gl_.glDepthFunc(GL_LESS);
  gl_.glDepthMask(GL_TRUE);
  gl_.glEnable(GL_CULL_FACE);
  gl_.glCullFace(GL_BACK);
  gl_.glFrontFace(GL_CCW);
  gl_.glEnable(GL_LIGHTING);
  gl_.glEnable(GL_NORMALIZE);
  gl_.glDisable(GL_FOG);
  if (colorBits < 24)
    gl_.glEnable(GL_DITHER);
  else
    gl_.glDisable(GL_DITHER);
  gl_.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  gl_.glShadeModel(GL_SMOOTH);
  gl_.glClearDepth(1.0);
  GLint bits = 0;
  gl_.glGetIntegerv(GL_DEPTH_BITS, &bits);
  depthBits_ = bits;
  bits = 0;
  gl_.glGetIntegerv(GL_ALPHA_BITS, &bits);
  alphaBits_ = bits;
  // A new context holds none of the remembered settings, so the first material has to send its own
  // in full.
  glState_.invalidate();
}

void Renderer::release() {
  textures_.release();
  for (Shape& s : shapes_) gl_.glDeleteLists(s.list, 1);
  shapes_.clear();
  glState_.invalidate();
}

namespace {

// Nodes are fetched 32 items ahead and materials 16: at i = 100 that is node 132 and the material
// of item 116, whose node, read to find the pointer, was asked for at i = 84.
constexpr size_t kPrefetchAhead = 16;

// The parts of a node that drawing it reads: first the node itself (its kind,
// pose and kind's data), a few places later its material, which the node
// points to.
inline void prefetchNode(const Node& n) {
#if defined(__GNUC__)
  const char* p = reinterpret_cast<const char*>(&n);
  for (size_t off = 0; off < sizeof(Node); off += 64) __builtin_prefetch(p + off);
#else
  (void)n;
#endif
}

inline void prefetchMaterial(const Node& n) {
#if defined(__GNUC__)
  const char* m = reinterpret_cast<const char*>(&n.material());
  for (size_t off = 0; off < sizeof(scene::Material); off += 64) __builtin_prefetch(m + off);
#else
  (void)n;
#endif
}

struct Resolved {
  const scene::Material* material;
  const scene::LibMaterial* lib;
};

// A library reference that finds no item draws with the node's own settings.
Resolved resolve(const scene::Scene& s, const Node& n) {
  const scene::Material& own = n.material();
  if (!own.LibMaterialName.empty())
    if (const scene::LibMaterial* item = s.library.find(own.LibMaterialName)) return {&item->material, item};
  return {&own, nullptr};
}

}  // namespace

void Renderer::drawFrame(const scene::Scene& s, int width, int height, double dpi) {
  if (drawing_) return;
  drawing_ = true;
  stats_ = {};
  width = std::max(width, 1);
  height = std::max(height, 1);
  const scene::ViewerSettings& v = s.viewer;

  fit_ = fitToViewport_ ? scene::designFit(width, height) : scene::DesignFit{};
  const scene::CameraView cv = scene::cameraView(s, width, height, dpi, fit_);
  view_ = cv.view;
  const std::vector<scene::DrawItem>& items = order_.compute(s.root(), cv.eye);
  LayerPlan plan;
  if (backLayerShortcuts_ && v.DepthTest && v.FaceCulling) plan = planLayers(s, items, cv.projection, width, height);
  stats_.depthFreeBoxes = plan.depthFreeBoxes;
  stats_.colourClearSkipped = plan.skipColourClear;
  // With the colour buffer left uncleared, the first shape drawn takes this flag, so that blending
  // counts what lies under it as zero.
  overBlackPending_ = plan.skipColourClear;

  gl_.glViewport(0, 0, width, height);
  gl_.glClearColor(v.BackgroundColor.x, v.BackgroundColor.y, v.BackgroundColor.z, 1);
  // glClear leaves the depth buffer alone while depth writing is masked.
  gl_.glDepthMask(GL_TRUE);
  gl_.glClear(plan.skipColourClear ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (v.DepthTest && plan.depthFreeUntil == 0) gl_.glEnable(GL_DEPTH_TEST); else gl_.glDisable(GL_DEPTH_TEST);
  if (v.FaceCulling) gl_.glEnable(GL_CULL_FACE); else gl_.glDisable(GL_CULL_FACE);
  if (v.Lighting) gl_.glEnable(GL_LIGHTING); else gl_.glDisable(GL_LIGHTING);
  // Points (the star sphere) grow with the picture; never below one pixel.
  gl_.glPointSize(float(std::max(1.0, fit_.scale)));

  sprites_.beginFrame(cv.projection, width, height);
  gl_.glMatrixMode(GL_PROJECTION);
  loadMatrix(gl_, cv.projection);
  // Left on the model-view stack for the rest of the frame: setLights, drawItem and flushSprites
  // load into it without choosing it.
  gl_.glMatrixMode(GL_MODELVIEW);
  loadMatrix(gl_, view_);
  setLights(s, view_);
  setFog(v);

  for (size_t i = 0; i < items.size(); ++i) {
    // Nodes lie scattered on the heap: with thousands of star sprites the
    // frame waits on memory unless the nodes a few places ahead are fetched
    // early.
    if (i + 2 * kPrefetchAhead < items.size()) prefetchNode(*items[i + 2 * kPrefetchAhead].node);
    if (i + kPrefetchAhead < items.size()) prefetchMaterial(*items[i + kPrefetchAhead].node);
    // Ends the stretch drawn without depth testing, which also writes no depth; an index of 0 was
    // handled before the loop.
    if (i == plan.depthFreeUntil && i > 0) gl_.glEnable(GL_DEPTH_TEST);
    drawItem(s, items[i], width, height);
  }
  flushSprites();
  // When the stretch covers the whole list, say 3 of 3 items, the loop never reaches its end
  // index, so the test is turned on again here.
  if (plan.depthFreeUntil >= items.size() && plan.depthFreeUntil > 0) gl_.glEnable(GL_DEPTH_TEST);
  drawing_ = false;
}

// Describes each item by role, farthest depth and, for cubes, mesh and matrix, in list order, so
// the indices in the returned plan fit drawFrame's loop. planBackLayers makes the decision.
LayerPlan Renderer::planLayers(const scene::Scene& s, const std::vector<scene::DrawItem>& items,
                               const Mat4& projection, int width, int height) {
  const scene::Vec4& bg = s.viewer.BackgroundColor;
  // Over clear black, blending at alpha 0.5 turns 0.8 into 0.4 whether the destination counts or
  // not. Stored alpha would differ, as the clear writes 1: 0.5 * 0.5 + 1 * 0.5 = 0.75 against 0.25
  // with the destination at zero, so a buffer with alpha bits rules this out.
  const bool blackOnly = bg.x == 0 && bg.y == 0 && bg.z == 0 && alphaBits_ == 0;
  layerItems_.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const Node& n = *items[i].node;
    LayerItem& out = layerItems_[i];
    out = LayerItem{};
    const Mat4 mv = items[i].world * view_;
    switch (n.kind()) {
      case Kind::TAnnulus:
      case Kind::TSphere:
      case Kind::TCube: {
        const Shape& shape = shapeFor(n);
        // A local point within the radius moves along the view axis by at
        // most the radius times the length of the model-view's z column.
        const float zScale = std::sqrt(mv.m[0][2] * mv.m[0][2] + mv.m[1][2] * mv.m[1][2] + mv.m[2][2] * mv.m[2][2]);
        // The eye looks along -z, hence the sign: an origin at z = -10 with radius 2 and unscaled
        // axes reaches 12.
        out.farthest = -mv.m[3][2] + shape.radius * zScale;
        out.role = LayerItem::Role::Other;
        if (n.kind() == Kind::TCube) {
          const scene::Material& m = *resolve(s, n).material;
          out.role = LayerItem::Role::Box;
          out.mesh = &shape.mesh;
          out.modelView = mv;
          out.filled = m.FrontProperties.Mode == scene::PolygonMode::pmFill;
          // An opaque box replaces what lies under it, so an uncleared buffer cannot show through;
          // a blended one needs blackOnly.
          out.overBlackIsOverClear = m.Blending == scene::BlendingMode::bmOpaque || blackOnly;
        }
        break;
      }
      case Kind::TSprite:
        out.role = LayerItem::Role::Other;
        out.farthest = -mv.m[3][2] + spriteDepthReach(mv, n.as<scene::TSprite>());
        break;
      case Kind::THUDText: out.role = LayerItem::Role::Overlay; break;
      default: break;
    }
  }
  return planBackLayers(layerItems_, projection, width, height, depthBits_);
}

void Renderer::setFog(const scene::ViewerSettings& v) {
  glState_.setFog(v.FogEnable);
  if (v.FogEnable) {
    const GLint modes[] = {GL_LINEAR, GL_EXP, GL_EXP2};
    gl_.glFogi(GL_FOG_MODE, modes[int(v.Fog.Mode)]);
    gl_.glFogf(GL_FOG_START, v.Fog.FogStart);
    gl_.glFogf(GL_FOG_END, v.Fog.FogEnd);
    gl_.glFogfv(GL_FOG_COLOR, &v.Fog.FogColor.x);
    gl_.glEnable(GL_FOG);
  } else {
    gl_.glDisable(GL_FOG);
  }
}

void Renderer::drawItem(const scene::Scene& s, const scene::DrawItem& item, int width, int height) {
  const Node& n = *item.node;
  switch (n.kind()) {
    case Kind::TAnnulus:
    case Kind::TSphere:
    case Kind::TCube: {
      // Waiting sprites come earlier in the list, so they go out before this shape.
      flushSprites();
      const Resolved r = resolve(s, n);
      glState_.applyMaterial(*r.material, r.lib, 1, overBlackPending_);
      overBlackPending_ = false;
      loadMatrix(gl_, item.world * view_);
      gl_.glCallList(shapeFor(n).list);
      glState_.endMaterial();
      ++stats_.shapes;
      break;
    }
    case Kind::TSprite: addSprite(s, item); break;
    case Kind::THUDText:
      flushSprites();
      drawText(s, n, width, height);
      break;
    default: break;  // dummies draw nothing; lights and cameras are not listed
  }
}

void Renderer::setLights(const scene::Scene& s, const Mat4& view) {
  for (int slot = 0; slot < maxLights_; ++slot) {
    const GLenum id = GL_LIGHT0 + slot;
    const Node* n = s.lightSlots[size_t(slot)];
    if (!n || !n->as<scene::TGLLightSource>().Shining) {
      // An empty slot or a light that does not shine is switched off, since that light may still
      // be on from the last frame.
      gl_.glDisable(id);
      continue;
    }
    const auto& l = n->as<scene::TGLLightSource>();
    gl_.glEnable(id);
    // A light's position follows its parent, not the camera.
    const Mat4 parent = n->parent() ? n->parent()->worldMatrix() : Mat4::identity();
    if (l.Style == scene::LightStyle::lsParallel) {
      // OpenGL transforms a light position by the model-view current at the call, so the matrix is
      // loaded first. A parallel light's direction is in the node's own frame; w = 0 makes it a
      // direction, which translation does not move.
      loadMatrix(gl_, n->localMatrix() * parent * view);
      const float d[4] = {l.SpotDirection.x, l.SpotDirection.y, l.SpotDirection.z, 0};
      gl_.glLightfv(id, GL_POSITION, d);
    } else {
      // Position is given in the parent's frame, so the node's own matrix is left out here; w = 1
      // makes it a point.
      loadMatrix(gl_, parent * view);
      const float p[4] = {n->Position().x, n->Position().y, n->Position().z, 1};
      gl_.glLightfv(id, GL_POSITION, p);
    }
    gl_.glLightfv(id, GL_AMBIENT, &l.Ambient.x);
    gl_.glLightfv(id, GL_DIFFUSE, &l.Diffuse.x);
    gl_.glLightfv(id, GL_SPECULAR, &l.Specular.x);
    if (l.Style == scene::LightStyle::lsSpot) {
      if (l.SpotCutOff != 180) {
        gl_.glLightfv(id, GL_SPOT_DIRECTION, &l.SpotDirection.x);
        gl_.glLightf(id, GL_SPOT_EXPONENT, l.SpotExponent);
      }
      gl_.glLightf(id, GL_SPOT_CUTOFF, l.SpotCutOff);
    } else if (l.Style == scene::LightStyle::lsOmni) {
      gl_.glLightf(id, GL_SPOT_CUTOFF, 180);
    }
    gl_.glLightf(id, GL_CONSTANT_ATTENUATION, l.ConstAttenuation);
    gl_.glLightf(id, GL_LINEAR_ATTENUATION, l.LinearAttenuation);
    gl_.glLightf(id, GL_QUADRATIC_ATTENUATION, l.QuadraticAttenuation);
  }
  loadMatrix(gl_, view);
}

// Looks for an equal shape among those built and compiles a display list on a miss. Sizes are
// compared exactly, so a radius of 1 and one of 1.001 make two lists.
const Renderer::Shape& Renderer::shapeFor(const Node& n) {
  // Starts zeroed, so slots a kind does not use compare equal: a cube fills values 0 to 2 and
  // leaves 3 to 5 at 0.
  Shape key{n.kind(), {}, {}, 0, 0, {}};
  if (n.is<scene::TAnnulus>()) {
    const auto& a = n.as<scene::TAnnulus>();
    key.values[0] = a.BottomRadius, key.values[1] = a.TopRadius, key.values[2] = a.BottomInnerRadius;
    key.values[3] = a.TopInnerRadius, key.values[4] = a.Height;
    key.counts[0] = a.Slices, key.counts[1] = a.Stacks, key.counts[2] = a.Loops, key.counts[3] = int(a.Parts);
  } else if (n.is<scene::TSphere>()) {
    const auto& sp = n.as<scene::TSphere>();
    key.values[0] = sp.Radius;
    key.counts[0] = sp.Slices, key.counts[1] = sp.Stacks;
  } else if (n.is<scene::TCube>()) {
    const auto& c = n.as<scene::TCube>();
    key.values[0] = c.CubeWidth, key.values[1] = c.CubeHeight, key.values[2] = c.CubeDepth;
  }
  for (const Shape& s : shapes_)
    if (s.kind == key.kind && std::equal(s.values, s.values + 6, key.values) &&
        std::equal(s.counts, s.counts + 4, key.counts))
      return s;

  Mesh mesh;
  if (n.is<scene::TAnnulus>()) mesh = buildAnnulus(n.as<scene::TAnnulus>());
  else if (n.is<scene::TSphere>()) mesh = buildSphere(n.as<scene::TSphere>());
  else mesh = buildCube(n.as<scene::TCube>());
  key.list = gl_.glGenLists(1);
  // GL_COMPILE records without drawing, so a shape can be built during planLayers, before the
  // frame is cleared.
  gl_.glNewList(key.list, GL_COMPILE);
  gl_.glBegin(GL_TRIANGLES);
  for (const Vertex& v : mesh.vertices) {
    gl_.glNormal3f(v.nx, v.ny, v.nz);
    gl_.glTexCoord2f(v.s, v.t);
    gl_.glVertex3f(v.x, v.y, v.z);
  }
  gl_.glEnd();
  gl_.glEndList();
  // Distance of the farthest vertex from the local origin, for planLayers: a corner at (1, 1, 1)
  // gives 1.73.
  for (const Vertex& v : mesh.vertices) key.radius = std::max(key.radius, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
  // Moved last, because the move takes the vertices that the loops above read.
  if (key.kind == Kind::TCube) key.mesh = std::move(mesh);
  shapes_.push_back(std::move(key));
  return shapes_.back();
}

void Renderer::addSprite(const scene::Scene& s, const scene::DrawItem& item) {
  const Node& n = *item.node;
  const auto& sprite = n.as<scene::TSprite>();
  const Resolved r = resolve(s, n);
  const Mat4 mv = item.world * view_;
  SpriteCorner corners[4];
  spriteCorners(mv, sprite, corners);
  SpriteQuad quad;
  // Corners go to eye space on the CPU, so sprites with different matrices can share one draw
  // call.
  for (int i = 0; i < 4; ++i) quad.eye[i] = corners[i].local * mv, quad.s[i] = corners[i].s, quad.t[i] = corners[i].t;
  sprites_.add({r.material, r.lib, sprite.AlphaChannel}, quad);
  ++stats_.sprites;
}

void Renderer::flushSprites() {
  const std::span<const SpriteBatch> run = sprites_.run();
  if (run.empty()) return;
  // The corners are in eye space already; the normal faces the viewer.
  gl_.glLoadIdentity();
  gl_.glNormal3f(0, 0, 1);
  gl_.glEnableClientState(GL_VERTEX_ARRAY);
  gl_.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  for (const SpriteBatch& b : run) {
    glState_.applyMaterial(*b.look.material, b.look.lib, b.look.alpha);
    // Five floats a vertex, x y z s t: the stride is 20 bytes and s starts at float 3. OpenGL
    // reads this memory during glDrawArrays, so endRun waits until the last batch is drawn.
    gl_.glVertexPointer(3, GL_FLOAT, 5 * sizeof(float), b.vertices.data());
    gl_.glTexCoordPointer(2, GL_FLOAT, 5 * sizeof(float), b.vertices.data() + 3);
    gl_.glDrawArrays(GL_QUADS, 0, GLsizei(b.vertices.size() / 5));
    glState_.endMaterial();
    ++stats_.spriteBatches;
  }
  gl_.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  gl_.glDisableClientState(GL_VERTEX_ARRAY);
  sprites_.endRun();
}

void Renderer::drawText(const scene::Scene& s, const Node& n, int width, int height) {
  const auto& text = n.as<scene::THUDText>();
  if (text.BitmapFont.empty() || text.BitmapFont != s.font.Name || text.Text.empty()) return;
  int sheetW = 0, sheetH = 0;
  // Remember what the text changes, to put it back afterwards.
  const GLboolean depth = gl_.glIsEnabled(GL_DEPTH_TEST), lighting = gl_.glIsEnabled(GL_LIGHTING),
                  texturing = gl_.glIsEnabled(GL_TEXTURE_2D), blending = gl_.glIsEnabled(GL_BLEND);
  if (!textures_.bindFont(s.font, sheetW, sheetH)) {
    glState_.invalidate();
    return;
  }
  scene::layoutText(s.font, sheetW, sheetH, text.Text, text.Alignment, text.Layout, glyphs_);

  gl_.glMatrixMode(GL_PROJECTION);
  gl_.glPushMatrix();
  loadMatrix(gl_, scene::pixelOrthoMatrix(width, height));
  gl_.glMatrixMode(GL_MODELVIEW);
  gl_.glPushMatrix();
  gl_.glLoadIdentity();
  // GlState tracks neither depth testing nor lighting, so both are put back by hand below.
  gl_.glDisable(GL_DEPTH_TEST);
  gl_.glDisable(GL_LIGHTING);
  gl_.glEnable(GL_TEXTURE_2D);
  gl_.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  gl_.glEnable(GL_BLEND);
  gl_.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl_.glPolygonMode(GL_FRONT, GL_FILL);

  // The text's place and size are design pixels, scaled with the picture.
  const float px = float(fit_.x(n.Position().x)), py = float(fit_.y(n.Position().y));
  const float sx = float(fit_.scale * n.Scale().x), sy = float(fit_.scale * n.Scale().y);
  gl_.glBegin(GL_QUADS);
  for (const scene::GlyphQuad& q : glyphs_) {
    const scene::PixelPoint tl = scene::placeOnScreen(q.u0, q.v0, px, py, sx, sy, text.Rotation);
    const scene::PixelPoint bl = scene::placeOnScreen(q.u0, q.v1, px, py, sx, sy, text.Rotation);
    const scene::PixelPoint br = scene::placeOnScreen(q.u1, q.v1, px, py, sx, sy, text.Rotation);
    const scene::PixelPoint tr = scene::placeOnScreen(q.u1, q.v0, px, py, sx, sy, text.Rotation);
    gl_.glTexCoord2f(q.tex.left, q.tex.top);
    gl_.glVertex2f(tl.x, tl.y);
    gl_.glTexCoord2f(q.tex.left, q.tex.bottom);
    gl_.glVertex2f(bl.x, bl.y);
    gl_.glTexCoord2f(q.tex.right, q.tex.bottom);
    gl_.glVertex2f(br.x, br.y);
    gl_.glTexCoord2f(q.tex.right, q.tex.top);
    gl_.glVertex2f(tr.x, tr.y);
  }
  gl_.glEnd();
  stats_.glyphs += int(glyphs_.size());

  // The model-view stack is current here, so it is popped first; the sequence ends on model-view
  // again.
  gl_.glPopMatrix();
  gl_.glMatrixMode(GL_PROJECTION);
  gl_.glPopMatrix();
  gl_.glMatrixMode(GL_MODELVIEW);
  if (depth) gl_.glEnable(GL_DEPTH_TEST);
  if (lighting) gl_.glEnable(GL_LIGHTING);
  if (!texturing) gl_.glDisable(GL_TEXTURE_2D);
  if (!blending) gl_.glDisable(GL_BLEND);
  // Blend function, texture environment and polygon mode are not put back; forgetting them makes
  // the next material send its own.
  glState_.invalidate();
}

}  // namespace render
