// The compile operations' frame and the dispatcher's wait, with the recording fake of
// the core library and no compile thread (the tests set the state it would set): what
// a refused operation leaves alone, the refusal of an operation entered from the
// wait's message pump, the abort by Esc or by the flag, the quit, the compile-mode
// scan that guards the reuse of the analysis, and the restart-position message of the
// hidden window.

#include "FakeCNCManager.h"
#include "FakeCoreLibrary.h"
#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include "osCNCInterpolator.h"
#include "osCompilerSetup.h"
#include "osKavroDataMonitor.h"
#include "osMainThread.h"
#include "osNGCParameters.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

class DispatchManager : public FakeCNCManager {
public:
    using FakeCNCManager::FakeCNCManager;
    bool CheckOutOfWorkingAreaAxes(double, double, double, double, double, double, QString& Axes) override {
        Axes = outAxes;
        return !outAxes.isEmpty();
    }
    TProgramSettings* ProgramSettings() const override { return settings.get(); }

    QString outAxes;
    std::unique_ptr<TProgramSettings> settings = std::make_unique<TProgramSettings>();
};

struct Event {
    char kind; // 'b' begin, 'e' end, 'm' message
    TCompileMode mode;
    int32_t code;
    QString text;
};

class CompileDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = zctest::MakeSubDir(QStringLiteral("dispatch"));
        manager = std::make_unique<DispatchManager>(root);
        pm = std::make_unique<TProjectManager>(manager.get());
        // The recording library scripts one run after the other.
        pm->SetRunsSideBySide(false);
        pm->SetOnGCodeGetSources([this](TProjectManager*, QString& code) { code = editor; });
        pm->SetOnCompileBegin([this](TProjectManager*, TCompileMode m) {
            events.push_back({'b', m, 0, {}});
        });
        pm->SetOnCompileEnd([this](TProjectManager*, TCompileMode m) { events.push_back({'e', m, 0, {}}); });
        pm->SetOnCompileMessage(
            [this](TProjectManager*, int32_t, int32_t code, int32_t, const QString&, const QString& text) {
                events.push_back({'m', cmmd_None, code, text});
            });
    }
    void TearDown() override { pm.reset(); }

    // Runs fn from the wait's message pump, once the dispatcher has requested the step.
    void FromThePump(std::function<void()> fn) {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(fn));
    }
    // Ends the wait as a failed step would: the state the thread sets.
    void EndTheStep() { pm->SetCompileRuntimeState(crtsError); }
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> codes;
        for (const Event& e : events)
            if (e.kind == 'm')
                codes.push_back(e.code);
        return codes;
    }
    std::vector<char> Kinds() const {
        std::vector<char> kinds;
        for (const Event& e : events)
            kinds.push_back(e.kind);
        return kinds;
    }

    TFakeCoreLibrary core;
    QString root;
    std::unique_ptr<DispatchManager> manager;
    std::unique_ptr<TProjectManager> pm;
    QString editor = QStringLiteral("G0 X1\nM30\n");
    std::vector<Event> events;
};

} // namespace

TEST_F(CompileDispatcherTest, ARefusedOperationRaisesItsCodeBetweenBeginAndEndAndChangesNoState) {
    struct Case {
        const char* what;
        std::function<void()> before;
        std::function<bool()> operation;
        TCompileMode mode;
        int32_t code;
    };
    // The fake board is disconnected, so never idle.
    const Case cases[] = {
        {"MDI, board not idle", [] {}, [&] { return pm->CompileMDI(tpmd_RealFeed, QStringLiteral("G0 X1")); },
         cmmd_MDI, 407},
        {"macro, board not idle", [] {},
         [&] { return pm->CompileMacro(tpmd_RealFeed, QStringLiteral("macro_01.ngc")); }, cmmd_Macro, 407},
        {"program, board not idle", [] {}, [&] { return pm->CompileProgram(tpmd_RealFeed); }, cmmd_Program,
         407},
        {"first step running", [&] { pm->SetCompileRuntimeState(crtsFirstStepRunning); },
         [&] { return pm->CompileProgramForAnalysis(tpmd_RealFeed); }, cmmd_ProgramForAnalysis, 408},
        {"next step running", [&] { pm->SetCompileRuntimeState(crtsWaitingForDataRunning); },
         [&] { return pm->CompileProgramFromLine(tpmd_RealFeed, 4); }, cmmd_ProgramFromLine, 408},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        pm->SetCompileRuntimeState(crtsReady);
        pm->CompileInfo().Arguments().Mode = cmmd_ProgramForAnalysis;
        pm->CompileInfo().Arguments().LastCmdId = 77;
        c.before();
        const TCompileRuntimeState state = pm->CompileRuntimeState();

        EXPECT_FALSE(c.operation());
        ASSERT_EQ(Kinds(), (std::vector<char>{'b', 'm', 'e'}));
        EXPECT_EQ(events[0].mode, c.mode);
        EXPECT_EQ(events[1].code, c.code);
        EXPECT_EQ(events[2].mode, c.mode);
        EXPECT_EQ(pm->CompileRuntimeState(), state);
        EXPECT_EQ(pm->CompileMode(), cmmd_ProgramForAnalysis);
        EXPECT_EQ(pm->CompileInfo().Arguments().LastCmdId, 77u);
        EXPECT_FALSE(pm->Compiling());
    }
    EXPECT_EQ(core.CountCalls("AbortCompilation"), 0);
}

