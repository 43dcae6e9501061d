// The compile steps against the recording core library: what each compiler result
// tells the operator, the road to a finished or a waiting compilation, the error
// preview, the bounds, the simulator's time limit and the interpolator's errors.

#include "FakeCNCManager.h"
#include "FakeCoreLibrary.h"
#include "osClock.h"
#include "osCNCCoreLibrary.h"
#include "osCNCInterpolator.h"
#include "osCNCSimulatorManager.h"
#include "osCompilerMessages.h"
#include "osCompileRuntimeDataManager.h"
#include "osMainThread.h"
#include "osProjectManager.h"
#include "osToolPathManager.h"
#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using TSample = TFakeCoreLibrary::TSample;

// The fake central manager with the axis queries the interpolator driver needs.
class StepsManager : public FakeCNCManager, public ICNCInterpolatorHost {
public:
    using FakeCNCManager::FakeCNCManager;
    bool IsAxisEnabled(int Index, int CheckMask) const override {
        return FakeCNCManager::IsAxisEnabled(Index, CheckMask);
    }
    double GetFixedMinForAxis(QChar) override { return -1e6; }
    double GetFixedMaxForAxis(QChar) override { return 1e6; }
    double GetAxisOriginX(int, const TControllerSettings&) const override { return 0; }
    double GetAxisOriginY(int, const TControllerSettings&) const override { return 0; }
    double GetAxisOriginZ(int, const TControllerSettings&) const override { return 0; }
};

struct Message {
    int32_t line, code;
    QString text;
};

class CompileStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = zctest::MakeSubDir(QStringLiteral("steps"));
        manager = std::make_unique<StepsManager>(root);
        pm = std::make_unique<TProjectManager>(manager.get());
        // The recording library scripts one run after the other.
        pm->SetRunsSideBySide(false);
        pm->SetOnCompileMessage([this](TProjectManager*, int32_t line, int32_t code, int32_t, const QString&,
                                       const QString& text) {
            messages.push_back({line, code, text});
        });
        pm->SetRequestHandler([this](int32_t request, intptr_t, intptr_t) { requests.push_back(request); });
        // No move leaves the machine or its dynamics unless a test says so.
        fake.TrespassedScripted = true;
        fake.CanonBuffer = {(4 << 16) | 7, 1, 1, 0, 5, 6, 7};
        // One feed move of 1.5 s: every run (statistics, tool path, simulator) ends on it.
        fake.Samples = {TSample(0, 2, 5, 1500, 1000, 2000, 0, 100)};
    }
    void TearDown() override { pm.reset(); }

    void Prepare(TCompileMode mode) {
        TCompileInfoManager& info = pm->CompileInfo();
        info.Clear();
        info.Arguments().Init(mode, mode == cmmd_MDI ? QStringLiteral("G1 X1\r\nM102") : QString(), 0, 0, 0,
                              0, 0, 0, tpmd_ModelTool, 0, 0, 0, 0);
        pm->SetGCodeInputSnapshot(QStringLiteral("G1 X1 F100\n"));
        messages.clear();
        fake.Calls.clear();
    }
    const Message* Find(int32_t code) const {
        for (const Message& m : messages)
            if (m.code == code)
                return &m;
        return nullptr;
    }
    bool HasText(const QString& text) const {
        for (const Message& m : messages)
            if (m.text == text)
                return true;
        return false;
    }

    // Runs the first step on a thread of its own, as the compile thread does. The step
    // holds where the test's hooks call the landing (Place sets them) until Request, asked
    // here on the main thread, has dropped it; the thread then acknowledges as its next
    // pass does. Answers the step's result.
    TCompileRuntimeState
    RunStepDroppedAtLanding(const std::function<void(const std::function<void()>&)>& Place,
                            const std::function<void()>& Request) {
        pm->SetCompileRuntimeState(crtsFirstStepRunning);
        std::atomic<bool> landed{false};
        const std::function<void()> land = [&] {
            landed = true;
            WakeMainThreadWaiters();
            while (!pm->CompileRuntimeClearRequired())
                std::this_thread::yield();
        };
        Place(land);
        TCompileRuntimeState result = crtsInit;
        std::thread compileThread([&] {
            result = pm->CompileFirstStep();
            pm->AcknowledgeCompileRuntimeClear();
        });
        ServeMainThreadHandOversUntil([&] { return landed.load(); });
        Request();
        compileThread.join();
        fake.OnCompile = nullptr;
        fake.OnCanonCommand = nullptr;
        fake.OnSample = nullptr;
        return result;
    }

    TFakeCoreLibrary fake; // outlives the project manager
    QString root;
    std::unique_ptr<StepsManager> manager;
    std::unique_ptr<TProjectManager> pm;
    std::vector<Message> messages;
    std::vector<int32_t> requests;
};

} // namespace

