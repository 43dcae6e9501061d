/*
 * Builds one scene for every viewer test: a dummy cube at the origin as the camera's target, a
 * camera at (0, 0, 500) aimed at it, and a W x H viewer that is shown and exposed before the test
 * body runs. Grab renders a frame. Project maps a world point through the viewer's matrices to a
 * pixel, PixelAt reads that pixel from a grabbed image, and ColorNear compares colours channel by
 * channel.
 */
#include "ZcViewerFixture.h"

#include "ZcTestEnv.h"

#include <QWindow>

#include <cmath>
#include <cstdlib>

void ViewerTest::SetUp() {
    Target = Scene.Objects()->AddNewChild<TGLDummyCube>(QStringLiteral("CameraTarget"));
    Camera = Scene.Objects()->AddNewChild<TGLCamera>(QStringLiteral("Camera"));
    Camera->SetPosition(0, 0, 500);
    Camera->SetUp(QVector3D(0, 1, 0));
    Camera->SetTargetObject(Target);
    Camera->SetFocalLength(50);
    Camera->SetDepthOfView(10000);
    Scene.SetCurrentCamera(Camera);
    Viewer = std::make_unique<TGLSceneViewer>();
    Viewer->SetScene(&Scene);
    // Sizing the widget to W x H keeps Project's pixel mapping in step with the grabbed frame's
    // size.
    Viewer->setGeometry(0, 0, W, H);
    ShowViewer(*Viewer);
}

void ViewerTest::TearDown() {
    Viewer.reset();
}

void ViewerTest::ShowViewer(QWidget& Widget) {
    Widget.setWindowFlag(Qt::FramelessWindowHint);
    Widget.show();
    // If the wait fails, the test is marked failed but only this helper returns; the caller
    // carries on.
    ASSERT_TRUE(
        zctest::WaitUntil([&] { return Widget.windowHandle() && Widget.windowHandle()->isExposed(); }));
}

QImage ViewerTest::Grab() {
    return Viewer->grabFramebuffer();
}

QPoint ViewerTest::Project(const QVector3D& World) const {
    const QVector4D clip = Viewer->ProjectionMatrix() * Viewer->ViewMatrix() * QVector4D(World, 1);
    // Divides by w, then maps -1..1 onto 0..W. The origin, at clip x 0, lands on pixel column 160.
    const float x = (clip.x() / clip.w() + 1) / 2 * W;
    // Y is flipped so the origin is at the top left. Clip y 0 gives row 120, and a point above the
    // centre gets a smaller row.
    const float y = (1 - clip.y() / clip.w()) / 2 * H;
    return QPoint(int(std::floor(x)), int(std::floor(y)));
}

QColor ViewerTest::PixelAt(const QImage& Image, const QVector3D& World) const {
    return Image.pixelColor(Project(World));
}

// Lighting is off and emission is black, so the diffuse colour is the only colour this material
// sets.
TGLMaterial ViewerTest::Unlit(const TGLColor& Color) {
    TGLMaterial m;
    m.Lighting = false;
    m.FrontProperties.Diffuse = Color;
    m.FrontProperties.Emission = TGLColor{0, 0, 0, 1};
    return m;
}

::testing::AssertionResult ColorNear(const QColor& Actual, const QColor& Expected, int Tolerance) {
    // Alpha is not compared. With the default tolerance of 4, (252, 0, 0) matches red, but (250,
    // 0, 0) does not.
    if (std::abs(Actual.red() - Expected.red()) <= Tolerance &&
        std::abs(Actual.green() - Expected.green()) <= Tolerance &&
        std::abs(Actual.blue() - Expected.blue()) <= Tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << Actual.name().toStdString() << " where "
                                         << Expected.name().toStdString() << " was expected";
}
