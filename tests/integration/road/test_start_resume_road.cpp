// Starts and resumes through the API on loopback against the emulated machine, which runs
// on the test's clock: a start after the analysis runs from where the machine stands and
// against the origin it has now, and a stopped job resumes from where it stopped to its
// end, or is refused with its resume data and tool path kept until the machine is back.

#include "JobRoadFixture.h"

#include "osAPIRequests.h"
#include "osNGCParameters.h"
#include "osProjectManager.h"
#include "ZcTestFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <iterator>
#include <optional>
#include <vector>

#include <array>
#include <functional>
#include <string>

namespace {

using roadtest::TAxes;

class StartResumeRoadTest : public roadtest::JobRoadTest {
public:
    // Z+ held through the API (on one connection: a closed one lets go) until the machine's
    // Z reached Z, then let go.
    void JogZUpTo(int64_t Z) {
        apitest::TClient client;
        ASSERT_TRUE(apitest::OffMainThread([&] { return client.Connect(port); }));
        const auto send = [&](const std::string& Request) {
            return apitest::OffMainThread([&] { return client.Exchange(Request + "\n"); });
        };
        ASSERT_EQ(send(R"({"cmd":"cnc.jog.command","command":6})"), roadtest::kTrue);
        ASSERT_TRUE(
            zctest::WaitUntil([&] { return machine().State() == boardsim::MachineState::Jog; }, 10000));
        for (int i = 0; i < 100000 && machine().Positions()[2] < Z; ++i)
            machine().Advance(10);
        ASSERT_EQ(send(R"({"cmd":"cnc.jog.command","command":0})"), roadtest::kTrue);
        ASSERT_TRUE(zctest::WaitUntil([&] {
            machine().Advance(10);
            return machine().State() == boardsim::MachineState::Idle;
        }));
        const int64_t z = machine().Positions()[2];
        ASSERT_GE(z, Z);
        // A start is taken only once the program itself sees the jog over.
        ASSERT_TRUE(zctest::WaitUntil(
            [&] { return Monitor().JointPosition(2) == z && Monitor().StateMachine() == smIdle; }));
    }
};

// What the start runs: the program from where the machine stands now, against the origin
// it has now, however the analysis found them.
TEST_F(StartResumeRoadTest, AStartRunsFromTheOriginAndPositionOfNowNotOfTheAnalysis) {
    struct Case {
        const char* what;
        QByteArray program;
        TAxes at;
        std::function<void(StartResumeRoadTest&)> afterTheAnalysis;
        int64_t endX, endZ; // -1: where the change left it
    };
    const Case cases[] = {
        {"X made the program zero at 50",
         "G21 G90\nG0 X10\nM30\n",
         {50000, 0, 0, 0, 0, 0},
         [](StartResumeRoadTest& t) { t.Cmd(R"({"set":"program.position","data":{"x":0}})"); },
         60000,
         0},
        {"Z jogged up, a program without Z",
         "G21 G90\nG1 X10 F600\nM30\n",
         {0, 0, 0, 0, 0, 0},
         [](StartResumeRoadTest& t) { t.JogZUpTo(30000); },
         10000,
         -1},
        {"Z jogged up, a program that names Z",
         "G21 G90\nG1 X10 Z5 F600\nM30\n",
         {0, 0, 0, 0, 0, 0},
         [](StartResumeRoadTest& t) { t.JogZUpTo(30000); },
         10000,
         5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(PlaceTheMachine(c.at));
        ASSERT_NO_FATAL_FAILURE(Load(c.program));
        ASSERT_NO_FATAL_FAILURE(c.afterTheAnalysis(*this));
        const int64_t z = machine().Positions()[2];
        Cmd(R"({"cmd":"cnc.start"})");
        ASSERT_NO_FATAL_FAILURE(RunToTheEnd());
        EXPECT_EQ(machine().Positions()[0], c.endX);
        EXPECT_EQ(machine().Positions()[2], c.endZ < 0 ? z : c.endZ);
    }
}

// A job stopped 5 mm into its first move (X 20 at F600), resumed with the machine where it
// stopped, half a millimetre beside it (within the 1 mm the settings allow) and 2 mm away.
TEST_F(StartResumeRoadTest, AStoppedJobResumesFromWhereItStoppedToItsEnd) {
    const QByteArray program = "G21 G90\nG1 X20 F600\nG1 Y10\nG1 X0\nM30\n";
    ASSERT_EQ(manager->ProgramSettings()->RestartMaxDistance, 1);
    struct Case {
        const char* what;
        TAxes offset; // from the stop position, thousandths
        bool refused;
    };
    const Case cases[] = {
        {"where it stopped", {0, 0, 0, 0, 0, 0}, false},
        {"half a millimetre beside", {0, 500, 0, 0, 0, 0}, false},
        {"two millimetres away", {2000, 0, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(PlaceTheMachine({0, 0, 0, 0, 0, 0}));
        ASSERT_NO_FATAL_FAILURE(Load(program));
        ASSERT_NO_FATAL_FAILURE(StartAndStopAfter(500));
        const TAxes stop = machine().Positions();
        ASSERT_EQ(stop[0], 5000);
        EXPECT_TRUE(ResumeOffered());

        TAxes at = stop;
        for (size_t a = 0; a < 6; ++a)
            at[a] += c.offset[a];
        machine().SetPositions(at);
        ASSERT_TRUE(zctest::WaitUntil(
            [&] { return Monitor().JointPosition(0) == at[0] && Monitor().JointPosition(1) == at[1]; }));
        if (c.refused) {
            const TCNCToolPathInfo before = pm->ToolPathInfo();
            ASSERT_GT(before.WorkEstimatedTime, 0u);
            // A client learns it from the answer and "compile.info": no window opens for it.
            EXPECT_TRUE(Refused(R"({"cmd":"cnc.resume"})"));
            QCoreApplication::processEvents();
            manager->UpdateTimerTick();
            EXPECT_EQ(Get("compile.info").value(QLatin1String("code")).toInt(), 1000);
            // The operator is told where the machine must be, as for a restart from a line.
            seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("Start From This Line"));
            EXPECT_FALSE(manager->ExecuteProgramResume());
            ASSERT_TRUE(zctest::WaitUntil([&] { return seam->Pending() == 0; }));
            // Nothing of the stopped job is lost: it is still offered.
            EXPECT_TRUE(pm->CompileInfoBackupCopy()->HasResumeData());
            EXPECT_TRUE(QFileInfo::exists(pm->CompileInfoFileName()));
            EXPECT_EQ(pm->ToolPathInfo().WorkEstimatedTime, before.WorkEstimatedTime)
                << "the tool path stays";
            EXPECT_TRUE(ResumeOffered());
            // The operator brings the machine back where it stopped.
            machine().SetPositions(stop);
            ASSERT_TRUE(zctest::WaitUntil([&] { return Monitor().JointPosition(0) == stop[0]; }));
            EXPECT_TRUE(ResumeOffered());
        }
        Cmd(R"({"cmd":"cnc.resume"})");
        EXPECT_EQ(pm->CompileMode(), cmmd_ProgramForResume);
        ASSERT_NO_FATAL_FAILURE(RunToTheEnd());
        EXPECT_EQ(machine().Positions(), (TAxes{0, 10000, 0, 0, 0, 0}));
    }
}

// A running job is served from the loaded program until its end: a client's program
// changes are refused while it runs or while anything compiles, and a load accepted
// before the start whose work comes after it loads nothing.
TEST_F(StartResumeRoadTest, AJobKeepsItsProgramWhateverAClientSendsMeanwhile) {
    const QByteArray program = "G21 G90\nG1 X20 F600\nG1 Y10\nG1 X0\nM30\n";
    const QString other = zctest::WriteFileBytes(folder + QStringLiteral("/other.ngc"), "G0 X1\nM30\n");
    const std::string changes[] = {
        R"({"cmd":"program.load","name":")" + other.toStdString() + "\"}",
        R"({"cmd":"program.new"})",
        R"({"cmd":"program.gcode.add.text","text":"G0 X5"})",
        R"({"cmd":"program.gcode.clear"})",
        R"({"cmd":"program.gcode.set.text","text":"G0 X5"})",
        // An analysis would take the compiler from the job it serves.
        R"({"cmd":"program.analysis"})",
    };
    ASSERT_NO_FATAL_FAILURE(PlaceTheMachine({0, 0, 0, 0, 0, 0}));
    ASSERT_NO_FATAL_FAILURE(Load(program));
    const QString loaded = pm->FileName();
    const QString text = editor.GetText();

    // While the start compiles: each change answered false at the compile's begin.
    std::vector<QByteArray> whileCompiling;
    manager->SetOnCompileBegin([&](TProjectManager*, TCompileMode) {
        for (const std::string& change : changes) {
            const QJsonObject request = QJsonDocument::fromJson(QByteArray::fromStdString(change)).object();
            const TAPIRequestInfo* info =
                FindAPIRequest(apig_Cmd, request.value(QLatin1String("cmd")).toString());
            TAPIArguments args(*manager);
            if (!info->Arguments.empty())
                args.Values.push_back(request.value(QLatin1String(info->Arguments[0].Name)).toString());
            whileCompiling.push_back(info->Handler(args));
        }
    });
    Cmd(R"({"cmd":"cnc.start"})");
    manager->SetOnCompileBegin(nullptr);
    EXPECT_EQ(whileCompiling, std::vector<QByteArray>(std::size(changes), QByteArray("{\"res\":false}")));

    // While it runs.
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->GetInRun(); }, 10000));
    for (const std::string& change : changes)
        EXPECT_TRUE(Refused(change)) << change;
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd());
    const std::optional<double> total = board().Value("IMED.TotalBlocks");
    ASSERT_TRUE(total);
    EXPECT_EQ(machine().BlocksTaken(), int(*total));
    EXPECT_EQ(machine().Positions(), (TAxes{0, 10000, 0, 0, 0, 0}));
    EXPECT_EQ(editor.GetText(), text);
    EXPECT_EQ(pm->FileName(), loaded);

    // Accepted while idle; its queued work runs only once a job started.
    const TAPIRequestInfo* load = FindAPIRequest(apig_Cmd, QStringLiteral("program.load"));
    TAPIArguments args(*manager);
    args.Values.push_back(other);
    ASSERT_EQ(load->Handler(args), QByteArray("{\"res\":true}"));
    ASSERT_TRUE(manager->ExecuteProgram());
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd());
    EXPECT_EQ(pm->FileName(), loaded);
    EXPECT_EQ(editor.GetText(), text);
}

