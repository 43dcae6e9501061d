// Who feeds the position log: the shown 3D view on its own timer, the desktop's refresh
// tick only while the view does not (hidden, or its timer stopped by a compilation).

#include "ZcTestEnv.h"

#include "osClock.h"
#include "osDesktopSceneFeed.h"
#include "osGLSceneFrame.h"
#include "osGLSceneViewer.h"
#include "osIPositionSink.h"

#include <gtest/gtest.h>
#include <QTimer>
#include <QWindow>

#include <array>
#include <memory>
#include <vector>

namespace {

class TFixedMachine : public ISceneFeedMachine {
public:
    TStateMachine StateMachine() const override { return smIdle; }
    int32_t JointPosition(int Index) const override { return 1000 * (Index + 1); }
    int32_t Offset(int) const override { return 0; }
    int32_t ToolOffset(int) const override { return 0; }
    int32_t ToolIDInUse() const override { return 0; }
    const TNGCTools* Tools() const override { return nullptr; }
};

class TCountingSink : public IPositionSink {
public:
    void SetJoints(double X, double Y, double Z, double A, double B, double C) override {
        Calls.push_back({X, Y, Z, A, B, C});
    }
    std::vector<std::array<double, 6>> Calls;
};

TEST(SceneFeedView, TheRefreshFeedsTheLogOnlyWhileTheViewDoesNot) {
    UseManualClock();
    TFixedMachine machine;
    auto view = std::make_unique<TGLSceneFrame>();
    TDesktopSceneFeed feed(nullptr, view.get());
    feed.SetMachine(&machine);
    auto owned = std::make_unique<TCountingSink>();
    TCountingSink* sink = owned.get();
    feed.SetPositionSink(std::move(owned));
    feed.AttachToView();

    view->setWindowFlag(Qt::FramelessWindowHint);
    view->setGeometry(0, 0, 320, 240);
    view->show();
    ASSERT_TRUE(zctest::WaitUntil([&] {
        return view->windowHandle() && view->windowHandle()->isExposed() && view->GLSceneViewer()->isValid();
    }));
    view->UpdateTimer()->start();

    // Shown and running: the view's own cycle hands the positions; the tick does not.
    sink->Calls.clear();
    feed.UpdatePositionLog();
    EXPECT_TRUE(sink->Calls.empty());
    view->UpdateTimerTimer();
    ASSERT_FALSE(sink->Calls.empty());
    EXPECT_EQ(sink->Calls.back(), (std::array<double, 6>{1, 2, 3, 4, 5, 6}));

    // A compilation stops the view's timer: the tick takes over.
    view->UpdateTimer()->stop();
    sink->Calls.clear();
    feed.UpdatePositionLog();
    EXPECT_EQ(sink->Calls.size(), 1u);

    // Hidden with its timer running, the view's cycle does nothing: the tick feeds.
    view->UpdateTimer()->start();
    view->hide();
    sink->Calls.clear();
    view->UpdateTimerTimer();
    EXPECT_TRUE(sink->Calls.empty());
    feed.UpdatePositionLog();
    EXPECT_EQ(sink->Calls.size(), 1u);

    feed.DetachFromView();
    view.reset();
    UseRealClock();
}

} // namespace
