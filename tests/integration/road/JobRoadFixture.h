#pragma once
// The API server over the manager and the emulated machine, which runs on the test's
// clock: a machine placed at rest, programs loaded and analysed through the API, jobs run
// to their end or stopped with their resume data.

#include "RoadFixture.h"

#include "osNGCParameters.h"
#include "osProjectManager.h"
#include "ZcTestFiles.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <optional>
#include <string>

namespace roadtest {

using TAxes = std::array<int64_t, 6>;

class JobRoadTest : public RoadTestOn<ManagerBoardTest> {
public:
    void SetUp() override {
        RoadTestOn::SetUp();
        if (HasFatalFailure())
            return;
        pm = manager->ProjectManager();
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        ASSERT_TRUE(zctest::WaitUntil([&] { return pm->CompileRuntimeBoardValid(); }, 10000));
        ASSERT_TRUE(zctest::WaitUntil([&] { return Monitor().StateMachine() == smIdle; }));
        startParameters.Assign(*manager->NGCParameters());
        folder = zctest::MakeSubDir(QStringLiteral("programs"));
        machine().UseManualClock(true);
    }
    void TearDown() override {
        if (manager)
            machine().UseManualClock(false);
        RoadTestOn::TearDown();
    }

    boardsim::Machine& machine() { return board().machine(); }

    // The machine at rest at Position without an origin, the parameters as at the start.
    void PlaceTheMachine(const TAxes& Position) {
        machine().Reset();
        machine().SetPositions(Position);
        machine().SetActiveOrigin(1, {0, 0, 0, 0, 0, 0});
        manager->NGCParameters()->Assign(startParameters);
        ASSERT_TRUE(zctest::WaitUntil([&] {
            return Monitor().StateMachine() == smIdle && Monitor().JointPosition(0) == Position[0] &&
                   Monitor().JointPosition(1) == Position[1] && Monitor().JointPosition(2) == Position[2];
        }));
    }
    void Cmd(const std::string& Request) { ASSERT_EQ(Ask(Request + "\n"), kTrue) << Request; }
    bool Refused(const std::string& Request) { return Ask(Request + "\n") == "{\"res\":false}\r\n"; }
    QJsonObject Get(const char* What) {
        const std::string reply = Ask(std::string(R"({"get":")") + What + "\"}\n");
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(reply));
        EXPECT_TRUE(doc.isObject()) << reply;
        return doc.object().value(QLatin1String("res")).toObject();
    }
    bool ResumeOffered() {
        manager->UpdateTimerTick();
        return Get("enabled.commands").value(QLatin1String("cnc.resume")).toBool();
    }
    // "program.load" of a new file with Text; the reply comes before the analysis, which
    // then runs on this thread's loop.
    void Load(const QByteArray& Text) {
        const QString file = folder + QStringLiteral("/part%1.ngc").arg(++files);
        zctest::WriteFileBytes(file, Text);
        Cmd(R"({"cmd":"program.load","name":")" + file.toStdString() + "\"}");
        ASSERT_TRUE(zctest::WaitUntil(
            [&] {
                return pm->FileName() == file && !manager->InCompiling() &&
                       pm->CompileMode() == cmmd_ProgramForAnalysis &&
                       pm->CompileRuntimeState() == crtsFinished;
            },
            20000));
        ASSERT_TRUE(zctest::WaitUntil([&] { return pm->CanStart(); }, 10000));
    }
    // The job's blocks are on the board; its clock runs in small steps until the job has
    // ended and the program booked it.
    void RunToTheEnd() {
        ASSERT_TRUE(
            zctest::WaitUntil([&] { return machine().State() == boardsim::MachineState::Run; }, 10000));
        for (int i = 0; i < 600 && !(machine().State() == boardsim::MachineState::Idle && Booked()); ++i) {
            machine().Advance(100);
            zctest::WaitUntil([&] { return Booked(); }, 20);
        }
        ASSERT_EQ(machine().State(), boardsim::MachineState::Idle);
        ASSERT_TRUE(zctest::WaitUntil([&] { return Booked(); }, 10000));
        // The program's own view of the machine follows the board's status a poll later.
        ASSERT_TRUE(zctest::WaitUntil([&] { return !manager->GetInRun(); }, 10000));
    }
    bool Booked() {
        const std::optional<double> state = board().Value("INTFMON.JobExecutionState");
        return state && *state == 0 && !pm->CompileInfoBackupCopy()->HasResumeData() &&
               !QFileInfo::exists(pm->CompileInfoFileName());
    }
    // Started, run for Ms of the board's clock, stopped and booked with its resume data.
    void StartAndStopAfter(int64_t Ms) {
        Cmd(R"({"cmd":"cnc.start"})");
        ASSERT_TRUE(zctest::WaitUntil([&] {
            const std::optional<double> total = board().Value("IMED.TotalBlocks");
            return total && *total > 0 && machine().BlocksTaken() >= int(*total);
        }));
        machine().Advance(Ms);
        Cmd(R"({"cmd":"cnc.stop"})");
        ASSERT_TRUE(zctest::WaitUntil([&] {
            machine().Advance(50);
            return pm->CompileInfoBackupCopy()->HasResumeData() &&
                   machine().State() == boardsim::MachineState::Idle &&
                   QFileInfo::exists(pm->CompileInfoFileName());
        }));
    }

    TProjectManager* pm = nullptr;
    TNGCParameters startParameters;
    QString folder;
    int files = 0;
};

} // namespace roadtest
