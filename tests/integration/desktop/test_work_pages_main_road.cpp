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
        TProgramSettings& settings = *manager->ProgramSettings();
        settings.ResourceIP = QStringLiteral("127.0.0.1:%1").arg(server->Port());
        settings.EnableAutoConnection = false;
        settings.HomingButtonVisible = true;
        settings.HomingButtonType = hbmtSingle;
        SetEscapeKeyHeldSeam([] { return false; });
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
        QTest::mouseClick(button, Qt::LeftButton);
    }
    template <class T> T* PageOf(TViewMode View) { return qobject_cast<T*>(frame->Page(View)); }

    QString program;
};

TEST_F(WorkPagesMainRoadTest, ConnectOpenAnalyseHomeRunOverrideAndStop) {
    // CONNECT on the home page.
    TAggButton* connect = frame->PageHomeFrame()->CNConnectButton();
    ASSERT_TRUE(connect);
    QTest::mouseClick(connect, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }))
        << "state " << int(State());
    ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }));

    // WORK.
    TAggButton* work = frame->PageHomeFrame()->findChild<TAggButton*>(QStringLiteral("WRFree01Button"));
    ASSERT_TRUE(work && work->isVisible());
    QTest::mouseClick(work, Qt::LeftButton);
    ASSERT_EQ(frame->ViewMode(), vwmd_ProjectWork);
    auto* page = PageOf<TPageProjectWorkFrame>(vwmd_ProjectWork);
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
    ASSERT_TRUE(WaitFor([&] { return open->OpenFrame()->FileNames().contains(QStringLiteral("part.ngc")); }))
        << open->OpenFrame()->FileNames().join(' ').toStdString();
    const int row = int(open->OpenFrame()->FileNames().indexOf(QStringLiteral("part.ngc")));
    // The connect window took the activation with it (no window manager here).
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QModelIndex index = files->model()->index(row, 0);
    files->scrollTo(index);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, Qt::NoModifier, files->visualRect(index).center());
    ASSERT_TRUE(files->hasFocus());
    open->UpdateObjects();
    ASSERT_NO_FATAL_FAILURE(Tap(open, open->OpenAction()));
    ASSERT_TRUE(WaitFor([&] { return frame->ViewMode() == vwmd_ProjectWork && !manager->InCompiling(); }));
    EXPECT_EQ(manager->ProjectManager()->FileName(), program);

    // WORK 3D shows the analysed tool path.
    ASSERT_TRUE(WaitFor([&] { return frame->isEnabled() && !QApplication::activeModalWidget(); }));
    page->SetButtonsView(uibw_Main, false);
    // The page's buttons follow the next machine cycle's record.
    ASSERT_TRUE(WaitFor([&] { return page->Action(wpa_ShowWork3D)->isEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(Tap(page, page->Action(wpa_ShowWork3D)));
    ASSERT_EQ(frame->ViewMode(), vwmd_ProjectWork3D);
    auto* page3D = PageOf<TPageProjectWorkFrame>(vwmd_ProjectWork3D);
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
    QTest::mouseClick(start, Qt::LeftButton);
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
    QTest::mousePress(feed, Qt::LeftButton, Qt::NoModifier, feed->PositionPlusCenter().toPoint());
    QTest::mouseRelease(feed, Qt::LeftButton, Qt::NoModifier, feed->PositionPlusCenter().toPoint());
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
    QTest::mouseClick(stop, Qt::LeftButton);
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

} // namespace
