// The operator's road through the real widgets: the desktop with its pages, the central
// manager, our compiler and an emulated board on loopback, in one process under Xvfb.
// CONNECT on the home page; WORK; PROGRAM, OPEN; the file picked in the browser; OPEN;
// WORK 3D shows the analysed tool path; HOMING ALL; START; the read-out follows the
// board; a touch on FEED's plus button; STOP.

#include "DesktopRoadFixture.h"

#include "osAggButtons.h"
#include "osAggKnobs.h"
#include "osAvailableFeatures.h"
#include "osCNCInfoFrame.h"
#include "osConnectView.h"
#include "osControllerSettings.h"
#include "osDesktopFrame.h"
#include "osDROFrame.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osJogControlsFrame.h"
#include "osKavroDataMonitor.h"
#include "osKeyboardState.h"
#include "osMainControlsFrame.h"
#include "osOpenFrame.h"
#include "osOverridesFrame.h"
#include "osPageHomeFrame.h"
#include "osPageOpenFileFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPanelsRegistration.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osSysUtils.h"
#include "osToolPathManagerTypes.h"
#include "osUIButtonsManager.h"
#include "osUserQuestionView.h"
#include "ZcBoardLog.h"
#include "ZcManagerStart.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cmath>
#include <memory>

namespace {

const QByteArray kProgram = "G21 G90 G17\n"
                            "G0 X0 Y0 Z5\n"
                            "G1 X60 Y20 F600\n"
                            "G1 X60 Y40\n"
                            "G1 X30 Y40 Z2\n"
                            "M30\n";

// The same moves with the spindle on, for the whole road on the board's clock.
const QByteArray kSpindleProgram = "G21 G90 G17\n"
                                   "S12000 M3\n"
                                   "G0 X0 Y0 Z5\n"
                                   "G1 X60 Y20 F600\n"
                                   "G1 X60 Y40\n"
                                   "G1 X30 Y40 Z2\n"
                                   "M5\n"
                                   "M30\n";

QString ProgramX(TKavroDataMonitor& Monitor) {
    return QString::number(double(int64_t(Monitor.TCPPosition(0)) - Monitor.Offset(0)) / 1000.0, 'f', 3);
}

class WorkPagesMainRoadTest : public DesktopRoadTest {
public:
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        // The work pages still find the manager through the global.
        CNCManager = manager.get();
        TProgramSettings& settings = UseTheTestBoard();
        settings.HomingButtonVisible = true;
        settings.HomingButtonType = hbmtSingle;
        // As the program's first start writes it for the demo machine.
        settings.EnableJogWithKeyboard = true;
        boardsim::MachineSettings s = board().machine().Settings();
        s.requireHoming = true;
        s.homingMs = 100;
        board().machine().SetSettings(s);
        program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/part.ngc");
        zctest::WriteFileBytes(program, kProgram);

