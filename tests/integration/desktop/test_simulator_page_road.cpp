// The simulator page through the real widgets: the desktop, the central manager, our
// compiler and the board emulator on loopback in one process under Xvfb, the playback on
// the manual clock. OPEN from the page's PROGRAM view; START; while it plays the 3D view,
// the read-out and the editor follow the sample; PAUSE, the time line, STEP FW, STOP; the
// line actions by the caret; ANALYSIS RV; SIMULATE on the edit page. Connected and idle,
// the playback asks nothing of the board.

#include "DesktopRoadFixture.h"

#include "osAggButtons.h"
#include "osCarouselView.h"
#include "osCNCSimulatorManager.h"
#include "osDesktopFrame.h"
#include "osDROFrame.h"
#include "osGCodeEditor.h"
#include "osGCodeEditorFrame.h"
#include "osGLSceneFrame.h"
#include "osOpenFrame.h"
#include "osPageHomeFrame.h"
#include "osPageOpenFileFrame.h"
#include "osPageProjectEditFrame.h"
#include "osPageProjectSimulatorFrame.h"
#include "osPanelsRegistration.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osSimulatorControlsFrame.h"
#include "osTrackBar.h"
#include "osUIButtonsManager.h"
#include "ZcBoardLog.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QTreeView>

#include <atomic>
#include <cmath>

