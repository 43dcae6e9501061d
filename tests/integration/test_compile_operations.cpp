// The compile operations against the emulated board and our compiler, with the manager
// as start-up makes it: what each operation leaves in the run folder, the refusals
// (board state, a running step, the message pump, the working area), the abort by Esc
// and by ABORT, and when a start reuses the analysis.

#include "ManagerFixture.h"

#include "osCNCInterpolator.h"
#include "osCNCSimulatorManager.h"
#include "osControllerSettings.h"
#include "osIGCodeEditor.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osToolPathManager.h"
#include "osTranslate.h"
#include "ZcTestFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

class TestEditor : public TTextGCodeEditor {
public:
    QString GetText() const override { return text; }
    void SetText(const QString& Value) override { text = Value; }
    bool GetIsEmpty() const override { return TextIsEmpty(text); }
    QString text;
};

struct Event {
    char kind; // 'b' begin, 'e' end, 'm' message
    TCompileMode mode;
    int32_t code;
    QString text;
};

const QByteArray kProgram = "G21 G90\nG0 X0 Y0 Z0\nG1 X20 F300\nG1 Y15\nG0 Z5\nM30\n";
const QByteArray kMacro = "G0 Z10\nG0 X1 Y1\n";
const QByteArray kXciMarker = "marker";

// Enough moves that a first step takes a while on any machine.
QByteArray LongProgram() {
    QByteArray text = "G21 G90 G0 X0 Y0 Z0\n";
    for (int i = 0; i < 150000; ++i)
        text += "G1 X" + QByteArray::number(i % 50) + " Y" + QByteArray::number((i / 50) % 50) + " F2000\n";
    return text + "M30\n";
}

class CompileOperationsTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        pm = manager->ProjectManager();
        manager->SetActiveGCodeEditor(&editor);
        manager->SetOnCompileBegin([this](TProjectManager*, TCompileMode m) {
            events.push_back({'b', m, 0, {}});
        });
        manager->SetOnCompileEnd([this](TProjectManager*, TCompileMode m) {
            events.push_back({'e', m, 0, {}});
        });
        manager->SetOnCompileMessage(
            [this](TProjectManager*, int32_t, int32_t code, int32_t, const QString&, const QString& text) {
                events.push_back({'m', cmmd_None, code, text});
                // A copy: a handler that clears itself must not free the closure it runs in.
                if (const auto handler = onMessage)
                    handler(code, text);
            });
        run = manager->MachineRunPath();
        programs = zctest::MakeSubDir(QStringLiteral("programs")) + QLatin1Char('/');
        zctest::WriteFileBytes(programs + "part.ngc", kProgram);
        zctest::WriteFileBytes(manager->MachineMacrosPath() + "macro_07.ngc", kMacro);
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
    }
    void TearDown() override {
        if (manager) {
            manager->SetOnCompileBegin(nullptr);
            manager->SetOnCompileEnd(nullptr);
            manager->SetOnCompileMessage(nullptr);
            manager->SetActiveGCodeEditor(nullptr);
        }
        ManagerBoardTest::TearDown();
    }

    void ClearRunFiles() {
        for (const char* name : {"board.ngc", "board.par", "board.tol"})
            QFile::remove(run + QLatin1String(name));
        zctest::WriteFileBytes(run + "board.xci", kXciMarker);
    }
    bool Exists(const char* name) const { return QFile::exists(run + QLatin1String(name)); }
    QByteArray Read(const char* name) const { return zctest::ReadFileBytes(run + QLatin1String(name)); }
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> codes;
        for (const Event& e : events)
            if (e.kind == 'm' && e.code != 0)
                codes.push_back(e.code);
        return codes;
    }
    bool HasText(const QString& part) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const Event& e) { return e.text.contains(part); });
    }
    // The board's monitor as a test sets it: the state and the joint positions.
    void SetBoard(TStateMachine state, int32_t x = 0) {
        boardsim::MachineSettings s = board().machine().Settings();
        s.fillMonitor = false;
        board().machine().SetSettings(s);
        std::vector<double> words(196, 0);
        words[3] = x; // the X joint
        words[36] = int(state) - 2;
        ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", words, 1));
        TKavroDataMonitor& m = *manager->KavroDataMonitor();
        ASSERT_TRUE(zctest::WaitUntil([&] { return m.StateMachine() == state && m.JointPosition(0) == x; }));
    }
    void LoadProgram(const QByteArray& text) {
        zctest::WriteFileBytes(programs + "part.ngc", text);
        ASSERT_TRUE(manager->ProjectFileLoad(programs + "part.ngc"));
        ASSERT_EQ(pm->CompileRuntimeState(), crtsFinished) << Codes().size();
        // The runs and macros that follow need the machine idle as the program sees it.
        ASSERT_TRUE(zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smIdle; }));
    }
    void WaitForTheStepToEnd() {
        ASSERT_TRUE(zctest::WaitUntil(
            [&] {
                const TCompileRuntimeState s = pm->CompileRuntimeState();
                return s == crtsFinished || s == crtsError || s == crtsWaitingForData;
            },
            60000));
    }

    TProjectManager* pm = nullptr;
    TestEditor editor;
    QString run, programs;
    std::vector<Event> events;
    std::function<void(int32_t, const QString&)> onMessage;
};

