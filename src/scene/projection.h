#pragma once
// The camera's projection and view as numbers (no GL): the frustum from the
// viewport size and the display's horizontal pixels per inch, the look-at
// view, and where a world point lands in the viewport.

#include "scene/math.h"

namespace scene {

class Scene;

struct Frustum {
  double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;
};

// M = max(W, H); near = 2 * focalLength * dpi / (25.4 * M); far = near +
// depthOfView; the near plane spans +-W/(2M) by +-H/(2M).
Frustum perspectiveFrustum(int width, int height, double dpi, float focalLength, float depthOfView);

// Full fields of view in degrees.
double horizontalFovDegrees(const Frustum& f);
double verticalFovDegrees(const Frustum& f);

// The standard perspective matrix of f (as glFrustum builds it), row-vector form.
Mat4 frustumMatrix(const Frustum& f);
// The standard look-at view (as gluLookAt builds it), row-vector form.
Mat4 lookAtMatrix(const Vec4& eye, const Vec4& center, const Vec4& up);
// Pixels of the viewport counted from the top-left corner, y downward
// (glOrtho(0, W, H, 0, -1, 1)), row-vector form.
Mat4 pixelOrthoMatrix(int width, int height);

struct CameraView {
  Vec4 eye{0, 0, 0, 1};  // the camera's world position, the draw order's reference
  Mat4 view;             // world -> eye
  Frustum frustum;
  Mat4 projection;       // eye -> clip
};

// The view of the scene's camera for a W x H viewport at dpi.  Without a
// camera: eye at the origin looking down -Z with default lens values.
CameraView cameraView(const Scene& s, int width, int height, double dpi);

// Where a world point lands: x, y in viewport pixels from the top-left
// corner (y downward), z the window depth 0 ... 1, w the clip w (behind the
// eye when <= 0).
Vec4 projectToPixels(const CameraView& v, const Vec4& world, int width, int height);

}  // namespace scene