TEST_F(CompileDispatcherTest, AxesOutsideTheWorkingAreaAreNamedAndTheCompiledDataCleared) {
    manager->outAxes = QStringLiteral("X, Z");
    pm->SetHasInfo(true);
    pm->CompileInfo().Arguments().Mode = cmmd_MDI;
    EXPECT_FALSE(pm->CompileProgramForAnalysis(tpmd_RealFeed));
    ASSERT_EQ(Kinds(), (std::vector<char>{'b', 'm', 'e'}));
    // An information message: code 0, the axes in the text.
    EXPECT_EQ(events[1].code, 0);
    EXPECT_TRUE(
        events[1].text.contains(QStringLiteral("axis X, Z current position is out of the working area")))
        << events[1].text.toStdString();
    EXPECT_FALSE(pm->HasInfo());
    // Stopped before the compile information: the mode is the last compilation's.
    EXPECT_EQ(pm->CompileMode(), cmmd_MDI);
    EXPECT_EQ(pm->CompileRuntimeState(), crtsInit);
}

TEST_F(CompileDispatcherTest, AnOperationEnteredFromThePumpIsRefusedBeforeTheStepRuns) {
    bool nested = true;
    TCompileRuntimeState stateSeen = crtsInit;
    TCompileMode modeSeen = cmmd_None;
    size_t eventsBefore = 0, eventsAfter = 0;
    FromThePump([&] {
        stateSeen = pm->CompileRuntimeState();
        eventsBefore = events.size();
        nested = pm->CompileMDI(tpmd_RealFeed, QStringLiteral("G0 X5"));
        eventsAfter = events.size();
        modeSeen = pm->CompileMode();
        EndTheStep();
    });
    EXPECT_FALSE(pm->CompileProgramForAnalysis(tpmd_RealFeed));

    // The step was only requested, not running: the state test alone would let it in.
    EXPECT_EQ(stateSeen, crtsFirstStep);
    EXPECT_FALSE(nested);
    // One message (408), no begin or end of its own.
    ASSERT_EQ(eventsAfter, eventsBefore + 1);
    EXPECT_EQ(events[eventsBefore].kind, 'm');
    EXPECT_EQ(events[eventsBefore].code, 408);
    // The waiting compilation's information stays as it prepared it.
    EXPECT_EQ(modeSeen, cmmd_ProgramForAnalysis);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().kind, 'b');
    EXPECT_EQ(events.back().kind, 'e');
    EXPECT_EQ(events.back().mode, cmmd_ProgramForAnalysis);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.kind != 'm'; }), 2);
}

TEST_F(CompileDispatcherTest, EscOrTheAbortFlagAbortsTheCoreCompilerAndTheWaitGoesOn) {
    struct Case {
        const char* what;
        std::function<void()> abort;
    };
    const Case cases[] = {
        {"Esc pressed",
         [] {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(QCoreApplication::instance(), &esc);
         }},
        {"ABORT", [&] { pm->AbortCompile(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        const int abortsBefore = core.CountCalls("AbortCompilation");
        pm->Interpolator()->SetAbortRequired(false);
        bool stillWaiting = false;
        QTimer poll;
        FromThePump([&] {
            c.abort();
            // The wait aborts the core compiler in its next round and keeps waiting
            // until the thread reports the end of the step.
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (core.CountCalls("AbortCompilation") == abortsBefore)
                    return;
                poll.stop();
                stillWaiting = pm->Compiling();
                EndTheStep();
            });
            poll.start(1);
        });
        EXPECT_FALSE(pm->CompileProgramForAnalysis(tpmd_RealFeed));
        EXPECT_TRUE(stillWaiting);
        EXPECT_TRUE(pm->Interpolator()->AbortRequired());
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, 'e');
    }
}

TEST_F(CompileDispatcherTest, EscOutsideACompilationAsksForNoAbort) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The filter is there once a compilation has waited.
    FromThePump([&] { EndTheStep(); });
    EXPECT_FALSE(pm->CompileProgramForAnalysis(tpmd_RealFeed));
    pm->ResetAbortCompile();
    QCoreApplication::sendEvent(QCoreApplication::instance(), &esc);
    EXPECT_FALSE(pm->AbortCompileRequested());
}

