// Every command checks its own rule where the machine control carries it out: in each
// state that matters, a command is carried out, and answers true, exactly where the rule
// that lights its button and its entry in "enabled.commands" holds it, whether the
// control is called directly or a client asks on loopback. A command that only stops or
// lets go of something is never refused. The rule comes before any window: the operator
// is told only why a start the board does not allow yet is refused, a client never.

#include "JobRoadFixture.h"

#include "osCNCSimulatorManager.h"
#include "osDialogUtils.h"
#include "osJogManager.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "ZcDialogSeam.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using roadtest::JobRoadTest;

// Two start points (lines 2 and 4).
const QByteArray kProgram = "G21 G90\nG100 P0\nG1 X20 F600\nG100 P0\nG1 Y10\nG1 X0\nM30\n";

enum TState { stDisconnected, stIdle, stHomed, stRunning, stPaused, stStopped, stCompiling, stSimulator };
// One letter per state, in the order above.
constexpr char kStateLetters[] = "DIHRPSCM";
const char* const kStateNames[] = {"disconnected", "idle, not homed", "homed",     "running",
                                   "paused",       "stopped",         "compiling", "simulator"};

// The board symbols a command writes, and the origin offsets the program zero writes.
const std::set<std::string> kCommandSymbols = {"INTFMON.StartJob",    "INTFMON.PauseJob",
                                               "INTFMON.ResumeJob",   "INTFMON.StopJob",
                                               "INTFMON.StartHoming", "SYS_DATR.ActiveOriginOffsetX"};

class CommandRulesRoadTest : public JobRoadTest {
public:
    void SetUp() override {
        JobRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        sim = manager->SimulatorManager();
        program = zctest::WriteFileBytes(folder + QStringLiteral("/program.ngc"), kProgram);
        other = zctest::WriteFileBytes(folder + QStringLiteral("/other.ngc"), "G0 X1\nM30\n");
        manager->SetOnCompileBegin([this](TProjectManager*, TCompileMode Mode) { compiles.push_back(Mode); });
        // Where a start from a line may begin is not what this test is about.
        manager->ProgramSettings()->RestartMaxDistance = 1000;
        // Every window is noted (and answered OK, as an operator would); each command's
        // are compared with those it may open.
        previousAnswerer = SetDialogAnswerer([this](const TDialogRequest& Request) {
            windows.push_back(Request.Title.toStdString());
            return TaskDialogFirstButtonResult;
        });
    }
    void TearDown() override {
        SetDialogAnswerer(previousAnswerer);
        if (manager) {
            manager->SetOnCompileBegin(nullptr);
            manager->SetInCompiling(false);
            if (sim)
                sim->ProgramStop();
        }
        JobRoadTest::TearDown();
    }