enum TXciExpect { xciDeleted, xciWritten, xciUntouched };

} // namespace

TEST_F(CompileOperationsTest, EveryOperationLeavesItsRunFolderFiles) {
    ASSERT_NO_FATAL_FAILURE(LoadProgram(kProgram));
    struct Case {
        const char* what;
        std::function<bool()> operation;
        bool result;
        TCompileMode mode;
        QByteArray ngc;
        TXciExpect xci;
    };
    const Case cases[] = {
        {"MDI", [&] { return pm->CompileMDI(tpmd_RealFeed, QStringLiteral("G0 X1 Y2")); }, true, cmmd_MDI,
         "G0 X1 Y2\r\nM102", xciDeleted},
        {"macro from the macros folder",
         [&] { return pm->CompileMacro(tpmd_RealFeed, QStringLiteral("somewhere/macro_07.ngc")); }, true,
         cmmd_Macro, kMacro, xciDeleted},
        {"program", [&] { return pm->CompileProgram(tpmd_RealFeed); }, true, cmmd_Program, kProgram,
         xciWritten},
        {"from line", [&] { return pm->CompileProgramFromLine(tpmd_RealFeed, 3); }, true,
         cmmd_ProgramFromLine, kProgram, xciWritten},
        {"resume", [&] { return pm->CompileProgramForResume(tpmd_RealFeed); }, true, cmmd_ProgramForResume,
         kProgram, xciWritten},
        {"resume from line", [&] { return pm->CompileProgramForResumeFromLine(tpmd_RealFeed, 3); }, true,
         cmmd_ProgramForResumeFromLine, kProgram, xciWritten},
        {"analysis", [&] { return pm->CompileProgramForAnalysis(tpmd_RealFeed); }, true,
         cmmd_ProgramForAnalysis, kProgram, xciUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRunFiles();
        events.clear();
        const size_t startsBefore = Writes("INTFMON.StartJob").size();
        const size_t resetsBefore = Writes("INTFMON.JobExecutionState").size();
        EXPECT_EQ(c.operation(), c.result) << (Codes().empty() ? 0 : Codes().back());
        EXPECT_EQ(pm->CompileMode(), c.mode);
        EXPECT_TRUE(Codes().empty()) << Codes().front();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().kind, 'b');
        EXPECT_EQ(events.back().kind, 'e');
        EXPECT_EQ(Read("board.ngc"), c.ngc);
        EXPECT_TRUE(Exists("board.par"));
        EXPECT_TRUE(Exists("board.tol"));
        switch (c.xci) {
        case xciDeleted:
            EXPECT_FALSE(Exists("board.xci"));
            break;
        case xciWritten:
            EXPECT_NE(Read("board.xci"), kXciMarker);
            break;
        case xciUntouched:
            EXPECT_EQ(Read("board.xci"), kXciMarker);
            break;
        }
        // A compilation starts nothing on the board.
        EXPECT_EQ(Writes("INTFMON.StartJob").size(), startsBefore);
        EXPECT_EQ(Writes("INTFMON.JobExecutionState").size(), resetsBefore);
    }
}

