// The camera's projection and view: the frustum from viewport and dpi, and
// where scene points land on the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/loader.h"
#include "scene/projection.h"

using namespace scene;

namespace {

struct FrustumCase {
  int w, h;
  double dpi;
  double zNear, right, top, hfov, vfov;
};

class ProjectionNumbers : public testing::TestWithParam<FrustumCase> {};

}  // namespace

TEST_P(ProjectionNumbers, MatchTheLensFormula) {
  const FrustumCase c = GetParam();
  const Frustum f = perspectiveFrustum(c.w, c.h, c.dpi, 60, 1000);
  EXPECT_NEAR(f.zNear, c.zNear, 1e-6);
  EXPECT_NEAR(f.zFar - f.zNear, 1000, 1e-9);
  EXPECT_NEAR(f.right, c.right, 1e-12);
  EXPECT_NEAR(f.left, -c.right, 1e-12);
  EXPECT_NEAR(f.top, c.top, 1e-12);
  EXPECT_NEAR(f.bottom, -c.top, 1e-12);
  if (c.hfov > 0) {
    EXPECT_NEAR(horizontalFovDegrees(f), c.hfov, 0.005);
    EXPECT_NEAR(verticalFovDegrees(f), c.vfov, 0.005);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Viewports, ProjectionNumbers,
    testing::Values(FrustumCase{800, 600, 96, 0.566929, 0.5, 0.375, 82.82, 66.97},
                    FrustumCase{800, 600, 120, 0.708661, 0.5, 0.375, 70.41, 55.77},
                    FrustumCase{640, 480, 96, 0.708661, 0.5, 0.375, 0, 0},
                    // A tall viewport: the height is the larger side (near = 11520 / 15240).
                    FrustumCase{300, 600, 96, 0.755906, 0.25, 0.5, 0, 0}));

TEST(Projection, NearAndFarCornersReachTheClipCube) {
  const Frustum f = perspectiveFrustum(800, 600, 96, 60, 1000);
  const Mat4 p = frustumMatrix(f);
  const Vec4 nearCorner = point(float(f.right), float(f.top), float(-f.zNear)) * p;
  EXPECT_NEAR(nearCorner.x / nearCorner.w, 1, 1e-5);
  EXPECT_NEAR(nearCorner.y / nearCorner.w, 1, 1e-5);
  EXPECT_NEAR(nearCorner.z / nearCorner.w, -1, 1e-5);
  const double s = f.zFar / f.zNear;
  const Vec4 farCorner = point(float(f.left * s), float(f.bottom * s), float(-f.zFar)) * p;
  EXPECT_NEAR(farCorner.x / farCorner.w, -1, 1e-4);
  EXPECT_NEAR(farCorner.y / farCorner.w, -1, 1e-4);
  EXPECT_NEAR(farCorner.z / farCorner.w, 1, 1e-4);
}

TEST(Projection, LookAtPutsTheTargetStraightAhead) {
  const Mat4 v = lookAtMatrix(point(0, 0, -4), point(0, 0, 0), direction(0, 1, 0));
  const Vec4 t = point(0, 0, 0) * v;
  EXPECT_NEAR(t.x, 0, 1e-6);
  EXPECT_NEAR(t.y, 0, 1e-6);
  EXPECT_NEAR(t.z, -4, 1e-6);  // GL's eye looks down -Z
  // Looking toward +Z with up +Y, scene +X is to the viewer's left.
  EXPECT_LT((point(1, 0, 0) * v).x, 0);
  EXPECT_GT((point(0, 1, 0) * v).y, 0);
}

TEST(Projection, SceneAxesOnTheScreenOfTheLoadedCamera) {
  auto s = loadBuiltInScene();
  const CameraView v = cameraView(*s, 800, 600, 96);
  EXPECT_EQ(v.eye, point(0, 0, -4));
  const Vec4 centre = projectToPixels(v, point(0, 0, 0), 800, 600);
  EXPECT_NEAR(centre.x, 400, 1e-3);
  EXPECT_NEAR(centre.y, 300, 1e-3);
  const Vec4 px = projectToPixels(v, point(1, 0, 0), 800, 600);
  const Vec4 py = projectToPixels(v, point(0, 1, 0), 800, 600);
  EXPECT_LT(px.x, 400);
  EXPECT_NEAR(px.y, 300, 1e-3);
  EXPECT_LT(py.y, 300);  // pixel rows count downward
  EXPECT_NEAR(py.x, 400, 1e-3);
  // A unit at distance 4 spans near/4 of the near plane, whose half-width is
  // 0.5 over 400 pixels: 400 * 0.566929 / (4 * 0.5) = 113.386 pixels.
  EXPECT_NEAR(400 - px.x, 113.386, 0.01);
}

TEST(Projection, TurningTheTargetLeavesTheView) {
  auto s = loadBuiltInScene();
  const Mat4 before = cameraView(*s, 800, 600, 96).view;
  s->at("DummyCube1").setTurnAngle(37);
  s->at("DummyCube1").setRollAngle(-12);
  EXPECT_EQ(cameraView(*s, 800, 600, 96).view, before);
  // Moving it turns the camera toward it.
  s->at("DummyCube1").setPosition(point(1, 0, 0));
  const CameraView moved = cameraView(*s, 800, 600, 96);
  EXPECT_NEAR(projectToPixels(moved, point(1, 0, 0), 800, 600).x, 400, 1e-3);
}

TEST(Projection, PixelOrthoMapsTheTopLeftCorner) {
  const Mat4 o = pixelOrthoMatrix(800, 600);
  const Vec4 tl = point(0, 0, 0) * o, br = point(800, 600, 0) * o;
  EXPECT_FLOAT_EQ(tl.x, -1);
  EXPECT_FLOAT_EQ(tl.y, 1);
  EXPECT_FLOAT_EQ(br.x, 1);
  EXPECT_FLOAT_EQ(br.y, -1);
}

TEST(Projection, EveryViewerShowsTheDesignScaledAboutItsCentre) {
  // A design pixel, and the scene's unit point (1, 1, 0), land where the
  // 800 x 600 picture scaled by min(W / 800, H / 600) about the viewer's
  // centre puts them: the projection and the head-up text agree.
  auto s = loadBuiltInScene();
  const CameraView design = cameraView(*s, 800, 600, 96);
  const Vec4 unit800 = projectToPixels(design, point(1, 1, 0), 800, 600);
  struct Case {
    int w, h;
    double scale, clockX, clockY;  // where the clock's corner (300, 550) lands
  };
  for (const Case c : {Case{800, 600, 1, 300, 550}, Case{1920, 1080, 1.8, 780, 990},
                       Case{3840, 2160, 3.6, 1560, 1980}, Case{1280, 1024, 1.6, 480, 912},
                       Case{600, 800, 0.75, 225, 587.5}, Case{152, 112, 112.0 / 600, 57.33333, 102.66667}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const DesignFit f = designFit(c.w, c.h);
    EXPECT_NEAR(f.scale, c.scale, 1e-12);
    EXPECT_NEAR(f.x(300), c.clockX, 1e-4);
    EXPECT_NEAR(f.y(550), c.clockY, 1e-4);
    EXPECT_NEAR(f.x(400), c.w / 2.0, 1e-9);  // the design's centre is the viewer's
    EXPECT_NEAR(f.y(300), c.h / 2.0, 1e-9);
    const Vec4 unit = projectToPixels(cameraView(*s, c.w, c.h, 96), point(1, 1, 0), c.w, c.h);
    EXPECT_NEAR(unit.x, f.x(unit800.x), 1e-3 * c.scale);
    EXPECT_NEAR(unit.y, f.y(unit800.y), 1e-3 * c.scale);
  }
  // The design size is the identity, exactly.
  const DesignFit same = designFit(800, 600);
  EXPECT_EQ(same.scale, 1.0);
  EXPECT_EQ(same.offsetX, 0.0);
  EXPECT_EQ(same.offsetY, 0.0);
}