TEST_F(CompileDispatcherTest, TheWaitEndsWithFalseWhenTheApplicationQuits) {
    FromThePump([] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    });
    EXPECT_FALSE(pm->CompileProgramForAnalysis(tpmd_RealFeed));
    EXPECT_TRUE(pm->ApplicationClosing());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, 'e');
    EXPECT_FALSE(pm->Compiling());
}

TEST_F(CompileDispatcherTest, TheDispatcherFillsTheCompileInformationForTheMode) {
    manager->settings->BlockDelete = true;
    TCompileArguments seen;
    bool blockDeleteSeen = false;
    QString snapshot;
    FromThePump([&] {
        seen = pm->CompileInfo().Arguments();
        blockDeleteSeen = pm->CompileInfo().ProgramSettings().BlockDelete;
        snapshot = pm->GCodeInputSnapshot();
        EndTheStep();
    });
    editor = QStringLiteral("G1 X2 F100\n");
    EXPECT_FALSE(pm->CompileProgramFromLine(tpmd_RealVelocity, 12));
    EXPECT_EQ(seen.Mode, cmmd_ProgramFromLine);
    EXPECT_EQ(seen.Line, 12u);
    EXPECT_EQ(seen.ToolPathMode, tpmd_RealVelocity);
    EXPECT_EQ(seen.FirstCmdId, 0u);
    EXPECT_TRUE(blockDeleteSeen);
    // The editor is read on the main thread before the step is requested.
    EXPECT_EQ(snapshot, editor);
}

