// What a 3D scan shows in the view, probed in the pixels: the live points (square, drawn as
// they are appended, only the new tail sent to the GPU), the edges of the scan area box,
// the scan mesh in full spectrum (violet at its lowest node, red at its highest) and in
// one colour, seen from both sides, and the laser beam under the scan probe.

#include "ZcSceneFrameFixture.h"

#include "osGLScene.h"
#include "osGLSceneObjects.h"
#include "osScan3DManager.h"
#include "osScan3DSceneView.h"
#include "osScan3DStore.h"

#include <QImage>

#include <cmath>
#include <functional>

namespace {

TRGBA ToRGBA(TColor C) {
    return TRGBA{uint8_t(C & 0xFF), uint8_t((C >> 8) & 0xFF), uint8_t((C >> 16) & 0xFF), 255};
}

QColor ToQColor(TRGBA C) {
    return QColor(C.R, C.G, C.B);
}

class Scan3DPixelsTest : public SceneFrameFixture {
protected:
    void SetUp() override {
        SceneFrameFixture::SetUp();
        ShowFrame();
        // Nothing but the scan objects on a plain background.
        Frame->BeginUpdate();
        Frame->SetBackgroundColor(Background);
        Frame->SetGridVisible(false);
        Frame->SetMCSOriginVisible(false);
        Frame->SetWCSOriginVisible(false);
        Frame->SetToolVisible(false);
        Frame->EndUpdate();
    }

    // Looks at Target from Offset away.
    void LookAt(const QVector3D& Target, const QVector3D& Offset, const QVector3D& Up) {
        Frame->CameraTarget()->SetPosition(Target);
        Frame->Camera()->SetPosition(Target + Offset);
        Frame->Camera()->SetUp(Up);
    }
    void LookDownOn(const QVector3D& Target) { LookAt(Target, QVector3D(0, 0, 300), QVector3D(0, 1, 0)); }

    QImage Grab() { return Frame->GLSceneViewer()->grabFramebuffer(); }
    uint64_t BytesSent() const { return Frame->GLSceneViewer()->VertexBytesSent(); }

    // The pixels within Radius of where P shows that pass Test.
    int CountAround(const QImage& Image, const QVector3D& P, int Radius,
                    const std::function<bool(const QColor&)>& Test) const {
        const QPoint c = Pixel(P).toPoint();
        int n = 0;
        for (int dy = -Radius; dy <= Radius; ++dy)
            for (int dx = -Radius; dx <= Radius; ++dx) {
                const QPoint q = c + QPoint(dx, dy);
                n += Image.rect().contains(q) && Test(Image.pixelColor(q));
            }
        return n;
    }
    static std::function<bool(const QColor&)> Near(const QColor& Expected, int Tolerance = 24) {
        return [=](const QColor& C) {
            return std::abs(C.red() - Expected.red()) <= Tolerance &&
                   std::abs(C.green() - Expected.green()) <= Tolerance &&
                   std::abs(C.blue() - Expected.blue()) <= Tolerance;
        };
    }

    // The scan mesh built by the scan manager from a probe scan of (Cells + 1) lines of
    // (Cells + 1) samples, Step mm apart from the origin, each sample at Height (mm) of its
    // node; in full spectrum coloured by height (lowest violet, highest red), else MeshColor.
    void SetScanMesh(int Cells, float Step, const std::function<float(int, int)>& Height, bool FullSpectrum) {
        TScan3DManager scan;
        const int32_t step = int32_t(std::lround(Step * 1000));
        scan.ScanMode = 1;
        scan.ScanAxis = 0;
        scan.ScanSizeX = scan.ScanSizeY = Cells * step;
        scan.ScanResolutionX = scan.ScanResolutionY = step;
        for (int b = 0; b <= Cells; ++b)
            for (int a = 0; a <= Cells; ++a)
                scan.ScanData()->AddData(
                    0, TScan3DBlockData{a * step, b * step, int32_t(std::lround(Height(a, b) * 1000))});
        scan.SetScanMeshColorMode(FullSpectrum ? sccm_FullSpectrum : sccm_FixedColor);
        scan.SetScanMeshColor(MeshColor);
        TScan3DSceneView view(TScan3DSceneObjects::FromSceneFrame(*Frame));
        ASSERT_TRUE(scan.CreateMesh(&view, true, scfm_None));
        ASSERT_TRUE(Frame->ScanMesh()->Visible());
    }

