// The simulator page with its widgets over a fake machine control and a real simulator:
// the frames in their regions, what the desktop puts into the two hosts, the playback bar
// centred under the 3D view at any width, the columns and what the buttons call.

#include "ZcPlaybackFakeControl.h"
#include "ZcStubDesktopManager.h"

#include "osAggButtons.h"
#include "osBaseInfoFrame.h"
#include "osCNCMessagesFrame.h"
#include "osCNCSimulatorManager.h"
#include "osDROFrame.h"
#include "osIGCodeEditor.h"
#include "osPageProjectSimulatorFrame.h"
#include "osSimulatorControlsFrame.h"
#include "osUIButtonsManager.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Records each file and view call with the view mode as a number, so a test can see which page
// asked; every Can answer is yes, so the file actions are offered.
class TRecordingDesktop : public TStubDesktopManager {
public:
    void FileOpen(TViewMode View) override { Calls << QStringLiteral("FileOpen %1").arg(int(View)); }
    void FileSaveAs(TViewMode View) override { Calls << QStringLiteral("FileSaveAs %1").arg(int(View)); }
    void LastFiles(TViewMode View) override { Calls << QStringLiteral("LastFiles %1").arg(int(View)); }
    void SetViewMode(TViewMode View) override { Calls << QStringLiteral("SetViewMode %1").arg(int(View)); }
    bool CanFileOpen() override { return true; }
    bool CanFileSaveAs() override { return true; }
    bool CanLastFiles() override { return true; }
    QStringList Calls;
};

// An editor type with nothing added, owned by the fixture and handed to the fake control.
class TCaretEditor final : public TTextGCodeEditor {};

// Builds the page over a fake control, a real simulator with 200 samples, a three-line editor and
// a recording desktop, sized 1920 by 1000 and shown.
class SimulatorPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Line 1 is a comment without samples; lines 2 and 3 move, 100 samples each.
        TCNCAxesData joints, none;
        TCNCCartesianData tcp;
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(sim.Add(2 + i / 100, 1, 0, 0, 0, 1, joints, none, none, none, tcp, 0, 1000));
        editor.SetText(QStringLiteral("(comment)\nG1 X10 F1000\nG1 X20\n"));
        control.Simulator = &sim;
        control.Editor = &editor;
        control.Record.Compiled = true;
        control.Record.EditorEmpty = false;
        // The page is built over control and desktop, so both must outlive it; TearDown destroys
        // it first.
        page = std::make_unique<TPageProjectSimulatorFrame>(nullptr, control, desktop);
        // The page's commands are replaced with recorders, so the analysis actions can be checked
        // for their order without a real analysis.
        TSimulatorPageCommands& c = page->Commands();
        c.SetToolPathMode = [this](TToolPathMode Mode) {
            calls << QStringLiteral("SetToolPathMode %1").arg(Mode);
        };
        c.ExecuteProgramAnalysis = [this] {
            calls << QStringLiteral("ExecuteProgramAnalysis");
            return true;
        };
        page->resize(1920, 1000);
        page->show();
        // Processing events lets the layout run, so the geometry checks see final sizes.
        QApplication::processEvents();
    }
    void TearDown() override { page.reset(); }

    TRecordingDesktop desktop;
    TPlaybackFakeControl control;
    TCNCSimulatorManager sim;
    TCaretEditor editor;
    std::unique_ptr<TPageProjectSimulatorFrame> page;
    QStringList calls;
};

TEST_F(SimulatorPageTest, TheFramesSitInTheirRegionsAndTheHostedViewsAroundThem) {
    // The DRO sits at the top left of the client host, the messages in the right host, the
    // controls and base info in their bottom regions; each region is as tall as its frame.
    EXPECT_EQ(page->DROFrame()->parentWidget(), page->ContainersAreaClient());
    EXPECT_EQ(page->DROFrame()->pos(), QPoint(0, 0));
    EXPECT_EQ(page->CNCMessagesFrame()->parentWidget(), page->ContainersAreaRight());
    EXPECT_EQ(page->SimulatorControlsFrame()->parentWidget(), page->ContainersAreaRightBottom());
    EXPECT_EQ(page->BaseInfoFrame()->parentWidget(), page->ContainersAreaBottom());
    EXPECT_EQ(page->ContainersAreaClientTop()->height(), page->DROFrame()->height());
    EXPECT_EQ(page->ContainersAreaRightBottom()->height(), page->SimulatorControlsFrame()->height());
    EXPECT_EQ(page->ContainersAreaBottom()->height(), page->BaseInfoFrame()->height());
    // The right host takes what is left of the width after the DRO frame and a further 2 pixels.
    EXPECT_EQ(page->ContainersAreaRight()->width(),
              page->ContainersArea()->width() - page->DROFrame()->width() - 2);

    // What the desktop moves in: the editor and the 3D view, laid over the whole host.
    auto* editorView = new QWidget(page->ContainersAreaClient());
    editorView->setGeometry(page->ContainersAreaClient()->rect());
    auto* sceneView = new QWidget(page->ContainersAreaRight());
    sceneView->setGeometry(page->ContainersAreaRight()->rect());
    editorView->show();
    sceneView->show();
    QApplication::processEvents();
    // The client host lays the editor view below the DRO frame and down to its bottom.
    EXPECT_EQ(editorView->y(), page->DROFrame()->height());
    EXPECT_EQ(editorView->height(), page->ContainersAreaClient()->height() - page->DROFrame()->height());
    const QRect right = page->ContainersAreaRight()->rect();
    // The right host lays the 3D view below the messages frame, full width, ending right above the
    // controls region, which closes the host.
    EXPECT_EQ(sceneView->y(), page->CNCMessagesFrame()->height());
    EXPECT_EQ(sceneView->geometry().bottom() + 1, page->ContainersAreaRightBottom()->y());
    EXPECT_EQ(sceneView->width(), right.width());
    EXPECT_EQ(page->ContainersAreaRightBottom()->geometry().bottom(), right.bottom());
}