TEST_F(CompileStepsTest, EachCompilerResultRaisesItsMessage) {
    struct Case {
        int32_t result;
        int32_t code;
    };
    // clang-format off
    const Case cases[] = {
        {2, 501}, {100, 500}, {-1, 503}, {-2, 504}, {-3, 505}, {-4, 506}, {-5, 507}, {-6, 508},
        {-7, 503}, {-8, 509}, {-9, 510}, {-10, 511}, {-11, 512}, {-12, 513}, {-13, 514}, {-14, 503}, {7, 503},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(TProjectManager::CompilerResultMessageCode(c.result, true), c.code);
        Prepare(cmmd_Program);
        fake.CompileResults = {c.result};
        EXPECT_EQ(pm->CompileFirstStep(), crtsError);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().code, c.code);
        EXPECT_EQ(messages.back().text, CompilerMessageText(0, c.code));
        // Nothing after the failed compile call: no transfer, no tool path run.
        EXPECT_EQ(fake.CountCalls("GetCanonCmdBuffer"), 0);
    }
    // Waiting for data is the normal end of a next step; success tells nothing.
    EXPECT_EQ(TProjectManager::CompilerResultMessageCode(100, false), 0);
    EXPECT_EQ(TProjectManager::CompilerResultMessageCode(0, true), 0);

    // The compiler's own error, with its place; 502 when it cannot be read.
    Prepare(cmmd_Program);
    fake.CompileResults = {1};
    fake.ErrorCode = 4, fake.ErrorLine = 12;
    EXPECT_EQ(pm->CompileFirstStep(), crtsError);
    const Message* own = Find(4);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->line, 12);
    EXPECT_EQ(own->text, CompilerMessageText(12, 4));

    Prepare(cmmd_Program);
    fake.CompileResults = {1};
    fake.ErrorResult = 0;
    EXPECT_EQ(pm->CompileFirstStep(), crtsError);
    EXPECT_TRUE(Find(502));
}

TEST_F(CompileStepsTest, AProgramWithoutRequestsFinishesInFullMode) {
    Prepare(cmmd_Program);
    ASSERT_EQ(pm->CompileFirstStep(), crtsFinished);
    EXPECT_EQ(fake.CountCalls("CompileFromFile"), 1);
    EXPECT_TRUE(pm->Compiled());
    EXPECT_TRUE(pm->HasInfo());
    EXPECT_TRUE(pm->CompileInfo().HasData());
    EXPECT_EQ(pm->TransferManager()->Mode(), trmFull);
    EXPECT_EQ(pm->TransferManager()->DataFull(),
              JZW_LONG_DynArray(fake.CanonBuffer.begin(), fake.CanonBuffer.end()));
    EXPECT_EQ(pm->ToolPathInfo().WorkEstimatedTime, 1500u);
    EXPECT_EQ(pm->EndLineNumber(), 77u);
    EXPECT_GT(pm->ToolPathManager()->ToolPathVertexCount(), 0);
    // The transfer carries the CRC of the input files' hashes.
    EXPECT_EQ(pm->TransferManager()->Hashes().NGC, pm->CompileInfo().Hashes().NGC);
    EXPECT_NE(pm->CompileInfo().Hashes().NGC, 0u);
    // A program start is kept for a resume.
    EXPECT_TRUE(QFileInfo::exists(pm->CompileInfoFileName()));
    // The progress texts as the operator reads them.
    for (const char* text :
         {"Compiling g-code file...", "Compiled file parsing...", "Tool path excecution time calculating...",
          "Tool path generation...", "g-code compiled with success"})
        EXPECT_TRUE(HasText(QLatin1String(text))) << text;

    Prepare(cmmd_ProgramForAnalysis);
    ASSERT_EQ(pm->CompileFirstStep(), crtsFinished);
    EXPECT_TRUE(HasText(QStringLiteral("g-code analyzed with success")));
}

