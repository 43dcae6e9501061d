// One link fault in the middle of a streamed job, for each of the emulator's fault
// switches: the block stream picks up where the board stands and the job runs to its
// end, or the job ends with a message that says why and RESUME offered. The board is
// never left running, waiting for a block, without a word.

#include "ManagerFixture.h"

#include "osCNCCoreLibrary.h"
#include "osIGCodeEditor.h"
#include "osProjectManager.h"
#include "osTransferManager.h"
#include "ZcLogCapture.h"
#include "ZcTestFiles.h"

#include <QElapsedTimer>
#include <QFileInfo>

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

// Short feed moves, many blocks of them, ending at X 12.5 Y 3.
QByteArray Program() {
    QByteArray text = "G21 G90 G17\nG0 X0 Y0 Z0\nF3000\n";
    for (int i = 1; i <= 300; ++i)
        text += "G1 X" + QByteArray::number(i % 2) + " Y" + QByteArray::number((i / 2) % 3) + "\n";
    return text + "G1 X12.5 Y3\nM30\n";
}

const std::string kConfirmation = "IMED.OutputBlockIndex";
const std::string kBlock = "IMED.DataBlock";

// How the job ends after the fault.
enum TJobEnd {
    jeFinished,       // runs to its end, every block taken once and in order
    jeStoppedResume,  // stopped; the stop is booked and RESUME offered
    jeEndedWithBoard, // gone with a restarting board; nothing to resume from
};

struct TFaultRow {
    const char* what;
    std::function<void(boardsim::Server&)> fault;
    // The board's own link time-out: long where it keeps the job through the fault,
    // short where it gives up on a program that does not answer.
    int boardLinkTimeoutMs;
    // The fault stays until the program has found the link gone for the notice's length.
    bool clearOnceLongSilent;
    TJobEnd end;
    std::vector<int32_t> messages; // the job's link messages, in order
};

void TransportFault(boardsim::Server& s, const std::function<void(boardsim::Faults&)>& set,
                    const std::string& symbol) {
    s.board().UpdateFaults([&](boardsim::Faults& f) {
        set(f);
        f.commands = {"W"};
        f.symbols = {symbol};
        f.remaining = 1;
    });
}

void RefuseConfirmations(boardsim::Server& s, int times) {
    boardsim::MachineFaults f = s.board().machine().Faults();
    f.refusedWrites = {kConfirmation};
    f.refusedWritesLeft = times;
    s.board().machine().SetFaults(f);
}

class JobLinkFaultsTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/part.ngc");
        zctest::WriteFileBytes(program, Program());
        pm = manager->ProjectManager();
        manager->SetActiveGCodeEditor(&editor);
        manager->SetOnCompileMessage(
            [this](TProjectManager*, int32_t, int32_t Code, int32_t, const QString&, const QString&) {
                if (Code >= 603 && Code <= 605)
                    messages.push_back(Code);
            });
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        ASSERT_TRUE(zctest::WaitUntil([&] { return pm->CompileRuntimeBoardValid(); }, 10000));
        ASSERT_TRUE(zctest::WaitUntil([&] { return State() == smIdle; }));
        ASSERT_TRUE(manager->ProjectFileLoad(program));
    }
    void TearDown() override {
        if (manager) {
            manager->SetOnCompileMessage(nullptr);
            manager->SetActiveGCodeEditor(nullptr);
            manager->DetachActivities(true);
        }
        ManagerBoardTest::TearDown();
    }

    TStateMachine State() const { return manager->KavroDataMonitor()->StateMachine(); }
    boardsim::MachineState BoardState() { return board().machine().State(); }
    int32_t BoardLong(const std::string& name) {
        auto v = board().Values(name, 1, 1);
        return v && !v->empty() ? int32_t((*v)[0]) : INT32_MIN;
    }
    // Waits with the program clock moving on in small steps, so that the program's
    // deadlines (answers, link recovery, the stream's stall) pass without sleeping.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
        return zctest::WaitUntil(
            [&] {
                AdvanceManualClock(ClockStepMs);
                return done();
            },
            timeoutMs);
    }
    void SetMachine(const std::function<void(boardsim::MachineSettings&)>& change) {
        boardsim::MachineSettings s = board().machine().Settings();
        change(s);
        board().machine().SetSettings(s);
    }
    // Holds the fault on until the program's watch has found the link gone for as long
    // as a board that stopped answering is told for.
    void WaitForLongSilence() {
        ASSERT_TRUE(RunUntil([&] { return pm->JobLinkLost(); }, 60000)) << "the link's loss was not seen";
        AdvanceManualClock(TProjectManager::JobLinkLostNoticeMs);
        const uint64_t passes = pm->JobWatchPasses();
        ASSERT_TRUE(zctest::WaitUntil([&] { return pm->JobWatchPasses() >= passes + 2; }));
        ASSERT_TRUE(pm->JobLinkLost()) << "the link came back with the fault on";
    }
    // The blocks the board took, each once, with the program's words.
    void ExpectEveryBlockTakenOnce() {
        std::vector<int32_t> words;
        int32_t last = 0;
        for (const zctest::TStreamedBlock& b : zctest::StreamedBlocks(Log(), TTransferManager::BlockWords)) {
            // A confirmation the program repeats after a lost answer is the same block.
            if (b.index == last)
                continue;
            EXPECT_EQ(b.index, last + 1) << "blocks out of order";
            last = b.index;
            words.insert(words.end(), b.words.begin(), b.words.end());
        }
        std::vector<int32_t> expected = pm->TransferManager()->DataFull();
        ASSERT_FALSE(expected.empty());
        expected.resize(size_t(pm->TransferManager()->TotalBlocks()) * TTransferManager::BlockWords, 0);
        EXPECT_EQ(last, pm->TransferManager()->TotalBlocks());
        EXPECT_TRUE(words == expected) << "the board ran other words than the program's";
    }

    static constexpr int64_t ClockStepMs = 20;
    TProjectManager* pm = nullptr;
    TestEditor editor;
    QString program;
    std::vector<int32_t> messages;
};

} // namespace

