// The compile thread of the started manager against the emulated board and our
// compiler: when a start is allowed, the board's run-time data requests, the requests
// that cannot be served, and the booking of a job's end into the libraries.

#include "ManagerFixture.h"

#include "osBoardSymbols.h"
#include "osCNCCoreLibrary.h"
#include "osCompilerMessages.h"
#include "osCompileRuntimeDataManager.h"
#include "osControllerSettings.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

struct Message {
    int32_t line, code;
    QString text;
};

class CompileRuntimeTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        pm = manager->ProjectManager();
        TCompileMessageEvent previous = pm->OnCompileMessage();
        pm->SetOnCompileMessage([this, previous](TProjectManager* Sender, int32_t line, int32_t code,
                                                 int32_t fileLine, const QString& fileName,
                                                 const QString& text) {
            messages.push_back({line, code, text});
            if (previous)
                previous(Sender, line, code, fileLine, fileName, text);
        });
        pm->SetRequestHandler([this](int32_t request, intptr_t, intptr_t) { requests.push_back(request); });
        SetZeroTime(true);
    }

    void TearDown() override {
        ManagerBoardTest::TearDown();
        // The compiler keeps its options for the whole process: leave the ones a job's
        // steps change as a plain compile expects them.
        CompilerSetParameter(QStringLiteral("enable_external_data_handling"), CompilerParameterKindBoolean,
                             CompilerParameterBooleanText(false));
        CompilerSetParameter(QStringLiteral("forced_first_cmd_id"), CompilerParameterKindInteger,
                             CompilerParameterIntegerText(0));
        CompilerSetParameter(QStringLiteral("forced_last_cmd_id"), CompilerParameterKindInteger,
                             CompilerParameterIntegerText(-1));
    }

    void SetZeroTime(bool on) {
        boardsim::MachineSettings s = board().machine().Settings();
        s.zeroTime = on;
        board().machine().SetSettings(s);
    }
    void SetFaults(const std::function<void(boardsim::MachineFaults&)>& change) {
        boardsim::MachineFaults f = board().machine().Faults();
        change(f);
        board().machine().SetFaults(f);
    }

    // What the dispatcher does before it asks the thread for a first step, then its
    // wait: the state the thread ends the compilation in.
    TCompileRuntimeState Compile(TCompileMode mode, const QString& text) {
        // As the dispatcher, never under a job's booking (the previous case's stop).
        EXPECT_TRUE(zctest::WaitUntil([&] { return !pm->BookingJob(); }, 20000));
        pm->SetGCodeInputSnapshot(text);
        {
            TSmartLockGuard guard(pm->CompileRuntimeLock());
            pm->ClearCompiledData(true);
            TCompileInfoManager& info = pm->CompileInfo();
            info.Clear();
            info.Arguments().Init(mode, mode == cmmd_MDI ? text + QStringLiteral("\r\nM102") : QString(), 0,
                                  0, 0, 0, 0, 0, tpmd_ModelTool, 0, 0, 0, 0);
            info.ControllerSettings().Assign(*manager->ControllerSettings());
            info.ProgramSettings().Assign(*manager->ProgramSettings());
            info.NGCParameters().Assign(*manager->NGCParameters());
            info.NGCTools().Assign(*manager->NGCTools());
            pm->SetCompileRuntimeState(crtsFirstStep);
        }
        TCompileRuntimeState state = crtsFirstStep;
        zctest::WaitUntil(
            [&] {
                state = pm->CompileRuntimeState();
                return state == crtsError || state == crtsWaitingForData || state == crtsFinished;
            },
            20000);
        return state;
    }
    void WaitForBoardImage() {
        ASSERT_TRUE(zctest::WaitUntil([&] { return pm->CompileRuntimeBoardValid(); }, 10000));
    }
    void StartJob() {
        ASSERT_TRUE(pm->CanStart());
        ASSERT_TRUE(
            access()->WriteValue(0, QString::fromLatin1(BoardSymbols::Intfmon::JobExecutionState), 3));
        ASSERT_TRUE(access()->WriteValue(1, QString::fromLatin1(BoardSymbols::Intfmon::StartJob), 3));
    }
    int32_t BoardLong(const std::string& name) {
        auto v = board().Values(name, 1, 1);
        return v && !v->empty() ? int32_t((*v)[0]) : INT32_MIN;
    }
    // The thread's reset of the job state after the board ended the job.
    bool WaitForBooking(size_t resetsBefore) {
        return zctest::WaitUntil([&] { return Written("INTFMON.JobExecutionState").size() > resetsBefore; },
                                 20000);
    }
    const Message* Find(int32_t code) const {
        for (const Message& m : messages)
            if (m.code == code)
                return &m;
        return nullptr;
    }
    const Message* FindText(const QString& prefix) const {
        for (const Message& m : messages)
            if (m.text.startsWith(prefix))
                return &m;
        return nullptr;
    }
    bool WaitForMessage(int32_t code, int timeoutMs = 10000) {
        return zctest::WaitUntil([&] { return Find(code) != nullptr; }, timeoutMs);
    }
    // Advances the program clock in small steps until pred holds.
    bool AdvanceClockUntil(const std::function<bool()>& pred, int64_t stepMs, int64_t maxMs) {
        for (int64_t t = 0; t <= maxMs; t += stepMs) {
            if (zctest::WaitUntil(pred, 20))
                return true;
            AdvanceManualClock(stepMs);
        }
        return pred();
    }
    // The program clock moved on by Ms, in steps the link's keep-alive takes.
    void AdvanceClockBy(int64_t Ms) {
        for (int64_t left = Ms; left > 0; left -= 100) {
            AdvanceManualClock(std::min<int64_t>(left, 100));
            SleepMilliseconds(5);
        }
    }
    void StopJobAndWaitForBooking() {
        const size_t resets = Written("INTFMON.JobExecutionState").size();
        ASSERT_TRUE(access()->WriteValue(1, QString::fromLatin1(BoardSymbols::Intfmon::StopJob), 3));
        ASSERT_TRUE(WaitForBooking(resets));
    }

    TProjectManager* pm = nullptr;
    std::vector<Message> messages;
    std::vector<int32_t> requests;
};