// The transfer's copy is the one program left: every run of the step reads it in place,
// and the compiler's buffer is let go once the copy is made.
TEST_F(CompileStepsTest, TheRunsReadTheTransfersCopyAndTheCompilersBufferIsLetGo) {
    for (const TCompileMode mode : {cmmd_ProgramForAnalysis, cmmd_Program}) {
        SCOPED_TRACE(int(mode));
        Prepare(mode);
        ASSERT_EQ(pm->CompileFirstStep(), crtsFinished);
        const TTransferManager::TSharedBuffer program = pm->TransferManager()->SharedData();
        ASSERT_TRUE(program);
        EXPECT_EQ(*program, JZW_LONG_DynArray(fake.CanonBuffer.begin(), fake.CanonBuffer.end()));
        EXPECT_EQ(fake.CountCalls("ReleaseCanonCmdBuffer"), 1);
        EXPECT_TRUE(CompilerCanonCmdBufferView().empty());
        // The start points, the statistics, the tool path and (a program) the simulator.
        int loads = 0;
        for (const auto& call : fake.Calls) {
            if (call.Name != "LoadCanonArray")
                continue;
            ++loads;
            EXPECT_EQ(call.Pointers.at(1), program->data());
        }
        EXPECT_GE(loads, 3);
    }
}

TEST_F(CompileStepsTest, ANextStepFollowsAtOnceWhenTheProgramNeedsData) {
    Prepare(cmmd_Program);
    fake.Results["GetExternalDataCmdCount"] = 2;
    fake.CompileResults = {0, 100};
    fake.RequestId = 31, fake.RequestCanonCode = 24, fake.RequestLine = 9, fake.RequestSegment = 41;
    ASSERT_EQ(pm->CompileFirstStep(), crtsWaitingForData);
    EXPECT_EQ(fake.CountCalls("CompileFromFile"), 2);
    // The board may run up to the block after the one holding the request.
    EXPECT_EQ(pm->TransferManager()->Mode(), trmDynamic);
    EXPECT_EQ(pm->TransferManager()->PauseBlock(), 42);
    const TCompileRuntimeDataManager& data = pm->CompileRuntimeDataManager();
    EXPECT_EQ(data.State(), crstWaitingData);
    EXPECT_EQ(data.DataId(), 31u);
    EXPECT_EQ(data.DataCanonCode(), 24u);
    EXPECT_EQ(data.DataGCodeLine(), 9u);
    EXPECT_EQ(data.DataCanonSegmentNum(), 41u);
    EXPECT_TRUE(pm->Compiled());
    // Each step's blocks are held once: by the transfer, the compiler's let go.
    const auto heldOnce = [&] {
        EXPECT_TRUE(CompilerCanonCmdBufferView().empty());
        const TTransferManager::TSharedBuffer program = pm->TransferManager()->SharedData();
        ASSERT_TRUE(program);
        EXPECT_EQ(*program, JZW_LONG_DynArray(fake.CanonBuffer.begin(), fake.CanonBuffer.end()));
    };
    heldOnce();
    EXPECT_EQ(fake.CountCalls("ReleaseCanonCmdBuffer"), 2);

    // The answer arrives: the next step hands it to the compiler and the program ends.
    TCNCRuntimeData answer;
    answer.D01() = 2.5;
    pm->AddRuntimeData(answer, TProjectManager::rdsFromBoard);
    fake.Calls.clear();
    fake.CompileResults = {0};
    ASSERT_EQ(pm->CompileNextStep(), crtsFinished);
    ASSERT_EQ(fake.CountCalls("AddRuntimeDataInfo"), 1);
    for (const auto& call : fake.Calls) {
        if (call.Name == "AddRuntimeDataInfo") {
            EXPECT_EQ(call.Numbers, (std::vector<double>{31, 24, 2.5, 0}));
        }
    }
    EXPECT_EQ(pm->TransferManager()->Mode(), trmDynamicEnd);
    heldOnce();
    EXPECT_EQ(fake.CountCalls("ReleaseCanonCmdBuffer"), 1);
    EXPECT_EQ(data.State(), crdstIdle);
    // A program job keeps the answer for a resume.
    EXPECT_EQ(pm->CompileInfoBackup().RuntimeDataManager().Count(), 1);
}

