// The tool path's layer: while the camera stands still a frame copies the path's lines with
// their depth instead of drawing them again, and a new path can be drawn into the layer over
// a few turns of the event loop; every picture shown equals a frame drawn in one go.

#include "ZcViewerFixture.h"

#include "osToolPathManagerTypes.h"
#include "ZcTestEnv.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

const QColor Background(0, 0, 255);
constexpr TRGBA Red{255, 0, 0, 255};
constexpr TRGBA White{255, 255, 255, 255};
constexpr TRGBA RapidGreen{0, 255, 0, 178};

class PathLayerTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        Viewer->SetBackgroundColor(Background);
        QObject::connect(Viewer.get(), &TGLSceneViewer::AfterRender, [this] { ++Frames; });
        // A yellow block over the middle row, in front of the path.
        Tool = Scene.Objects()->AddNewChild<TGLCube>(QStringLiteral("Tool"));
        Tool->SetCubeSize(20, 20, 20);
        Tool->SetMaterial(Unlit({1, 1, 0, 1}));
        Tool->SetPosition(0, 0, 30);
    }

    // Three groups, a feed row each at y = -40, 0 and 40 (red, white, red), the first with a
    // rapid along y = -60; every feed one block of nodes.
    void HandOver() {
        auto lines = std::make_unique<TToolPathLines>();
        for (int g = 0; g < 3; ++g) {
            auto group = std::make_shared<TToolPathGroup>(3.0f);
            const float y = -40.0f + 40.0f * float(g);
            for (int i = 0; i <= 40; ++i)
                group->Feed.Nodes.Add(-80.0f + 4.0f * float(i), y, 0, g == 1 ? White : Red);
            if (g == 0) {
                group->Fast.Nodes.Add(-80, -60, 0, RapidGreen);
                group->Fast.Nodes.Add(80, -60, 0, RapidGreen);
            }
            Groups.push_back(group);
            lines->Groups.push_back(group);
        }
        Path = static_cast<TGLToolPath*>(
            Scene.Objects()->AddChild(std::make_unique<TGLToolPath>(std::move(lines))));
        Viewer->PrepareBuffers(Path);
    }

    // The same scene drawn in one go by a viewer of its own, every object straight into
    // the picture.
    QImage OneShot() {
        TGLSceneViewer fresh;
        fresh.SetNoLayerForTests(true);
        fresh.SetScene(&Scene);
        fresh.SetBackgroundColor(Viewer->BackgroundColor());
        fresh.setGeometry(0, 0, W, H);
        ShowViewer(fresh);
        return fresh.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }

    // A frame as the event loop paints it.
    void Paint() {
        const int before = Frames;
        Viewer->update();
        ASSERT_TRUE(zctest::WaitUntil([&] { return Frames > before; }));
    }

    // The picture in the widget's buffer, read in the context made current.
    static QImage ReadShown(const TGLSceneViewer& Viewer) {
        QImage image(W, H, QImage::Format_RGBA8888);
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, Viewer.defaultFramebufferObject());
        gl->glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        return image.mirrored().convertToFormat(QImage::Format_RGB32);
    }

    // The picture the widget holds now, without drawing a frame.
    QImage Shown() {
        Viewer->makeCurrent();
        QImage image = ReadShown(*Viewer);
        Viewer->doneCurrent();
        return image;
    }

    // Each frame as it ends: whether it showed the whole scene, and its picture.
    struct TShownFrame {
        bool Whole;
        QImage Image;
    };
    QMetaObject::Connection Record(std::vector<TShownFrame>& Log) {
        return QObject::connect(Viewer.get(), &TGLSceneViewer::AfterRender, [this, &Log] {
            Log.push_back({Viewer->ShowsWholeScene(), ReadShown(*Viewer)});
        });
    }

    static int Differ(const QImage& A, const QImage& B) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                n += A.pixel(x, y) != B.pixel(x, y);
        return n;
    }

    int Frames = 0;
    TGLCube* Tool = nullptr;
    TGLToolPath* Path = nullptr;
    std::vector<std::shared_ptr<TToolPathGroup>> Groups;
};

constexpr size_t FeedNodes = 3 * 41;

} // namespace