    // The machine and the program brought into State from whatever the last command left.
    void Enter(TState State) {
        sim->ProgramStop();
        manager->JogRelease();
        manager->SetInCompiling(false);
        if (manager->GetConnectionState() != cncs_Connected) {
            ASSERT_NO_FATAL_FAILURE(ReconnectBoard());
            ASSERT_TRUE(zctest::WaitUntil([&] { return pm->CompileRuntimeBoardValid(); }, 10000));
        }
        ASSERT_NO_FATAL_FAILURE(EndTheJob());
        RequireHoming(false);
        // A stopped job leaves its resume data; a job run to its end takes them.
        if (State != stStopped && pm->CompileInfoBackupCopy()->HasResumeData()) {
            ASSERT_NO_FATAL_FAILURE(PlaceTheMachine({0, 0, 0, 0, 0, 0}));
            ASSERT_NO_FATAL_FAILURE(LoadTheProgram());
            ASSERT_TRUE(manager->ExecuteProgram());
            ASSERT_NO_FATAL_FAILURE(EndTheJob());
            ASSERT_FALSE(pm->CompileInfoBackupCopy()->HasResumeData());
        }
        RequireHoming(State == stIdle);
        ASSERT_NO_FATAL_FAILURE(PlaceTheMachine({0, 0, 0, 0, 0, 0}));
        editor.SetEnabled(true);
        ASSERT_NO_FATAL_FAILURE(LoadTheProgram());
        // The program learns by polling that the board allows a start again: a homing the
        // last command began, dropped above, must have left its view first.
        if (State == stHomed || State == stRunning || State == stPaused || State == stStopped) {
            ASSERT_TRUE(zctest::WaitUntil(
                [&] { return Monitor().StartAllowed() && Monitor().StateMachine() == smIdle; }, 10000));
        }
        switch (State) {
        case stDisconnected:
            DisconnectBoard();
            // The compile thread too: its board is valid again only with the next connection.
            ASSERT_TRUE(zctest::WaitUntil([&] {
                return manager->GetConnectionState() != cncs_Connected &&
                       Monitor().StateMachine() == smDisconnected && !pm->CompileRuntimeBoardValid();
            }));
            break;
        case stIdle:
            ASSERT_TRUE(zctest::WaitUntil([&] { return !Monitor().StartAllowed(); }));
            break;
        case stHomed:
            break;
        case stRunning:
        case stPaused:
            ASSERT_TRUE(manager->ExecuteProgram());
            ASSERT_TRUE(zctest::WaitUntil([&] { return Monitor().StateMachine() == smRun; }, 10000));
            if (State == stPaused) {
                ASSERT_TRUE(manager->JobPause());
                ASSERT_TRUE(zctest::WaitUntil(
                    [&] { return Monitor().StateMachine() == smPause && manager->GetCanContinue(); }, 10000));
            }
            break;
        case stStopped:
            ASSERT_NO_FATAL_FAILURE(StartAndStopAfter(0));
            ASSERT_TRUE(zctest::WaitUntil([&] { return !manager->GetInRun() && manager->GetCanResume(); }));
            break;
        case stCompiling:
            // What the compile-begin event raises.
            manager->SetInCompiling(true);
            break;
        case stSimulator:
            ASSERT_TRUE(sim->CanProgramStart());
            sim->ProgramStart();
            sim->ProgramPause();
            ASSERT_TRUE(zctest::WaitUntil([&] { return Monitor().StateMachine() == smSimulator; }));
            break;
        }
        // The stored set, as a client's "enabled.commands" reads it, made now.
        manager->UpdateTimerTick();
    }
    void RequireHoming(bool Required) {
        boardsim::MachineSettings settings = machine().Settings();
        settings.requireHoming = Required;
        // The board's clock runs ahead of the polling here: its own link time-out would
        // stop the jobs this test runs to their end.
        settings.linkTimeoutMs = 3600000;
        machine().SetSettings(settings);
    }
    // A job that a command started or that the state left runs to its end and is booked;
    // a homing or a jog the table asked for is dropped (the machine stays as homed).
    void EndTheJob() {
        const boardsim::MachineState state = machine().State();
        if (state == boardsim::MachineState::Homing || state == boardsim::MachineState::Jog)
            machine().Reset();
        if (state == boardsim::MachineState::Pause) {
            ASSERT_TRUE(zctest::WaitUntil([&] { return manager->GetCanContinue(); }));
            ASSERT_TRUE(manager->RuntimeJobContinue());
        }
        // Booked: the program has given the board's job state back.
        ASSERT_TRUE(zctest::WaitUntil(
            [&] {
                machine().Advance(200);
                const std::optional<double> job = board().Value("INTFMON.JobExecutionState");
                return machine().State() == boardsim::MachineState::Idle && !manager->GetInRun() &&
                       !manager->JobStarting() && !pm->BookingJob() && job && *job == 0;
            },
            20000));
    }
    void LoadTheProgram() {
        compiles.clear();
        ASSERT_TRUE(manager->ProjectFileLoad(program));
        ASSERT_TRUE(zctest::WaitUntil([&] { return pm->CanStart(); }, 10000));
        ASSERT_EQ(editor.GetText().toLatin1(), kProgram);
    }