TEST_F(CompileStepsTest, AnErrorLineDrawsThePathUpToItWithoutStatistics) {
    Prepare(cmmd_Program);
    ASSERT_EQ(pm->CompileFirstStep(), crtsFinished);
    ASSERT_NE(pm->ToolPathInfo().WorkEstimatedTime, 0u);
    pm->ToolPathManager()->Clear();

    Prepare(cmmd_Program);
    fake.CompileResults = {1};
    fake.ErrorCode = 4, fake.ErrorLine = 3;
    EXPECT_EQ(pm->CompileFirstStep(), crtsError);
    const Message* error = Find(4);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, 3);
    EXPECT_GT(pm->ToolPathManager()->ToolPathVertexCount(), 0);
    EXPECT_EQ(pm->ToolPathInfo().WorkEstimatedTime, 0u);
    EXPECT_EQ(pm->ToolPathInfo().DynamicBlocks, 0);
    EXPECT_TRUE(requests.empty());

    // More than 10 000 dynamic blocks: no preview of the error.
    pm->ToolPathManager()->Clear();
    Prepare(cmmd_Program);
    fake.CompileResults = {1};
    fake.Results["GetExternalDataCmdCount"] = TProjectManager::ErrorToolPathMaxDynamicBlocks + 1;
    EXPECT_EQ(pm->CompileFirstStep(), crtsError);
    EXPECT_EQ(pm->ToolPathManager()->ToolPathVertexCount(), 0);
    EXPECT_EQ(fake.CountCalls("UpdateCartesian"), 0);
}

TEST_F(CompileStepsTest, ARestartTooFarAwayAsksForThePositionMessage) {
    struct Case {
        int32_t error, canonLayer;
        bool posted;
    };
    const Case cases[] = {{1000, 8, true}, {1000, 7, false}, {4, 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error * 100 + c.canonLayer);
        // The hidden window answers the request with the restart-position dialog.
        zctest::TDialogSeam seam;
        if (c.posted)
            seam.Expect(0, QStringLiteral("Start From This Line"));
        Prepare(cmmd_ProgramFromLine);
        fake.CompileResults = {1};
        fake.ErrorCode = c.error, fake.CanonLayerCode = c.canonLayer;
        EXPECT_EQ(pm->CompileFirstStep(), crtsError);
        EXPECT_TRUE(Find(c.error));
        // Posted: the message shows later, on the main thread.
        EXPECT_TRUE(seam.Asked().empty());
        zctest::WaitUntil([&] { return !seam.Asked().empty(); }, c.posted ? 5000 : 50);
        EXPECT_EQ(seam.Asked().size(), c.posted ? 1u : 0u);
    }
}