const QString Simple = QStringLiteral("G21 G90\nG0 X1\nM2\n");

} // namespace

TEST_F(CompileRuntimeTest, AStartIsAllowedOnlyAfterACompilationOnTheBoardAsItIsNow) {
    // Disconnected: a compilation succeeds, a start is not allowed.
    ASSERT_EQ(Compile(cmmd_Program, Simple), crtsFinished);
    EXPECT_FALSE(pm->CanStart());

    ConnectBoard();
    WaitForBoardImage();
    EXPECT_FALSE(pm->CanStart());
    ASSERT_EQ(Compile(cmmd_Program, Simple), crtsFinished);
    EXPECT_TRUE(pm->CanStart());

    // A new link: compile again before a start.
    DisconnectBoard();
    ASSERT_TRUE(zctest::WaitUntil([&] { return !pm->CompileRuntimeBoardValid(); }, 10000));
    // The compile thread's same pass takes the start away, a moment after the link.
    EXPECT_TRUE(zctest::WaitUntil([&] { return !pm->CanStart(); }, 10000));
    ReconnectBoard();
    WaitForBoardImage();
    EXPECT_FALSE(pm->CanStart());
    ASSERT_EQ(Compile(cmmd_Program, Simple), crtsFinished);
    EXPECT_TRUE(pm->CanStart());

    // The board invalidates what it was given.
    board().machine().RaiseRunInvalidation();
    EXPECT_TRUE(zctest::WaitUntil([&] { return !pm->CanStart(); }, 10000));

    // A program error: the message at its line, no start.
    ASSERT_EQ(Compile(cmmd_Program, QStringLiteral("G21 G90\nG0 X1\nG1 X2 Y\nM2\n")), crtsError);
    EXPECT_FALSE(pm->CanStart());
    ASSERT_FALSE(messages.empty());
    bool atLine3 = false;
    for (const Message& m : messages)
        atLine3 = atLine3 || (m.line == 3 && m.code != 0);
    EXPECT_TRUE(atLine3);
}