TEST_F(SimulatorPageTest, ANarrowerWindowKeepsTheControlsCentredUnderThe3DView) {
    auto* sceneView = new QWidget(page->ContainersAreaRight());
    sceneView->show();
    // At each width the controls must stay centred within one pixel at the top of their region,
    // and the 3D view and title panel keep that region's width.
    for (int width : {1920, 1600, 1300}) {
        page->resize(width, 1000);
        QApplication::processEvents();
        const QWidget* controls = page->SimulatorControlsFrame();
        const QWidget* bottom = page->ContainersAreaRightBottom();
        EXPECT_LE(std::abs(controls->geometry().center().x() - bottom->rect().center().x()), 1) << width;
        EXPECT_EQ(controls->y(), 0) << width;
        EXPECT_EQ(sceneView->width(), bottom->width()) << width;
        EXPECT_EQ(page->TitlePanel()->width(), bottom->width()) << width;
    }
}

TEST_F(SimulatorPageTest, TheColumnsSwitchAndTheFileActionsComeBackToThisPage) {
    ASSERT_NE(page->ButtonsManager(), nullptr);
    // The column title starts as MAIN.
    EXPECT_EQ(page->ButtonsViewReport()->text(), QStringLiteral("MAIN"));
    // PROGRAM switches to the program column and its title.
    page->ExecuteAction(spa_Program);
    EXPECT_EQ(page->ButtonsView(), int(sibw_Program));
    EXPECT_EQ(page->ButtonsViewReport()->text(), QStringLiteral("-> PROGRAM"));
    // A file action goes back to the main column, which is why PROGRAM is pressed again before
    // each one.
    page->ExecuteAction(spa_FileOpen);
    EXPECT_EQ(page->ButtonsView(), int(sibw_Main));
    page->ExecuteAction(spa_Program);
    page->ExecuteAction(spa_FileSaveAs);
    page->ExecuteAction(spa_Program);
    page->ExecuteAction(spa_LastFiles);
    // WORK 3D asks the desktop to switch view.
    page->ExecuteAction(spa_ShowWork3D);
    const QString view = QString::number(int(vwmd_ProjectSimulate));
    // The file calls carry vwmd_ProjectSimulate, so the desktop comes back to this page; the view
    // switch carries vwmd_ProjectWork3D.
    EXPECT_EQ(desktop.Calls, (QStringList{"FileOpen " + view, "FileSaveAs " + view, "LastFiles " + view,
                                          QStringLiteral("SetViewMode %1").arg(int(vwmd_ProjectWork3D))}));
    // The caption shows a single ampersand and a line break.
    EXPECT_EQ(page->Action(spa_PlaceAndPauseToLine)->text(), QStringLiteral("PLACE & PAUSE\r\nTO LINE"));
}

TEST_F(SimulatorPageTest, AnAnalysisSetsItsModeFirstAndTheLineActionsFollowTheCaret) {
    // The refresh reads the page state before the actions run.
    page->UpdateObjects();
    page->ExecuteAction(spa_AnalysisRV);
    page->ExecuteAction(spa_AnalysisRZ);
    // Each analysis sets its tool path mode before it runs, RV then RZ.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("SetToolPathMode %1").arg(int(tpmd_RealVelocity)),
                                  QStringLiteral("ExecuteProgramAnalysis"),
                                  QStringLiteral("SetToolPathMode %1").arg(int(tpmd_RealFeedZLevel)),
                                  QStringLiteral("ExecuteProgramAnalysis")}));

    editor.SetCaretY(1);
    page->UpdateObjects();
    EXPECT_FALSE(page->Action(spa_PlaceAndPauseToLine)->isEnabled());
    EXPECT_FALSE(page->Action(spa_StartFromLine)->isEnabled());
    // Running a disabled action does nothing: the playback stays idle.
    page->ExecuteAction(spa_PlaceAndPauseToLine);
    EXPECT_EQ(sim.State(), csst_Idle);

    editor.SetCaretY(2);
    page->UpdateObjects();
    ASSERT_TRUE(page->Action(spa_PlaceAndPauseToLine)->isEnabled());
    page->ExecuteAction(spa_PlaceAndPauseToLine);
    EXPECT_EQ(sim.State(), csst_Pause);
    // The line's last sample.
    EXPECT_EQ(sim.DataIndex(), 99);
    sim.ProgramStop();
    // Start from line also begins at that line's last sample and runs.
    page->ExecuteAction(spa_StartFromLine);
    EXPECT_EQ(sim.State(), csst_Run);
    EXPECT_EQ(sim.DataIndex(), 99);
    sim.ProgramStop();

    // During compiling the analyses, navigation and start from line are off, while BACK stays on.
    control.Record.InCompiling = true;
    page->UpdateObjects();
    for (TSimulatorPageAction a :
         {spa_AnalysisMT, spa_Program, spa_ShowWork, spa_ShowWork3D, spa_StartFromLine})
        EXPECT_FALSE(page->Action(a)->isEnabled()) << int(a);
    EXPECT_TRUE(page->Action(spa_Back)->isEnabled());
}

} // namespace
