// The plasma work page: its MAIN column, the scope and MDI sharing the bottom area, the 3D
// view laid over the CNC information, the captions, the enabling kept while compiling, a
// settings change that closes the scope, and the plasma panel in the CNC information.

#include "ManagerFixture.h"
#include "ZcStubDesktopManager.h"

#include "osAggButtons.h"
#include "osCNCInfoFrame.h"
#include "osControllerSettings.h"
#include "osMDICommandsFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPlasmaControlsFrame.h"
#include "osPlasmaPlotFrame.h"
#include "osProgramSettings.h"
#include "osUIButtonsManager.h"

#include <gtest/gtest.h>

namespace {

// Records only file opens and view switches; every other request falls to the stub.
class TViewsDesktop : public TStubDesktopManager {
public:
    void FileOpen(TViewMode View) override { Calls << QStringLiteral("FileOpen %1").arg(int(View)); }
    void SetViewMode(TViewMode View) override { Calls << QStringLiteral("SetViewMode %1").arg(int(View)); }
    QStringList Calls;
};

class PlasmaPageTest : public ManagerBoardTest {
public:
    // Every test starts with single homing and with the torch values under which the scope is
    // enabled.
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        manager->ProgramSettings()->HomingButtonType = hbmtSingle;
        SetTorch(1, 2);
    }
    void TearDown() override {
        page.reset();
        ManagerBoardTest::TearDown();
    }
    // Writes the two named board values. The page sees them only after UpdateConfiguration.
    void SetTorch(int Enabled, int Mode) {
        TControllerSettings* board = manager->ControllerSettings();
        board->SetValueByName(std::string_view("PTorchEnabled"), Enabled);
        board->SetValueByName(std::string_view("PTorchHeightControlMode"), Mode);
    }
    void MakePage() {
        page = std::make_unique<TPageProjectWorkPlasmaFrame>(nullptr, *manager, desktop);
        page->resize(1920, 1080);
        page->show();
    }
    std::vector<QAction*> Column() const {
        std::vector<QAction*> actions;
        for (const auto& b : page->ButtonsManager()->Buttons())
            actions.push_back(b ? b->Action() : nullptr);
        return actions;
    }
    // Short name for the page's action, which is null when the page has none.
    QAction* A(TWorkPageAction Action) const { return page->Action(Action); }

    TUIButtonsManagerPurgatoryManager parking;
    TViewsDesktop desktop;
    std::unique_ptr<TPageProjectWorkFrame> page;
};

} // namespace

// Checks the pure rules with no page. A homing type of 9 matches neither known type, so slot 2 is
// empty. The full and single types put HOMING or HOMING ALL there.
TEST(PlasmaPageRules, MainColumnAndCaptions) {
    TWorkPageSettings none;
    none.HomingButtonType = 9; // no homing button
    const TWorkPageButtons b = WorkPageViewButtons(uibw_Main, wpk_WorkPlasma, none);
    const TWorkPageAction expected[WorkPageSlotCount] = {
        wpa_Program,    wpa_Macro,
        wpa_None, // no homing button type
        wpa_Jog,        wpa_Functions,       wpa_ShowMDICommands, wpa_ShowPlasmaScope,
        wpa_Show3DView, wpa_CoordinatesMode, wpa_Analysis};
    for (int i = 0; i < WorkPageSlotCount; ++i)
        EXPECT_EQ(b[i].Action, expected[i]) << i;
    EXPECT_STREQ(b[6].Image, "plasma-scope");
    EXPECT_STREQ(b[7].Image, "show-3d-view");
    // PROGRAM opens a sub-view; the scope toggle does not.
    EXPECT_TRUE(b[0].SubView);
    EXPECT_FALSE(b[6].SubView);
    TWorkPageSettings full;
    full.HomingButtonType = hbmtFull;
    EXPECT_EQ(WorkPageViewButtons(uibw_Main, wpk_WorkPlasma, full)[2].Action, wpa_Homing);
    full.HomingButtonType = hbmtSingle;
    EXPECT_EQ(WorkPageViewButtons(uibw_Main, wpk_WorkPlasma, full)[2].Action, wpa_HomingAll);

    // Both toggles read their state from the last two flags: swapping them swaps HIDE and SHOW.
    EXPECT_EQ(WorkPageActionCaption(wpa_ShowPlasmaScope, false, comdProgram, true, false), "HIDE");
    EXPECT_EQ(WorkPageActionCaption(wpa_ShowPlasmaScope, true, comdProgram, false, true), "SHOW");
    EXPECT_EQ(WorkPageActionCaption(wpa_Show3DView, false, comdProgram, false, true), "HIDE");
    EXPECT_EQ(WorkPageActionCaption(wpa_Show3DView, false, comdProgram, true, false), "SHOW");
    // clang-format off
    const std::pair<TToolPathMode, const char*> suffixes[] = {
        {tpmd_ModelTool, " MT"}, {tpmd_RealTool, " RT"}, {tpmd_RealFeed, " RF"},
        {tpmd_RealVelocity, " RV"}, {tpmd_RealFeedZLevel, " RZ"}};
    // clang-format on
    for (const auto& [mode, suffix] : suffixes)
        EXPECT_EQ(WorkPageToolPathSuffix(mode), suffix);
}

