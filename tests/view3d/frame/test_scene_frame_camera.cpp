// The scene frame's camera driven as the operator drives it: wheel, mouse and fingers on
// the viewer, the saved views and presets, and picking a machine part.

#include "ZcSceneFrameFixture.h"
#include "ZcSTLFixture.h"

#include "osGLSceneObjects.h"
#include "osVMManager.h"

#include <QCursor>
#include <QUuid>

#include <cmath>
#include <numbers>

namespace {

using TFingers = std::vector<std::pair<QPointF, QEventPoint::State>>;

// The angle between the up axis (Z) and the target-to-camera direction, in degrees.
float PolarDegrees(const TGLCamera& Camera) {
    // Normalizes the offset so its z is the cosine of the polar angle, and clamps it so that
    // rounding just past 1 cannot push acos out of its domain. For example, a camera straight
    // above the target gives z = 1 and 0 degrees, and a camera level with it gives 90.
    const QVector3D v = (Camera.AbsolutePosition() - Camera.AbsoluteTargetPosition()).normalized();
    return float(std::acos(std::clamp(v.z(), -1.0f, 1.0f)) * 180 / std::numbers::pi);
}

// Measured in the XY plane from +X toward +Y, in the range -180 to 180 from atan2. The front
// preset, with the camera at (0, -160, 0) from the target, gives -90.
float AzimuthDegrees(const TGLCamera& Camera) {
    const QVector3D v = Camera.AbsolutePosition() - Camera.AbsoluteTargetPosition();
    return float(std::atan2(v.y(), v.x()) * 180 / std::numbers::pi);
}

// A box from Lo to Hi as twelve triangles.
std::vector<zc_test::TTriangle> Box(const QVector3D& Lo, const QVector3D& Hi) {
    // Bits of the corner index pick each coordinate: bit 0 picks x, bit 1 picks y and bit 2 picks
    // z, Hi when set. For example, 5 (binary 101) gives (Hi.x, Lo.y, Hi.z).
    auto p = [&](int i) {
        return QVector3D(i & 1 ? Hi.x() : Lo.x(), i & 2 ? Hi.y() : Lo.y(), i & 4 ? Hi.z() : Lo.z());
    };
    // Each row walks round one face's four corners in order: the low-z face, the high-z face, the
    // low-y face, the high-y face, the low-x face and the high-x face.
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    std::vector<zc_test::TTriangle> out;
    // Each quad is split along its diagonal f[0] to f[2] into two triangles, so 6 faces give 12.
    for (const auto& f : faces) {
        out.push_back({p(f[0]), p(f[1]), p(f[2])});
        out.push_back({p(f[0]), p(f[2]), p(f[3])});
    }
    return out;
}

QString WriteBox(const QString& Name, const QVector3D& Lo, const QVector3D& Hi) {
    // Written under the test folder's meshes subfolder; the returned path is what the loaders are
    // given.
    const QString file = zctest::MakeSubDir(QStringLiteral("meshes")) + QLatin1Char('/') + Name;
    EXPECT_TRUE(zc_test::WriteFile(file, zc_test::BinarySTL(Box(Lo, Hi))));
    return file;
}

// Every test here starts with the frame shown and its first resize re-applied, so the camera, the
// markers and picking work on a live viewer.
class SceneCameraTest : public SceneFrameFixture {
protected:
    void SetUp() override {
        SceneFrameFixture::SetUp();
        ShowFrame();
    }
    float Distance() const { return Frame->Camera()->DistanceToTarget(); }
};

} // namespace

