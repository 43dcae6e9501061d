// The operator's main road against the emulated board and our compiler: a program is
// loaded and analysed, started, probed, paused, continued and stopped; after a restart
// of the program it is resumed from "board.xci" and runs to its end. Every job end is
// booked into the parameters and tools libraries.

#include "ManagerFixture.h"

#include "osCNCCoreLibrary.h"
#include "osCNCSimulatorManager.h"
#include "osCompileRuntimeDataManager.h"
#include "osIGCodeEditor.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProjectManager.h"
#include "ZcTestFiles.h"

#include <QFileInfo>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

class TestEditor : public TTextGCodeEditor {
public:
    QString GetText() const override { return text; }
    void SetText(const QString& Value) override { text = Value; }
    bool GetIsEmpty() const override { return TextIsEmpty(text); }
    QString text;
};

// Three start points, a tool offset, a probe that trips at Z -5 and moves long enough
// to pause and stop in.
const QByteArray kProgram = "G21 G90 G17\n"
                            "G100 P0\n"
                            "G0 X0 Y0 Z10\n"
                            "G10 L1 P3 Z7\n"
                            "G38.2 Z-20 F300\n"
                            "G0 Z10\n"
                            "G100 P0\n"
                            "G1 X100 F600\n"
                            "G100 P0\n"
                            "G1 Y20\n"
                            "G1 X0\n"
                            "G1 Y0\n"
                            "M30\n";

class MainRoadTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/part.ngc");
        zctest::WriteFileBytes(program, kProgram);
        ASSERT_NO_FATAL_FAILURE(Attach());
        // The probe touches a surface at Z -5 mm, coming from above.
        board().machine().SetProbeContact({2, -5000, -1});
        SetMachine([](boardsim::MachineSettings& s) {
            s.speedFactor = 5;
            s.zeroTime = false;
        });
    }
    void TearDown() override {
        Detach();
        // The compiler keeps its options for the whole process: leave those a job's
        // steps change as a plain compile expects them.
        CompilerSetParameter(QStringLiteral("enable_external_data_handling"), CompilerParameterKindBoolean,
                             CompilerParameterBooleanText(false));
        CompilerSetParameter(QStringLiteral("forced_first_cmd_id"), CompilerParameterKindInteger,
                             CompilerParameterIntegerText(0));
        CompilerSetParameter(QStringLiteral("forced_last_cmd_id"), CompilerParameterKindInteger,
                             CompilerParameterIntegerText(-1));
        ManagerBoardTest::TearDown();
    }

    void Attach() {
        pm = manager->ProjectManager();
        manager->SetActiveGCodeEditor(&editor);
        TNGCTools& tools = *manager->NGCTools();
        if (tools.GetToolIndex(3) < 0)
            tools.SetToolID(tools.Add(), 3);
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        ASSERT_TRUE(zctest::WaitUntil([&] { return pm->CompileRuntimeBoardValid(); }, 10000));
        ASSERT_TRUE(zctest::WaitUntil([&] { return State() == smIdle; }));
    }
    void Detach() {
        if (!manager)
            return;
        manager->SetActiveGCodeEditor(nullptr);
        manager->DetachActivities(true);
    }
    // The program closes and starts again on the same data folder and board.
    void RestartTheProgram() {
        Detach();
        manager.reset();
        manager = std::make_unique<TCNCManager>();
        ASSERT_TRUE(manager->InitAndCheckFolders());
        ASSERT_TRUE(manager->InitAndCheckModules());
        ASSERT_NO_FATAL_FAILURE(Attach());
    }

    void SetMachine(const std::function<void(boardsim::MachineSettings&)>& change) {
        boardsim::MachineSettings s = board().machine().Settings();
        change(s);
        board().machine().SetSettings(s);
    }
    TStateMachine State() const { return manager->KavroDataMonitor()->StateMachine(); }
    double X() { return double(board().machine().Positions()[0]) / 1000; }
    bool WaitForState(TStateMachine state) {
        return zctest::WaitUntil([&] { return State() == state; }, 20000);
    }
    // The booking of a job's end: the thread resets the job state, compiles to the stop
    // point and saves the libraries, and last keeps or drops the resume data.
    bool WaitForBooking(size_t resetsBefore, bool resumeData) {
        return zctest::WaitUntil(
            [&] {
                return Written("INTFMON.JobExecutionState").size() > resetsBefore &&
                       pm->CompileInfoBackupCopy()->HasResumeData() == resumeData &&
                       QFileInfo::exists(pm->CompileInfoFileName()) == resumeData;
            },
            30000);
    }
    std::vector<double> SavedStopPosition() const {
        TNGCParameters saved;
        EXPECT_TRUE(saved.LoadFromFile(pm->GCodeParametersFileName()));
        std::vector<double> v;
        for (int p = 5091; p <= 5096; ++p)
            v.push_back(saved.GetValue(p));
        return v;
    }
    std::vector<std::string> JobWrites() {
        std::vector<std::string> out;
        for (const boardsim::LogEntry& e : Log())
            if (e.command == "W" && e.error.empty() &&
                (e.symbol == "INTFMON.JobExecutionState" || e.symbol == "INTFMON.StartJob") &&
                !e.values.empty())
                out.push_back(e.symbol + "=" + std::to_string(int(e.values[0])));
        return out;
    }

    TProjectManager* pm = nullptr;
    TestEditor editor;
    QString program;
};

} // namespace

