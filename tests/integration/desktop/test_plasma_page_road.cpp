// The plasma operator's road through the real widgets: the desktop, the central manager,
// our compiler and the emulated plasma cutter on loopback, in one process under Xvfb.
// CONNECT; WORK PLASMA; HOMING ALL; START of a program that lights the torch with THC on;
// the plasma parameters follow the torch cycle; SHOW opens the scope; a voltage trim; SHOW
// lays the 3D view over the CNC information; the compact read-out follows the board.

#include "DesktopRoadFixture.h"

#include "osAggButtons.h"
#include "osCNCInfoFrame.h"
#include "osControllerSettings.h"
#include "osDesktopFrame.h"
#include "osDROCompactFrame.h"
#include "osGLSceneFrame.h"
#include "osKavroDataMonitor.h"
#include "osKeyboardState.h"
#include "osMainControlsFrame.h"
#include "osPageHomeFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPanelsRegistration.h"
#include "osPlasmaControlsFrame.h"
#include "osPlasmaPlotFrame.h"
#include "osProgramSettings.h"
#include "osScopePlot.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"
#include "ZcManagerStart.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// The torch lit with THC on, long cuts, the torch out.
const QByteArray kProgram = "G21 G90 G17\n"
                            "G0 X0 Y0 Z5\n"
                            "M17\n"
                            "M3\n"
                            "G1 X80 F600\n"
                            "G1 Y40\n"
                            "G1 X0\n"
                            "M5\n"
                            "M30\n";

class PlasmaPageRoadTest : public DesktopRoadTest {
public:
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        CNCManager = manager.get();
        TProgramSettings& settings = UseTheTestBoard();
        settings.HomingButtonVisible = true;
        settings.HomingButtonType = hbmtSingle;
        boardsim::MachineSettings s = board().machine().Settings();
        s.requireHoming = true;
        s.homingMs = 100;
        board().machine().SetSettings(s);
        program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/plasma.ngc");
        zctest::WriteFileBytes(program, kProgram);
        RegisterWorkPages();
        OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectWorkPlasma, vwmd_ProjectEdit});
    }
    bool WaitFor(const std::function<bool()>& Pred, int TimeoutMs = 20000) {
        return zctest::WaitUntil(Pred, TimeoutMs);
    }
    void Tap(TButtonsPageFrame* Page, QAction* Action) {
        ASSERT_TRUE(Page && Action);
        TUIButton* button = Page->ButtonsManager()->GetButtonFromAction(Action);
        ASSERT_TRUE(button) << Action->objectName().toStdString();
        ASSERT_TRUE(Action->isEnabled()) << Action->objectName().toStdString();
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(button));
    }
    // The board's plasma set: torch, THC mode 2, the voltage on analog input 1, 200 V at most.
    void PlasmaBoard() {
        for (TControllerSettings* s : {manager->ControllerSettings()}) {
            s->SetValueByName(std::string_view("PTorchEnabled"), 1);
            s->SetValueByName(std::string_view("PTorchHeightControlMode"), 2);
            s->SetValueByName(std::string_view("PTorchVoltageAnalogInputNum"), 1);
            s->SetValueByName(std::string_view("PTorchMaxVoltage"), 2000);
            for (const char* mode : {"XHomeMode", "YHomeMode", "ZHomeMode"})
                s->SetValueByName(std::string_view(mode), 1);
        }
        ASSERT_TRUE(board().SetParamValue("PTorchEnabled", 1));
        manager->UpdateTimerTick();
    }
    // One refresh of the screen on the manager's next cycle.
    void Refresh() {
        manager->UpdateTimerTick();
        frame->RefreshScreen();
    }

    QString program;
};

