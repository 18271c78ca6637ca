#pragma once
// The camera's projection and view as numbers (no GL): the frustum from the
// viewport size and the display's horizontal pixels per inch, the look-at
// view, and where a world point lands in the viewport.  Also the one place
// that says how a viewer of any size shows the composition.

#include "scene/math.h"

namespace scene {

class Scene;

// The viewer size the scene and its clock are composed for (the mode run
// mode switches to).
inline constexpr int kDesignWidth = 800;
inline constexpr int kDesignHeight = 600;

// How a viewer shows the composition: the design's picture scaled uniformly
// by `scale` = min(W / 800, H / 600) about the viewer's centre, so nothing
// of it is cut and a wider or taller viewer shows more around it.  The
// projection takes the scale as a factor on the pixels per inch; the
// head-up text takes it through x() and y().  At 800 x 600 it is the
// identity, exactly.
struct DesignFit {
  double scale = 1;
  double offsetX = 0, offsetY = 0;  // where the design's top-left corner lands
  // A design pixel (from the design's top-left corner, y downward) in
  // viewer pixels.
  double x(double designX) const { return offsetX + scale * designX; }
  double y(double designY) const { return offsetY + scale * designY; }
};

// The fit for a W x H viewer (sizes below 1 count as 1).
DesignFit designFit(int width, int height);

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

// The view of the scene's camera for a W x H viewport at dpi, showing the
// composition as fit says (by default, designFit(W, H)).  Without a camera:
// eye at the origin looking down -Z with default lens values.
CameraView cameraView(const Scene& s, int width, int height, double dpi);
CameraView cameraView(const Scene& s, int width, int height, double dpi, const DesignFit& fit);

// Where a world point lands: x, y in viewport pixels from the top-left
// corner (y downward), z the window depth 0 ... 1, w the clip w (behind the
// eye when <= 0).
Vec4 projectToPixels(const CameraView& v, const Vec4& world, int width, int height);

}  // namespace scene