    // What a command has left behind since Mark.
    void Mark() {
        board().ClearLog();
        compiles.clear();
        windows.clear();
        textBefore = editor.GetText();
        fileBefore = pm->FileName();
        saveTarget = folder + QStringLiteral("/saved%1.ngc").arg(++saves);
        pm->ResetAbortCompile();
    }
    std::string Effects() {
        std::string out;
        for (const boardsim::LogEntry& e : Log())
            if (e.command == "W" && e.error.empty() && kCommandSymbols.count(e.symbol))
                out += e.symbol + " ";
        for (TCompileMode mode : compiles)
            out += "compile " + std::to_string(int(mode)) + " ";
        if (editor.GetText() != textBefore)
            out += "text ";
        if (pm->FileName() != fileBefore)
            out += "file ";
        if (QFileInfo::exists(saveTarget))
            out += "saved ";
        if (manager->JogManager()->JogCommands().any())
            out += "jog ";
        if (pm->AbortCompileRequested())
            out += "abort ";
        return out;
    }

    // The member of "enabled.commands" for a request name (an axis mask holds X).
    bool Offered(const char* Name) {
        const QJsonValue v = Get("enabled.commands").value(QLatin1String(Name));
        return v.isBool() ? v.toBool() : (v.toInt() & 1) != 0;
    }

    // Every command of the table in every state, through the control or as a client's
    // request on one connection (a connection that closes lets its jog go).
    void EveryCommandInEveryState(bool ThroughTheAPI);

    apitest::TClient client;

    TCNCSimulatorManager* sim = nullptr;
    QString program, other, textBefore, fileBefore, saveTarget;
    int saves = 0;
    std::vector<std::string> windows;
    std::vector<TCompileMode> compiles;
    TDialogAnswerer previousAnswerer;
};

struct TCommand {
    // The API's request name, also its member of "enabled.commands".
    const char* Name;
    // The request's line; empty: the control only.
    std::string Request;
    // The control's operation; empty: the API only.
    std::function<bool(CommandRulesRoadTest&)> Control;
    // The states (letters) in which its rule holds it.
    const char* Enabled;
    // Where it is carried out and answers true, when not where its rule holds it: a stop
    // or a release is never refused (where the board takes the write).
    const char* Done = nullptr;
    // The operator's command is told "Homing Procedure not Performed" where the board's
    // start permission is all it lacks (idle, not homed).
    bool TellsHoming = false;
};

std::vector<TCommand> Commands() {
    using T = CommandRulesRoadTest;
    // clang-format off
    return {
        {"cnc.start",              R"({"cmd":"cnc.start"})",
         [](T& t) { return t.manager->ExecuteProgram(); },                               "HS", nullptr, true},
        {"cnc.start.from.line",    R"({"cmd":"cnc.start.from.line","line":3})",
         [](T& t) { return t.manager->ExecuteProgramFromLine(3); },                      "HS", nullptr, true},
        {"cnc.start.from.point",   R"({"cmd":"cnc.start.from.point","point":1})",
         [](T& t) { return t.manager->ExecuteProgramFromPoint(1); },                     "HS", nullptr, true},
        {"cnc.resume",             R"({"cmd":"cnc.resume"})",
         [](T& t) { return t.manager->ExecuteProgramResume(); },                         "S"},
        {"cnc.resume",             "",
         [](T& t) { return t.manager->JobResume(); },                                    "S"},
        {"cnc.resume.from.line",   R"({"cmd":"cnc.resume.from.line","line":3})",
         [](T& t) { return t.manager->ExecuteProgramResumeFromLine(3); },                "S"},
        {"cnc.resume.from.point",  R"({"cmd":"cnc.resume.from.point","point":1})",
         [](T& t) { return t.manager->ExecuteProgramResumeFromPoint(1); },               "S"},
        {"cnc.pause",              R"({"cmd":"cnc.pause"})",
         [](T& t) { return t.manager->JobPause(); },                                     "R", "IHRPSCM"},
        {"cnc.continue",           R"({"cmd":"cnc.continue"})",
         [](T& t) { return t.manager->JobContinue(); },                                  "P"},
        {"cnc.stop",               R"({"cmd":"cnc.stop"})",
         [](T& t) { return t.manager->JobStop(); },                                      "RP", "IHRPSCM"},
        {"cnc.homing",             R"({"cmd":"cnc.homing","axes.mask":7})",
         [](T& t) { return t.manager->ExecuteHoming(7); },                               "IHS"},
        {"cnc.jog.command",        R"({"cmd":"cnc.jog.command","command":2})",
         [](T& t) { return t.manager->JogCommand(jgcmXFw); },                            "IHS"},
        {"cnc.mdi.command",        R"({"cmd":"cnc.mdi.command","command":"G0 X1"})",
         [](T& t) { return t.manager->ExecuteMDI(QStringLiteral("G0 X1")); },           "HSC"},
        {"program.analysis",       R"({"cmd":"program.analysis"})",
         [](T& t) { return t.manager->ExecuteProgramAnalysis(); },                       "DIHS"},
        {"program.analysis.abort", R"({"cmd":"program.analysis.abort"})",
         [](T& t) { return t.manager->AbortCompile(); },                                 "C", "DIHRPSCM"},
        {"program.load",           "load",
         [](T& t) { return t.manager->ProjectFileLoad(t.other); },                       "DIHS"},
        {"program.save",           "save",
         [](T& t) { return t.manager->ProjectFileSave(t.saveTarget); },                  "DIHS"},
        {"program.new",            R"({"cmd":"program.new"})",
         [](T& t) { return t.manager->ProjectNew(); },                                   "DIHS"},
        {"program.gcode.set.text", R"({"cmd":"program.gcode.set.text","text":"G0 X5"})",
         [](T& t) { return t.manager->SetProgramText(QStringLiteral("G0 X5")); },       "DIHS"},
        {"program.gcode.add.text", R"({"cmd":"program.gcode.add.text","text":"G0 X5"})", nullptr, "DIHS"},
        {"program.gcode.clear",    R"({"cmd":"program.gcode.clear"})",                   nullptr, "DIHS"},
        {"set.program.position",   R"({"set":"program.position","data":{"x":12.5}})",
         [](T& t) { return t.manager->ProgramPositionSet(1, 12.5); },                    "IHSC"},
    };
    // clang-format on
}

