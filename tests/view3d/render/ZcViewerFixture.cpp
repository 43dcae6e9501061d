#include "ZcViewerFixture.h"

#include "ZcTestEnv.h"

#include <QWindow>

#include <cmath>
#include <cstdlib>

void ViewerTest::SetUp() {
    Viewer = std::make_unique<TGLSceneViewer>();
    QMatrix4x4 view;
    view.lookAt(QVector3D(0, 0, EyeZ), QVector3D(0, 0, 0), QVector3D(0, 1, 0));
    QMatrix4x4 projection;
    projection.perspective(45, float(W) / H, 1, 10000);
    Viewer->SetCameraMatrices(view, projection);
    ShowViewer(*Viewer);
}

void ViewerTest::TearDown() {
    Viewer.reset();
}

void ViewerTest::ShowViewer(TGLSceneViewer& V) {
    V.setWindowFlag(Qt::FramelessWindowHint);
    V.setGeometry(0, 0, W, H);
    V.show();
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return V.window()->windowHandle() && V.window()->windowHandle()->isExposed(); }));
}

QImage ViewerTest::Grab() {
    return Viewer->grabFramebuffer();
}

QPoint ViewerTest::Project(const QVector3D& World) const {
    const QVector4D clip = Viewer->ProjectionMatrix() * Viewer->ViewMatrix() * QVector4D(World, 1);
    const float x = (clip.x() / clip.w() + 1) / 2 * W;
    const float y = (1 - clip.y() / clip.w()) / 2 * H;
    return QPoint(int(std::floor(x)), int(std::floor(y)));
}

QColor ViewerTest::PixelAt(const QImage& Image, const QVector3D& World) const {
    return Image.pixelColor(Project(World));
}

::testing::AssertionResult ColorNear(const QColor& Actual, const QColor& Expected, int Tolerance) {
    if (std::abs(Actual.red() - Expected.red()) <= Tolerance &&
        std::abs(Actual.green() - Expected.green()) <= Tolerance &&
        std::abs(Actual.blue() - Expected.blue()) <= Tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << Actual.name().toStdString() << " where "
                                         << Expected.name().toStdString() << " was expected";
}