TEST_F(MainRoadTest, LoadRunProbePauseStopThenResumeAfterARestartToTheEnd) {
    // Loading analyses the program: statistics, points and simulator samples.
    ASSERT_TRUE(manager->ProjectFileLoad(program));
    EXPECT_EQ(pm->CompileMode(), cmmd_ProgramForAnalysis);
    EXPECT_EQ(pm->CompileRuntimeState(), crtsWaitingForData) << "the probe's answer is awaited";
    EXPECT_EQ(editor.text.toLatin1(), kProgram);
    EXPECT_EQ(pm->StartResumePoints().Count(), 3);
    EXPECT_GT(pm->ToolPathInfo().WorkEstimatedTime, 0u);
    EXPECT_TRUE(manager->SimulatorManager()->HasData());

    // Cycle start: the job state, then the start, and the blocks stream.
    board().ClearLog();
    ASSERT_TRUE(manager->ExecuteProgram());
    EXPECT_EQ(pm->CompileMode(), cmmd_Program);
    EXPECT_EQ(JobWrites(), (std::vector<std::string>{"INTFMON.JobExecutionState=0", "INTFMON.StartJob=1"}));
    ASSERT_TRUE(WaitForState(smRun));

    // The probe's request is answered by the compile thread; the next step extends the
    // transfer and the job goes on past the probe.
    ASSERT_TRUE(zctest::WaitUntil([&] { return X() > 10; }, 30000))
        << "the job did not go on after the probe";
    ASSERT_EQ(pm->CompileRuntimeDataManager().Count(), 1);
    const TCNCRuntimeData answer = pm->CompileRuntimeDataManager().GetItem(0).Data;
    EXPECT_EQ(answer.D01(), 1) << "tripped";
    EXPECT_NEAR(answer.D04(), -5, 0.01) << "Z where the probe touched";
    // The blocks may reach the board before the step publishes its end.
    EXPECT_TRUE(zctest::WaitUntil([&] { return pm->CompileRuntimeState() == crtsFinished; }));
    EXPECT_EQ(Written("INTFMON.RuntimeDataRequestType"), std::vector<int32_t>{0});

    // Pause and continue.
    ASSERT_TRUE(manager->JobPause());
    ASSERT_TRUE(WaitForState(smPause));
    const double paused = X();
    ASSERT_TRUE(zctest::WaitUntil([&] { return pm->CanContinue(); }));
    ASSERT_TRUE(manager->JobContinue());
    ASSERT_TRUE(zctest::WaitUntil([&] { return X() > paused + 5; }, 30000));

    // Stop: the stop position goes into the parameters library, the resume data into
    // "board.xci".
    const size_t resets = Written("INTFMON.JobExecutionState").size();
    ASSERT_TRUE(manager->JobStop());
    ASSERT_TRUE(WaitForBooking(resets, true));
    const std::array<double, 6> stop = board().machine().LastStopPosition();
    const std::vector<double> saved = SavedStopPosition();
    ASSERT_EQ(saved.size(), 6u);
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ(saved[size_t(a)], stop[size_t(a)] / 1000) << "axis " << a;
    EXPECT_GT(saved[0], 10);
    EXPECT_LT(saved[0], 100);
    const uint32_t stoppedAt = pm->CompileInfoBackupCopy()->Arguments().LastCmdId;
    EXPECT_NE(stoppedAt, 0u);

    // The program starts again on the same data folder: the loaded program can resume.
    ASSERT_NO_FATAL_FAILURE(RestartTheProgram());
    EXPECT_TRUE(pm->CompileInfoBackupCopy()->HasResumeData()) << "read back from board.xci";
    ASSERT_TRUE(manager->ProjectFileLoad(program));
    ASSERT_TRUE(pm->CanResume());

    // Resume: from the stored command id, the probe's answer replayed, to the end. The
    // machine stands where it stopped, part way along its move: no move is asked first.
    SetMachine([](boardsim::MachineSettings& s) { s.zeroTime = true; });
    EXPECT_EQ(X(), stop[0] / 1000);
    board().ClearLog();
    ASSERT_TRUE(manager->ExecuteProgramResume());
    EXPECT_EQ(pm->CompileMode(), cmmd_ProgramForResume);
    EXPECT_EQ(pm->CompileInfo().Arguments().FirstCmdId, stoppedAt);
    EXPECT_EQ(JobWrites(), (std::vector<std::string>{"INTFMON.JobExecutionState=0", "INTFMON.StartJob=1"}));
    // The stored answer stands in for the probe before the resume point: nothing awaited.
    EXPECT_EQ(pm->CompileRuntimeState(), crtsFinished);
    EXPECT_EQ(pm->CompileRuntimeDataManager().Count(), 1);
    EXPECT_TRUE(Written("INTFMON.RuntimeDataRequestType").empty()) << "the probe is not asked again";
    // The start's reset of the job state, then the booking's.
    ASSERT_TRUE(WaitForBooking(1, false));

    // The finished job: no stop position, no resume data, the tool offset in the library.
    EXPECT_EQ(board().machine().Positions()[0], 0);
    EXPECT_EQ(board().machine().Positions()[1], 0);
    for (double v : SavedStopPosition())
        EXPECT_TRUE(std::isnan(v));
    EXPECT_FALSE(QFileInfo::exists(pm->CompileInfoFileName()));
    TNGCTools tools;
    ASSERT_TRUE(tools.LoadFromFile(pm->GCodeToolsFileName()));
    ASSERT_GE(tools.GetToolIndex(3), 0);
    EXPECT_EQ(tools.GetOffsetZ(tools.GetToolIndex(3)), 7);
}