void CommandRulesRoadTest::EveryCommandInEveryState(bool ThroughTheAPI) {
    // Through the API nobody answers a window: one that opens reaches the screen, which
    // notes it and closes it at once, so that a fault fails the test instead of holding it.
    std::optional<zctest::TNobodyAtTheScreen> nobody;
    if (ThroughTheAPI) {
        nobody.emplace([this](const TDialogRequest& Request) {
            windows.push_back(Request.Title.toStdString());
            return TaskDialogCancelled;
        });
        ASSERT_TRUE(apitest::OffMainThread([&] { return client.Connect(port); }));
    }
    const std::vector<TCommand> commands = Commands();
    for (int s = 0; s < int(std::size(kStateNames)); ++s) {
        SCOPED_TRACE(kStateNames[s]);
        ASSERT_NO_FATAL_FAILURE(Enter(TState(s)));
        for (const TCommand& c : commands) {
            if (ThroughTheAPI ? c.Request.empty() : !c.Control)
                continue;
            SCOPED_TRACE(c.Name);
            const auto in = [&](const char* Letters) {
                return std::string(Letters).find(kStateLetters[s]) != std::string::npos;
            };
            const bool rule = in(c.Enabled);
            const bool done = in(c.Done ? c.Done : c.Enabled);
            // The rule as the screens and the clients see it.
            EXPECT_EQ(Offered(c.Name), rule);
            Mark();
            bool answer = false;
            if (ThroughTheAPI) {
                std::string request = c.Request;
                if (request == "load")
                    request = R"({"cmd":"program.load","name":")" + other.toStdString() + "\"}";
                else if (request == "save")
                    request = R"({"cmd":"program.save","name":")" + saveTarget.toStdString() + "\"}";
                const std::string reply =
                    apitest::OffMainThread([&] { return client.Exchange(request + "\n"); });
                // An answer, at once: an empty reply is one that waited.
                EXPECT_TRUE(reply == roadtest::kTrue || reply == "{\"res\":false}\r\n") << "reply: " << reply;
                answer = reply == roadtest::kTrue;
            } else {
                answer = c.Control(*this);
            }
            // The long commands run after their reply; a window asked for later comes now.
            QCoreApplication::processEvents();
            EXPECT_EQ(answer, done);
            const std::string effects = Effects();
            EXPECT_EQ(effects.empty(), !done) << effects;
            // A client is never shown a window; the operator only where homing alone lacks.
            const bool tellsHoming = !ThroughTheAPI && c.TellsHoming && TState(s) == stIdle;
            EXPECT_EQ(windows, tellsHoming ? std::vector<std::string>{"Homing Procedure not Performed"}
                                           : std::vector<std::string>{});
            // What it did is undone for the next command.
            if (!effects.empty()) {
                ASSERT_NO_FATAL_FAILURE(Enter(TState(s)));
            }
        }
    }
}