// One notch is 120: it moves the camera 1.3 times closer, or 1.1 with Shift. 240 is two notches,
// so 1/1.3² = 1/1.69, and a negative delta moves the camera away by the same factor.
TEST_F(SceneCameraTest, WheelNotchesScaleDistanceAndMarkersAlike) {
    // clang-format off
    const struct {
        int Delta;
        Qt::KeyboardModifiers Keys;
        float Factor;
    } cases[] = {
        {120,  Qt::NoModifier,    1 / 1.3f},
        {120,  Qt::ShiftModifier, 1 / 1.1f},
        {240,  Qt::NoModifier,    1 / 1.69f},
        {-120, Qt::NoModifier,    1.3f},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Delta);
        const float d0 = Distance();
        const float s0 = Frame->OriginMarkersScale();
        const QVector3D target = Frame->Camera()->AbsoluteTargetPosition();
        const QVector3D dir0 = (Frame->Camera()->AbsolutePosition() - target).normalized();
        Wheel(c.Delta, c.Keys);
        EXPECT_NEAR(Distance() / d0, c.Factor, 1e-4);
        // The origin markers take the same factor as the distance, which keeps their size on
        // screen unchanged.
        EXPECT_NEAR(Frame->OriginMarkersScale() / s0, c.Factor, 1e-4);
        EXPECT_NEAR(Frame->WCSOriginDisk()->Scale().z() / s0, c.Factor, 1e-4);
        EXPECT_NEAR(Frame->MCSOriginLines()->Scale().y() / s0, c.Factor, 1e-4);
        // Along the line to the target, which stays.
        EXPECT_NEAR((Frame->Camera()->AbsoluteTargetPosition() - target).length(), 0, 1e-4);
        EXPECT_NEAR(QVector3D::dotProduct(dir0, (Frame->Camera()->AbsolutePosition() - target).normalized()),
                    1, 1e-5);
        // The near plane follows the new distance at one thousandth of it.
        EXPECT_NEAR(Frame->Camera()->NearPlaneBias(), Distance() / 1000, 1e-5);
    }
}

TEST_F(SceneCameraTest, SavedViewsAndPresets) {
    const TGLSceneCameraViewInfo saved = Frame->GetCameraViewInfo();
    EXPECT_TRUE(saved.Active);
    const float d0 = Distance();

    // Moved away: two notches closer and an orbit.
    Wheel(240);
    // Moving the pointer 30 px right and 10 px down orbits the camera, so the later restore has
    // something to undo.
    Drag(Qt::LeftButton, {100, 100}, {130, 110});
    const float scaleBefore = Frame->OriginMarkersScale();
    const float distanceBefore = Distance();

    // An inactive view changes nothing.
    TGLSceneCameraViewInfo inactive = saved;
    inactive.Active = false;
    const QVector3D camera = Frame->Camera()->Position();
    // Inactive views are ignored: the camera does not move.
    Frame->SetCameraViewInfo(inactive);
    EXPECT_EQ(Frame->Camera()->Position(), camera);

    // Back exactly, the markers scaled by the ratio of the distances.
    Frame->SetCameraViewInfo(saved);
    EXPECT_EQ(Frame->Camera()->Position(), QVector3D(saved.CameraX, saved.CameraY, saved.CameraZ));
    EXPECT_EQ(Frame->CameraTarget()->Position(), QVector3D(saved.TargetX, saved.TargetY, saved.TargetZ));
    EXPECT_NEAR(Distance(), d0, 1e-3);
    // Markers are rescaled by old over new distance, not reset. After two notches closer, d0 /
    // distanceBefore is 1.69, so they grow back by 1.69.
    EXPECT_NEAR(Frame->OriginMarkersScale(), scaleBefore * d0 / distanceBefore, 1e-5);

    // Left leaves camera, target and markers.
    Wheel(120);
    const QVector3D at = Frame->Camera()->Position();
    const float markers = Frame->OriginMarkersScale();
    // Changing to the Left mode alone does not reposition the camera or rescale the markers.
    Frame->SetViewMode(scvm_Left);
    EXPECT_EQ(Frame->ViewMode(), scvm_Left);
    EXPECT_EQ(Frame->Camera()->Position(), at);
    EXPECT_EQ(Frame->OriginMarkersScale(), markers);

    // Top: 160 from the target, just short of vertical; markers back to 1.
    Frame->SetViewMode(scvm_Top);
    EXPECT_NEAR(Distance(), 160, 1e-3);
    // The top preset sits 0.025 rad (about 1.43 degrees) off vertical, so its height is 160 ×
    // cos(0.025), about 159.95, hence the check above 159.
    EXPECT_NEAR(PolarDegrees(*Frame->Camera()), 0.025 * 180 / std::numbers::pi, 1e-2);
    EXPECT_GT(Frame->Camera()->Position().z(), 159);
    EXPECT_EQ(Frame->OriginMarkersScale(), 1);
    EXPECT_EQ(Frame->CameraTarget()->Position(), QVector3D(0, 0, 0));

    Frame->SetViewMode(scvm_Front);
    EXPECT_EQ(Frame->Camera()->Position(), QVector3D(0, -160, 0));
    Frame->SetViewMode(scvm_ISO);
    // The front and ISO presets put the camera at fixed coordinates around a target at the origin.
    EXPECT_EQ(Frame->Camera()->Position(), QVector3D(300, -150, 150));
}

