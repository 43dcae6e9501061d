// The tool path as the view draws it: feed strips opaque in their node colours, jumps
// invisible, rapids blended, hidden groups skipped, and the buffers filled again when the
// widget gets a new context.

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

// Group 1: a feed along y = 0, an invisible jump up x = 50 and a feed back along y = 40;
// its rapid along y = -40. Group 2 (hidden when asked): a feed along y = 80.
std::unique_ptr<TToolPathLines> MakePath(bool SecondGroupVisible) {
    auto lines = std::make_unique<TToolPathLines>();
    auto first = std::make_shared<TToolPathGroup>(3.0f);
    first->Feed.Nodes.Add(-50, 0, 0, Red);
    first->Feed.Nodes.Add(50, 0, 0, Red);
    first->Feed.Nodes.Add(50, 0, 0, TransparentBlack);
    first->Feed.Nodes.Add(50, 40, 0, TransparentBlack);
    first->Feed.Nodes.Add(50, 40, 0, Red);
    first->Feed.Nodes.Add(-50, 40, 0, Red);
    first->Fast.Nodes.Add(-50, -40, 0, RapidGreen);
    first->Fast.Nodes.Add(50, -40, 0, RapidGreen);
    auto second = std::make_shared<TToolPathGroup>(3.0f);
    second->Feed.Nodes.Add(-50, 80, 0, White);
    second->Feed.Nodes.Add(50, 80, 0, White);
    second->SetVisible(SecondGroupVisible);
    lines->Groups = {first, second};
    return lines;
}

} // namespace

TEST_F(ViewerTest, FeedStripsShowTheirColourAndJumpsLeaveTheBackground) {
    Viewer->SetBackgroundColor(Background);
    auto path = MakePath(true);
    Viewer->SetToolPath(path.get());
    const QImage frame = Grab();
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 0, 0}), Qt::red));
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 40, 0}), Qt::red));
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 80, 0}), Qt::white));
    // The jump from (50, 0) to (50, 40) draws nothing.
    EXPECT_TRUE(ColorNear(PixelAt(frame, {50, 20, 0}), Background));
    // Between the strips only the background.
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 20, 0}), Background));
}

TEST_F(ViewerTest, RapidsBlendAtTheirAlphaOverTheBackground) {
    Viewer->SetBackgroundColor(Background);
    auto path = MakePath(true);
    Viewer->SetToolPath(path.get());
    const QColor c = PixelAt(Grab(), {0, -40, 0});
    const double a = 178 / 255.0;
    EXPECT_TRUE(ColorNear(c, QColor(0, int(255 * a + 0.5), int(255 * (1 - a) + 0.5)), 3));
}

TEST_F(ViewerTest, JumpsWriteNoDepth) {
    // A rapid drawn after the feed, behind the jump's place, still shows through it.
    Viewer->SetBackgroundColor(Background);
    auto lines = std::make_unique<TToolPathLines>();
    auto group = std::make_shared<TToolPathGroup>(3.0f);
    group->Feed.Nodes.Add(-50, 0, 10, TransparentBlack);
    group->Feed.Nodes.Add(50, 0, 10, TransparentBlack);
    group->Fast.Nodes.Add(0, -50, 0, RapidGreen);
    group->Fast.Nodes.Add(0, 50, 0, RapidGreen);
    lines->Groups = {group};
    Viewer->SetToolPath(lines.get());
    const QColor c = PixelAt(Grab(), {0, 0, 0});
    EXPECT_GT(c.green(), 150) << c.name().toStdString();
}

TEST_F(ViewerTest, HiddenGroupDrawsNothingAndShowsAgain) {
    Viewer->SetBackgroundColor(Background);
    auto path = MakePath(false);
    Viewer->SetToolPath(path.get());
    EXPECT_TRUE(ColorNear(PixelAt(Grab(), {0, 80, 0}), Background));
    path->Groups[1]->SetVisible(true);
    EXPECT_TRUE(ColorNear(PixelAt(Grab(), {0, 80, 0}), Qt::white));
    // The hidden first group takes its rapid with it.
    path->Groups[0]->SetVisible(false);
    const QImage frame = Grab();
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 0, 0}), Background));
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, -40, 0}), Background));
}

TEST_F(ViewerTest, NoToolPathDrawsNothing) {
    Viewer->SetBackgroundColor(Background);
    auto path = MakePath(true);
    Viewer->SetToolPath(path.get());
    Viewer->SetToolPath(nullptr);
    EXPECT_EQ(Viewer->ToolPathGpuBytes(), 0u);
    EXPECT_TRUE(ColorNear(PixelAt(Grab(), {0, 0, 0}), Background));
}

TEST_F(ViewerTest, ToolPathTakesSixteenBytesANodeOnTheGpu) {
    auto path = MakePath(true);
    Viewer->SetToolPath(path.get());
    EXPECT_EQ(Viewer->ToolPathGpuBytes(), (6 + 2 + 2) * sizeof(TCNCLinesNode));
}

TEST_F(ViewerTest, ToolPathIsUploadedAgainInANewContext) {
    Viewer->SetBackgroundColor(Background);
    auto path = MakePath(true);
    Viewer->SetToolPath(path.get());
    ASSERT_TRUE(ColorNear(PixelAt(Grab(), {0, 0, 0}), Qt::red));
    bool destroyed = false;
    QObject::connect(Viewer->context(), &QOpenGLContext::aboutToBeDestroyed, [&] { destroyed = true; });
    // Moving the widget into another window gives it a new context.
    QWidget host;
    Viewer->setParent(&host);
    Viewer->setGeometry(0, 0, W, H);
    Viewer->show();
    host.setWindowFlag(Qt::FramelessWindowHint);
    host.setGeometry(0, 0, W, H);
    host.show();
    ASSERT_TRUE(zctest::WaitUntil([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(ColorNear(PixelAt(Grab(), {0, 0, 0}), Qt::red));
    Viewer->setParent(nullptr);
}