        RegisterWorkPages();
        RegisterOpenFilePage();
        OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectEdit, vwmd_OpenFile});
    }
    bool WaitFor(const std::function<bool()>& Pred, int TimeoutMs = 20000) {
        return zctest::WaitUntil(Pred, TimeoutMs);
    }
    // A tap on the page's column button of that action.
    void Tap(TButtonsPageFrame* Page, QAction* Action) {
        ASSERT_TRUE(Page && Action);
        ASSERT_TRUE(Page->ButtonsManager());
        TUIButton* button = Page->ButtonsManager()->GetButtonFromAction(Action);
        ASSERT_TRUE(button) << Action->objectName().toStdString();
        ASSERT_TRUE(Action->isEnabled()) << Action->objectName().toStdString();
        ASSERT_TRUE(button->isVisible() && !button->size().isEmpty()) << Action->objectName().toStdString();
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(button));
    }
    template <class T> T* PageOf(TViewMode View) { return qobject_cast<T*>(frame->Page(View)); }
    // CONNECT on the home page; WORK; PROGRAM, OPEN; the file picked in the browser; OPEN.
    void ConnectAndOpen() {
        // CONNECT on the home page.
        TAggButton* connect = frame->PageHomeFrame()->CNConnectButton();
        ASSERT_TRUE(connect);
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(connect));
        ASSERT_TRUE(WaitFor([&] {
            return manager->GetConnectionState() == cncs_Connected && State() == smIdle;
        })) << "state "
            << int(State());
        ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }));

        // WORK.
        TAggButton* work = frame->PageHomeFrame()->findChild<TAggButton*>(QStringLiteral("WRFree01Button"));
        ASSERT_TRUE(work && work->isVisible());
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(work));
        ASSERT_EQ(frame->ViewMode(), vwmd_ProjectWork);
        page = PageOf<TPageProjectWorkFrame>(vwmd_ProjectWork);
        ASSERT_TRUE(page);

        // PROGRAM, OPEN.
        ASSERT_NO_FATAL_FAILURE(Tap(page, page->Action(wpa_Program)));
        ASSERT_EQ(page->ButtonsView(), uibw_Program);
        ASSERT_NO_FATAL_FAILURE(Tap(page, page->Action(wpa_FileOpen)));
        ASSERT_EQ(frame->ViewMode(), vwmd_OpenFile);
        auto* open = PageOf<TPageOpenFileFrame>(vwmd_OpenFile);
        ASSERT_TRUE(open);

        // The file picked in the browser, then OPEN.
        open->SetPath(QFileInfo(program).absolutePath());
        QTreeView* files = open->OpenFrame()->FileTreeView();
        ASSERT_TRUE(WaitFor([&] {
            return open->OpenFrame()->FileNames().contains(QStringLiteral("part.ngc"));
        })) << open->OpenFrame()->FileNames().join(' ').toStdString();
        const int row = int(open->OpenFrame()->FileNames().indexOf(QStringLiteral("part.ngc")));
        // The connect window took the activation with it (no window manager here).
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
        const QModelIndex index = files->model()->index(row, 0);
        files->scrollTo(index);
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(files->viewport(), files->visualRect(index).center()));
        ASSERT_TRUE(files->hasFocus());
        open->UpdateObjects();
        ASSERT_NO_FATAL_FAILURE(Tap(open, open->OpenAction()));
        ASSERT_TRUE(
            WaitFor([&] { return frame->ViewMode() == vwmd_ProjectWork && !manager->InCompiling(); }));
        EXPECT_EQ(manager->ProjectManager()->FileName(), program);
    }
    // WORK 3D shows the analysed tool path; HOMING ALL, asked and answered OK.
    void ShowWork3DAndHome() {
        // WORK 3D shows the analysed tool path.
        ASSERT_TRUE(WaitFor([&] { return !frame->InputHeld() && !QApplication::activeModalWidget(); }));
        page->SetButtonsView(uibw_Main, false);
        // The page's buttons follow the next machine cycle's record.
        ASSERT_TRUE(WaitFor([&] { return page->Action(wpa_ShowWork3D)->isEnabled(); }));
        ASSERT_NO_FATAL_FAILURE(Tap(page, page->Action(wpa_ShowWork3D)));
        ASSERT_EQ(frame->ViewMode(), vwmd_ProjectWork3D);
        page3D = PageOf<TPageProjectWorkFrame>(vwmd_ProjectWork3D);
        ASSERT_TRUE(page3D);
        TGLSceneFrame* scene = frame->GLSceneFrame();
        EXPECT_EQ(scene->parentWidget(),
                  page3D->findChild<QWidget*>(QStringLiteral("ContainersAreaRightClient")));
        ASSERT_TRUE(WaitFor([&] { return scene->ToolPath() && !scene->ToolPath()->Lines().Groups.empty(); }));

        // HOMING ALL asks first; the answer OK homes every axis (X, Y and Z home here).
        for (const char* mode : {"XHomeMode", "YHomeMode", "ZHomeMode"})
            manager->ControllerSettings()->SetValueByName(std::string_view(mode), 1);
        manager->UpdateTimerTick();
        seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("Question"));
        frame->RefreshScreen();
        ASSERT_NO_FATAL_FAILURE(Tap(page3D, page3D->Action(wpa_HomingAll)));
        ASSERT_TRUE(WaitFor([&] { return Monitor().AllAxesHomed() && State() == smIdle; })) << int(State());
    }

    QString program;
    TPageProjectWorkFrame* page = nullptr;
    TPageProjectWorkFrame* page3D = nullptr;
};