TEST_F(CompileStepsTest, TheFirstExcessOfBoundsOrDynamicsIsReportedWithItsAxis) {
    struct Case {
        int row;      // 0..3 bounds rows (max feed, min feed, max fast, min fast), 4 speed, 5 acceleration
        int axis;     // 0 X .. 5 C
        int32_t code; // the message
        const char* letter;
    };
    const Case cases[] = {{2, 0, 620, "X"}, {1, 1, 621, "Y"}, {4, 2, 622, "Z"}, {5, 3, 623, "A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        for (auto& row : fake.TrespassedBounds)
            std::fill(std::begin(row), std::end(row), 0);
        for (auto& row : fake.TrespassedDynamics)
            std::fill(std::begin(row), std::end(row), 0);
        int32_t* line =
            c.row < 4 ? &fake.TrespassedBounds[c.row][c.axis] : &fake.TrespassedDynamics[c.row - 4][c.axis];
        *line = 7;
        pm->ToolPathManager()->Clear();
        Prepare(cmmd_Program);
        EXPECT_EQ(pm->CompileFirstStep(), crtsError);
        const Message* m = Find(c.code);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->line, 7);
        EXPECT_EQ(m->text,
                  CompilerMessageText(7, c.code).replace(QLatin1String("%s"), QLatin1String(c.letter)));
        // The path stays shown; the compilation is not complete.
        EXPECT_GT(pm->ToolPathManager()->ToolPathVertexCount(), 0);
        EXPECT_TRUE(pm->HasInfo());
        EXPECT_FALSE(HasText(QStringLiteral("g-code compiled with success")));
    }
}

TEST_F(CompileStepsTest, SimulatorSamplesUpToFiveHoursOfEstimatedTime) {
    struct Case {
        int32_t time;
        bool samples;
    };
    const Case cases[] = {{18000000, true}, {18000001, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        fake.Samples = {TSample(0, 2, 5, c.time, 1000, 2000, 0, 100)};
        pm->SimulatorManager()->Clear();
        Prepare(cmmd_ProgramForAnalysis);
        ASSERT_EQ(pm->CompileFirstStep(), crtsFinished);
        EXPECT_EQ(pm->SimulatorManager()->HasData(), c.samples);
        EXPECT_EQ(pm->SimulatorManager()->DisabledByCompilator(), !c.samples);
    }
    // MDI never makes samples.
    fake.Samples = {TSample(0, 2, 5, 100, 1000, 2000, 0, 100)};
    pm->SimulatorManager()->Clear();
    Prepare(cmmd_MDI);
    ASSERT_EQ(pm->CompileFirstStep(), crtsFinished);
    EXPECT_FALSE(pm->SimulatorManager()->HasData());
}

TEST_F(CompileStepsTest, AnAbortDuringTheStatisticsEndsWith501) {
    Prepare(cmmd_Program);
    fake.Samples = {TSample(1, 1, 5, 10), TSample(1, 2, 5, 20), TSample(0, 3, 5, 30)};
    fake.OnSample = [this](size_t index) {
        if (index == 0)
            pm->Interpolator()->SetAbortRequired(true);
    };
    EXPECT_EQ(pm->CompileFirstStep(), crtsError);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().code, 501);
    EXPECT_FALSE(pm->Compiled());
    EXPECT_EQ(fake.CountCalls("UpdateCartesian"), 0);
}

// An edit, a load or a clear drops the step with one abort, then waits for the compile
// thread to acknowledge. The compiler and each interpolator run clear their own abort
// flag as they begin, so an abort landing just before one of them must still end the
// step there; the step after the acknowledgement runs whole.
TEST_F(CompileStepsTest, AnEditLandingBetweenTheRunsEndsTheStepThereAndSparesTheNext) {
    // One sample a run: the statistics answer the first, the tool path the second, the
    // simulator the third.
    const TSample end(0, 2, 5, 1500, 1000, 2000, 0, 100);
    fake.Samples = {end, end, end};
    struct Case {
        const char* what;
        bool atCompile;
        size_t atSample; // lands as the run answering this sample reaches its end
    };
    const Case cases[] = {
        {"before the compiler takes it", true, 0},
        {"between the statistics and the tool path", false, 0},
        {"between the tool path and the simulator", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(cmmd_Program);
        fake.SampleIndex = 0;
        const TCompileRuntimeState result = RunStepDroppedAtLanding(
            [&](const std::function<void()>& Land) {
                fake.OnCompile = c.atCompile ? Land : nullptr;
                fake.OnSample = [&c, Land](size_t index) {
                    if (!c.atCompile && index == c.atSample)
                        Land();
                };
            },
            [&] { pm->SetModified(true); });
        EXPECT_EQ(result, crtsError);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().code, 501);
        EXPECT_FALSE(pm->Compiled());
        // No run took a sample after the landing.
        EXPECT_EQ(fake.SampleIndex, c.atCompile ? 0u : c.atSample + 1);

        // A later step is not aborted.
        Prepare(cmmd_Program);
        fake.SampleIndex = 0;
        EXPECT_EQ(pm->CompileFirstStep(), crtsFinished);
        EXPECT_EQ(fake.SampleIndex, 3u);
    }
}

