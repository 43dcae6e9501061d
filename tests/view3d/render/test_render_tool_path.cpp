// The tool path as the view draws it: feed strips opaque in their node colours, jumps
// invisible and without depth, rapids blended, hidden groups skipped, 16 bytes a node on
// the GPU, and the buffers filled again when the widget gets a new context.

#include "ZcViewerFixture.h"

#include "osToolPathManagerTypes.h"
#include "ZcTestEnv.h"

#include <QOpenGLContext>
#include <QWidget>
#include <QWindow>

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

TEST_F(ToolPathTest, BuffersAreFilledAgainInANewContext) {
    Viewer->SetBackgroundColor(Background);
    HandOver();
    ASSERT_TRUE(ColorNear(PixelAt(Grab(), {0, 0, 0}), Qt::red));
    bool destroyed = false;
    QObject::connect(Viewer->context(), &QOpenGLContext::aboutToBeDestroyed, [&] { destroyed = true; });
    // Moving the widget into another window gives it a new context.
    QWidget host;
    host.setGeometry(0, 0, W, H);
    Viewer->setParent(&host);
    Viewer->setGeometry(0, 0, W, H);
    Viewer->show();
    ShowViewer(host);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(ColorNear(PixelAt(Grab(), {0, 0, 0}), Qt::red));
    Viewer->setParent(nullptr);
}