TEST_F(WorkPagesMainRoadTest, ConnectOpenAnalyseHomeRunOverrideAndStop) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpen());
    ASSERT_NO_FATAL_FAILURE(ShowWork3DAndHome());

    // START on the main controls; the read-out follows the board tick by tick.
    frame->RefreshScreen();
    TMainControlsFrame* controls = page3D->MainControlsFrame();
    ASSERT_TRUE(controls && controls->isVisible());
    TAggButton* start = controls->Button(mcbt_Start);
    ASSERT_TRUE(start);
    ASSERT_TRUE(WaitFor([&] {
        frame->RefreshScreen();
        return start->isEnabled();
    })) << "features "
        << manager->AvailableFeatures().Contains(cncf_ProgramStart);
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(start));
    ASSERT_TRUE(WaitFor([&] { return State() == smRun; }));
    QLabel* x = page3D->DROFrame()->AxisFrame(0)->PositionLabel();
    QStringList seen;
    int sampled = 0;
    while (State() == smRun && sampled < 400) {
        frame->RefreshScreen();
        // What the read-out shows is this tick's monitor by the read-out rule.
        ASSERT_EQ(x->text(), ProgramX(Monitor())) << "tick " << sampled;
        if (seen.isEmpty() || seen.back() != x->text())
            seen << x->text();
        ++sampled;
        QTest::qWait(20);
        if (seen.size() >= 3)
            break;
    }
    EXPECT_GE(seen.size(), 3) << "the X read-out moved: " << seen.join(' ').toStdString();

    // A touch on FEED's plus button: the word, then the counter; the board takes it.
    TOverridesFrame* overrides = controls->findChild<TOverridesFrame*>();
    ASSERT_TRUE(overrides);
    TAggKnob* feed = overrides->Knob(ovrk_Feed);
    ASSERT_TRUE(feed && feed->isVisible() && feed->TouchEnabled());
    const int32_t feedBefore = Monitor().FeedOverride();
    const int32_t referenceBefore = Monitor().FeedReference();
    TurnTheLoop();
    board().ClearLog();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(feed, feed->PositionPlusCenter().toPoint()));
    std::vector<std::string> writes;
    for (const auto& e : board().Log())
        if (e.command == "W" && e.error.empty() &&
            (e.symbol == "INTFMON.FeedOverride" || e.symbol == "INTFMON.FeedOverrideChangeEvent"))
            writes.push_back(e.symbol);
    EXPECT_EQ(writes, (std::vector<std::string>{"INTFMON.FeedOverride", "INTFMON.FeedOverrideChangeEvent"}));
    ASSERT_TRUE(WaitFor([&] { return Monitor().FeedOverride() > feedBefore; })) << feedBefore;
    ASSERT_EQ(State(), smRun) << "the job runs for seconds at this feed";
    EXPECT_TRUE(WaitFor([&] { return Monitor().FeedReference() != referenceBefore; }));
    // After the hold-off the knob shows the board's value.
    AdvanceManualClock(250);
    manager->UpdateTimerTick();
    frame->RefreshScreen();
    EXPECT_EQ(feed->Position(), Monitor().FeedOverride());

    // STOP: the state reads IDLE and the board's job is stopped.
    TAggButton* stop = controls->Button(mcbt_Stop);
    ASSERT_EQ(State(), smRun);
    ASSERT_TRUE(stop->isEnabled());
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(stop));
    // The board reports the job stopped (the program books it and clears the state next).
    EXPECT_TRUE(WaitFor([&] { return Monitor().JobExecutionState() == boardsim::kJobStopped; }, 10000));
    ASSERT_TRUE(WaitFor([&] { return State() == smIdle; }));
    manager->UpdateTimerTick();
    frame->RefreshScreen();
    EXPECT_EQ(page3D->CNCInfoFrame()->StatesCNCState()->text(), QStringLiteral("IDLE"));
    EXPECT_EQ(board().machine().State(), boardsim::MachineState::Idle);
    // At rest the read-out is the emulator's end position less the active origin.
    const double endX = double(board().machine().Positions()[0] - Monitor().Offset(0)) / 1000.0;
    EXPECT_EQ(x->text(), QString::number(endX, 'f', 3));
}