TEST_F(JobLinkFaultsTest, AFaultMidStreamPicksUpWhereTheBoardStandsOrEndsTheJobWithAMessage) {
    const int keeps = 600000, givesUp = 300;
    // clang-format off
    const TFaultRow rows[] = {
        {"confirmation refused once",
         [](boardsim::Server& s) { RefuseConfirmations(s, 1); }, keeps, false, jeFinished, {}},
        {"confirmation refused for a while",
         [](boardsim::Server& s) { RefuseConfirmations(s, 12); }, keeps, false, jeFinished, {}},
        {"reset at a confirmation",
         [](boardsim::Server& s) { TransportFault(s, [](boardsim::Faults& f) { f.resetConnection = true; }, kConfirmation); },
         keeps, false, jeFinished, {}},
        {"closed in the middle of a confirmation's answer",
         [](boardsim::Server& s) { TransportFault(s, [](boardsim::Faults& f) { f.closeMidFrame = true; }, kConfirmation); },
         keeps, false, jeFinished, {}},
        {"closed in the middle of a block's answer",
         [](boardsim::Server& s) { TransportFault(s, [](boardsim::Faults& f) { f.closeMidFrame = true; }, kBlock); },
         keeps, false, jeFinished, {}},
        {"a confirmation's answer dropped",
         [](boardsim::Server& s) { TransportFault(s, [](boardsim::Faults& f) { f.noAnswer = true; }, kConfirmation); },
         keeps, false, jeFinished, {}},
        {"confirmation refused for good",
         [](boardsim::Server& s) { RefuseConfirmations(s, -1); }, keeps, false, jeStoppedResume, {603}},
        {"a confirmation's answer dropped and the board gives up",
         [](boardsim::Server& s) { TransportFault(s, [](boardsim::Faults& f) { f.noAnswer = true; }, kConfirmation); },
         givesUp, false, jeStoppedResume, {604}},
        {"the board stops answering",
         [](boardsim::Server& s) { s.board().UpdateFaults([](boardsim::Faults& f) { f.noAnswer = true; }); },
         givesUp, true, jeStoppedResume, {605, 604}},
        {"the board restarts",
         [](boardsim::Server& s) { s.Reboot(600000); }, keeps, false, jeEndedWithBoard, {605, 604}},
    };
    // clang-format on
    for (const TFaultRow& row : rows) {
        SCOPED_TRACE(row.what);
        board().SetFaults(boardsim::Faults{});
        board().machine().SetFaults(boardsim::MachineFaults{});
        SetMachine([&](boardsim::MachineSettings& s) {
            s.zeroTime = false;
            s.speedFactor = 2;
            s.linkTimeoutMs = row.boardLinkTimeoutMs;
        });
        messages.clear();
        ASSERT_TRUE(RunUntil([&] { return State() == smIdle && pm->CompileRuntimeBoardValid(); }));
        board().ClearLog();
        ASSERT_TRUE(manager->ExecuteProgram());
        const int32_t blocks = pm->TransferManager()->TotalBlocks();
        ASSERT_GE(blocks, 20);
        ASSERT_TRUE(zctest::WaitUntil([&] { return BoardLong(kConfirmation) >= 4; }, 20000));
        // The program has seen the job run before the fault.
        ASSERT_TRUE(zctest::WaitUntil([&] { return State() == smRun; }));
        const uint64_t passes = pm->JobWatchPasses();
        ASSERT_TRUE(zctest::WaitUntil([&] { return pm->JobWatchPasses() >= passes + 2; }));
        ASSERT_LT(BoardLong(kConfirmation), blocks - 4) << "the job is too short for the fault";

        const uint64_t logFrom = board().LogEnd();
        const uint64_t withheld = board().WithheldAnswers();
        row.fault(*server);
        if (row.boardLinkTimeoutMs == givesUp) {
            // The program waits for the answer that does not come on its own clock, which
            // stands still; the board's clock is moved past its link time-out meanwhile,
            // so the board has given up before the program notices. The answer withheld
            // may be to a request the board took just before the fault.
            ASSERT_TRUE(zctest::WaitUntil([&] { return board().WithheldAnswers() > withheld; }, 20000));
            board().machine().UseManualClock(true);
            board().machine().Advance(givesUp + 1000);
            EXPECT_EQ(BoardState(), boardsim::MachineState::Idle);
            board().machine().UseManualClock(false);
        }
        if (row.clearOnceLongSilent) {
            ASSERT_NO_FATAL_FAILURE(WaitForLongSilence());
            board().SetFaults(boardsim::Faults{});
        }

        switch (row.end) {
        case jeFinished:
            // The program may see the end, book it and clear the state between two looks.
            ASSERT_TRUE(RunUntil(
                [&] {
                    if (BoardLong("INTFMON.JobExecutionState") == 3)
                        return true;
                    for (const auto& e : board().LogSince(logFrom))
                        if (e.command == "W" && e.symbol == "INTFMON.JobExecutionState" && e.error.empty() &&
                            e.values == std::vector<double>{0})
                            return true;
                    return false;
                },
                60000))
                << "the job did not run to its end; board state " << int(BoardState()) << ", block "
                << BoardLong(kConfirmation) << " of " << blocks;
            ExpectEveryBlockTakenOnce();
            EXPECT_EQ(board().machine().Positions()[0], 12500);
            EXPECT_EQ(board().machine().Positions()[1], 3000);
            // Booked as finished.
            ASSERT_TRUE(RunUntil([&] { return BoardLong("INTFMON.JobExecutionState") == 0; }));
            EXPECT_FALSE(pm->CompileInfoBackupCopy()->HasResumeData());
            break;
        case jeStoppedResume:
            ASSERT_TRUE(RunUntil(
                [&] {
                    return pm->CompileInfoBackupCopy()->HasResumeData() &&
                           QFileInfo::exists(pm->CompileInfoFileName()) &&
                           messages.size() >= row.messages.size();
                },
                60000))
                << "no stop was booked; board state " << int(BoardState());
            // The stop is booked before the board and the program's view of it are at rest.
            EXPECT_TRUE(RunUntil([&] { return pm->CanResume(); }));
            break;
        case jeEndedWithBoard:
            // The board stays down until the program has counted its silence on the program's
            // clock, however slowly this machine runs, then comes back without the job.
            ASSERT_NO_FATAL_FAILURE(WaitForLongSilence());
            EXPECT_TRUE(messages.empty()) << "told before the job's end was known";
            server->RefuseConnections(0);
            ASSERT_TRUE(
                RunUntil([&] { return messages.size() >= row.messages.size() && State() == smIdle; }, 60000))
                << "board state " << int(BoardState()) << ", program state " << int(State()) << ", "
                << messages.size() << " messages";
            break;
        }
        // A link refused for good flaps, and a dropped answer is waited for; on a loaded
        // machine the program's clock can run past the silence limit meanwhile, and the
        // silence is reported before the stall: a true report, not a wrong one.
        std::vector<int32_t> seen = messages;
        if (row.messages.size() == 1 && row.messages[0] != 605 && seen.size() == 2 && seen[0] == 605)
            seen.erase(seen.begin());
        EXPECT_EQ(seen, row.messages);
        // Never left running: the board and the program's view of it come to rest.
        EXPECT_TRUE(RunUntil([&] {
            return BoardState() == boardsim::MachineState::Idle && State() == smIdle;
        })) << "board state "
            << int(BoardState()) << ", program state " << int(State());
    }
}