TEST_F(SceneCameraTest, LeftDragOrbitsOneDegreePerPixelUpToTheClamp) {
    Frame->SetViewMode(scvm_Front);
    const float polar0 = PolarDegrees(*Frame->Camera());
    const float azimuth0 = AzimuthDegrees(*Frame->Camera());
    // 10 px up and 30 px left.
    Drag(Qt::LeftButton, {160, 120}, {130, 110});
    EXPECT_NEAR(PolarDegrees(*Frame->Camera()) - polar0, 10, 1e-2);
    EXPECT_NEAR(AzimuthDegrees(*Frame->Camera()) - azimuth0, 30, 1e-2);
    EXPECT_NEAR(Distance(), 160, 1e-3);
    // Far down: stops short of straight below.
    Drag(Qt::LeftButton, {160, 230}, {160, 10}, 10);
    EXPECT_NEAR(PolarDegrees(*Frame->Camera()), 180 - 0.025 * 180 / std::numbers::pi, 1e-2);
}

TEST_F(SceneCameraTest, RightDragPansTheTargetAlongWithThePointer) {
    const QVector3D target0 = Frame->CameraTarget()->AbsolutePosition();
    const QVector3D offset0 = Frame->Camera()->AbsolutePosition() - target0;
    const QPointF start = Pixel(target0);
    // Starting on the target's own pixel makes the check exact: the pan must carry that point by
    // exactly (-40, 25).
    const QPoint from = start.toPoint(), to = from + QPoint(-40, 25);
    Drag(Qt::RightButton, from, to);
    // The point that was under the pointer is under it again; the view only shifted.
    const QPointF now = Pixel(target0);
    EXPECT_NEAR(now.x(), start.x() - 40, 0.05);
    EXPECT_NEAR(now.y(), start.y() + 25, 0.05);
    const QVector3D offset = Frame->Camera()->AbsolutePosition() - Frame->CameraTarget()->AbsolutePosition();
    // The camera-to-target offset is unchanged, so the pan moved both by the same vector.
    EXPECT_NEAR((offset - offset0).length(), 0, 1e-3);
    EXPECT_FALSE(Viewer()->testAttribute(Qt::WA_SetCursor)) << "the cursor back to the default";
}