TEST_F(CompileOperationsTest, AMissingMacroIsNamedAsGivenAndPointZeroStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(LoadProgram(kProgram));
    events.clear();
    ClearRunFiles();
    EXPECT_FALSE(pm->CompileMacro(tpmd_RealFeed, QStringLiteral("lost/macro_99.ngc")));
    EXPECT_TRUE(HasText(QStringLiteral("macro file ' lost/macro_99.ngc ' not found")));
    EXPECT_FALSE(Exists("board.ngc"));
    EXPECT_EQ(Read("board.xci"), kXciMarker);

    // The points count from 1.
    events.clear();
    EXPECT_FALSE(manager->ExecuteProgramFromPoint(0));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Writes("INTFMON.StartJob").empty());
}

// A machine that changes tools by its macro: an M6 whose macro is missing, or cannot put
// the tool asked for in the spindle (empty, moves only), is refused with the macro's name
// and starts nothing; a macro that changes the tool runs.
TEST_F(CompileOperationsTest, AToolChangeItsMacroCannotMakeIsNamedAndStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(LoadProgram(kProgram));
    manager->ControllerSettings()->SetValueByName(std::string_view("ToolChangeType"), 1);
    TNGCTools& tools = *manager->NGCTools();
    if (tools.GetToolIndex(2) < 0)
        tools.SetToolID(tools.Add(), 2);
    const QString macro = manager->MachineMacrosPath() + QStringLiteral("tool_change.ngc");
    // clang-format off
    const struct { const char* Name; const char* Macro; int32_t Code; const char* Text; } cases[] = {
        {"missing",    nullptr,               377, "macro file ' tool_change.ngc ' not found"},
        {"empty",      "",                    378, "macro file ' tool_change.ngc ' did not change the tool"},
        {"moves only", "G53 G0 Z0\nM99\n",    378, "macro file ' tool_change.ngc ' did not change the tool"},
        {"changes",    "G53 G0 Z0\nM6\nM99\n", 0,   nullptr},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(macro);
        if (c.Macro)
            zctest::WriteFileBytes(macro, c.Macro);
        const size_t starts = Writes("INTFMON.StartJob").size();
        events.clear();
        EXPECT_EQ(manager->ExecuteMDI(QStringLiteral("T2 M6")), c.Code == 0);
        EXPECT_EQ(HasText(QStringLiteral("compiled with success")), c.Code == 0);
        if (c.Code == 0) {
            EXPECT_TRUE(Codes().empty());
            EXPECT_EQ(Writes("INTFMON.StartJob").size(), starts + 1);
            continue;
        }
        const std::vector<int32_t> codes = Codes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.Code), codes.end());
        EXPECT_TRUE(HasText(QLatin1String(c.Text)));
        EXPECT_EQ(Writes("INTFMON.StartJob").size(), starts);
    }
}

TEST_F(CompileOperationsTest, AnMDIRunWritesOnlyTheStart) {
    ASSERT_NO_FATAL_FAILURE(LoadProgram(kProgram));
    const size_t startsBefore = Writes("INTFMON.StartJob").size();
    const size_t resetsBefore = Writes("INTFMON.JobExecutionState").size();
    ASSERT_TRUE(manager->ExecuteMDI(QStringLiteral("G0 X1")));
    EXPECT_EQ(Read("board.ngc"), QByteArray("G0 X1\r\nM102"));
    EXPECT_EQ(Writes("INTFMON.StartJob").size(), startsBefore + 1);
    EXPECT_EQ(Writes("INTFMON.JobExecutionState").size(), resetsBefore);
}