TEST_F(CommandRulesRoadTest, ThroughTheControlEachCommandRunsOnlyWhereItsRuleHoldsIt) {
    EveryCommandInEveryState(false);
}

TEST_F(CommandRulesRoadTest, ThroughTheAPIEachCommandRunsOnlyWhereItsRuleHoldsIt) {
    EveryCommandInEveryState(true);
}

// Macros have no request and no member of "enabled.commands": the control alone.
TEST_F(CommandRulesRoadTest, AMacroRunsOnlyWhereItsRuleHoldsIt) {
    const QString macro = manager->MachineMacrosPath() + QStringLiteral("macro_01.ngc");
    zctest::WriteFileBytes(macro, "G0 X1\nM30\n");
    const char* enabled = "HSC";
    for (int s = 0; s < int(std::size(kStateNames)); ++s) {
        SCOPED_TRACE(kStateNames[s]);
        ASSERT_NO_FATAL_FAILURE(Enter(TState(s)));
        const bool rule = std::string(enabled).find(kStateLetters[s]) != std::string::npos;
        EXPECT_EQ(manager->AvailableFeatures().Contains(cncf_ExecuteMacro), rule);
        Mark();
        EXPECT_EQ(manager->ExecuteMacro(QStringLiteral("macro_01.ngc")), rule);
        EXPECT_EQ(Effects().empty(), !rule) << Effects();
    }
}

// The libraries are stored only where their pages may save (never under a job or the
// simulator), whoever calls: a refused store leaves the file and reports no failure.
TEST_F(CommandRulesRoadTest, TheLibrariesAreStoredOnlyWhereTheirPagesMaySave) {
    const char* enabled = "DIHSC";
    const QString files[] = {pm->GCodeToolsFileName(), pm->GCodeParametersFileName()};
    for (int s = 0; s < int(std::size(kStateNames)); ++s) {
        SCOPED_TRACE(kStateNames[s]);
        ASSERT_NO_FATAL_FAILURE(Enter(TState(s)));
        const bool rule = std::string(enabled).find(kStateLetters[s]) != std::string::npos;
        EXPECT_EQ(LibraryCanSave(Monitor().StateMachine()), rule) << "the pages' SAVE";
        for (const QString& file : files)
            ASSERT_TRUE(!QFileInfo::exists(file) || QFile::remove(file));
        QString failure;
        EXPECT_EQ(manager->ApplyNGCTools(*manager->NGCTools(), failure), rule);
        EXPECT_EQ(manager->ApplyNGCParameters(*manager->NGCParameters(), failure), rule);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        for (const QString& file : files)
            EXPECT_EQ(QFileInfo::exists(file), rule) << file.toStdString();
        // Back for the states after this one.
        ASSERT_TRUE(manager->NGCTools()->SaveToFile(files[0]));
        ASSERT_TRUE(manager->NGCParameters()->SaveToFile(files[1]));
    }
}

// Closing the link under a job stops the job first, whoever asks: the stop reaches the
// board before the link goes. The simulator and a board at rest get no stop.
TEST_F(CommandRulesRoadTest, DisconnectStopsARunningJobFirst) {
    for (TState state : {stRunning, stPaused, stStopped, stSimulator, stHomed}) {
        SCOPED_TRACE(kStateNames[state]);
        ASSERT_NO_FATAL_FAILURE(Enter(state));
        board().ClearLog();
        manager->Disconnect();
        ASSERT_TRUE(zctest::WaitUntil([&] { return manager->GetConnectionState() != cncs_Connected; }));
        const bool running = state == stRunning || state == stPaused;
        EXPECT_EQ(Written("INTFMON.StopJob"), running ? std::vector<int32_t>{1} : std::vector<int32_t>{});
    }
}

