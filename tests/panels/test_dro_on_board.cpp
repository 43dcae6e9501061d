// The read-out over the central manager as the program makes it: disconnected it reads
// the G-code parameters and the board settings, connected the emulated board's monitor.

#include "osDROFrame.h"

#include "ManagerFixture.h"
#include "osAggButtons.h"
#include "osControllerSettings.h"
#include "osDROInfoFrame.h"
#include "osIGCodeEditor.h"
#include "osKavroDataMonitor.h"
#include "osNGCParameters.h"
#include "osProjectManager.h"
#include "ZcStubDesktopManager.h"
#include "ZcTestFiles.h"

#include <QLabel>

namespace {

class DROOnBoardTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        // Stops here when the base set-up failed, so no setting is written through a manager it
        // could not make.
        if (HasFatalFailure())
            return;
        // The axis types the frame's row rules read: X, Y and Z linear, A a gantry with no row, B
        // none, C type 2, which keeps its row. DisconnectedReadsTheParameters checks rows 0, 3, 4
        // and 5 against these types.
        TControllerSettings* settings = manager->ControllerSettings();
        settings->SetValueByName(std::string_view("XAxisType"), 1);
        settings->SetValueByName(std::string_view("YAxisType"), 1);
        settings->SetValueByName(std::string_view("ZAxisType"), 1);
        settings->SetValueByName(std::string_view("AAxisType"), 5); // gantry
        settings->SetValueByName(std::string_view("BAxisType"), 0);
        settings->SetValueByName(std::string_view("CAxisType"), 2);
    }
    void TearDown() override {
        if (manager) {
            // Clears the manager's pointer to this fixture's editor and detaches its activities
            // before the base tear-down runs.
            manager->SetActiveGCodeEditor(nullptr);
            manager->DetachActivities(false);
        }
        ManagerBoardTest::TearDown();
    }

    // The program's text for a job, without a window.
    class TEditor final : public TTextGCodeEditor {};
    // The editor the job test hands to SetActiveGCodeEditor; it lives as long as the fixture.
    TEditor editor;
};

} // namespace

TEST_F(DROOnBoardTest, DisconnectedReadsTheParameters) {
    TNGCParameters* p = manager->NGCParameters();
    p->SetValue(5220, 2);
    p->SetValue(5134, 7);
    p->SetValue(5135, 4);
    p->SetValue(5108, 49);
    p->SetValue(5401, 1.5);
    p->SetValue(5403, 30);
    p->SetValue(5242, 12.5); // G55 Y
    // The read-outs show the machine cycle's record.
    manager->UpdateTimerTick();

    TStubDesktopManager desktop;
    TDROFrame frame(nullptr, *manager, desktop, drocm_Program, true, drovm_AllAxes);
    frame.UpdateObjects();
    EXPECT_FALSE(frame.AxisFrame(0)->isHidden());
    EXPECT_TRUE(frame.AxisFrame(3)->isHidden());
    EXPECT_TRUE(frame.AxisFrame(4)->isHidden());
    EXPECT_FALSE(frame.AxisFrame(5)->isHidden());
    // G55 comes from the parameter set to 2 above, which is the source the title uses while
    // disconnected.
    EXPECT_EQ(frame.OriginLabel()->text(), QStringLiteral("WORK ORIGIN - G55"));
    // Y's work-origin column shows the 12.5 set for G55 Y, with three decimals.
    EXPECT_EQ(frame.AxisFrame(1)->WorkOriginLabel()->text(), QStringLiteral("12.500"));
    // Disconnected, every row is disabled and the work-origin button is off.
    EXPECT_EQ(frame.AxisFrame(0)->State(), avst_Disabled);
    EXPECT_FALSE(frame.AxisFrame(0)->WorkOriginButton()->isEnabled());
    // G49: no offsets, whatever 5401 to 5403 hold.
    EXPECT_TRUE(
        frame.InfoFrame()->ToolInfoLabel()->text().endsWith(QStringLiteral(">T7 - X:0 Y:0 Z:0</FONT>")));

    // Changing the length-compensation value from 49 to 43 lets the tool offsets through: X 1.5
    // and Z 30 show in bold, and Y shows a plain 0 since it was never set.
    p->SetValue(5108, 43);
    frame.UpdateObjects();
    EXPECT_TRUE(frame.InfoFrame()->ToolInfoLabel()->text().endsWith(
        QStringLiteral(">T7 - <B>X:1.5</B> Y:0 <B>Z:30</B></FONT>")));
}