    static constexpr TColor Background = 0x404040;
    // A teal of its own hue, away from the spectrum's ends.
    static constexpr TColor MeshColor = 0xA08020;
};

// The hue in degrees, and whether the colour has one at all.
bool Hue(const QColor& C, int& Degrees) {
    Degrees = C.toHsv().hsvHue();
    return Degrees >= 0 && C.toHsv().hsvSaturation() > 100;
}

TEST_F(Scan3DPixelsTest, LivePointsAreSquareInTheirColours) {
    TGLPoints& points = *Frame->ScanPoints();
    // As a scan starts its live points.
    points.SetStyle(psSquare);
    points.SetDepthWrite(true);
    points.Clear();
    points.Reserve(100);
    points.SetSize(9);
    const QVector3D p(10, 20, 0), q(-15, 5, 0);
    points.AddPoint(p.x(), p.y(), p.z(), TRGBA{255, 0, 0, 255});
    points.AddPoint(q.x(), q.y(), q.z(), TRGBA{0, 0, 255, 255});
    LookDownOn(QVector3D(0, 10, 0));
    QImage image = Grab();
    EXPECT_GE(CountAround(image, p, 1, Near(QColor(255, 0, 0))), 9);
    EXPECT_GE(CountAround(image, q, 1, Near(QColor(0, 0, 255))), 9);
    // Nine pixels square (81): its corners are filled, which a round point (about 64)
    // leaves out.
    EXPECT_GE(CountAround(image, p, 5, Near(QColor(255, 0, 0))), 78);
    points.SetStyle(psRound);
    image = Grab();
    EXPECT_LT(CountAround(image, p, 5, Near(QColor(255, 0, 0))), 72);
}

TEST_F(Scan3DPixelsTest, AppendedPointsSendOnlyTheNewTail) {
    TGLPoints& points = *Frame->ScanPoints();
    points.SetStyle(psSquare);
    points.SetSize(3);
    points.Reserve(1000);
    LookDownOn(QVector3D(0, 0, 0));
    // A row of 100 points, sent whole the first time.
    for (int i = 0; i < 100; ++i)
        points.AddPoint(-20 + i * 0.25f, -12, 0, TRGBA{0, 255, 0, 255});
    Grab();
    Grab();
    const uint64_t before = BytesSent();
    const QVector3D tail(15, 12, 0);
    for (int i = 0; i < 10; ++i)
        points.AddPoint(tail.x() + i * 0.1f, tail.y(), tail.z(), TRGBA{255, 0, 0, 255});
    QImage image = Grab();
    EXPECT_EQ(BytesSent() - before, 10 * sizeof(TCNCLinesNode)) << "only the ten new points";
    EXPECT_GT(CountAround(image, tail, 1, Near(QColor(255, 0, 0))), 0) << "the tail is drawn";
    EXPECT_GT(CountAround(image, QVector3D(-20, -12, 0), 1, Near(QColor(0, 255, 0))), 0)
        << "the first points stay";

    // A frame without new points sends nothing.
    const uint64_t idle = BytesSent();
    Grab();
    EXPECT_EQ(BytesSent(), idle);

    // Points that change are sent whole again.
    points.SetColor(TRGBA{0, 0, 255, 255});
    image = Grab();
    EXPECT_EQ(BytesSent() - idle, 110 * sizeof(TCNCLinesNode));
    EXPECT_GT(CountAround(image, tail, 1, Near(QColor(0, 0, 255))), 0);

    // A new scan empties them; its first points are all that is sent.
    points.Clear();
    const uint64_t cleared = BytesSent();
    points.AddPoint(-15, 8, 0, TRGBA{255, 255, 0, 255});
    image = Grab();
    EXPECT_EQ(BytesSent() - cleared, 1 * sizeof(TCNCLinesNode));
    EXPECT_GT(CountAround(image, QVector3D(-15, 8, 0), 1, Near(QColor(255, 255, 0))), 0);
    EXPECT_EQ(CountAround(image, tail, 2, Near(QColor(0, 0, 255))), 0) << "the old points are gone";

    // Past the room the buffer is made again, with every point in it.
    std::vector<TCNCLinesNode> more(1200, TCNCLinesNode{0, 0, 0, TRGBA{255, 255, 0, 255}});
    more.back() = TCNCLinesNode{18, -8, 0, TRGBA{255, 0, 255, 255}};
    points.AddPoints(more);
    image = Grab();
    EXPECT_GT(CountAround(image, QVector3D(18, -8, 0), 1, Near(QColor(255, 0, 255))), 0);
    EXPECT_GT(CountAround(image, QVector3D(-15, 8, 0), 1, Near(QColor(255, 255, 0))), 0);
    EXPECT_EQ(Frame->GLSceneViewer()->LastGLError(), GLenum(GL_NO_ERROR));
}

TEST_F(Scan3DPixelsTest, AreaBoxEdgesShowInTheBlockColour) {
    // The box as the scan settings draw it: twelve edges from its corner at the position,
    // x 0 to 40, y 0 to 30, z -10 to 0.
    TGLLines& area = *Frame->ScanArea();
    area.DeleteNodes();
    area.SetMode(lmSegments);
    area.SetLineWidth(1);
    area.SetLineColor(TGLColor{1, 0.5f, 0, 1});
    const float x[2] = {0, 40}, y[2] = {0, 30}, z[2] = {-10, 0};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            area.AddNode(x[0], y[i], z[j]);
            area.AddNode(x[1], y[i], z[j]);
            area.AddNode(x[i], y[0], z[j]);
            area.AddNode(x[i], y[1], z[j]);
            area.AddNode(x[i], y[j], z[0]);
            area.AddNode(x[i], y[j], z[1]);
        }
    area.SetPosition(5, -5, 0);
    area.SetVisible(true);
    LookDownOn(QVector3D(25, 10, 0));
    const QColor orange(255, 128, 0);
    QImage image = Grab();
    // The middle of the near X edge and of the far Y edge, and nothing inside the box.
    EXPECT_GT(CountAround(image, QVector3D(25, -5, 0), 1, Near(orange)), 0);
    EXPECT_GT(CountAround(image, QVector3D(45, 10, 0), 1, Near(orange)), 0);
    EXPECT_EQ(CountAround(image, QVector3D(25, 10, 0), 3, Near(orange)), 0);
    area.SetVisible(false);
    image = Grab();
    EXPECT_EQ(CountAround(image, QVector3D(25, -5, 0), 1, Near(orange)), 0);
}