// Two clients start at once: the second start comes before the board was seen running
// the first, and must not compile over it.
TEST_F(CommandRulesRoadTest, TwoStartsAtOnceStartOneJob) {
    ASSERT_NO_FATAL_FAILURE(Enter(stHomed));
    board().ClearLog();
    compiles.clear();
    apitest::TClient first, second;
    ASSERT_TRUE(apitest::OffMainThread([&] { return first.Connect(port) && second.Connect(port); }));
    const std::string start = "{\"cmd\":\"cnc.start\"}\n";
    const std::vector<std::string> replies = apitest::OffMainThread([&] {
        auto one = std::async(std::launch::async, [&] { return first.Exchange(start); });
        auto two = std::async(std::launch::async, [&] { return second.Exchange(start); });
        return std::vector<std::string>{one.get(), two.get()};
    });
    EXPECT_EQ(std::count(replies.begin(), replies.end(), roadtest::kTrue), 1);
    EXPECT_EQ(std::count(replies.begin(), replies.end(), "{\"res\":false}\r\n"), 1);
    EXPECT_EQ(Written("INTFMON.StartJob"), std::vector<int32_t>{1});
    EXPECT_EQ(compiles, std::vector<TCompileMode>{cmmd_Program});

    // The control the same, the second asked right after the first.
    ASSERT_NO_FATAL_FAILURE(Enter(stHomed));
    board().ClearLog();
    EXPECT_TRUE(manager->ExecuteProgram());
    EXPECT_FALSE(manager->ExecuteProgram());
    EXPECT_EQ(Written("INTFMON.StartJob"), std::vector<int32_t>{1});
    // Once the board is seen running, its stop is offered and a start is not.
    ASSERT_TRUE(zctest::WaitUntil([&] { return Monitor().StateMachine() == smRun; }));
    manager->UpdateTimerTick();
    EXPECT_TRUE(Offered("cnc.stop"));
    EXPECT_FALSE(Offered("cnc.start"));
}

// A load asked before a save is the program the save writes: the file loaded keeps its
// bytes, on one connection, and from the control inside the load.
TEST_F(CommandRulesRoadTest, ASaveAfterALoadWritesTheLoadedProgram) {
    ASSERT_NO_FATAL_FAILURE(Enter(stHomed));
    const QByteArray kept = "G21 G90\nG1 X3 F600\nM30\n";
    const QString file = zctest::WriteFileBytes(folder + QStringLiteral("/kept.ngc"), kept);
    const std::string name = file.toStdString();
    ASSERT_TRUE(apitest::OffMainThread([&] { return client.Connect(port); }));
    const std::vector<std::string> replies = apitest::OffMainThread([&] {
        client.Send(R"({"cmd":"program.load","name":")" + name + "\"}\n" +
                    R"({"cmd":"program.save","name":")" + name + "\"}\n");
        return std::vector<std::string>{client.ReadLine(), client.ReadLine()};
    });
    EXPECT_EQ(replies, (std::vector<std::string>{roadtest::kTrue, roadtest::kTrue}));
    QCoreApplication::processEvents();
    EXPECT_EQ(zctest::ReadFileBytes(file), kept);
    EXPECT_EQ(editor.GetText().toLatin1(), kept);
    EXPECT_EQ(pm->FileName(), file);

    // A save asked while a load fills the editor (its analysis runs) is refused.
    ASSERT_NO_FATAL_FAILURE(Enter(stHomed));
    std::vector<bool> saved;
    manager->SetOnCompileBegin([&](TProjectManager*, TCompileMode) {
        if (saved.empty())
            saved.push_back(manager->ProjectFileSave(file));
    });
    ASSERT_TRUE(manager->ProjectFileLoad(file));
    EXPECT_EQ(saved, std::vector<bool>{false});
    EXPECT_EQ(zctest::ReadFileBytes(file), kept);
}

} // namespace