// A board that answers late for a while but keeps the job: the job runs to its end and
// the operator is not told that the board stopped answering; the log keeps a warning.
TEST_F(JobLinkFaultsTest, LateAnswersOfAFinishedJobLeaveAWarningAndNoMessage) {
    SetMachine([](boardsim::MachineSettings& s) {
        s.zeroTime = false;
        s.speedFactor = 2;
        s.linkTimeoutMs = 600000;
    });
    board().ClearLog();
    ASSERT_TRUE(manager->ExecuteProgram());
    const int32_t blocks = pm->TransferManager()->TotalBlocks();
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardLong(kConfirmation) >= 4; }, 20000));
    ASSERT_TRUE(zctest::WaitUntil([&] { return State() == smRun; }));
    const uint64_t passes = pm->JobWatchPasses();
    ASSERT_TRUE(zctest::WaitUntil([&] { return pm->JobWatchPasses() >= passes + 2; }));
    ASSERT_LT(BoardLong(kConfirmation), blocks - 4) << "the job is too short for the fault";

    TZcLogCapture log;
    const uint64_t logFrom = board().LogEnd();
    board().UpdateFaults([](boardsim::Faults& f) {
        f.lateMs = 300;
        f.remaining = 20;
    });
    // The answers are late in real time: the program's clock keeps pace with it, so its
    // deadlines see them as late as a board's would be.
    QElapsedTimer real;
    real.start();
    int64_t followed = 0;
    const auto followRealTime = [&] {
        const int64_t now = real.elapsed();
        AdvanceManualClock(now - followed);
        followed = now;
    };
    ASSERT_TRUE(zctest::WaitUntil(
        [&] {
            followRealTime();
            for (const auto& e : board().LogSince(logFrom))
                if (e.command == "W" && e.symbol == "INTFMON.JobExecutionState" && e.error.empty() &&
                    e.values == std::vector<double>{0} && BoardState() == boardsim::MachineState::Idle)
                    return true;
            return false;
        },
        120000))
        << "the job was not booked; board state " << int(BoardState()) << ", block "
        << BoardLong(kConfirmation) << " of " << blocks;
    EXPECT_EQ(board().GetFaults().remaining, 0) << "the job ended before every late answer";
    ExpectEveryBlockTakenOnce();
    EXPECT_FALSE(pm->CompileInfoBackupCopy()->HasResumeData());
    EXPECT_TRUE(messages.empty()) << "[E0" << messages.front() << "] told for a job that ran to its end";
    bool warned = false;
    for (const TZcLogLine& line : log.Of(QStringLiteral("zc.programs"), QtWarningMsg))
        warned = warned || (line.Text.contains(QStringLiteral("did not answer")) &&
                            (line.Text.contains(QStringLiteral("goes on")) ||
                             line.Text.contains(QStringLiteral("finished"))));
    EXPECT_TRUE(warned) << "no warning in the log about the board's late answers";
}