namespace {

// Line 2 is a comment without samples; lines 3 to 5 move.
const QByteArray kProgram = "G21 G90 G17 F600\n"
                            "(outline of the part)\n"
                            "G1 X10 Y5\n"
                            "G1 X20 Y5\n"
                            "G1 X20 Y15\n"
                            "M30\n";

// Fixture for the simulator page roads. It opens the desktop with the work, 3D work, edit,
// simulate and open-file pages, writes kProgram to disk and keeps the simulator manager at hand
// for the checks.
class SimulatorPageRoadTest : public DesktopRoadTest {
public:
    void SetUp() override {
        // The base setup makes the manager, frame and window used below, so a fatal failure there
        // ends SetUp at once instead of failing on them.
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        CNCManager = manager.get();
        UseTheTestBoard();
        // The program lives in its own programs folder, so the file browser in OpenFromThePage
        // lists it by the name outline.ngc.
        program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/outline.ngc");
        zctest::WriteFileBytes(program, kProgram);
        // The page types are registered before OpenDesktop builds the listed views.
        RegisterWorkPages();
        RegisterOpenFilePage();
        OpenDesktop(
            {vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectEdit, vwmd_ProjectSimulate, vwmd_OpenFile});
        // Both tests drive and check playback through this manager, so a null one ends the setup.
        sim = manager->SimulatorManager();
        ASSERT_TRUE(sim);
    }
    // Polls Pred until it holds or 20 seconds pass; the callers assert on the result.
    bool WaitFor(const std::function<bool()>& Pred, int TimeoutMs = 20000) {
        return zctest::WaitUntil(Pred, TimeoutMs);
    }
    // Taps the column button bound to Action. Each precondition is asserted on its own, with the
    // action's name, so a hidden or disabled button fails there rather than as a tap that does
    // nothing.
    void TapColumn(TButtonsPageFrame* Page, QAction* Action) {
        ASSERT_TRUE(Page && Action);
        ASSERT_TRUE(Page->ButtonsManager());
        TUIButton* button = Page->ButtonsManager()->GetButtonFromAction(Action);
        ASSERT_TRUE(button) << Action->objectName().toStdString();
        ASSERT_TRUE(Action->isEnabled()) << Action->objectName().toStdString();
        ASSERT_TRUE(button->isVisible()) << Action->objectName().toStdString();
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(button));
    }
    // Taps one button of the simulator controls bar; a failure reports the button's enum value.
    void Tap(TSimulatorControlsButton Which) {
        TAggButton* button = Page()->SimulatorControlsFrame()->Button(Which);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << int(Which);
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(button));
    }
    // The home page's SIMULATE.
    void Simulate() {
        // SIMULATE is taken from the home page's tile, so the test moves there first when another
        // page is shown.
        if (frame->ViewMode() != vwmd_Home)
            frame->SetViewMode(vwmd_Home);
        TAggButton* simulate = frame->PageHomeFrame()->WRFree04Button();
        ASSERT_TRUE(simulate);
        // One cycle first, so the tile's visible and enabled state reflects the current status; a
        // failure prints both flags and whether input is held.
        Refresh();
        ASSERT_TRUE(simulate->isVisible() && simulate->isEnabled())
            << simulate->isVisible() << simulate->isEnabled() << frame->InputHeld();
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(simulate));
        // The page switch is expected during the tap itself, with no wait.
        ASSERT_EQ(frame->ViewMode(), vwmd_ProjectSimulate);
    }
    TPageProjectSimulatorFrame* Page() const {
        return qobject_cast<TPageProjectSimulatorFrame*>(frame->Page(vwmd_ProjectSimulate));
    }
    // One tick of the desktop: the machine cycle, then the screen.
    void Refresh() {
        // Unlike the playback ticks in the tests, this moves no clock; it runs one manager cycle,
        // then redraws the screen.
        manager->UpdateTimerTick();
        frame->RefreshScreen();
    }
    // PROGRAM, OPEN, the file picked in the browser, OPEN: back on this page, analysed.
    void OpenFromThePage() {
        TPageProjectSimulatorFrame* page = Page();
        ASSERT_NO_FATAL_FAILURE(TapColumn(page, page->Action(spa_Program)));
        ASSERT_NO_FATAL_FAILURE(TapColumn(page, page->Action(spa_FileOpen)));
        ASSERT_EQ(frame->ViewMode(), vwmd_OpenFile);
        auto* open = qobject_cast<TPageOpenFileFrame*>(frame->Page(vwmd_OpenFile));
        ASSERT_TRUE(open);
        // Points the browser at the program's folder; the list fills later, hence the wait for
        // outline.ngc.
        open->SetPath(QFileInfo(program).absolutePath());
        QTreeView* files = open->OpenFrame()->FileTreeView();
        ASSERT_TRUE(
            WaitFor([&] { return open->OpenFrame()->FileNames().contains(QStringLiteral("outline.ngc")); }));
        // The row's place among FileNames is used as the row of the tree's model.
        const int row = int(open->OpenFrame()->FileNames().indexOf(QStringLiteral("outline.ngc")));
        // The window is made active and awaited before the tap, so the tap reaches the file tree.
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
        const QModelIndex index = files->model()->index(row, 0);
        files->scrollTo(index);
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(files->viewport(), files->visualRect(index).center()));
        // The page is updated after the selection, before TapColumn asserts that OPEN is enabled.
        open->UpdateObjects();
        ASSERT_NO_FATAL_FAILURE(TapColumn(open, open->OpenAction()));
        // OPEN compiles the program and returns to the simulate page. Both conditions must hold,
        // and then no input hold or modal window may remain before the page is checked.
        ASSERT_TRUE(
            WaitFor([&] { return frame->ViewMode() == vwmd_ProjectSimulate && !manager->InCompiling(); }));
        ASSERT_TRUE(WaitFor([&] { return !frame->InputHeld() && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(manager->ProjectManager()->FileName(), program);
        // After opening, the page's buttons are back on the main set.
        EXPECT_EQ(page->ButtonsView(), int(sibw_Main));
        Refresh();
        // The refresh hands the compiled samples to the playback; without data START could not
        // run.
        ASSERT_TRUE(sim->HasData());
    }
    TGCodeEditor* Editor() const { return frame->GCodeEditorFrame()->GCodeEditor(); }

    TCNCSimulatorManager* sim = nullptr;
    QString program;
};

TEST_F(SimulatorPageRoadTest, PlaysTheProgramWithTheViewReadOutAndEditorFollowing) {
    ASSERT_NO_FATAL_FAILURE(Simulate());
    TPageProjectSimulatorFrame* page = Page();
    ASSERT_TRUE(page);
    // The desktop's views moved in.
    TGLSceneFrame* scene = frame->GLSceneFrame();
    EXPECT_EQ(scene->parentWidget(), page->ContainersAreaRight());
    EXPECT_EQ(frame->GCodeEditorFrame()->parentWidget(), page->ContainersAreaClient());
    ASSERT_NO_FATAL_FAILURE(OpenFromThePage());
    // This road never connects, so the state that STOP must restore is disconnected.
    const TStateMachine stateBefore = manager->Status().State;
    EXPECT_EQ(stateBefore, smDisconnected);

    // START; on sampled ticks the 3D view, the read-out and the editor show the sample.
    TSimulatorControlsFrame* controls = page->SimulatorControlsFrame();
    ASSERT_NO_FATAL_FAILURE(Tap(scbt_Start));
    ASSERT_EQ(sim->State(), csst_Run);
    QLabel* x = page->DROFrame()->AxisFrame(0)->PositionLabel();
    QLabel* y = page->DROFrame()->AxisFrame(1)->PositionLabel();
    int checked = 0;
    QStringList lines;
    // 40 ticks of 40 ms: half the program's three seconds.
    for (int tick = 0; tick < 40; ++tick) {
        AdvanceManualClock(40);
        sim->UpdateTimerTick();
        ASSERT_EQ(sim->State(), csst_Run) << tick;
        Refresh();
        scene->UpdatePositions(true);
        const TKavroDataMonitorReadings& m = manager->Status().Monitor;
        ASSERT_EQ(manager->Status().State, smSimulator) << tick;
        const TCNCSimulatorAxesInfo sample = sim->AxesInfo();
        // The record of this cycle is the sample the playback stands at.
        ASSERT_EQ(m.JointPosition(0), sample.JointPosition(0)) << tick;
        // The scene works in millimetres, the monitor in thousandths: a joint position of 10000
        // shows as 10.0.
        EXPECT_DOUBLE_EQ(scene->Positions().X, m.JointPosition(0) / 1000.0) << tick;
        EXPECT_DOUBLE_EQ(scene->Positions().Y, m.JointPosition(1) / 1000.0) << tick;
        EXPECT_DOUBLE_EQ(scene->Positions().Z, m.JointPosition(2) / 1000.0) << tick;
        // The read-out is TCP minus the work offset over 1000, with three decimals. The cast to
        // int64_t keeps the subtraction signed: TCP 20000 with offset 5000 gives "15.000".
        EXPECT_EQ(x->text(),
                  QString::number(double(int64_t(m.TCPPosition(0)) - m.Offset(0)) / 1000.0, 'f', 3));
        EXPECT_EQ(y->text(),
                  QString::number(double(int64_t(m.TCPPosition(1)) - m.Offset(1)) / 1000.0, 'f', 3));
        EXPECT_EQ(Editor()->GetActGCodeLine(), sample.Line()) << tick;
        // Only changes of line are recorded; two or more entries show the editor's marker moved
        // from line to line.
        if (lines.isEmpty() || lines.back() != QString::number(sample.Line()))
            lines << QString::number(sample.Line());
        ++checked;
    }
    EXPECT_EQ(checked, 40);
    EXPECT_GE(lines.size(), 2) << lines.join(' ').toStdString();

    // PAUSE; the time line taken to 1 s; STEP FW to the next line; STOP.
    ASSERT_NO_FATAL_FAILURE(Tap(scbt_Pause));
    Refresh();
    TTrackBar* timeLine = controls->ToolpathTimeLine();
    ASSERT_TRUE(timeLine->isEnabled());
    int xAt1s = 0;
    // Searches every pixel column for the one whose value is nearest to 1000. A tie keeps the
    // leftmost column, because the comparison is strict.
    for (int px = 0; px < timeLine->width(); ++px)
        if (std::abs(timeLine->ValueAt(px) - 1000) < std::abs(timeLine->ValueAt(xAt1s) - 1000))
            xAt1s = px;
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(timeLine, QPoint(xAt1s, timeLine->height() / 2)));
    EXPECT_EQ(sim->State(), csst_Pause);
    // The check expects one sample per 4 units of the time line: a value of 1000 must put the
    // playback at index 250.
    EXPECT_EQ(sim->DataIndex(), timeLine->value() / 4);
    const int32_t lineAt1s = sim->AxesInfo().Line();
    ASSERT_NO_FATAL_FAILURE(Tap(scbt_StepFw));
    // A large clock step lets the single step finish within one tick; the playback stays paused
    // afterwards.
    AdvanceManualClock(100000);
    sim->UpdateTimerTick();
    EXPECT_EQ(sim->State(), csst_Pause);
    EXPECT_NE(sim->AxesInfo().Line(), lineAt1s);
    // The sample before the new one is still on the old line, so the step stopped at the first
    // sample of the next line.
    EXPECT_EQ(sim->GetAxesInfoFromIndex(sim->DataIndex() - 1).Line(), lineAt1s);
    Refresh();
    EXPECT_EQ(Editor()->GetActGCodeLine(), sim->AxesInfo().Line());
    ASSERT_NO_FATAL_FAILURE(Tap(scbt_Stop));
    Refresh();
    EXPECT_EQ(sim->State(), csst_Idle);
    EXPECT_EQ(manager->Status().State, stateBefore);
    // STOP takes the time line back to zero as well as the state.
    EXPECT_EQ(controls->ToolpathTimeLineValue()->text(), QStringLiteral("00:00:00"));

    // The caret on the comment line: no line action; on a motion line PLACE & PAUSE.
    Editor()->SetCaretY(2);
    Refresh();
    EXPECT_FALSE(page->Action(spa_PlaceAndPauseToLine)->isEnabled());
    EXPECT_FALSE(page->Action(spa_StartFromLine)->isEnabled());
    Editor()->SetCaretY(4);
    Refresh();
    ASSERT_NO_FATAL_FAILURE(TapColumn(page, page->Action(spa_PlaceAndPauseToLine)));
    EXPECT_EQ(sim->State(), csst_Pause);
    EXPECT_EQ(sim->AxesInfo().Line(), 4);
    EXPECT_EQ(sim->GetAxesInfoFromIndex(sim->DataIndex() + 1).Line(), 5);
    ASSERT_NO_FATAL_FAILURE(Tap(scbt_Stop));
    Refresh();

    // ANALYSIS RV: the mode, the busy view, new samples.
    std::atomic<int> stored{0};
    // Counts the calls of the callback that reports each addition of samples, so the new analysis
    // can be told apart from the data already held.
    sim->SetOnSimulatorAddEnd([&](TCNCSimulatorManager*) { ++stored; });
    bool busySeen = false;
    // A zero-interval timer checks on every turn of the event loop whether the busy carousel is
    // shown; it may show only for the length of the analysis.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { busySeen = busySeen || frame->CarouselView()->isVisible(); });
    watch.start(0);
    ASSERT_NO_FATAL_FAILURE(TapColumn(page, page->Action(spa_AnalysisRV)));
    ASSERT_TRUE(WaitFor([&] { return !manager->InCompiling() && stored.load() > 0; }));
    watch.stop();
    // The callback captures the local counter by reference, so it is removed before the counter
    // leaves scope.
    sim->SetOnSimulatorAddEnd(nullptr);
    EXPECT_EQ(manager->ToolPathMode(), tpmd_RealVelocity);
    EXPECT_TRUE(busySeen);
    // Exactly one addition of samples is expected for one ANALYSIS RV.
    EXPECT_EQ(stored.load(), 1);
    EXPECT_TRUE(sim->HasData());
    EXPECT_EQ(frame->ViewMode(), vwmd_ProjectSimulate);

    // SIMULATE on the edit page comes back here.
    frame->SetViewMode(vwmd_ProjectEdit);
    auto* edit = qobject_cast<TPageProjectEditFrame*>(frame->Page(vwmd_ProjectEdit));
    ASSERT_TRUE(edit);
    Refresh();
    ASSERT_NO_FATAL_FAILURE(TapColumn(edit, edit->ShowWorkSimulateAction()));
    EXPECT_EQ(frame->ViewMode(), vwmd_ProjectSimulate);
    // Back on this page, the editor frame is placed in the page's client area again.
    EXPECT_EQ(frame->GCodeEditorFrame()->parentWidget(), page->ContainersAreaClient());
}