TEST_F(Scan3DPixelsTest, FullSpectrumMeshIsVioletAtItsLowestNodeAndRedAtItsHighest) {
    // Two by two cells of 20 mm rising from the corner at the origin to the far one.
    SetScanMesh(
        2, 20, [](int A, int B) { return float(A + B); }, true);
    LookDownOn(QVector3D(20, 20, 0));
    const QImage image = Grab();
    // Just inside the corners: within a few pixels the colour is the node's.
    const QColor low = image.pixelColor(Pixel(QVector3D(1, 1, 0)).toPoint());
    const QColor high = image.pixelColor(Pixel(QVector3D(39, 39, 4)).toPoint());
    int hue = 0;
    ASSERT_TRUE(Hue(low, hue)) << low.name().toStdString();
    EXPECT_NEAR(hue, 300, 15) << "violet: " << low.name().toStdString();
    ASSERT_TRUE(Hue(high, hue)) << high.name().toStdString();
    EXPECT_TRUE(hue <= 10 || hue >= 350) << "red: " << high.name().toStdString();
    // Halfway up, the spectrum's middle (580 nm): yellow.
    ASSERT_TRUE(Hue(image.pixelColor(Pixel(QVector3D(20, 20, 2)).toPoint()), hue));
    EXPECT_NEAR(hue, 60, 15);
}