// In machine control and idle, the scope is enabled only once plasma controls are possible, while
// the 3D view is enabled anyway. During compiling, both toggles keep their state; the MDI toggle
// is neither kept nor enabled.
TEST(PlasmaPageRules, ScopeNeedsHeightControlAndBothKeepTheirStateWhileCompiling) {
    TWorkPageState s;
    s.UserControlMode = ucmdMachine;
    s.State = smIdle;
    EXPECT_FALSE(WorkPageActionRule(wpa_ShowPlasmaScope, s, {}).Enabled);
    EXPECT_TRUE(WorkPageActionRule(wpa_Show3DView, s, {}).Enabled);
    s.CanPlasmaControls = true;
    EXPECT_TRUE(WorkPageActionRule(wpa_ShowPlasmaScope, s, {}).Enabled);
    s.InCompiling = true;
    for (TWorkPageAction a : {wpa_ShowPlasmaScope, wpa_Show3DView})
        EXPECT_TRUE(WorkPageActionRule(a, s, {}).Keep) << int(a);
    EXPECT_FALSE(WorkPageActionRule(wpa_ShowMDICommands, s, {}).Keep);
    EXPECT_FALSE(WorkPageActionRule(wpa_ShowMDICommands, s, {}).Enabled);
}

// The plasma page has its own name and view. Slots 6 and 7 hold the scope and 3D toggles. It has
// no WORK action but keeps the 3D switch without a button.
TEST_F(PlasmaPageTest, ScopeAndMDIShareTheBottomArea) {
    MakePage();
    EXPECT_EQ(page->objectName(), "PageProjectWorkPlasmaFrame");
    EXPECT_EQ(page->OwnView(), vwmd_ProjectWorkPlasma);
    EXPECT_EQ(Column()[6], A(wpa_ShowPlasmaScope));
    EXPECT_EQ(Column()[7], A(wpa_Show3DView));
    EXPECT_EQ(A(wpa_ShowWork), nullptr);
    ASSERT_NE(A(wpa_ShowWork3D), nullptr); // kept, with no button
    page->UpdateObjects();
    EXPECT_TRUE(A(wpa_ShowPlasmaScope)->isEnabled());
    QWidget* bottom = page->ContainersAreaRightBottom();

    A(wpa_ShowMDICommands)->trigger();
    EXPECT_TRUE(page->MDIVisible());
    // The scope and the MDI panel are exclusive in the bottom area. MDI sets it to 239 px and the
    // scope to 600 px, and opening one closes the other and flips both captions.
    EXPECT_EQ(bottom->height(), 239);
    A(wpa_ShowPlasmaScope)->trigger();
    EXPECT_TRUE(page->PlotVisible());
    EXPECT_FALSE(page->MDIVisible());
    EXPECT_TRUE(bottom->isVisible());
    EXPECT_EQ(bottom->height(), 600);
    EXPECT_EQ(A(wpa_ShowPlasmaScope)->text(), "HIDE");
    EXPECT_EQ(A(wpa_ShowMDICommands)->text(), "SHOW");
    A(wpa_ShowMDICommands)->trigger();
    EXPECT_TRUE(page->MDIVisible());
    EXPECT_FALSE(page->PlotVisible());
    EXPECT_EQ(bottom->height(), 239);
    EXPECT_EQ(A(wpa_ShowPlasmaScope)->text(), "SHOW");

    // A board that lost its height control closes the open scope with its area.
    A(wpa_ShowPlasmaScope)->trigger();
    ASSERT_TRUE(page->PlotVisible());
    // The new torch values reach the page only through UpdateConfiguration. That call closes the
    // open scope and hides its area. UpdateObjects then disables the scope action, and the plasma
    // panel is hidden.
    SetTorch(1, 1);
    page->UpdateConfiguration();
    EXPECT_FALSE(page->PlotVisible());
    EXPECT_FALSE(bottom->isVisible());
    page->UpdateObjects();
    EXPECT_FALSE(A(wpa_ShowPlasmaScope)->isEnabled());
    // isVisibleTo is measured against the info frame, so the result does not depend on whether the
    // frame itself is shown.
    EXPECT_FALSE(page->CNCInfoFrame()->PlasmaControlsFrame()->isVisibleTo(page->CNCInfoFrame()));
}