TEST_F(CompileOperationsTest, InRunMDIMacroAndProgramAreRefusedFromLineIsNot) {
    ASSERT_NO_FATAL_FAILURE(LoadProgram(kProgram));
    ASSERT_NO_FATAL_FAILURE(SetBoard(smRun));
    struct Case {
        const char* what;
        std::function<bool()> operation;
        bool refused;
    };
    const Case cases[] = {
        {"MDI", [&] { return pm->CompileMDI(tpmd_RealFeed, QStringLiteral("G0 X1")); }, true},
        {"macro", [&] { return pm->CompileMacro(tpmd_RealFeed, QStringLiteral("macro_07.ngc")); }, true},
        {"program", [&] { return pm->CompileProgram(tpmd_RealFeed); }, true},
        {"from line", [&] { return pm->CompileProgramFromLine(tpmd_RealFeed, 3); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        pm->CompileInfo().Arguments().LastCmdId = 4321;
        const bool result = c.operation();
        if (c.refused) {
            EXPECT_FALSE(result);
            EXPECT_EQ(Codes(), std::vector<int32_t>{407});
            EXPECT_EQ(pm->CompileInfo().Arguments().LastCmdId, 4321u);
        } else {
            EXPECT_TRUE(result) << (Codes().empty() ? 0 : Codes().back());
            EXPECT_EQ(pm->CompileMode(), cmmd_ProgramFromLine);
        }
    }
}

TEST_F(CompileOperationsTest, AxesOutsideTheWorkingAreaAreNamed) {
    ASSERT_NO_FATAL_FAILURE(LoadProgram(kProgram));
    ASSERT_NO_FATAL_FAILURE(SetBoard(smIdle, 2000000000));
    events.clear();
    EXPECT_FALSE(pm->CompileProgramForAnalysis(tpmd_RealFeed));
    EXPECT_TRUE(HasText(QStringLiteral("current position is out of the working area of the machine")));
    const auto message = std::find_if(events.begin(), events.end(), [](const Event& e) {
        return e.text.contains(QStringLiteral("out of the working area"));
    });
    ASSERT_NE(message, events.end());
    EXPECT_TRUE(message->text.contains(QLatin1Char('X'))) << message->text.toStdString();
    EXPECT_FALSE(pm->HasInfo());
}

TEST_F(CompileOperationsTest, ARunningStepRefusesTheNextAndThePumpRefusesWhileWaiting) {
    ASSERT_NO_FATAL_FAILURE(LoadProgram(kProgram));
    editor.text = QString::fromLatin1(LongProgram());
    pm->SetModified(true);
    const QString compiling = ZTr("Compiling g-code file...");

    // From the pump, while the first operation waits for its step.
    bool fromThePump = true;
    size_t eventsBefore = 0, eventsAfter = 0;
    onMessage = [&](int32_t, const QString& text) {
        if (text != compiling)
            return;
        onMessage = nullptr;
        eventsBefore = events.size();
        fromThePump = pm->CompileMDI(tpmd_RealFeed, QStringLiteral("G0 X1"));
        eventsAfter = events.size();
        // The first operation stops waiting; its step goes on.
        pm->SetApplicationClosing(true);
    };
    events.clear();
    EXPECT_FALSE(pm->CompileProgramForAnalysis(tpmd_RealFeed));
    EXPECT_FALSE(fromThePump);
    ASSERT_EQ(eventsAfter, eventsBefore + 1);
    EXPECT_EQ(events[eventsBefore].code, 408);
    pm->SetApplicationClosing(false);

    // Nothing waits now, but the step still runs.
    ASSERT_EQ(pm->CompileRuntimeState(), crtsFirstStepRunning);
    events.clear();
    EXPECT_FALSE(pm->CompileProgramFromLine(tpmd_RealFeed, 2));
    EXPECT_EQ(Codes(), std::vector<int32_t>{408});
    EXPECT_EQ(pm->CompileMode(), cmmd_ProgramForAnalysis);
    ASSERT_NO_FATAL_FAILURE(WaitForTheStepToEnd());
}

TEST_F(CompileOperationsTest, AProgramDroppedFromThePumpEndsTheWaitAndFreesTheCompiler) {
    const QString compiling = ZTr("Compiling g-code file...");
    struct Case {
        const char* what;
        std::function<void()> drop;
    };
    const Case cases[] = {
        {"an edit", [&] { pm->SetModified(true); }},
        {"a load", [&] { pm->Load(programs + "part.ngc"); }},
        {"a clear", [&] { pm->ClearData(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(LoadProgram(kProgram));
        editor.text = QString::fromLatin1(LongProgram());
        pm->SetModified(true);
        // As a queued reload runs: from the wait's event pump, not from a message.
        onMessage = [&](int32_t, const QString& text) {
            if (text != compiling)
                return;
            onMessage = nullptr;
            QTimer::singleShot(0, c.drop);
        };
        // A wait that never ends is ended here after 20 s and reported.
        bool stuck = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            stuck = true;
            pm->SetApplicationClosing(true);
        });
        guard.start(20000);
        EXPECT_FALSE(pm->CompileProgramForAnalysis(tpmd_RealFeed));
        guard.stop();
        pm->SetApplicationClosing(false);
        EXPECT_FALSE(stuck) << "the wait went on after the program was dropped";
        EXPECT_FALSE(pm->Compiling());
        // The compiler takes the next request.
        editor.text = QString::fromLatin1(kProgram);
        events.clear();
        EXPECT_TRUE(pm->CompileProgramForAnalysis(tpmd_RealFeed)) << ::testing::PrintToString(Codes());
        const std::vector<int32_t> codes = Codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 408), 0);
    }
}

TEST_F(CompileOperationsTest, EscAndAbortEndTheCompilationWith501AndTheEndEvent) {
    ASSERT_NO_FATAL_FAILURE(LoadProgram(kProgram));
    editor.text = QString::fromLatin1(LongProgram());
    pm->SetModified(true);
    const QString compiling = ZTr("Compiling g-code file...");
    struct Case {
        const char* what;
        std::function<void()> abort;
    };
    const Case cases[] = {
        {"Esc",
         [] {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(QCoreApplication::instance(), &esc);
         }},
        {"ABORT", [&] { pm->AbortCompile(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        onMessage = [&](int32_t, const QString& text) {
            if (text != compiling)
                return;
            onMessage = nullptr;
            c.abort();
        };
        EXPECT_FALSE(pm->CompileProgramForAnalysis(tpmd_RealFeed));
        EXPECT_EQ(pm->CompileRuntimeState(), crtsError);
        const std::vector<int32_t> codes = Codes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), 501), codes.end());
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, 'e');
        EXPECT_EQ(events.back().mode, cmmd_ProgramForAnalysis);
    }
}

