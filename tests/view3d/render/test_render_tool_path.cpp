// The tool path as the view draws it: feed strips opaque in their node colours, jumps
// invisible and without depth, rapids blended, hidden groups skipped, 16 bytes a node on
// the GPU, and the buffers kept when the widget moves to another window.

#include "ZcViewerFixture.h"

#include "osToolPathManagerTypes.h"
#include "ZcTestEnv.h"

#include <QOpenGLContext>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {

const QColor Background(0, 0, 255);
constexpr TRGBA Red{255, 0, 0, 255};
constexpr TRGBA White{255, 255, 255, 255};
constexpr TRGBA RapidGreen{0, 255, 0, 178}; // alpha 0.7, as the manager writes it

class ToolPathTest : public ViewerTest {
protected:
    // Group 1: a feed along y = 0, an invisible jump up x = 50 and a feed back along
    // y = 40; its rapid along y = -40. Group 2: a feed along y = 80.
    void HandOver() {
        auto lines = std::make_unique<TToolPathLines>();
        First = std::make_shared<TToolPathGroup>(3.0f);
        First->Feed.Nodes.Add(-50, 0, 0, Red);
        First->Feed.Nodes.Add(50, 0, 0, Red);
        First->Feed.Nodes.Add(50, 0, 0, TransparentBlack);
        First->Feed.Nodes.Add(50, 40, 0, TransparentBlack);
        First->Feed.Nodes.Add(50, 40, 0, Red);
        First->Feed.Nodes.Add(-50, 40, 0, Red);
        First->Fast.Nodes.Add(-50, -40, 0, RapidGreen);
        First->Fast.Nodes.Add(50, -40, 0, RapidGreen);
        Second = std::make_shared<TToolPathGroup>(3.0f);
        Second->Feed.Nodes.Add(-50, 80, 0, White);
        Second->Feed.Nodes.Add(50, 80, 0, White);
        lines->Groups = {First, Second};
        Path = static_cast<TGLToolPath*>(
            Scene.Objects()->AddChild(std::make_unique<TGLToolPath>(std::move(lines))));
        Viewer->PrepareBuffers(Path);
    }

    std::shared_ptr<TToolPathGroup> First;
    std::shared_ptr<TToolPathGroup> Second;
    TGLToolPath* Path = nullptr;
};

} // namespace

TEST_F(ToolPathTest, FeedStripsShowTheirColourAndJumpsLeaveTheBackground) {
    Viewer->SetBackgroundColor(Background);
    HandOver();
    const QImage frame = Grab();
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 0, 0}), Qt::red));
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 40, 0}), Qt::red));
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 80, 0}), Qt::white));
    // The jump from (50, 0) to (50, 40) draws nothing.
    EXPECT_TRUE(ColorNear(PixelAt(frame, {50, 20, 0}), Background));
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 20, 0}), Background));
}

TEST_F(ToolPathTest, RapidsBlendAtTheirAlphaOverTheBackground) {
    Viewer->SetBackgroundColor(Background);
    HandOver();
    const QColor c = PixelAt(Grab(), {0, -40, 0});
    const double a = 178 / 255.0;
    EXPECT_TRUE(ColorNear(c, QColor(0, int(255 * a + 0.5), int(255 * (1 - a) + 0.5)), 3));
}

TEST_F(ToolPathTest, JumpsWriteNoDepth) {
    // A rapid drawn after the feeds, behind a jump, still shows through it.
    Viewer->SetBackgroundColor(Background);
    auto lines = std::make_unique<TToolPathLines>();
    auto group = std::make_shared<TToolPathGroup>(3.0f);
    group->Feed.Nodes.Add(-50, 0, 10, TransparentBlack);
    group->Feed.Nodes.Add(50, 0, 10, TransparentBlack);
    group->Fast.Nodes.Add(0, -50, 0, RapidGreen);
    group->Fast.Nodes.Add(0, 50, 0, RapidGreen);
    lines->Groups = {group};
    Scene.Objects()->AddChild(std::make_unique<TGLToolPath>(std::move(lines)));
    const QColor c = PixelAt(Grab(), {0, 0, 0});
    EXPECT_GT(c.green(), 150) << c.name().toStdString();
}

TEST_F(ToolPathTest, HiddenGroupDrawsNothingAndKeepsItsBuffers) {
    Viewer->SetBackgroundColor(Background);
    HandOver();
    Second->SetVisible(false);
    const size_t bytes = Viewer->BufferBytes(Path);
    EXPECT_TRUE(ColorNear(PixelAt(Grab(), {0, 80, 0}), Background));
    EXPECT_EQ(Viewer->BufferBytes(Path), bytes);
    Second->SetVisible(true);
    EXPECT_TRUE(ColorNear(PixelAt(Grab(), {0, 80, 0}), Qt::white));
    // The first group's rapid goes with its feed.
    First->SetVisible(false);
    const QImage frame = Grab();
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 0, 0}), Background));
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, -40, 0}), Background));
}