TEST_F(CompileDispatcherTest, AResumeStartsFromTheStoppedCommandAtTheCurrentPosition) {
    TCompileArguments& backup = pm->CompileInfoBackup().Arguments();
    backup.Init(cmmd_Program, QString(), 9, 9, 9, 9, 9, 9, tpmd_ModelTool, 0, 0, 40, 1234);
    manager->host.positions[0] = 10;
    manager->host.positions[2] = -3;
    // The job stopped where the machine stands.
    TNGCParameters& stop = pm->CompileInfoBackup().NGCParameters();
    for (int a = 0; a < 6; ++a)
        stop.SetValue(5091 + a, a == 0 ? 10 : a == 2 ? -3 : 0);
    struct Case {
        const char* what;
        std::function<bool()> operation;
        TCompileMode mode;
        uint32_t firstCmdId, lastCmdId, line;
    };
    const Case cases[] = {
        {"resume", [&] { return pm->CompileProgramForResume(tpmd_RealTool); }, cmmd_ProgramForResume, 1234,
         1234, 0},
        {"resume from a line", [&] { return pm->CompileProgramForResumeFromLine(tpmd_RealTool, 7); },
         cmmd_ProgramForResumeFromLine, 0, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCompileArguments seen;
        FromThePump([&] {
            seen = pm->CompileInfo().Arguments();
            EndTheStep();
        });
        EXPECT_FALSE(c.operation());
        EXPECT_EQ(seen.Mode, c.mode);
        EXPECT_EQ(seen.FirstCmdId, c.firstCmdId);
        EXPECT_EQ(seen.LastCmdId, c.lastCmdId);
        EXPECT_EQ(seen.Line, c.line);
        EXPECT_EQ(seen.ToolPathMode, tpmd_RealTool);
        // The monitor's joint values (disconnected: the kept positions times 1000).
        EXPECT_DOUBLE_EQ(seen.X, 10000);
        EXPECT_DOUBLE_EQ(seen.Z, -3000);
    }
}

// The board answers X 12 on the main thread, whose cycle alone refreshes the monitor;
// anywhere else it answers X 500, as a board read while that cycle rewrites the blocks
// could. The compilation takes the board as the main thread saw it at the request.
class ThreadSensitiveHost : public FakeMonitorHost {
public:
    double MonitorDisconnectedPosition(int Index) const override {
        if (!IsMainThread())
            ++offTheMainThread;
        return IsMainThread() ? positions[Index] : 500;
    }
    mutable std::atomic<int> offTheMainThread{0};
};

TEST_F(CompileDispatcherTest, TheCompileThreadTakesTheBoardAsTheRequestSawIt) {
    ThreadSensitiveHost host;
    host.positions[0] = 12;
    host.positions[1] = -4;
    manager->monitor = std::make_unique<TKavroDataMonitor>(&host);
    pm->CoreCompileRuntimeResume();
    pm->CompileProgramForAnalysis(tpmd_RealFeed);
    // "board.par" holds the start position the compile thread prepared.
    TNGCParameters written;
    ASSERT_TRUE(written.ImportValuesFromFile(pm->GCodeParametersGCCFileName()));
    EXPECT_EQ(written.GetValue(5001), 12);
    EXPECT_EQ(written.GetValue(5002), -4);
    EXPECT_EQ(pm->CompileBoardSnapshot().TCPPosition[0], 12000);
    EXPECT_EQ(host.offTheMainThread, 0);
    pm->CoreCompileRuntimeStop();
    manager->monitor.reset();
}

TEST(CompileModeScan, TheNameIsFoundInAnyCase) {
    struct Case {
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"O100 if [#<cnc.compile.mode> EQ #<compile.mode_mdi>]", true},
        {"(COMPILE.MODE)", true},
        {"#<Compile.Mode_Program>", true},
        {"compile mode", false},
        {"compile.mod", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TProjectManager::TextTestsCompileMode(QString::fromLatin1(c.text)), c.found) << c.text;
}

TEST_F(CompileDispatcherTest, EveryFileOfTheUserAndMachineMacroFoldersIsScanned) {
    const QString user = zctest::MakeSubDir(QStringLiteral("user-macros"));
    manager->settings->UserMacroPathMode = umpm_UserDefined;
    manager->settings->UserMacroPath = user;
    zctest::WriteFileBytes(manager->macros + "m101.ngc", "G0 X1\n");
    zctest::WriteFileBytes(user + "/a.ngc", "G0 X2\n");
    EXPECT_FALSE(pm->MacroFoldersTestCompileMode());

    struct Case {
        QString file;
        QByteArray text;
    };
    // A name on the border of the scanner's 1 MiB slices is found too.
    QByteArray large(1 << 20, ' ');
    large.replace((1 << 20) - 5, 5, "COMPI");
    large += "LE.MODE\n";
    const Case cases[] = {
        {manager->macros + "m102.ngc", "#1 = #<cnc.Compile.Mode>\n"},
        {user + "/probe_cycle", "(compile.mode)\n"},
        {manager->macros + "big.ngc", large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        zctest::WriteFileBytes(c.file, c.text);
        EXPECT_TRUE(pm->MacroFoldersTestCompileMode());
        QFile::remove(c.file);
        EXPECT_FALSE(pm->MacroFoldersTestCompileMode());
    }
}

TEST_F(CompileDispatcherTest, TheRestartPositionMessageListsTheEnabledAxesOnly) {
    zctest::TDialogSeam seam;
    // X, Z and B enabled.
    manager->host.axes = 0b010101;
    seam.Expect(0, QStringLiteral("Start From This Line"));
    pm->PostRequest(pmrq_RestartPositionMessage);
    EXPECT_TRUE(seam.Asked().empty());
    ASSERT_TRUE(zctest::WaitUntil([&] { return seam.Asked().size() == 1; }));
    const QString content = seam.Asked()[0].Content;
    EXPECT_TRUE(content.startsWith(QStringLiteral(
        "The current position when restarting is too far away from the position expected by the program !")));
    EXPECT_TRUE(
        content.contains(QStringLiteral("To restart from this line please move in JOG to following MCS "
                                        "positions:")));
    // The fake's expected position is 1 to 6 for X to C.
    QString list = content.section(QStringLiteral("positions:"), 1);
    ASSERT_TRUE(list.startsWith(QStringLiteral("\r\n\r\n"))) << content.toStdString();
    const QStringList lines = list.mid(4).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("  X: 1.0"), QStringLiteral("  Z: 3.0"),
                                  QStringLiteral("  B: 5.0")}));
    EXPECT_FALSE(content.endsWith(QLatin1Char('\n')));

    // Without the compiler's position, no dialog.
    core.Result = 1;
    pm->ShowRestartPositionMessage();
    EXPECT_EQ(seam.Asked().size(), 1u);
}

TEST_F(CompileDispatcherTest, StoppingTheCompileThreadEndsAWaitingCompilation) {
    pm->CoreCompileRuntimeResume();
    bool stopped = false;
    FromThePump([&] {
        // As at shut-down from a handler of the pump: the stop waits for the thread
        // without the compile-runtime lock, which the thread's passes take.
        pm->CoreCompileRuntimeStop();
        stopped = true;
    });
    EXPECT_FALSE(pm->CompileProgramForAnalysis(tpmd_RealFeed));
    EXPECT_TRUE(stopped);
    EXPECT_GE(core.CountCalls("AbortCompilation"), 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, 'e');
    EXPECT_FALSE(pm->Compiling());
    // Nothing is left to take a new request: the next one does not wait at all.
    bool pumped = false;
    FromThePump([&] { pumped = true; });
    EXPECT_FALSE(pm->CompileProgramForAnalysis(tpmd_RealFeed));
    EXPECT_FALSE(pumped);
    QCoreApplication::processEvents();
}