TEST_F(PlasmaPageRoadTest, ConnectHomeCutTrimScopeAnd3D) {
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->CNConnectButton()));
    ASSERT_TRUE(
        WaitFor([&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }));
    ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }));
    ASSERT_NO_FATAL_FAILURE(PlasmaBoard());
    frame->RefreshScreen();

    // WORK PLASMA.
    TAggButton* work = frame->PageHomeFrame()->WRFree03Button();
    ASSERT_TRUE(work && work->isVisible());
    ASSERT_TRUE(WaitFor([&] {
        frame->RefreshScreen();
        return work->isEnabled();
    }));
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(work));
    ASSERT_EQ(frame->ViewMode(), vwmd_ProjectWorkPlasma);
    auto* page = qobject_cast<TPageProjectWorkFrame*>(frame->Page(vwmd_ProjectWorkPlasma));
    ASSERT_TRUE(page);
    TPlasmaControlsFrame* plasma = page->CNCInfoFrame()->PlasmaControlsFrame();
    ASSERT_TRUE(plasma->isVisible());
    EXPECT_EQ(frame->GLSceneFrame()->parentWidget(), page->GLSceneFrameClient());
    ASSERT_TRUE(frame->ProjectFileLoad(program, false));
    ASSERT_TRUE(WaitFor(
        [&] { return !manager->InCompiling() && !manager->Status().InCompiling && !frame->InputHeld(); }));

    // HOMING ALL (the question answered OK).
    seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("Question"));
    Refresh();
    page->SetButtonsView(uibw_Main, false);
    ASSERT_NO_FATAL_FAILURE(Tap(page, page->Action(wpa_HomingAll)));
    ASSERT_TRUE(WaitFor([&] { return Monitor().AllAxesHomed() && State() == smIdle; }));

    // START: the torch cycle runs and THC takes Z.
    TAggButton* start = page->MainControlsFrame()->Button(mcbt_Start);
    ASSERT_TRUE(WaitFor([&] {
        frame->RefreshScreen();
        return start->isEnabled();
    }));
    // A torch phase lasts 200 ms; a loaded machine may refresh the page less often, so
    // the board runs slowly until the page has shown the first phase.
    const double speed = board().machine().Settings().speedFactor;
    const auto setSpeed = [&](double factor) {
        boardsim::MachineSettings s = board().machine().Settings();
        s.speedFactor = factor;
        board().machine().SetSettings(s);
    };
    setSpeed(speed / 20);
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(start));
    QLabel* phase = plasma->ValueLabel(plrw_Phase);
    QStringList phases;
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        if (phases.isEmpty() || phases.back() != phase->text())
            phases << phase->text();
        if (phases.contains(QStringLiteral("PROBING")))
            setSpeed(speed);
        return phase->text() == QStringLiteral("CUTTING");
    })) << phases.join(", ").toStdString();
    setSpeed(speed);
    EXPECT_TRUE(phases.contains(QStringLiteral("PROBING"))) << phases.join(", ").toStdString();
    EXPECT_EQ(plasma->ValueLabel(plrw_StateReason)->text(), QStringLiteral("ACTIVE"));
    EXPECT_EQ(plasma->ValueLabel(plrw_PiercingCounter)->text(), QStringLiteral("1"));
    EXPECT_EQ(plasma->ValueLabel(plrw_VoltageReference)->text(), QStringLiteral("120"));

    // SHOW (scope): the channels grow and the band follows the reference.
    ASSERT_NO_FATAL_FAILURE(Tap(page, page->Action(wpa_ShowPlasmaScope)));
    TPlasmaPlotFrame* plot = page->PlasmaPlotFrame();
    ASSERT_TRUE(plot->isVisible());
    EXPECT_EQ(page->ContainersAreaRightBottom()->height(), 600);
    for (int i = 0; i < 5; ++i) {
        Refresh();
        QTest::qWait(20);
    }
    const int points = plot->Plot()->PointCount(TPlasmaPlotFrame::chVoltage);
    EXPECT_GE(points, 2);
    const auto band = plot->Plot()->BandRange(TPlasmaPlotFrame::bdThc);
    EXPECT_DOUBLE_EQ((band.first + band.second) / 2, 120.0);

    // Voltage plus: the word, then the counter; the reference turns to the highlight with 1.
    board().ClearLog();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(plasma->Button(pltr_Voltage, true)));
    std::vector<std::string> writes;
    for (const auto& e : board().Log())
        if (e.command == "W" && e.error.empty() &&
            e.symbol.find("THCVoltageProgrammedOffset") != std::string::npos)
            writes.push_back(e.symbol);
    EXPECT_EQ(writes, (std::vector<std::string>{"INTFMON.THCVoltageProgrammedOffset",
                                                "INTFMON.THCVoltageProgrammedOffsetChangeEvent"}));
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        return plasma->PlusLabel(pltr_Voltage)->text() == QStringLiteral("1");
    }));
    EXPECT_EQ(plasma->ValueLabel(plrw_VoltageReference)->text(), QStringLiteral("121"));
    EXPECT_EQ(plasma->ValueLabel(plrw_VoltageReference)->palette().color(QPalette::WindowText),
              ColorToQColor(CNCInfoRoleColor(cicrHighlight)));
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        const auto moved = plot->Plot()->BandRange(TPlasmaPlotFrame::bdThc);
        return (moved.first + moved.second) / 2 == 121.0;
    }));
    EXPECT_GT(plot->Plot()->PointCount(TPlasmaPlotFrame::chVoltage), points);

    // SHOW (3D) covers the CNC information and reads HIDE.
    ASSERT_NO_FATAL_FAILURE(Tap(page, page->Action(wpa_Show3DView)));
    EXPECT_EQ(page->Action(wpa_Show3DView)->text(), QStringLiteral("HIDE"));
    const QObjectList& children = page->GLSceneFrameClient()->parentWidget()->children();
    EXPECT_GT(children.indexOf(page->GLSceneFrameClient()), children.indexOf(page->CNCInfoFrame()));

    // The compact read-out follows the emulator.
    TDROCompactFrame* dro = page->DROCompactFrame();
    ASSERT_TRUE(dro && dro->isVisible());
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        const double x = double(int64_t(Monitor().TCPPosition(0)) - Monitor().Offset(0)) / 1000.0;
        return dro->PositionLabel(0)->text() == QString::number(x, 'f', 3) && x > 0;
    }));
    manager->JobStop();
    ASSERT_TRUE(WaitFor([&] { return State() == smIdle; }));
}

} // namespace
