/*
 * Turns a scene's camera and a window size into view and projection matrices, and maps world
 * points to pixels with them. The camera's lens values and the dots per inch, scaled by the design
 * fit, shape a frustum, which becomes the projection; the eye and its target or direction give the
 * view. Matrices follow the row-vector convention, so a point goes through the view first and the
 * projection second.
 */
#include "scene/projection.h"

#include <algorithm>
#include <cmath>

#include "scene/scene.h"

namespace scene {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

DesignFit designFit(int width, int height) {
  const double w = std::max(width, 1), h = std::max(height, 1);
  DesignFit f;
  // The smaller ratio keeps the whole design area inside the window; the offsets centre it,
  // leaving equal margins along the other axis.
  f.scale = std::min(w / kDesignWidth, h / kDesignHeight);
  f.offsetX = w / 2 - f.scale * (kDesignWidth / 2.0);
  f.offsetY = h / 2 - f.scale * (kDesignHeight / 2.0);
  return f;
}

Frustum perspectiveFrustum(int width, int height, double dpi, float focalLength, float depthOfView) {
  // Dividing by the longer side keeps pixels square, and the floor of 1 avoids division by zero.
  // For 800 x 600, 96 dpi and focal length 50, right is 0.5, top is 0.375 and zNear about 0.472, a
  // horizontal view of about 93 degrees.
  const double m = std::max(std::max(width, height), 1);
  Frustum f;
  f.zNear = 2.0 * double(focalLength) * dpi / (25.4 * m);
  f.zFar = f.zNear + double(depthOfView);
  f.right = width / (2.0 * m);
  f.left = -f.right;
  f.top = height / (2.0 * m);
  f.bottom = -f.top;
  return f;
}

double horizontalFovDegrees(const Frustum& f) {
  return (std::atan(f.right / f.zNear) - std::atan(f.left / f.zNear)) * 180.0 / kPi;
}

double verticalFovDegrees(const Frustum& f) {
  return (std::atan(f.top / f.zNear) - std::atan(f.bottom / f.zNear)) * 180.0 / kPi;
}

Mat4 frustumMatrix(const Frustum& f) {
  // glFrustum's column-vector matrix, transposed into row-vector form.
  const double rl = f.right - f.left, tb = f.top - f.bottom, fn = f.zFar - f.zNear;
  Mat4 r;
  r.m[0][0] = float(2 * f.zNear / rl);
  r.m[1][1] = float(2 * f.zNear / tb);
  r.m[2][0] = float((f.right + f.left) / rl);
  r.m[2][1] = float((f.top + f.bottom) / tb);
  r.m[2][2] = float(-(f.zFar + f.zNear) / fn);
  // Makes clip w equal to minus the eye-space z, the distance in front of the camera. As Mat4
  // starts as the identity, m[3][3] must be cleared too.
  r.m[2][3] = -1;
  r.m[3][2] = float(-2 * f.zFar * f.zNear / fn);
  r.m[3][3] = 0;
  return r;
}

Mat4 lookAtMatrix(const Vec4& eye, const Vec4& center, const Vec4& up) {
  const Vec4 fwd = normalized(direction(center.x - eye.x, center.y - eye.y, center.z - eye.z));
  const Vec4 side = normalized(cross(fwd, up));
  const Vec4 u = cross(side, fwd);
  // Columns are side, up and -forward; the last row carries the eye back to
  // the origin.
  Mat4 r;
  r.m[0][0] = side.x, r.m[1][0] = side.y, r.m[2][0] = side.z;
  r.m[0][1] = u.x, r.m[1][1] = u.y, r.m[2][1] = u.z;
  r.m[0][2] = -fwd.x, r.m[1][2] = -fwd.y, r.m[2][2] = -fwd.z;
  r.m[3][0] = -dot3(side, eye);
  r.m[3][1] = -dot3(u, eye);
  r.m[3][2] = dot3(fwd, eye);
  return r;
}

// Pixel (0, 0) maps to (-1, 1) and (width, height) to (1, -1), so y runs downwards from the
// top-left corner.
Mat4 pixelOrthoMatrix(int width, int height) {
  Mat4 r;
  r.m[0][0] = 2.0f / float(width);
  r.m[1][1] = -2.0f / float(height);
  r.m[2][2] = -1;
  r.m[3][0] = -1;
  r.m[3][1] = 1;
  return r;
}

CameraView cameraView(const Scene& s, int width, int height, double dpi) {
  return cameraView(s, width, height, dpi, designFit(width, height));
}

CameraView cameraView(const Scene& s, int width, int height, double dpi, const DesignFit& fit) {
  CameraView v;
  const Node* cam = s.camera();
  // Lens values used when the scene has no camera.
  float focal = 50, depth = 100;
  Vec4 up = direction(0, 1, 0);
  if (cam) {
    const auto& c = cam->as<TGLCamera>();
    focal = c.FocalLength;
    depth = c.DepthOfView;
    v.eye = cam->WorldPosition();
    const Node* target = c.TargetObject.empty() ? nullptr : s.find(c.TargetObject);
    if (target) {
      up = cam->Up();
      v.view = lookAtMatrix(v.eye, target->WorldPosition(), up);
    } else {
      // Direction and Up turned into world coordinates by the camera's parent.
      const Mat4 parent = cam->parent() ? cam->parent()->worldMatrix() : Mat4::identity();
      // With w = 0 the parent's translation drops out, while its rotation and scale still apply.
      Vec4 d = cam->Direction() * parent;
      up = cam->Up() * parent;
      d.w = 0;
      up.w = 0;
      v.view = lookAtMatrix(v.eye, point(v.eye.x + d.x, v.eye.y + d.y, v.eye.z + d.z), up);
    }
  } else {
    v.view = lookAtMatrix(v.eye, point(0, 0, -1), up);
  }
  // The lens's formula sizes the picture by pixels per inch; scaling those
  // scales the picture about the centre.
  v.frustum = perspectiveFrustum(width, height, dpi * fit.scale, focal, depth);
  v.projection = frustumMatrix(v.frustum);
  return v;
}

Vec4 projectToPixels(const CameraView& v, const Vec4& world, int width, int height) {
  const Vec4 clip = (world * v.view) * v.projection;
  // A point in the eye's own plane has no projection; the zero w in the result marks this case.
  if (clip.w == 0) return {0, 0, 0, 0};
  const double nx = clip.x / clip.w, ny = clip.y / clip.w, nz = clip.z / clip.w;
  // Flips y so that rows count from the top: in an 800 x 600 window, nx = 0 and ny = 0.5 give
  // pixel (400, 150). Depth goes from -1 ... 1 to 0 ... 1, and w is kept because its negative sign
  // tells points behind the camera.
  return {float((nx + 1) * 0.5 * width), float((1 - ny) * 0.5 * height), float((nz + 1) * 0.5), clip.w};
}

}  // namespace scene
