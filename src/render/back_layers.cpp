#include "render/back_layers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace render {

namespace {

struct WindowPoint {
  double x, y, z;  // pixels from the lower left, window depth 0 ... 1
};

// The one face of a box that faces the camera, in window coordinates.
struct FacingFace {
  std::array<WindowPoint, 4> corners;  // in order around the face
  double nearest = 0, farthest = 0;    // window depth range of its fragments
};

class Projector {
 public:
  Projector(const scene::Mat4& p, int width, int height) : p_(p), width_(width), height_(height) {}

  // False when the point is not strictly between the near and far planes.
  bool toWindow(const scene::Vec4& eye, WindowPoint& out) const {
    const scene::Vec4 c = eye * p_;
    if (!(c.w > 0) || !(c.z > -c.w) || !(c.z < c.w)) return false;
    const double x = double(c.x) / c.w, y = double(c.y) / c.w, z = double(c.z) / c.w;
    out = {(x + 1) * 0.5 * width_, (y + 1) * 0.5 * height_, (z + 1) * 0.5};
    return true;
  }

  // The window depth of a point at eye distance d on the view axis.  Window
  // depth grows with the distance, so it bounds every point no farther.
  double depthAtDistance(double d) const {
    if (!(d > 0)) return -std::numeric_limits<double>::infinity();
    const double z = -d * p_.m[2][2] + p_.m[3][2], w = -d * p_.m[2][3] + p_.m[3][3];
    if (!(w > 0)) return std::numeric_limits<double>::infinity();
    return (z / w + 1) * 0.5;
  }

  // Depth depends on the eye-space z alone (a perspective or parallel
  // projection without skew into z).
  bool depthFromZAlone() const {
    return p_.m[0][2] == 0 && p_.m[1][2] == 0 && p_.m[0][3] == 0 && p_.m[1][3] == 0;
  }

 private:
  scene::Mat4 p_;
  int width_, height_;
};

double cross(const WindowPoint& o, const WindowPoint& a, const WindowPoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Twice a triangle's area below which its facing is not trusted.
constexpr double kMinArea = 1e-3;

// The face of a cube mesh that faces the camera when exactly one does and
// the whole cube lies between the near and far planes.
bool facingFace(const LayerItem& item, const Projector& proj, FacingFace& out) {
  if (!item.mesh || item.mesh->vertices.size() != 36) return false;
  std::array<WindowPoint, 36> w;
  for (size_t i = 0; i < 36; ++i) {
    const Vertex& v = item.mesh->vertices[i];
    if (!proj.toWindow(scene::point(v.x, v.y, v.z) * item.modelView, w[i])) return false;
  }
  int face = -1;
  for (int t = 0; t < 12; ++t) {
    const double area = cross(w[size_t(3 * t)], w[size_t(3 * t + 1)], w[size_t(3 * t + 2)]);
    if (std::abs(area) < kMinArea) return false;  // edge-on: culling could go either way
    if (area < 0) continue;                       // culled
    if (face >= 0 && face != t / 2) return false;  // a second face shows
    face = t / 2;
  }
  if (face < 0) return false;
  const size_t first = size_t(6 * face);
  // Both triangles must face the camera: one alone would leave a gap.
  if (cross(w[first], w[first + 1], w[first + 2]) < 0 || cross(w[first + 3], w[first + 4], w[first + 5]) < 0)
    return false;

  // The face's four distinct corners, ordered around their centre.
  std::array<WindowPoint, 4> c{};
  size_t n = 0;
  for (size_t i = first; i < first + 6; ++i) {
    bool seen = false;
    for (size_t j = 0; j < n; ++j) seen = seen || (c[j].x == w[i].x && c[j].y == w[i].y && c[j].z == w[i].z);
    if (seen) continue;
    if (n == 4) return false;
    c[n++] = w[i];
  }
  if (n != 4) return false;
  const double cx = (c[0].x + c[1].x + c[2].x + c[3].x) / 4, cy = (c[0].y + c[1].y + c[2].y + c[3].y) / 4;
  std::sort(c.begin(), c.end(), [&](const WindowPoint& a, const WindowPoint& b) {
    return std::atan2(a.y - cy, a.x - cx) < std::atan2(b.y - cy, b.x - cx);
  });
  out.corners = c;
  out.nearest = std::min({c[0].z, c[1].z, c[2].z, c[3].z});
  out.farthest = std::max({c[0].z, c[1].z, c[2].z, c[3].z});
  return true;
}

// Every pixel of the viewport lies at least a pixel inside the face.
bool coversViewport(const FacingFace& f, int width, int height) {
  const WindowPoint corners[4] = {{0, 0, 0}, {double(width), 0, 0}, {double(width), double(height), 0},
                                  {0, double(height), 0}};
  for (int e = 0; e < 4; ++e) {
    const WindowPoint& a = f.corners[size_t(e)];
    const WindowPoint& b = f.corners[size_t((e + 1) % 4)];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (!(length > 0)) return false;
    for (const WindowPoint& p : corners)
      if (cross(a, b, p) < length) return false;  // less than a pixel to the left of the edge
  }
  return true;
}

}  // namespace

LayerPlan planBackLayers(const std::vector<LayerItem>& items, const scene::Mat4& projection, int width,
                         int height, int depthBits) {
  LayerPlan plan;
  const Projector proj(projection, width, height);
  if (depthBits <= 0 || width <= 0 || height <= 0 || !proj.depthFromZAlone()) return plan;
  // Two depths this far apart in window units stay apart in the buffer and
  // in the rasteriser's arithmetic.
  const double margin = 4 * std::ldexp(1.0, -std::min(depthBits, 22));

  // The leading boxes, each nearer than the one before it.
  struct RunBox {
    size_t index;
    FacingFace face;
  };
  std::vector<RunBox> run;
  for (size_t i = 0; i < items.size(); ++i) {
    const LayerItem& item = items[i];
    if (item.role == LayerItem::Role::Nothing || item.role == LayerItem::Role::Overlay) continue;
    if (item.role != LayerItem::Role::Box || !item.filled) break;
    FacingFace face;
    if (!facingFace(item, proj, face)) break;
    const double behind = run.empty() ? 1.0 : run.back().face.nearest;
    if (!(face.farthest < behind - margin)) break;
    run.push_back({i, face});
  }

  // The colour clear: the first item that draws covers every pixel.
  for (const LayerItem& item : items) {
    if (item.role == LayerItem::Role::Nothing) continue;
    plan.skipColourClear = !run.empty() && &item == &items[run.front().index] && item.overBlackIsOverClear &&
                           coversViewport(run.front().face, width, height);
    break;
  }

  // Whatever is drawn after the run must lie nearer than all of it, or the
  // depth the run no longer writes would have hidden some of it.
  double later = -std::numeric_limits<double>::infinity();
  for (size_t j = run.empty() ? items.size() : run.back().index + 1; j < items.size(); ++j) {
    const LayerItem& item = items[j];
    if (item.role == LayerItem::Role::Box || item.role == LayerItem::Role::Other)
      later = std::max(later, proj.depthAtDistance(item.farthest));
  }
  while (!run.empty() && !(later < run.back().face.nearest - margin)) {
    // Drawn with the depth test after all: what it draws is its one face.
    later = std::max(later, run.back().face.farthest);
    run.pop_back();
  }
  if (!run.empty()) {
    plan.depthFreeUntil = run.back().index + 1;
    plan.depthFreeBoxes = int(run.size());
  }
  return plan;
}

}  // namespace render