// A load, an edit or a clear asked while an analysis runs ends it where it is, in every phase
// of the step: nothing is compiled, read or run after the request. The clock stands still,
// so the request returns only on the step's acknowledgement, never on its time-out.
TEST_F(CompileStepsTest, ALoadAnEditOrAClearEndsTheAnalysisInAnyPhase) {
    UseManualClock();
    struct TRealClock {
        ~TRealClock() { UseRealClock(); }
    } realClock;
    const int64_t clockAtStart = MonotonicMilliseconds();
    const QString next = root + QStringLiteral("/next.ngc");
    zctest::WriteFileBytes(next, "G1 X2 F100\n");
    // Two samples a run: the statistics answer 0 and 1, the tool path 2 and 3, the
    // simulator 4 and 5; the program holds four commands for the start points.
    const TSample more(1, 2, 5, 700, 500, 1000, 0, 100);
    const TSample end(0, 2, 5, 1500, 1000, 2000, 0, 100);
    constexpr int32_t commands = 4;
    enum TPhase { phCompile, phStartPoints, phStatistics, phToolPath, phSimulator };
    struct TPhaseCase {
        const char* what;
        TPhase phase;
        int32_t at; // the command or the sample the request lands in
    };
    const TPhaseCase phases[] = {
        {"compiling", phCompile, 0},         {"reading the start points", phStartPoints, 1},
        {"the statistics", phStatistics, 0}, {"the tool path", phToolPath, 2},
        {"the simulator", phSimulator, 4},
    };
    enum TRequest { rqLoad, rqEdit, rqClear };
    const std::pair<TRequest, const char*> requests[] = {
        {rqLoad, "load"}, {rqEdit, "edit"}, {rqClear, "clear"}};
    for (const auto& [request, name] : requests) {
        for (const TPhaseCase& c : phases) {
            SCOPED_TRACE(std::string(name) + " while " + c.what);
            Prepare(cmmd_ProgramForAnalysis);
            fake.Samples = {more, end, more, end, more, end};
            fake.SampleIndex = 0;
            fake.CanonCommands = commands;
            fake.CanonCommandsRead = 0;
            QString fileBefore;
            const TCompileRuntimeState result = RunStepDroppedAtLanding(
                [&](const std::function<void()>& Land) {
                    fake.OnCompile = c.phase == phCompile ? Land : nullptr;
                    fake.OnCanonCommand = [&c, Land](int32_t index) {
                        if (c.phase == phStartPoints && index == c.at)
                            Land();
                    };
                    fake.OnSample = [&c, Land](size_t index) {
                        if (c.phase >= phStatistics && index == size_t(c.at))
                            Land();
                    };
                },
                [&, request = request] {
                    fileBefore = pm->FileName();
                    switch (request) {
                    case rqLoad:
                        EXPECT_TRUE(pm->Load(next));
                        break;
                    case rqEdit:
                        pm->SetModified(true);
                        break;
                    case rqClear:
                        pm->Clear();
                        break;
                    }
                });
            EXPECT_EQ(result, crtsError);
            EXPECT_NE(Find(501), nullptr);
            EXPECT_FALSE(pm->Compiled());
            EXPECT_EQ(pm->StartResumePoints().Count(), 0);
            // The work done after the request: the command or sample it landed in ends, no other.
            const int32_t readBefore = c.phase == phCompile       ? 0
                                       : c.phase == phStartPoints ? c.at + 1
                                                                  : commands;
            const size_t samplesBefore = c.phase >= phStatistics ? size_t(c.at) + 1 : 0;
            EXPECT_EQ(fake.CanonCommandsRead, readBefore);
            EXPECT_EQ(fake.SampleIndex, samplesBefore);
            // The request itself went on.
            EXPECT_EQ(pm->FileName(), request == rqLoad ? next : request == rqEdit ? fileBefore : QString());
            EXPECT_EQ(pm->Modified(), request == rqEdit);
        }
    }
    EXPECT_EQ(MonotonicMilliseconds(), clockAtStart);
    fake.CanonCommands = 0;
}