TEST_F(Scan3DPixelsTest, OneColourMeshIsLitInItsColourAndSeenFromBelow) {
    SetScanMesh(
        2, 20, [](int A, int B) { return 0.5f * float(A * B); }, false);
    LookDownOn(QVector3D(20, 20, 0));
    QImage image = Grab();
    const QColor top = image.pixelColor(Pixel(QVector3D(10, 10, 0)).toPoint());
    int hue = 0, expected = 0;
    ASSERT_TRUE(Hue(ToQColor(ToRGBA(MeshColor)), expected));
    ASSERT_TRUE(Hue(top, hue)) << top.name().toStdString();
    EXPECT_NEAR(hue, expected, 8) << top.name().toStdString();
    // The light is above: the lit face is brighter than the colour's ambient share.
    EXPECT_GT(top.blue(), 150);
    // The material's highlight, seen near the light's reflection, lightens the face.
    TGLMaterial shiny = Frame->ScanMesh()->Material();
    shiny.FrontProperties.Specular = TGLColor{1, 1, 1, 1};
    Frame->ScanMesh()->SetMaterial(shiny);
    const QColor highlight = Grab().pixelColor(Pixel(QVector3D(10, 10, 0)).toPoint());
    EXPECT_GT(highlight.red() + highlight.green(), top.red() + top.green() + 80)
        << top.name().toStdString() << " " << highlight.name().toStdString();

    // From below the open surface is still there, not the background.
    LookAt(QVector3D(20, 20, 0), QVector3D(0, 0, -300), QVector3D(0, 1, 0));
    image = Grab();
    const QColor below = image.pixelColor(Pixel(QVector3D(10, 10, 0)).toPoint());
    EXPECT_FALSE(Near(ToQColor(ToRGBA(Background)), 6)(below)) << below.name().toStdString();

    // Hidden, as before a scan is done.
    Frame->ScanMesh()->SetVisible(false);
    LookDownOn(QVector3D(20, 20, 0));
    image = Grab();
    EXPECT_TRUE(
        Near(ToQColor(ToRGBA(Background)), 6)(image.pixelColor(Pixel(QVector3D(10, 10, 0)).toPoint())));
}

TEST_F(Scan3DPixelsTest, LaserBeamRunsDownFromTheScanProbe) {
    Frame->SetOnUpdatePositionsAndToolInfo([](QObject*, TGLSceneAxesPositions& P, TGLSceneToolInfo& T) {
        P.ToolVisible = true;
        P.X = 10;
        P.Y = 0;
        P.Z = 50;
        // The laser's offsets from the spindle.
        P.TX = 5;
        P.TY = 0;
        P.TZ = -2;
        T.Visible = true;
        T.Mode = sctm_ScanAnalog;
        T.LaserBeamHeight = 40;
    });
    Frame->SetToolVisible(true);
    Frame->UpdatePositions(true);
    // From the side: the beam stands from the probe at z 48 down to z 8.
    LookAt(QVector3D(15, 0, 28), QVector3D(0, -300, 0), QVector3D(0, 0, 1));
    QImage image = Grab();
    for (float z : {40.0f, 28.0f, 12.0f})
        EXPECT_GT(CountAround(image, QVector3D(15, 0, z), 1, Near(QColor(255, 0, 0), 40)), 0) << "z " << z;
    EXPECT_EQ(CountAround(image, QVector3D(15, 0, 0), 1, Near(QColor(255, 0, 0), 40)), 0) << "below its end";

    // A shorter beam from the same probe.
    Frame->SetOnUpdatePositionsAndToolInfo([](QObject*, TGLSceneAxesPositions& P, TGLSceneToolInfo& T) {
        P.ToolVisible = true;
        P.X = 10;
        P.Z = 50;
        P.TX = 5;
        P.TZ = -2;
        T.Visible = true;
        T.Mode = sctm_ScanAnalog;
        T.LaserBeamHeight = 10;
    });
    Frame->UpdatePositions(false);
    image = Grab();
    EXPECT_GT(CountAround(image, QVector3D(15, 0, 42), 1, Near(QColor(255, 0, 0), 40)), 0);
    EXPECT_EQ(CountAround(image, QVector3D(15, 0, 28), 1, Near(QColor(255, 0, 0), 40)), 0);
}

} // namespace