TEST_F(DROOnBoardTest, ConnectedReadsTheBoard) {
    ConnectBoard();
    boardsim::MachineSettings s = board().machine().Settings();
    // Stops the emulated machine from filling the monitor itself, so the words written below are
    // what the program reads.
    s.fillMonitor = false;
    board().machine().SetSettings(s);
    // All monitor words are zero except the four set below; each index is the one its comment
    // names.
    std::vector<double> words(196, 0);
    words[9] = 3;          // OriginID: G56
    words[11] = -4321;     // Offset[1], micrometres
    // Bits 12 and 14 stand for X and Z, so Y reads as still to home.
    words[43] = 0x5 << 12; // X and Z homed
    words[36] = 3;         // idle
    ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", words, 1));
    TKavroDataMonitor* monitor = manager->KavroDataMonitor();
    // Waits until the monitor has read the written words, so the tick below copies them into the
    // cycle's record.
    ASSERT_TRUE(
        zctest::WaitUntil([&] { return monitor->StateMachine() == smIdle && monitor->OriginID() == 3; }));

    manager->UpdateTimerTick();

    TStubDesktopManager desktop;
    TDROFrame frame(nullptr, *manager, desktop, drocm_Program, false, drovm_AllAxes);
    frame.UpdateObjects();
    EXPECT_EQ(frame.OriginLabel()->text(), QStringLiteral("WORK ORIGIN - G56"));
    // The offset of -4321 micrometres is shown in millimetres with three decimals.
    EXPECT_EQ(frame.AxisFrame(1)->WorkOriginLabel()->text(), QStringLiteral("-4.321"));
    EXPECT_EQ(frame.AxisFrame(0)->State(), avst_HomingDone);
    EXPECT_EQ(frame.AxisFrame(1)->State(), avst_HomingToDo);
    EXPECT_EQ(frame.AxisFrame(2)->State(), avst_HomingDone);
    // In the idle state the work-origin button is enabled.
    EXPECT_TRUE(frame.AxisFrame(0)->WorkOriginButton()->isEnabled());
}

// A job on the emulated board, read as the screens read it: the programmed feed in mm/min,
// the spindle in RPM, the target of the move in programme coordinates and the velocity of
// the moving axis.
TEST_F(DROOnBoardTest, AJobShowsItsFeedSpindleTargetAndVelocityInTheirUnits) {
    ConnectBoard();
    // Waits up to 10 seconds for the board's runtime compile before anything is run.
    ASSERT_TRUE(
        zctest::WaitUntil([&] { return manager->ProjectManager()->CompileRuntimeBoardValid(); }, 10000));
    TKavroDataMonitor* monitor = manager->KavroDataMonitor();
    ASSERT_TRUE(zctest::WaitUntil([&] { return monitor->StateMachine() == smIdle; }));
    const QString program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/feed.ngc");
    // A millimetre programme: the spindle starts at 12000, then one feed move takes X to 500 at
    // 900.
    zctest::WriteFileBytes(program, "G21 G90 G17\nM3 S12000\nG1 X500 F900\nM30\n");
    manager->SetActiveGCodeEditor(&editor);
    // The cycle's record offers the start.
    manager->UpdateTimerTick();
    ASSERT_TRUE(manager->ProjectFileLoad(program));
    manager->UpdateTimerTick();
    ASSERT_TRUE(manager->ExecuteProgram());
    // Ticks on every poll so Status().Monitor is refreshed. It waits up to 20 seconds for a run in
    // which the board's X is past 1000 and the velocity is non-zero, so the move is under way when
    // it is read.
    ASSERT_TRUE(zctest::WaitUntil(
        [&] {
            manager->UpdateTimerTick();
            const TKavroDataMonitorReadings& m = manager->Status().Monitor;
            return m.StateMachine() == smRun && board().machine().Positions()[0] > 1000 && m.Velocity(0) != 0;
        },
        20000));
    const TKavroDataMonitorReadings& m = manager->Status().Monitor;
    EXPECT_EQ(m.FeedProgrammed(), 900);
    EXPECT_EQ(m.FeedTarget(), 900);
    EXPECT_EQ(m.SpeedProgrammed(), 12000);
    EXPECT_EQ(m.SpeedActual(), 12000);

    TStubDesktopManager desktop;
    TDROFrame frame(nullptr, *manager, desktop, drocm_Program, false, drovm_AllAxes);
    frame.UpdateObjects();
    // The target is the programmed X 500 in programme coordinates; Y does not move, so it reads
    // 0.000 and velocity 0.
    EXPECT_EQ(frame.AxisFrame(0)->TargetLabel()->text(), QStringLiteral("500.000"));
    EXPECT_EQ(frame.AxisFrame(0)->VelocityLabel()->text(), QStringLiteral("900"));
    EXPECT_EQ(frame.AxisFrame(1)->TargetLabel()->text(), QStringLiteral("0.000"));
    EXPECT_EQ(frame.AxisFrame(1)->VelocityLabel()->text(), QStringLiteral("0"));
}