TEST_F(CompileRuntimeTest, AValueRequestIsAnsweredWhenTheBoardIsDoneWithIt) {
    ConnectBoard();
    WaitForBoardImage();
    struct Case {
        const char* what;
        const char* wait;
        bool held; // the board stays busy (state 1) until released
        double value, failed;
    };
    const Case cases[] = {
        {"done (2)", "M66 P3 L4", false, 1, 0},
        {"timed out (3)", "M66 P3 L0 Q0.2", false, 1, 1},
        {"busy (1), then done", "M66 P3 L4", true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board().machine().SetDigitalInput(3, true);
        SetFaults([&](boardsim::MachineFaults& f) { f.holdRequestState = c.held; });
        const QString program =
            QStringLiteral("G21 G90\n") + QLatin1String(c.wait) + QStringLiteral("\nG1 X5 F600\nM2\n");
        ASSERT_EQ(Compile(cmmd_Program, program), crtsWaitingForData);
        const TCompileRuntimeDataManager& data = pm->CompileRuntimeDataManager();
        ASSERT_EQ(data.State(), crstWaitingData);
        board().ClearLog();
        const size_t resets = Written("INTFMON.JobExecutionState").size() + 1; // with the start's own 0
        StartJob();

        if (c.held) {
            // The thread looks at the request pass after pass and leaves it alone.
            ASSERT_TRUE(
                zctest::WaitUntil([&] { return CountLog("R", "INTFMON.RuntimeDataState") >= 3; }, 10000));
            EXPECT_EQ(data.State(), crstWaitingData);
            EXPECT_TRUE(Written("INTFMON.RuntimeDataRequestType").empty());
            SetFaults([](boardsim::MachineFaults& f) { f.holdRequestState = false; });
        }
        ASSERT_TRUE(zctest::WaitUntil([&] { return data.Count() == 1; }, 10000));
        const TCompileRuntimeData answer = data.GetItem(0);
        EXPECT_EQ(answer.Data.D01(), c.value);
        EXPECT_EQ(answer.Data.D02(), c.failed);
        EXPECT_EQ(Written("INTFMON.RuntimeDataRequestType"), std::vector<int32_t>{0});
        // The program compiled to its end with the answer, ran to its end and was booked.
        ASSERT_TRUE(zctest::WaitUntil([&] { return pm->CompileRuntimeState() == crtsFinished; }, 10000));
        ASSERT_TRUE(WaitForBooking(resets));
        EXPECT_EQ(board().machine().Positions()[0], 5000);
        // A finished job leaves nothing to resume.
        EXPECT_TRUE(zctest::WaitUntil([&] { return !QFileInfo::exists(pm->CompileInfoFileName()); }, 10000));
        EXPECT_FALSE(Find(600) || Find(601) || Find(602));
    }
}

TEST_F(CompileRuntimeTest, RequestsTheCompilerDoesNotAwaitStopTheJob) {
    ConnectBoard();
    WaitForBoardImage();
    SetZeroTime(false);
    struct Case {
        const char* what;
        int data;       // a data request of this type, else a window request
        int windowType; // of the message window request
        bool stops;     // 670 and the job stopped; else the window request is posted
    };
    const Case cases[] = {
        {"value", 48, 0, true},
        {"message with numbered inputs", 0, 100, true},
        {"message with one input", 0, 3, true},
        {"message without input", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        requests.clear();
        pm->SetUserMessageViewPending(false);
        ASSERT_EQ(Compile(cmmd_Program, QStringLiteral("G21 G90\nG1 X100 F600\nM2\n")), crtsFinished);
        board().ClearLog();
        StartJob();
        ASSERT_TRUE(zctest::WaitUntil([&] { return board().machine().Positions()[0] > 0; }, 10000));
        if (c.data != 0) {
            boardsim::DataRequest r;
            r.type = c.data;
            r.cmdId = 99;
            r.state = 2;
            board().machine().RaiseDataRequest(r);
        } else {
            board().machine().RaiseWindowRequest({false, 4, c.windowType, c.windowType == 100 ? 3 : 0, 77});
        }
        if (c.stops) {
            ASSERT_TRUE(WaitForMessage(670));
            EXPECT_EQ(Find(670)->text, CompilerMessageText(0, 670));
            ASSERT_TRUE(zctest::WaitUntil([&] { return !Written("INTFMON.StopJob").empty(); }, 10000));
            EXPECT_EQ(pm->CompileRuntimeState(), crtsError);
            EXPECT_TRUE(requests.empty());
            ASSERT_TRUE(
                zctest::WaitUntil([&] { return BoardLong("INTFMON.JobExecutionState") == 0; }, 20000));
        } else {
            ASSERT_TRUE(zctest::WaitUntil([&] { return !requests.empty(); }, 10000));
            EXPECT_EQ(requests, std::vector<int32_t>{pmrq_UserMessageRequest});
            EXPECT_TRUE(pm->UserMessageViewPending());
            EXPECT_FALSE(Find(670));
            EXPECT_TRUE(Written("INTFMON.StopJob").empty());
            StopJobAndWaitForBooking();
        }
    }
}

TEST_F(CompileRuntimeTest, AnAnswerForAnotherCommandStopsTheJobAfterFiveReads) {
    ConnectBoard();
    WaitForBoardImage();
    SetFaults([](boardsim::MachineFaults& f) { f.requestCmdIdOffset = 5; });
    board().machine().SetDigitalInput(3, true);
    ASSERT_EQ(Compile(cmmd_Program, QStringLiteral("G21 G90\nM66 P3 L4\nG1 X5 F600\nM2\n")),
              crtsWaitingForData);
    const uint32_t awaited = pm->CompileRuntimeDataManager().DataId();
    board().ClearLog();
    StartJob();
    // The re-reads wait 50 ms of the program clock each.
    const QString prefix = QStringLiteral("[E0671]");
    ASSERT_TRUE(AdvanceClockUntil([&] { return FindText(prefix) != nullptr; }, 25, 2000));
    // Raised as an information: no line, no code of its own.
    const Message& m = *FindText(prefix);
    EXPECT_EQ(m.code, 0);
    const QString tail =
        QStringLiteral("dynamics: inconsistent data ( CNC: %1, PC: %2 )").arg(awaited + 5).arg(awaited);
    EXPECT_TRUE(m.text.endsWith(tail)) << m.text.toStdString();
    EXPECT_EQ(CountLog("R", "INTFMON.RuntimeDataCmdId"), 5);
    ASSERT_TRUE(zctest::WaitUntil([&] { return !Written("INTFMON.StopJob").empty(); }, 10000));
    EXPECT_EQ(pm->CompileRuntimeState(), crtsError);
    EXPECT_TRUE(Written("INTFMON.RuntimeDataRequestType").empty());
    EXPECT_EQ(pm->CompileRuntimeDataManager().Count(), 0);
}

TEST_F(CompileRuntimeTest, AJobStateThatStaysIsReportedAfterFiveSecondsAndBooksNothing) {
    ConnectBoard();
    WaitForBoardImage();
    manager->NGCParameters()->SetValue(5091, 1.25);
    SetFaults([](boardsim::MachineFaults& f) { f.ignoreJobStateReset = true; });
    ASSERT_EQ(Compile(cmmd_Program, Simple), crtsFinished);
    const size_t resets = Written("INTFMON.JobExecutionState").size() + 1; // with the start's own 0
    StartJob();
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardLong("INTFMON.JobExecutionState") == 3; }, 20000));
    // The booking wrote its 0 and reads the job state on the program clock from now on;
    // each read waits for fresh polling rounds, which that clock paces too.
    ASSERT_TRUE(WaitForBooking(resets));
    int64_t elapsed = 0;
    while (elapsed < 6000 && !zctest::WaitUntil([&] { return Find(602) != nullptr; }, 20)) {
        AdvanceManualClock(10);
        elapsed += 10;
    }
    ASSERT_NE(Find(602), nullptr) << "not reported after " << elapsed << " ms";
    EXPECT_GE(elapsed, 5000);
    EXPECT_LE(elapsed, 5300) << "reported late";
    EXPECT_EQ(manager->NGCParameters()->GetValue(5091), 1.25);
    SetFaults([](boardsim::MachineFaults& f) { f.ignoreJobStateReset = false; });
}