TEST_F(ToolPathTest, HandOverFillsSixteenBytesANodeBeforeTheFirstFrame) {
    HandOver();
    EXPECT_EQ(Viewer->BufferBytes(Path), (6 + 2 + 2) * sizeof(TCNCLinesNode));
}

TEST_F(ToolPathTest, RemovedPathFreesItsBuffers) {
    Viewer->SetBackgroundColor(Background);
    HandOver();
    Grab();
    Scene.Objects()->DeleteChild(Path);
    EXPECT_TRUE(ColorNear(PixelAt(Grab(), {0, 0, 0}), Background));
    EXPECT_EQ(Viewer->BufferBytes(Scene.Objects()), 0u);
}

TEST_F(ToolPathTest, AWidgetMovedToAnotherWindowKeepsItsContextAndBuffers) {
    Viewer->SetBackgroundColor(Background);
    HandOver();
    ASSERT_TRUE(ColorNear(PixelAt(Grab(), {0, 0, 0}), Qt::red));
    bool destroyed = false;
    QObject::connect(Viewer->context(), &QOpenGLContext::aboutToBeDestroyed, [&] { destroyed = true; });
    // The view draws offscreen: another window is no new context, nothing is uploaded again.
    const size_t bytes = Viewer->BufferBytes(Path);
    QWidget host;
    host.setGeometry(0, 0, W, H);
    Viewer->setParent(&host);
    Viewer->setGeometry(0, 0, W, H);
    Viewer->show();
    ShowViewer(host);
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(ColorNear(PixelAt(Grab(), {0, 0, 0}), Qt::red));
    EXPECT_EQ(Viewer->BufferBytes(Path), bytes);
    Viewer->setParent(nullptr);
}

namespace {

// A feed strip along a wave over x = -100 .. 100 of Nodes nodes, invisible from x = -10 to
// x = 10 (a jump), as one group of a path.
TGLToolPath* AddWave(TGLScene& Scene, int Nodes) {
    auto lines = std::make_unique<TToolPathLines>();
    auto group = std::make_shared<TToolPathGroup>(1.0f);
    TToolPathNodeArray& feed = group->Feed.Nodes;
    bool jumped = false;
    for (int i = 0; i < Nodes; ++i) {
        const float x = -100 + 200.0f * float(i) / float(Nodes - 1);
        const float y = 30 * std::sin(x / 15);
        if (x > -10 && !jumped) {
            const TCNCLinesNode last = feed.Last();
            feed.Add(last.X, last.Y, last.Z, TransparentBlack);
            const float to = 10;
            feed.Add(to, 30 * std::sin(to / 15), 0, TransparentBlack);
            jumped = true;
        }
        if (x > -10 && x < 10)
            continue;
        feed.Add(x, y, 0, Red);
    }
    lines->Groups = {group};
    return static_cast<TGLToolPath*>(
        Scene.Objects()->AddChild(std::make_unique<TGLToolPath>(std::move(lines))));
}

} // namespace

// Nodes closer on the screen than half a pixel: the strip draws a coarser level of them,
// with the pixels of all its nodes (a line moved by less than half a pixel) and its jump
// still invisible; the same strip with nodes a few pixels apart draws them all.
TEST_F(ViewerTest, FineStripsDrawCoarserLevelsWithTheSamePixels) {
    Viewer->SetBackgroundColor(Background);
    struct TCase {
        const char* Name;
        int Nodes;
        bool Coarser;
    };
    const TCase cases[] = {{"nodes far below a pixel apart", 40000, true},
                           {"nodes pixels apart", 300, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLToolPath* path = AddWave(Scene, c.Nodes);
        Viewer->SetAllNodesForTests(true);
        const QImage all = Grab();
        const size_t allNodes = Viewer->LineNodesDrawn();
        Viewer->SetAllNodesForTests(false);
        const QImage coarser = Grab();
        const size_t drawn = Viewer->LineNodesDrawn();
        if (c.Coarser) {
            EXPECT_LT(drawn * 4, allNodes);
        } else {
            EXPECT_EQ(drawn, allNodes);
        }
        int lit = 0, differ = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                lit += all.pixelColor(x, y) != Background;
                differ += all.pixelColor(x, y) != coarser.pixelColor(x, y);
            }
        ASSERT_GT(lit, 100);
        // Edge pixels of a line half a pixel off may flip; nothing else.
        EXPECT_LE(differ, lit / 20) << differ << " of " << lit;
        // The jump's middle, on and beside the wave.
        for (const float y : {0.0f, 3.0f, -3.0f})
            EXPECT_TRUE(ColorNear(PixelAt(coarser, {0, y, 0}), Background));
        EXPECT_TRUE(ColorNear(PixelAt(coarser, {-50, 30 * std::sin(-50.0f / 15), 0}), Qt::red));
        Scene.Objects()->DeleteChild(path);
    }
}