// Connected and idle, the playback must not write to the board. The board log is read for writes
// of jobs, homing, jogs or IMED. blocks.
TEST_F(SimulatorPageRoadTest, ConnectedAndIdleThePlaybackAsksNothingOfTheBoard) {
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->CNConnectButton()));
    ASSERT_TRUE(WaitFor([&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }))
        << "state " << int(State());
    ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }));
    // The program is loaded straight through the frame, so this road does not depend on the file
    // browser.
    ASSERT_TRUE(frame->ProjectFileLoad(program, true));
    ASSERT_TRUE(WaitFor(
        [&] { return !manager->InCompiling() && !manager->Status().InCompiling && !frame->InputHeld(); }));
    ASSERT_NO_FATAL_FAILURE(Simulate());
    Refresh();
    ASSERT_TRUE(sim->HasData());
    ASSERT_EQ(manager->Status().State, smIdle);

    TurnTheLoop();
    // The log is cleared after pending events are handled, so it holds only the traffic from START
    // onwards.
    board().ClearLog();
    ASSERT_NO_FATAL_FAILURE(Tap(scbt_Start));
    for (int tick = 0; tick < 20; ++tick) {
        AdvanceManualClock(60);
        sim->UpdateTimerTick();
        // Real polling rounds pass meanwhile.
        QTest::qWait(5);
        Refresh();
        ASSERT_EQ(manager->Status().State, smSimulator) << tick;
    }
    ASSERT_NO_FATAL_FAILURE(Tap(scbt_Pause));
    ASSERT_NO_FATAL_FAILURE(Tap(scbt_StepFw));
    AdvanceManualClock(100000);
    sim->UpdateTimerTick();
    ASSERT_NO_FATAL_FAILURE(Tap(scbt_Stop));
    // Two rounds pass after STOP, so the idle state checked next follows the stop.
    ASSERT_TRUE(WaitForRounds(2));
    Refresh();
    EXPECT_EQ(manager->Status().State, smIdle);

    // No job, homing, jog or block stream was asked for.
    QStringList asked;
    for (const auto& e : board().Log()) {
        // Only entries with the command W are checked; reads from polling are expected and are
        // skipped.
        if (e.command != "W")
            continue;
        const QString symbol = QString::fromStdString(e.symbol);
        if (symbol.contains(QLatin1String("Job")) || symbol.contains(QLatin1String("Homing")) ||
            symbol.contains(QLatin1String("Jog")) || symbol.startsWith(QLatin1String("IMED.")))
            asked << symbol;
    }
    EXPECT_TRUE(asked.isEmpty()) << asked.join(' ').toStdString();
    // A log that is not empty shows the board was still polled during playback, so the empty list
    // of writes carries weight.
    EXPECT_FALSE(board().Log().empty());
    EXPECT_EQ(board().machine().State(), boardsim::MachineState::Idle);
}

} // namespace