// A still camera keeps the path's layer: a frame that moves only the tool (in front of the
// path or behind it) draws none of the path's nodes and shows what a frame drawn in one go
// shows; a change of the camera, the path or the background draws the path again.
TEST_F(PathLayerTest, AFrameWithAStillCameraAndPathDrawsNoPathNodesAgain) {
    HandOver();
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        bool PathAgain;
    };
    const TCase cases[] = {
        {"the tool moves in front", [&] { Tool->SetPosition(30, -40, 30); }, false},
        {"the tool moves behind the path", [&] { Tool->SetPosition(-30, 40, -30); }, false},
        {"the tool goes back to the middle", [&] { Tool->SetPosition(0, 0, 30); }, false},
        {"the camera moves", [&] { Camera->SetPosition(20, 10, 500); }, true},
        {"a group is hidden", [&] { Groups[2]->SetVisible(false); }, true},
        {"the background changes", [&] { Viewer->SetBackgroundColor(QColor(40, 40, 40)); }, true},
    };
    // The first frame draws straight, the second (same camera) into the layer, the third
    // copies it.
    for (int i = 0; i < 3; ++i)
        Grab();
    ASSERT_EQ(Viewer->LineNodesDrawn(), 2u) << "the rapid alone";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        const QImage frame = Grab().convertToFormat(QImage::Format_RGB32);
        const size_t drawn = Viewer->LineNodesDrawn();
        if (c.PathAgain) {
            EXPECT_GT(drawn, 2u);
        } else {
            EXPECT_LE(drawn, 2u);
        }
        EXPECT_EQ(Differ(frame, OneShot()), 0);
        // Settled again: the next frame copies the layer.
        Grab();
        const QImage again = Grab().convertToFormat(QImage::Format_RGB32);
        EXPECT_LE(Viewer->LineNodesDrawn(), 2u);
        EXPECT_EQ(Differ(again, frame), 0);
    }
    // The tool behind a path row stays hidden by it, in front it hides the row.
    Viewer->SetBackgroundColor(Background);
    Tool->SetPosition(0, -40, -30);
    Grab();
    EXPECT_TRUE(ColorNear(PixelAt(Grab(), {0, -40, 0}), Qt::red));
    Tool->SetPosition(0, -40, 30);
    EXPECT_TRUE(ColorNear(PixelAt(Grab(), {0, -40, 0}), Qt::yellow));
}

// With slicing on, a new path under a still camera is drawn a block a turn: the frames
// meanwhile show the picture before it, rapid included, and the first frame after the last
// slice shows the whole path as a frame in one go does, also after a change of the path on
// the way; a grab always shows the whole scene.
TEST_F(PathLayerTest, ANewPathIsDrawnInSlicesAndShownOnlyWhole) {
    Viewer->SetSliceLayer(true);
    Viewer->SetLayerSliceNodesForTests(1);
    Paint();
    Paint();
    const QImage before = Shown();
    ASSERT_TRUE(ColorNear(before.pixelColor(Project({0, 0, 30})), Qt::yellow));

    for (const bool changeOnTheWay : {false, true}) {
        SCOPED_TRACE(changeOnTheWay ? "a group hidden on the way" : "unchanged");
        std::vector<TShownFrame> frames;
        const QMetaObject::Connection recording = Record(frames);
        HandOver();
        int turnsPending = 0;
        QTimer turns;
        QObject::connect(&turns, &QTimer::timeout, [&] {
            if (!Viewer->LayerPending())
                return;
            if (++turnsPending == 1 && changeOnTheWay) {
                Groups[1]->SetVisible(false);
                Viewer->update();
            }
        });
        turns.start(0);
        Viewer->update();
        ASSERT_TRUE(zctest::WaitUntil(
            [&] { return !frames.empty() && frames.back().Whole && !Viewer->LayerPending(); }));
        turns.stop();
        QObject::disconnect(recording);
        EXPECT_GE(turnsPending, 2);
        // Until the first whole frame the picture before; from it on the whole path.
        const auto first =
            std::find_if(frames.begin(), frames.end(), [](const TShownFrame& F) { return F.Whole; });
        ASSERT_NE(first, frames.begin()) << "the first frame after the hand-over shows the picture before";
        for (auto f = frames.begin(); f != first; ++f)
            EXPECT_EQ(Differ(f->Image, before), 0) << "frame " << (f - frames.begin());
        const QImage oneShot = OneShot();
        EXPECT_TRUE(ColorNear(oneShot.pixelColor(Project({-50, 40, 0})), Qt::red));
        for (auto f = first; f != frames.end(); ++f) {
            EXPECT_TRUE(f->Whole);
            EXPECT_EQ(Differ(f->Image, oneShot), 0) << "frame " << (f - frames.begin());
        }
        // Nothing of the path is drawn again for a frame that changes nothing.
        Paint();
        EXPECT_LE(Viewer->LineNodesDrawn(), 2u);
        Scene.Objects()->DeleteChild(Path);
        Groups.clear();
        Paint();
        Paint();
        ASSERT_EQ(Differ(Shown(), before), 0);
    }

    // A grab while the slices go on draws the whole path.
    HandOver();
    QImage grabbed;
    size_t drawn = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (!Viewer->LayerPending() || !grabbed.isNull())
            return;
        grabbed = Grab().convertToFormat(QImage::Format_RGB32);
        drawn = Viewer->LineNodesDrawn();
    });
    turn.start(0);
    Viewer->update();
    ASSERT_TRUE(zctest::WaitUntil([&] { return !grabbed.isNull(); }));
    turn.stop();
    EXPECT_FALSE(Viewer->LayerPending());
    EXPECT_GE(drawn, FeedNodes);
    EXPECT_EQ(Differ(grabbed, OneShot()), 0);
}
