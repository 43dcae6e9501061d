// The view states between the settings file and the live 3D view.

#include "ZcTestEnv.h"

#include "osDesktopViewStates.h"
#include "osGLSceneFrame.h"
#include "osXMLMemento.h"

#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

using States = TGLSceneFrameInitPendingStates;

// Every field away from the view's own start, except the machine: without a machine
// model the view keeps it shown.
States Chosen() {
    States s;
    s.MCSOriginVisible = false;
    s.WCSOriginVisible = true;
    s.FollowTool = true;
    s.OriginArrowsMode = gloa_BottomLeft;
    s.WorkExtentsVisible = true;
    s.JointsLimitsVisible = true;
    s.GridVisible = false;
    s.MachineVisible = true;
    s.ToolVisible = false;
    s.TCPAxesReferenceVisible = true;
    s.RotaryGuideAVisible = true;
    s.RotaryGuideBVisible = false;
    s.RotaryGuideCVisible = true;
    s.GridTransparency = 15;
    s.ModelTransparency = 25;
    s.MachineTransparency = 35;
    s.ToolTransparency = 45;
    return s;
}

class ViewStatesScene : public ::testing::Test {
protected:
    void SetUp() override {
        View = std::make_unique<TGLSceneFrame>();
        View->setWindowFlag(Qt::FramelessWindowHint);
        View->setGeometry(0, 0, 320, 240);
        View->show();
        ASSERT_TRUE(
            zctest::WaitUntil([&] { return View->windowHandle() && View->windowHandle()->isExposed(); }));
        // Work extents show only when there are some.
        View->SetWorkExtentsMaxX(100);
    }
    std::unique_ptr<TGLSceneFrame> View;
};

} // namespace

TEST_F(ViewStatesScene, AppliedStatesAreWhatTheViewShows) {
    const States chosen = Chosen();
    ASSERT_NE(States::FromView(*View), chosen);
    chosen.ApplyTo(*View);
    EXPECT_EQ(States::FromView(*View), chosen);
}

// What the file keeps is the view at closing, not what was loaded at the start.
TEST_F(ViewStatesScene, TheFileKeepsTheLiveViewNotWhatWasLoaded) {
    Chosen().ApplyTo(*View);
    View->SetGridVisible(true);
    View->SetToolTransparency(90);
    View->SetOriginArrowsMode(gloa_TopRight);

    const IMementoPtr root = CreateMemento(QStringLiteral("zelvane_cnc"));
    const IMementoPtr node = root->CreateChild(QLatin1String(kViewStatesElementName));
    States::FromView(*View).SaveToMemento(*node);
    States reread;
    reread.Init();
    reread.LoadFromMemento(*node);

    States expected = Chosen();
    expected.GridVisible = true;
    expected.ToolTransparency = 90;
    expected.OriginArrowsMode = gloa_None;
    EXPECT_EQ(reread, expected);
}