TEST_F(SceneCameraTest, ButtonsShowTheirCursors) {
    std::vector<int> asked;
    // Slot 1 is asked for on a right press and slot 2 on a left press; the ScreenCursor callback
    // records each request.
    Frame->ScreenCursor = [&](int Slot) {
        asked.push_back(Slot);
        return QCursor(Slot == 1 ? Qt::CrossCursor : Qt::PointingHandCursor);
    };
    Mouse(QEvent::MouseButtonPress, {50, 50}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(Viewer()->cursor().shape(), Qt::CrossCursor);
    Mouse(QEvent::MouseButtonRelease, {50, 50}, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(Viewer()->testAttribute(Qt::WA_SetCursor));
    Mouse(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(Viewer()->cursor().shape(), Qt::PointingHandCursor);
    Mouse(QEvent::MouseButtonRelease, {50, 50}, Qt::LeftButton, Qt::NoButton);
    // Ctrl with the left button keeps the cursor.
    Mouse(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    // With Ctrl held the left press asks for no cursor, so exactly two requests are recorded in
    // all.
    EXPECT_FALSE(Viewer()->testAttribute(Qt::WA_SetCursor));
    Mouse(QEvent::MouseButtonRelease, {50, 50}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
}

TEST_F(SceneCameraTest, FingersZoomAndPanAlsoWhileFollowingTheTool) {
    Frame->SetFollowTool(true);
    EXPECT_TRUE(Frame->FollowTool());
    const QVector3D camera0 = Frame->Camera()->Position();
    Drag(Qt::RightButton, {160, 120}, {100, 60});
    // Following the tool blocks the right-button pan, while the touch pan below still works.
    EXPECT_EQ(Frame->Camera()->Position(), camera0) << "no mouse pan while following the tool";

    const QVector3D target0 = Frame->CameraTarget()->AbsolutePosition();
    const QPointF start = Pixel(target0);
    QPointF a(100, 120), b(200, 120);
    Touch(QEvent::TouchBegin, {{a, QEventPoint::Pressed}});
    Touch(QEvent::TouchUpdate, {{a, QEventPoint::Stationary}, {b, QEventPoint::Pressed}});
    // Sideways only: nothing moves yet.
    for (int i = 0; i < 4; ++i) {
        a += QPointF(5, 0);
        b += QPointF(5, 0);
        Touch(QEvent::TouchUpdate, {{a, QEventPoint::Updated}, {b, QEventPoint::Updated}});
    }
    EXPECT_EQ(Frame->Camera()->Position(), camera0);
    // Then down as well: the whole motion at once.
    a += QPointF(0, 7);
    b += QPointF(0, 7);
    // The 7 px downward step releases the held-back 20 px together with it, so the target lands 20
    // px right and 7 px down.
    Touch(QEvent::TouchUpdate, {{a, QEventPoint::Updated}, {b, QEventPoint::Updated}});
    const QPointF now = Pixel(target0);
    EXPECT_NEAR(now.x(), start.x() + 20, 0.05);
    EXPECT_NEAR(now.y(), start.y() + 7, 0.05);

    // Spreading the fingers by 120 px: one notch closer.
    const float d0 = Distance();
    a -= QPointF(60, 0);
    b += QPointF(60, 0);
    // The fingers go from 100 px apart to 220 px apart; that gap growth of 120 px counts as one
    // wheel notch, 1/1.3.
    Touch(QEvent::TouchUpdate, {{a, QEventPoint::Updated}, {b, QEventPoint::Updated}});
    EXPECT_NEAR(Distance() / d0, 1 / 1.3f, 1e-4);
    Touch(QEvent::TouchEnd, {{a, QEventPoint::Released}, {b, QEventPoint::Released}});
}

TEST_F(SceneCameraTest, OneFingerOrbitsLikeTheLeftButton) {
    Frame->SetViewMode(scvm_Front);
    const float azimuth0 = AzimuthDegrees(*Frame->Camera());
    const QPointF a(160, 120), b(140, 120);
    Touch(QEvent::TouchBegin, {{a, QEventPoint::Pressed}});
    // A single finger moving 20 px left turns the azimuth by 20 degrees, the same rate as the
    // left-button drag.
    Touch(QEvent::TouchUpdate, {{b, QEventPoint::Updated}});
    Touch(QEvent::TouchEnd, {{b, QEventPoint::Released}});
    EXPECT_NEAR(AzimuthDegrees(*Frame->Camera()) - azimuth0, 20, 1e-2);
}

TEST_F(SceneCameraTest, ShiftCtrlLeftPicksAMachinePartOrClears) {
    TVMManager* vm = Frame->VMManager();
    std::vector<QUuid> events;
    vm->OnPickedPartChange = [&](TVMManager*, const QUuid& UID) { events.push_back(UID); };
    ASSERT_TRUE(vm->PartAdd(mptp_Fixed, WriteBox(QStringLiteral("part.stl"), {-20, -20, -20}, {20, 20, 20})));
    const TMachinePartInfo part = vm->MachinePartsList().GetParts(mptp_Fixed, 0);
    Frame->SetViewMode(scvm_ISO);
    // Applies pending settings so the ISO camera is in place before the origin is projected to a
    // pixel.
    Apply();
    const QPoint centre = Pixel(QVector3D(0, 0, 0)).toPoint();
    const Qt::KeyboardModifiers keys = Qt::ShiftModifier | Qt::ControlModifier;
    // Picking needs both Shift and Ctrl held on press and release.
    auto click = [&](QPoint At) {
        Mouse(QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton, keys);
        Mouse(QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton, keys);
    };

    click(centre);
    ASSERT_NE(vm->PickedPart(), nullptr);
    EXPECT_EQ(vm->PickedPart(), part.Mesh);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), part.PartUID);
    EXPECT_TRUE(vm->SectionBox(0)->Visible());

    // Without Shift and Ctrl nothing is picked or cleared.
    Mouse(QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {2, 2}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(vm->PickedPart(), part.Mesh);

    // A click on empty background at (2, 2) clears the pick, reports a null UID and hides section
    // box 0.
    click({2, 2});
    EXPECT_EQ(vm->PickedPart(), nullptr);
    EXPECT_TRUE(events.back().isNull());
    EXPECT_FALSE(vm->SectionBox(0)->Visible());

    // The work piece between the camera and the part takes the pick: cleared.
    click(centre);
    ASSERT_EQ(vm->PickedPart(), part.Mesh);
    // The piece's centre (150, -75, 75) is half-way along the line from the origin to the ISO
    // camera at (300, -150, 150), so it covers the part's centre pixel.
    Frame->LoadModel(WriteBox(QStringLiteral("piece.stl"), {140, -80, 70}, {160, -70, 80}));
    ASSERT_TRUE(Frame->ModelVisible());
    EXPECT_EQ(Frame->PickObject(centre.x(), centre.y()), Frame->Model());
    click(centre);
    EXPECT_EQ(vm->PickedPart(), nullptr);
}