TEST_F(CompileRuntimeTest, AnAnswerIsTakenOnceTheBoardDropsItsRequestOrAfterOneSecond) {
    ConnectBoard();
    WaitForBoardImage();
    board().machine().SetDigitalInput(3, true);
    SetFaults([](boardsim::MachineFaults& f) { f.ignoreRequestAcknowledge = true; });
    ASSERT_EQ(Compile(cmmd_Program, QStringLiteral("G21 G90\nM66 P3 L4\nG1 X5 F600\nM2\n")),
              crtsWaitingForData);
    const TCompileRuntimeDataManager& data = pm->CompileRuntimeDataManager();
    board().ClearLog();
    StartJob();
    // The acknowledgement is written; the board keeps its request.
    ASSERT_TRUE(zctest::WaitUntil([&] { return !Written("INTFMON.RuntimeDataRequestType").empty(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(AdvanceClockBy(990));
    EXPECT_FALSE(zctest::WaitUntil([&] { return data.Count() != 0; }, 300)) << "before 1000 ms";
    ASSERT_NO_FATAL_FAILURE(AdvanceClockBy(20));
    EXPECT_TRUE(zctest::WaitUntil([&] { return data.Count() == 1; }, 10000)) << "after 1000 ms";
    SetFaults([](boardsim::MachineFaults& f) { f.ignoreRequestAcknowledge = false; });
    ASSERT_TRUE(access()->WriteValue(1, QString::fromLatin1(BoardSymbols::Intfmon::StopJob), 3));
}

TEST_F(CompileRuntimeTest, EachAnswerIsInTheResumeDataAsItArrives) {
    ConnectBoard();
    WaitForBoardImage();
    SetZeroTime(false);
    board().machine().SetDigitalInput(3, true);
    // The long move after the answer: the job still runs when the file is read.
    ASSERT_EQ(Compile(cmmd_Program, QStringLiteral("G21 G90\nM66 P3 L4\nG1 X100 F600\nM2\n")),
              crtsWaitingForData);
    const TCompileRuntimeDataManager& data = pm->CompileRuntimeDataManager();
    StartJob();
    ASSERT_TRUE(zctest::WaitUntil([&] { return data.Count() == 1; }, 10000));
    TCompileInfoManager saved;
    EXPECT_TRUE(zctest::WaitUntil(
        [&] {
            return saved.LoadFromFile(pm->CompileInfoFileName()) && saved.RuntimeDataManager().Count() == 1;
        },
        3000));
    EXPECT_EQ(board().machine().State(), boardsim::MachineState::Run) << "read while the job runs";
    ASSERT_EQ(saved.RuntimeDataManager().Count(), 1);
    EXPECT_EQ(saved.RuntimeDataManager().GetItem(0).Data.D01(), data.GetItem(0).Data.D01());
    EXPECT_EQ(saved.RuntimeDataManager().GetItem(0).Id, data.GetItem(0).Id);
    ASSERT_NO_FATAL_FAILURE(StopJobAndWaitForBooking());
}

TEST_F(CompileRuntimeTest, AJobEndedByAStopOrAnAlarmKeepsWhereItStoppedForAResume) {
    ConnectBoard();
    WaitForBoardImage();
    SetZeroTime(false);
    struct Case {
        const char* what;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"stop",
         [&] {
             ASSERT_TRUE(access()->WriteValue(1, QString::fromLatin1(BoardSymbols::Intfmon::StopJob), 3));
         }},
        {"an alarm", [&] { board().machine().RaiseAlarm(boardsim::kAlarmEmergency); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board().machine().Reset();
        board().machine().SetPositions({0, 0, 0, 0, 0, 0});
        ASSERT_TRUE(zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smIdle; }));
        ASSERT_EQ(Compile(cmmd_Program, QStringLiteral("G21 G90\nG1 X100 F600\nM2\n")), crtsFinished);
        ASSERT_FALSE(pm->CompileInfoBackupCopy()->HasResumeData());
        const size_t resets = Written("INTFMON.JobExecutionState").size() + 1; // with the start's own 0
        StartJob();
        ASSERT_TRUE(zctest::WaitUntil([&] { return board().machine().Positions()[0] > 1000; }, 10000));
        ASSERT_NO_FATAL_FAILURE(c.end());
        ASSERT_TRUE(WaitForBooking(resets));
        ASSERT_TRUE(zctest::WaitUntil([&] { return pm->CompileInfoBackupCopy()->HasResumeData(); }, 10000));
        EXPECT_TRUE(QFileInfo::exists(pm->CompileInfoFileName()));
        EXPECT_EQ(pm->CompileInfoBackupCopy()->NGCParameters().GetValue(5091),
                  board().machine().LastStopPosition()[0] / 1000);
        EXPECT_EQ(BoardLong("INTFMON.JobExecutionState"), 0) << "booked once";
        EXPECT_FALSE(Find(602));
    }
    board().machine().Reset();
}

TEST_F(CompileRuntimeTest, AStoppedJobIsBookedIntoTheLibraries) {
    ConnectBoard();
    WaitForBoardImage();
    SetZeroTime(false);
    TNGCTools& tools = *manager->NGCTools();
    if (tools.GetToolIndex(3) < 0)
        tools.SetToolID(tools.Add(), 3);
    struct Case {
        TCompileMode mode;
        bool resume; // the stop position and "board.xci"
    };
    const Case cases[] = {{cmmd_MDI, false}, {cmmd_Program, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        tools.SetOffsetZ(tools.GetToolIndex(3), 0);
        const QString text = QStringLiteral("G21 G90\nG10 L1 P3 Z7\nG1 X100 F600\n") +
                             (c.mode == cmmd_MDI ? QString() : QStringLiteral("M2\n"));
        ASSERT_EQ(Compile(c.mode, text), crtsFinished);
        board().ClearLog();
        StartJob();
        ASSERT_TRUE(zctest::WaitUntil([&] { return board().machine().Positions()[0] > 1000; }, 10000));
        StopJobAndWaitForBooking();
        // The libraries change on the main thread.
        ASSERT_TRUE(zctest::WaitUntil([&] { return tools.GetOffsetZ(tools.GetToolIndex(3)) == 7; }, 10000));
        // The runtime thread goes on to write the resume data after the libraries.
        zctest::WaitUntil(
            [&] {
                const auto backup = pm->CompileInfoBackupCopy();
                return backup->HasResumeData() == c.resume &&
                       (!c.resume || backup->Arguments().LastCmdId != 0);
            },
            10000);
        const double x = manager->NGCParameters()->GetValue(5091);
        TNGCTools saved;
        ASSERT_TRUE(saved.LoadFromFile(pm->GCodeToolsFileName()));
        EXPECT_EQ(saved.GetOffsetZ(saved.GetToolIndex(3)), 7);
        EXPECT_EQ(QFileInfo::exists(pm->CompileInfoFileName()), c.resume);
        EXPECT_EQ(pm->CompileInfoBackupCopy()->HasResumeData(), c.resume);
        if (c.resume) {
            EXPECT_EQ(x, board().machine().LastStopPosition()[0] / 1000);
            EXPECT_GT(x, 1);
            EXPECT_NE(pm->CompileInfoBackupCopy()->Arguments().LastCmdId, 0u);
        } else {
            EXPECT_TRUE(std::isnan(x));
        }
    }
}

// A job with a tool change, tools exchanged with the compiler by number: the job's booking
// takes what the program set, and every slot of the library stays as it was (tool numbers
// never become slots, the tool in the spindle keeps its slot).
TEST_F(CompileRuntimeTest, AToolChangeJobLeavesTheSlotsAsTheyWere) {
    ConnectBoard();
    WaitForBoardImage();
    TControllerSettings& settings = *manager->ControllerSettings();
    settings.SetValueByName(std::string_view("ToolChangeType"), 2);
    settings.SetValueByName(std::string_view("EnableSlotID"), 0);
    TNGCTools& tools = *manager->NGCTools();
    const std::pair<int, int> toolSlots[] = {{1, 0}, {2, 1}, {3, 0}, {4, 9}};
    for (const auto& [tool, slot] : toolSlots) {
        int i = tools.GetToolIndex(tool);
        if (i < 0) {
            i = tools.Add();
            tools.SetToolID(i, tool);
        }
        tools.SetSlotID(i, slot);
        tools.SetOffsetZ(i, 0);
    }
    ASSERT_EQ(Compile(cmmd_Program, QStringLiteral("G21 G90\nT2 M6\nG10 L1 P3 Z7\nG1 X5 F600\nM2\n")),
              crtsFinished);
    const size_t resets = Written("INTFMON.JobExecutionState").size() + 1; // with the start's own 0
    StartJob();
    ASSERT_TRUE(WaitForBooking(resets));
    // The libraries change on the main thread.
    ASSERT_TRUE(zctest::WaitUntil([&] { return tools.GetOffsetZ(tools.GetToolIndex(3)) == 7; }, 10000));
    TNGCTools saved;
    ASSERT_TRUE(zctest::WaitUntil(
        [&] {
            return saved.LoadFromFile(pm->GCodeToolsFileName()) && saved.GetToolIndex(3) >= 0 &&
                   saved.GetOffsetZ(saved.GetToolIndex(3)) == 7;
        },
        10000));
    for (const auto& [tool, slot] : toolSlots) {
        SCOPED_TRACE(tool);
        EXPECT_EQ(tools.GetSlotID(tools.GetToolIndex(tool)), slot);
        EXPECT_EQ(saved.GetSlotID(saved.GetToolIndex(tool)), slot);
    }
    EXPECT_FALSE(Find(601));
}

TEST_F(CompileRuntimeTest, ProbeAndInputGroupAnswersFillTheirRecords) {
    ConnectBoard();
    WaitForBoardImage();
    board().machine().SetProbeContact({2, -4000, -1});
    board().machine().SetDigitalInput(17, true);
    struct Case {
        const char* what;
        const char* command;
        std::vector<std::pair<int, double>> expected; // record index (D01 = 0), value
    };
    const Case cases[] = {
        // The value, the probed point (D02 to D07) and where the machine stands (D11 to D16).
        {"probe", "G38.2 Z-10", {{0, 1}, {1, 0}, {3, -4}, {12, -4}, {10, 0}, {16, 0}}},
        // Inputs 16 to 31 as D01 to D16.
        {"input group", "M166 P1", {{0, 0}, {1, 1}, {2, 0}, {15, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString program =
            QStringLiteral("G21 G90\nF600\n") + QLatin1String(c.command) + QStringLiteral("\nG0 Z0\nM2\n");
        ASSERT_EQ(Compile(cmmd_Program, program), crtsWaitingForData);
        board().ClearLog();
        const size_t resets = 1; // the start's own 0
        StartJob();
        const TCompileRuntimeDataManager& data = pm->CompileRuntimeDataManager();
        ASSERT_TRUE(zctest::WaitUntil([&] { return data.Count() == 1; }, 10000));
        const TCompileRuntimeData answer = data.GetItem(0);
        for (const auto& [index, value] : c.expected)
            EXPECT_EQ(answer.Data.Data[size_t(index)], value) << "D" << index + 1;
        ASSERT_TRUE(zctest::WaitUntil([&] { return pm->CompileRuntimeState() == crtsFinished; }, 10000));
        ASSERT_TRUE(WaitForBooking(resets));
        EXPECT_EQ(board().machine().Positions()[2], 0);
    }
}