// A stopped job is booked on the compile thread from the compile information: an analysis
// asked for meanwhile is refused, by the control's rule (a compilation runs) and by the
// project manager as the compiler being in use, and the booking ends whole.
TEST_F(StartResumeRoadTest, AnAnalysisAskedWhileAStoppedJobIsBookedIsRefused) {
    ASSERT_NO_FATAL_FAILURE(PlaceTheMachine({0, 0, 0, 0, 0, 0}));
    ASSERT_NO_FATAL_FAILURE(Load("G21 G90\nG1 X20 F600\nG1 Y10\nG1 X0\nM30\n"));
    std::vector<bool> asked;
    bool inside = false;
    // The booking's compile begin is handed to this thread while the booking waits.
    manager->SetOnCompileBegin([&](TProjectManager*, TCompileMode) {
        if (inside || !pm->BookingJob())
            return;
        inside = true;
        asked.push_back(manager->ExecuteProgramAnalysis());
        asked.push_back(pm->CompileProgramForAnalysis(tpmd_ModelTool));
        inside = false;
    });
    ASSERT_NO_FATAL_FAILURE(StartAndStopAfter(500));
    manager->SetOnCompileBegin(nullptr);
    EXPECT_EQ(asked, (std::vector<bool>{false, false}));
    EXPECT_EQ(manager->LastCompileErrorCode(), 408);
    EXPECT_TRUE(ResumeOffered()) << "the booking kept the resume data";
    Cmd(R"({"cmd":"cnc.resume"})");
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd());
    EXPECT_EQ(machine().Positions(), (TAxes{0, 10000, 0, 0, 0, 0}));
}

} // namespace