TEST_F(CompileOperationsTest, AStartReusesTheAnalysisOnlyWhileNothingItDependsOnChanged) {
    struct Case {
        const char* what;
        QByteArray program;
        std::function<void()> change;
        bool reused;
    };
    const Case cases[] = {
        {"unchanged", kProgram, [] {}, true},
        {"block delete changed", kProgram,
         [&] { manager->ProgramSettings()->BlockDelete = !manager->ProgramSettings()->BlockDelete; }, false},
        {"compile mode tested", "(compile.mode decides)\n" + kProgram, [] {}, false},
        {"compile mode tested in a macro", kProgram,
         [&] {
             zctest::WriteFileBytes(manager->MachineMacrosPath() + "m199.ngc",
                                    "O1 if [#<cnc.COMPILE.MODE> EQ 7]\nO1 endif\n");
         },
         false},
        // The analysis's blocks start from the old origin.
        {"a program zero set", kProgram, [&] { EXPECT_TRUE(manager->ProgramPositionZero(1)); }, false},
        // The machine stands elsewhere than where the analysis began (a jog); the board's
        // run-invalidation counter is left as it was.
        {"the machine moved", kProgram, [&] { ASSERT_NO_FATAL_FAILURE(SetBoard(smIdle, 30000)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boardsim::MachineSettings settings = board().machine().Settings();
        settings.fillMonitor = true;
        board().machine().SetSettings(settings);
        // The analysis starts from the joints the monitor holds: the board's own, not
        // those of a monitor not read yet (a loaded machine reads it later).
        ASSERT_TRUE(zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smIdle; }));
        QFile::remove(manager->MachineMacrosPath() + "m199.ngc");
        ASSERT_NO_FATAL_FAILURE(LoadProgram(c.program));
        ASSERT_EQ(pm->CompileMode(), cmmd_ProgramForAnalysis);
        c.change();
        ClearRunFiles();
        events.clear();
        EXPECT_TRUE(pm->CompileProgram(tpmd_RealFeed)) << (Codes().empty() ? 0 : Codes().back());
        EXPECT_EQ(pm->CompileMode(), cmmd_Program);
        // Reused: no step ran, so the compiler's input was not written again.
        EXPECT_EQ(Exists("board.ngc"), !c.reused);
        EXPECT_EQ(HasText(ZTr("Compiling g-code file...")), !c.reused);
        // The start's resume data are written either way.
        EXPECT_NE(Read("board.xci"), kXciMarker);
    }
}

namespace {

// What an analysis leaves for the operator: the statistics and every node of the path.
std::vector<double> AnalysisPrint(TProjectManager& pm) {
    std::vector<double> v;
    const TCNCToolPathInfo info = pm.ToolPathInfo();
    v.insert(v.end(), {double(info.WorkEstimatedTime), double(info.DynamicBlocks), info.PathDistanceFast,
                       info.PathDistanceFeed, info.PathDistanceTotal, double(info.UseToolLengthOffsetLine),
                       info.MaxTCPVelocityFeed, info.MaxTCPVelocityFast, double(info.AxisOutOfBounds),
                       double(info.AxisOutOfDynamics), double(info.ToolInfosCount)});
    for (const TCNCToolInfo& t : info.ToolInfos)
        v.insert(v.end(), {double(t.ID), t.PathDistanceFast, t.PathDistanceFeed});
    for (const TCNCCartesianData& d :
         {info.MaxTCPPositionFeed, info.MinTCPPositionFeed, info.MaxTCPPositionFast, info.MinTCPPositionFast})
        v.insert(v.end(), d.Data.begin(), d.Data.end());
    for (const TCNCAxesData& d :
         {info.MaxJointsVelocitiy, info.MaxJointsAcceleration, info.MaxJointsPositionFeed})
        v.insert(v.end(), d.Data.begin(), d.Data.end());
    for (const TCNCAxesTrespassed& d : {info.LineMaxTrespassedFeed, info.LineMaxTrespassedFast})
        v.insert(v.end(), d.Data.begin(), d.Data.end());
    // The simulator's samples and the lines they mark.
    const TCNCSimulatorManager& simulator = *pm.SimulatorManager();
    v.insert(v.end(), {double(simulator.DataStatus()), double(simulator.PlotDataCount())});
    for (int64_t i = 0; i < simulator.PlotDataCount(); ++i) {
        const TCNCSimulatorAxesInfo sample = simulator.PlotData(i);
        v.insert(v.end(), sample.Data.begin(), sample.Data.end());
    }
    for (int32_t line = 0; line < 30; ++line)
        v.push_back(simulator.HasLineSimlationInfo(line));
    const TToolPathManager& path = *pm.ToolPathManager();
    v.push_back(path.ToolPathVertexCount());
    v.push_back(path.FeedRateInfoCount());
    for (int i = 0; i < path.ToolPathInfoCount(); ++i) {
        const TToolPathInfo& tool = *path.GetToolPathInfo(i);
        v.insert(v.end(), {double(tool.Tool()), double(tool.Line())});
        for (const TToolPathPolyline* line : {&tool.GLLinesChildFast(), &tool.GLLinesChildFeed()})
            for (size_t n = 0; n < line->Nodes.Count(); ++n) {
                const TCNCLinesNode& node = line->Nodes[n];
                std::uint32_t colour = 0;
                std::memcpy(&colour, &node.Color, std::min(sizeof colour, sizeof node.Color));
                v.insert(v.end(), {node.X, node.Y, node.Z, double(colour)});
            }
    }
    return v;
}

} // namespace

TEST_F(CompileOperationsTest, TheStatisticsBesideTheToolPathGiveWhatTheyGiveInTurn) {
    // Rapids, feeds of several speeds, arcs both ways, a dwell and a tool length offset.
    const QByteArray program = "G21 G90 G17\nG0 X0 Y0 Z5\nG43.1 Z2\nG1 Z0 F400\nG1 X20 F1200\n"
                               "G2 X30 Y10 I0 J10 F800\nG3 X20 Y20 I-10 J0\nG4 P0.2\nG1 X0 Y0 Z-1 F300\n"
                               "G0 Z5\nG0 X40 Y5\nG1 Z-2 F200\nG1 X45 Y15 F2500\nG0 Z10\nM30\n";
    ASSERT_NO_FATAL_FAILURE(LoadProgram(program));
    for (const TToolPathMode mode : {tpmd_ModelTool, tpmd_RealFeed, tpmd_RealVelocity}) {
        SCOPED_TRACE(int(mode));
        std::vector<double> prints[2];
        for (const bool sideBySide : {false, true}) {
            pm->SetRunsSideBySide(sideBySide);
            pm->ClearData();
            ASSERT_EQ(pm->ToolPathManager()->ToolPathVertexCount(), 0);
            events.clear();
            ASSERT_TRUE(pm->CompileProgramForAnalysis(mode)) << Codes().size();
            ASSERT_EQ(pm->CompileRuntimeState(), crtsFinished);
            EXPECT_TRUE(HasText(ZTr("Tool path excecution time calculating...")));
            EXPECT_TRUE(HasText(ZTr("Tool path generation...")));
            prints[sideBySide] = AnalysisPrint(*pm);
        }
        EXPECT_GT(pm->ToolPathInfo().WorkEstimatedTime, 0u);
        EXPECT_GT(pm->ToolPathInfo().UseToolLengthOffsetLine, 0);
        EXPECT_GT(pm->ToolPathManager()->ToolPathVertexCount(), 10);
        // A sample every 4 ms of motion.
        EXPECT_GT(pm->SimulatorManager()->PlotDataCount(), 100);
        EXPECT_EQ(prints[0], prints[1]);
    }
}

TEST_F(CompileOperationsTest, ASimulatorSwitchedOffOrAProgramTooLongForItLeavesNoSamplesBesideOrInTurn) {
    // Longer than the simulator takes (five hours), most of it a dwell.
    const QByteArray tooLong = "G21 G90\nG0 X0 Y0 Z5\nG1 X10 F500\nG4 P18100\nG1 X0\nM30\n";
    const QByteArray fits = "G21 G90\nG0 X0 Y0 Z5\nG1 X10 F500\nG4 P1\nG1 X0\nM30\n";
    struct Case {
        const char* what;
        QByteArray program;
        bool option;
        TCNCSimulatorDataStatus status;
    };
    const Case cases[] = {
        {"fits", fits, false, cses_HasData},
        {"too long", tooLong, false, cses_DisabledByCompiler},
        {"switched off", fits, true, cses_DisabledByOption},
    };
    TCNCSimulatorManager& simulator = *pm->SimulatorManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool sideBySide : {false, true}) {
            SCOPED_TRACE(sideBySide);
            pm->SetRunsSideBySide(sideBySide);
            simulator.SetDisabledByOption(c.option);
            // The load's analysis, then one more over the samples it left.
            ASSERT_NO_FATAL_FAILURE(LoadProgram(c.program));
            for (int analysis = 0; analysis < 2; ++analysis) {
                if (analysis > 0) {
                    ASSERT_TRUE(pm->CompileProgramForAnalysis(tpmd_ModelTool)) << Codes().size();
                }
                EXPECT_EQ(simulator.DataStatus(), c.status);
                EXPECT_EQ(simulator.HasData(), c.status == cses_HasData);
                if (c.status == cses_DisabledByCompiler) {
                    EXPECT_GT(pm->ToolPathInfo().WorkEstimatedTime,
                              TProjectManager::SimulatorMaxEstimatedTimeMs);
                }
            }
        }
    }
    simulator.SetDisabledByOption(false);
}