TEST_F(CompileStepsTest, InterpolatorErrorsMapToTheirMessages) {
    struct Case {
        int32_t error;
        std::vector<int32_t> info;
        int32_t code, line;
        QString tail;
    };
    const std::vector<int32_t> plain = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Case cases[] = {
        {-1, plain, 640, 0, {}},
        {-5, plain, 644, 0, {}},
        {-10, plain, 649, 0, {}},
        {-11, {1, 8, 33, 0, 0, 0, 0, 0, 0, 0}, 630, 33, {}},
        {-11, {1, 19, 34, 0, 0, 0, 0, 0, 0, 0}, 631, 34, {}},
        {-11, plain, 632, 3,
         QStringLiteral("<FONT color=\"#FF0000\"><B>: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10</B></FONT>")},
        {-12, plain, 651, 0, {}},
        {-16, plain, 655, 0, {}},
        {-17, plain, 656, 2, {}},
        {-18, plain, 657, 0, {}},
        {-23, plain, 662, 0, {}},
    };
    TProjectManager& p = *pm;
    ASSERT_TRUE(p.Interpolator()->InitAxisSettings(p.CompileInfo()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        fake.Results["GetErrorInfo"] = c.error;
        fake.ErrorInfo = c.info;
        fake.Samples = {TSample(c.error)};
        ASSERT_FALSE(p.Interpolator()->CalculateToolPathInfo(fake.CanonBuffer, {}));
        messages.clear();
        ASSERT_TRUE(p.ReportInterpolatorError());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].code, c.code);
        EXPECT_EQ(messages[0].line, c.line);
        EXPECT_EQ(messages[0].text, CompilerMessageText(c.line, c.code) + c.tail);
    }
    // Codes outside the table raise nothing; nor does a last error of the library left
    // over from an earlier failure (-5) when the run ended on another code.
    const std::pair<int32_t, int32_t> outside[] = {{-24, -24}, {3, 3}, {-24, -5}};
    for (const auto& [ended, last] : outside) {
        SCOPED_TRACE(ended);
        SCOPED_TRACE(last);
        fake.Results["GetErrorInfo"] = last;
        fake.Samples = {TSample(ended)};
        ASSERT_FALSE(p.Interpolator()->CalculateToolPathInfo(fake.CanonBuffer, {}));
        messages.clear();
        EXPECT_FALSE(p.ReportInterpolatorError());
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(CompileStepsTest, TheStopPointRecompileReplaysTheAnswersToTheStoppedCommand) {
    Prepare(cmmd_Program);
    pm->CompileInfo().Arguments().LastCmdId = 930;
    TCompileRuntimeDataManager& data = pm->CompileRuntimeDataManager();
    data.WaitingForData(12, 48, 5, 3);
    TCNCRuntimeData answer;
    answer.D01() = 7;
    data.Add(answer);
    fake.CompileResults = {100};
    EXPECT_TRUE(pm->CompileToStopPoint());
    EXPECT_EQ(fake.CountCalls("AddRuntimeDataInfo"), 1);
    EXPECT_EQ(data.State(), crdstIdle);
    bool lastIdSent = false;
    for (const auto& call : fake.Calls)
        if (call.Name == "SetParameter" && call.Texts[0] == "forced_last_cmd_id")
            lastIdSent = call.Texts[1] == "930";
    EXPECT_TRUE(lastIdSent);

    Prepare(cmmd_Program);
    fake.CompileResults = {-3};
    EXPECT_FALSE(pm->CompileToStopPoint());
    EXPECT_TRUE(Find(505));
}
