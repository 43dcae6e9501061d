/*
 * Checks the camera's frustum, projection, orbiting and distance against hand-worked numbers. Each
 * test builds a fresh TCameraScene, whose camera aims at a dummy target. The test moves the camera
 * or the target, then compares what Frustum, Project, Unproject, MoveAroundTarget and
 * DistanceToTarget return for given viewport sizes. Screen coordinates come back in pixels with Y
 * growing upwards, plus a depth in z.
 */
#include "osGLCamera.h"
#include "osGLSceneExtents.h"

#include "ZcVectorExpect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TCameraScene {
    TGLScene Scene;
    TGLDummyCube* Target;
    TGLCamera* Camera;

    // Target and camera both sit directly under the scene's root, so their local and absolute
    // positions agree. Focal length 200 feeds the near-plane and zoom numbers below. Depth of view
    // 100000 is how far the far plane lies beyond the near plane.
    TCameraScene() {
        Target = Scene.Objects()->AddNewChild<TGLDummyCube>("CameraTarget");
        Camera = Scene.Objects()->AddNewChild<TGLCamera>("Camera");
        Camera->SetTargetObject(Target);
        Camera->SetFocalLength(200);
        Camera->SetDepthOfView(100000);
    }
};

TEST(GLCamera, FocalLengthFrustum) {
    struct TCase {
        int W, H;
        float Bias;
        float Near, HalfW, HalfH;
    };
    // near = 200 * 2 * 96 / (25.4 * max(W, H)) * bias; half-extents bias * W / 2M, bias * H / 2M.
    // clang-format off
    const TCase cases[] = {
        {800, 600,  1,   1.8897638f, 0.5f,   0.375f},
        {600, 800,  1,   1.8897638f, 0.375f, 0.5f},
        {1920, 1080, 0.5f, 0.3937008f, 0.25f, 0.140625f},
        {128, 128,  2,   23.622047f, 1.0f,   1.0f},
    };
    // clang-format on
    for (const TCase& c : cases) {
        TCameraScene s;
        s.Camera->SetNearPlaneBias(c.Bias);
        // Position plays no part here: only the viewport size and the bias change the frustum. For
        // 800 x 600 and bias 1, near = 38400 / 20320 = 1.8897638 and the half-width is 800 / 1600
        // = 0.5.
        const TGLFrustum f = s.Camera->Frustum(c.W, c.H);
        EXPECT_NEAR(f.Near, c.Near, 1e-5);
        EXPECT_NEAR(f.Far, c.Near + 100000, 1e-2);
        EXPECT_FLOAT_EQ(f.Right, c.HalfW);
        EXPECT_FLOAT_EQ(f.Left, -c.HalfW);
        EXPECT_FLOAT_EQ(f.Top, c.HalfH);
        EXPECT_FLOAT_EQ(f.Bottom, -c.HalfH);
    }
}

// At the zoom factor's distance an extent E fills the smaller side exactly, and a point
// above the target lands above the centre (screen Y grows upwards).
TEST(GLCamera, ZoomFactorFramesTheSmallerSideExactly) {
    struct TCase {
        int W, H;
        QVector3D Point; // offset from the target seen from -Y
        QVector2D Screen;
    };
    const float e = 100;
    // clang-format off
    const TCase cases[] = {
        {800, 600, {0, 0, e / 2},  {400, 600}},
        {800, 600, {0, 0, -e / 2}, {400, 0}},
        {800, 600, {e / 2, 0, 0},  {700, 300}},
        {600, 800, {e / 2, 0, 0},  {600, 400}},
        {600, 800, {0, 0, e / 2},  {300, 700}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        TCameraScene s;
        s.Target->SetPosition(10, 20, 30);
        // With d = ZoomFactor * e, the camera sits on the target's -Y side looking along +Y. For
        // 800 x 600 the point e / 2 to the right lands at 400 + 300 = 700, so e spans exactly the
        // 600-pixel height.
        const float d = float(ZoomFactor(200, c.W, c.H)) * e;
        s.Camera->SetPosition(10, 20 - d, 30);
        const QVector3D screen = s.Camera->Project(QVector3D(10, 20, 30) + c.Point, c.W, c.H);
        EXPECT_NEAR(screen.x(), c.Screen.x(), 1e-2);
        EXPECT_NEAR(screen.y(), c.Screen.y(), 1e-2);
        const QVector3D centre = s.Camera->Project(QVector3D(10, 20, 30), c.W, c.H);
        EXPECT_NEAR(centre.x(), c.W / 2.0, 1e-3);
        EXPECT_NEAR(centre.y(), c.H / 2.0, 1e-3);
    }
}

TEST(GLCamera, UnprojectInvertsProject) {
    TCameraScene s;
    s.Camera->SetPosition(300, -150, 150);
    s.Camera->SetNearPlaneBias(0.3f);
    s.Camera->SetDepthOfView(2000); // float depth over a short range round-trips closely
    const QVector3D points[] = {{0, 0, 0}, {25, -10, 5}, {-40, 60, -20}, {100, 100, 100}};
    for (const QVector3D& p : points) {
        const QVector3D screen = s.Camera->Project(p, 1024, 768);
        // Depth is the normalised window depth, strictly between 0 and 1 for points between the
        // near and far planes.
        EXPECT_GT(screen.z(), 0);
        EXPECT_LT(screen.z(), 1);
        EXPECT_TRUE(VectorNear(s.Camera->Unproject(screen, 1024, 768), p, 2e-2f));
    }
}

TEST(GLCamera, DepthRunsFromNearToFar) {
    TCameraScene s;
    s.Camera->SetPosition(0, -100, 0);
    const QVector3D nearer = s.Camera->Project(QVector3D(0, -50, 0), 800, 600);
    const QVector3D farther = s.Camera->Project(QVector3D(0, 50, 0), 800, 600);
    EXPECT_LT(nearer.z(), farther.z());
}

TEST(GLCamera, OrbitKeepsTheDistanceAndStopsShortOfThePole) {
    TCameraScene s;
    s.Camera->SetPosition(0, -160, 0);
    // A pitch step far past the pole is clamped: the camera ends 0.025 radians short of straight
    // above the target, still 160 away.
    s.Camera->MoveAroundTarget(-1000, 0);
    const QVector3D offset = s.Camera->AbsolutePosition() - s.Target->AbsolutePosition();
    EXPECT_NEAR(offset.length(), 160, 1e-3);
    EXPECT_NEAR(std::acos(offset.z() / 160), 0.025, 1e-4);
    EXPECT_LT(offset.y(), 0); // still on the front side

    s.Camera->SetPosition(0, -160, 0);
    // A turn of 90 about the target carries the camera from its -Y side to its +X side at the same
    // distance.
    s.Camera->MoveAroundTarget(0, 90);
    EXPECT_TRUE(VectorNear(s.Camera->Position(), QVector3D(160, 0, 0), 1e-3f));
}

TEST(GLCamera, DistanceToTarget) {
    TCameraScene s;
    s.Target->SetPosition(1, 2, 3);
    s.Camera->SetPosition(4, 6, 3);
    // The offset (3, 4, 0) has length 5.
    EXPECT_FLOAT_EQ(s.Camera->DistanceToTarget(), 5);
}

} // namespace