// The 3D scene is a sibling of the CNC info frame, with the same geometry. Showing it puts it in
// front and sets its Tag property to 1. Hiding it puts it behind again with Tag 0.
TEST_F(PlasmaPageTest, The3DViewCoversTheCNCInformationAndUncoversIt) {
    MakePage();
    QWidget* scene = page->GLSceneFrameClient();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->objectName(), "GLSceneFrameClient");
    EXPECT_EQ(scene->parentWidget(), page->CNCInfoFrame()->parentWidget());
    EXPECT_EQ(scene->geometry(), page->CNCInfoFrame()->geometry());
    EXPECT_TRUE(page->CNCInfoFrame()->PlasmaControlsFrame()->isVisibleTo(page->CNCInfoFrame()));
    // Qt keeps siblings in stacking order in children(), so a later index means drawn in front.
    const auto order = [&] {
        const QObjectList& children = scene->parentWidget()->children();
        return children.indexOf(scene) > children.indexOf(page->CNCInfoFrame());
    };
    EXPECT_FALSE(order());
    EXPECT_EQ(A(wpa_Show3DView)->text(), "SHOW");
    A(wpa_Show3DView)->trigger();
    EXPECT_TRUE(order()); // in front
    EXPECT_EQ(scene->property("Tag").toInt(), 1);
    EXPECT_EQ(A(wpa_Show3DView)->text(), "HIDE");
    A(wpa_Show3DView)->trigger();
    EXPECT_FALSE(order());
    EXPECT_EQ(scene->property("Tag").toInt(), 0);
    EXPECT_EQ(A(wpa_Show3DView)->text(), "SHOW");
}

// The tool path mode is set and a timer tick run before the captions are refreshed; the caption
// then ends in " RF". A file opened from here passes the plasma view. The kept 3D action still
// asks for the 3D view.
TEST_F(PlasmaPageTest, AnalysisCaptionEndsInTheToolPathModeAndFilesReturnHere) {
    MakePage();
    manager->SetToolPathMode(tpmd_RealFeed);
    manager->UpdateTimerTick();
    page->UpdateCaptions();
    EXPECT_EQ(A(wpa_Analysis)->text(), "ANALYSIS RF");
    page->ExecuteAction(wpa_Program);
    page->ExecuteAction(wpa_FileOpen);
    EXPECT_EQ(desktop.Calls, QStringList{QStringLiteral("FileOpen %1").arg(int(vwmd_ProjectWorkPlasma))});
    page->ExecuteAction(wpa_ShowWork3D);
    EXPECT_EQ(desktop.Calls.last(), QStringLiteral("SetViewMode %1").arg(int(vwmd_ProjectWork3D)));
}

// Starts in the MACRO view with only macro 1 shown, so slot 1 is blank. Showing macro 2 and
// refreshing rebuilds the view in place: MACRO stays current and slot 1 gains macro 2 with its
// hint.
TEST_F(PlasmaPageTest, AMacroMadeVisibleRebuildsTheMacroView) {
    TProgramSettings* settings = manager->ProgramSettings();
    settings->Macro1Visible = true;
    settings->Macro1Hint = QStringLiteral("ONE");
    MakePage();
    page->SetButtonsView(uibw_Macro, false);
    ASSERT_EQ(page->ButtonsView(), uibw_Macro);
    EXPECT_EQ(Column()[1], nullptr);
    settings->Macro2Visible = true;
    settings->Macro2Hint = QStringLiteral("TWO");
    page->UpdateConfiguration();
    EXPECT_EQ(page->ButtonsView(), uibw_Macro);
    EXPECT_EQ(Column()[1], A(wpa_Macro02));
    EXPECT_EQ(A(wpa_Macro02)->text(), "TWO");
}