// The rest of the operator's road on the same widgets, on the board's clock: a jog X+, START,
// PAUSE, CONTINUE, STOP in the middle of a line and RESUME to the program's end; meanwhile the
// information frame reads the programmed feed and spindle speed and TARGET follows the motion.
TEST_F(WorkPagesMainRoadTest, JogStartPauseContinueStopMidLineAndResumeToTheEnd) {
    zctest::WriteFileBytes(program, kSpindleProgram);
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpen());
    ASSERT_NO_FATAL_FAILURE(ShowWork3DAndHome());
    boardsim::Machine& machine = board().machine();
    machine.UseManualClock(true);
    struct RealClockAgain {
        boardsim::Machine& m;
        ~RealClockAgain() { m.UseManualClock(false); }
    } realClockAgain{machine};
    // One step of the board's clock, then the program's cycle and the screen.
    QLabel* x = page3D->DROFrame()->AxisFrame(0)->PositionLabel();
    QLabel* xTarget = page3D->DROFrame()->AxisFrame(0)->TargetLabel();
    // What TARGET read for X while the job ran, each change once.
    QStringList targets;
    const auto step = [&](int64_t Ms) {
        machine.Advance(Ms);
        TurnTheLoop();
        manager->UpdateTimerTick();
        frame->RefreshScreen();
        if (State() == smRun && (targets.isEmpty() || targets.back() != xTarget->text()))
            targets << xTarget->text();
    };

    // Jog X+: the button held for half a second of the board's clock.
    ASSERT_TRUE(WaitFor([&] {
        step(0);
        return page3D->Action(wpa_Jog)->isEnabled();
    }));
    ASSERT_NO_FATAL_FAILURE(Tap(page3D, page3D->Action(wpa_Jog)));
    TJogControlsFrame* jog = page3D->JogControlsFrame();
    ASSERT_TRUE(jog && jog->isVisible());
    TAggButton* xPlus = jog->JogButton(0);
    ASSERT_EQ(JogButtonCommand(0), jgcmXFw);
    ASSERT_TRUE(xPlus->isEnabled());
    const int64_t x0 = machine.Positions()[0];
    ASSERT_NO_FATAL_FAILURE(zctest::TouchDown(xPlus));
    ASSERT_TRUE(WaitFor([&] { return machine.State() == boardsim::MachineState::Jog; }));
    for (int i = 0; i < 10; ++i)
        step(100);
    ASSERT_NO_FATAL_FAILURE(zctest::TouchUp(xPlus));
    ASSERT_TRUE(WaitFor([&] {
        step(50);
        return machine.State() == boardsim::MachineState::Idle && State() == smIdle;
    }));
    EXPECT_GT(machine.Positions()[0], x0 + 1000) << "X moved forward";
    ASSERT_TRUE(WaitFor([&] {
        step(0);
        return x->text() == ProgramX(Monitor());
    }));
    ASSERT_NO_FATAL_FAILURE(Tap(page3D, page3D->Action(wpa_Back)));
    TMainControlsFrame* controls = page3D->MainControlsFrame();
    ASSERT_TRUE(controls && controls->isVisible());

    // START; the first cut runs at the programmed feed with the spindle on.
    TAggButton* start = controls->Button(mcbt_Start);
    ASSERT_TRUE(WaitFor([&] {
        step(0);
        return start->isEnabled();
    }));
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(start));
    ASSERT_TRUE(WaitFor([&] {
        step(50);
        // Y moves first in the cut, after the rapid back to the program's zero.
        return State() == smRun && Monitor().TCPPosition(1) - Monitor().Offset(1) > 1000;
    }));
    TCNCInfoFrame* info = page3D->CNCInfoFrame();
    EXPECT_EQ(info->ValueLabel(civProgrammedFeed)->text().toDouble(), 600.0);
    EXPECT_EQ(info->UnitLabel(civProgrammedFeed)->text(), QStringLiteral("mm/min"));
    EXPECT_EQ(info->ValueLabel(civProgrammedSpeed)->text().toDouble(), 12000.0);
    EXPECT_EQ(info->UnitLabel(civProgrammedSpeed)->text(), QStringLiteral("RPM"));

    // PAUSE holds the job; CONTINUE goes on from there.
    TAggButton* pause = controls->Button(mcbt_Pause);
    ASSERT_TRUE(pause->isEnabled());
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(pause));
    ASSERT_TRUE(WaitFor([&] {
        step(100);
        return State() == smPause;
    })) << int(State());
    const int64_t held = machine.Positions()[0];
    step(500);
    EXPECT_EQ(machine.Positions()[0], held) << "nothing moves while paused";
    TAggButton* cont = controls->Button(mcbt_Continue);
    ASSERT_TRUE(WaitFor([&] {
        step(0);
        return cont->isEnabled();
    }));
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(cont));
    ASSERT_TRUE(WaitFor([&] {
        step(100);
        return State() == smRun && machine.Positions()[0] > held;
    }));

    // STOP in the middle of the first cut (X 0 to 60).
    ASSERT_TRUE(WaitFor([&] {
        step(100);
        return machine.Positions()[0] - Monitor().Offset(0) > 30000;
    }));
    ASSERT_LT(machine.Positions()[0] - Monitor().Offset(0), 55000) << "still in the first cut";
    TAggButton* stop = controls->Button(mcbt_Stop);
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(stop));
    ASSERT_TRUE(WaitFor([&] {
        step(100);
        return State() == smIdle && manager->ProjectManager()->CompileInfoBackupCopy()->HasResumeData();
    }));
    const int64_t stoppedAt = machine.Positions()[0];
    EXPECT_LT(stoppedAt - Monitor().Offset(0), 60000);

    // RESUME runs from where it stopped to the end.
    TAggButton* resume = controls->Button(mcbt_Resume);
    ASSERT_TRUE(WaitFor([&] {
        step(0);
        return resume->isEnabled();
    }));
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(resume));
    ASSERT_TRUE(WaitFor([&] {
        step(100);
        return State() == smRun;
    }));
    ASSERT_TRUE(WaitFor(
        [&] {
            step(100);
            return State() == smIdle && machine.State() == boardsim::MachineState::Idle &&
                   !manager->ProjectManager()->CompileInfoBackupCopy()->HasResumeData();
        },
        60000));
    const auto at = machine.Positions();
    EXPECT_EQ(at[0] - Monitor().Offset(0), 30000);
    EXPECT_EQ(at[1] - Monitor().Offset(1), 40000);
    EXPECT_EQ(at[2] - Monitor().Offset(2), 2000);
    ASSERT_TRUE(WaitFor([&] {
        step(0);
        return x->text() == ProgramX(Monitor());
    }));
    EXPECT_EQ(x->text(), QStringLiteral("30.000"));
    EXPECT_EQ(xTarget->text(), QStringLiteral("30.000"));
    // TARGET went to the first cut's end, then to the last move's.
    const qsizetype cutEnd = targets.indexOf(QStringLiteral("60.000"));
    EXPECT_GE(cutEnd, 0) << targets.join(' ').toStdString();
    EXPECT_GT(targets.lastIndexOf(QStringLiteral("30.000")), cutEnd) << targets.join(' ').toStdString();
}

} // namespace
