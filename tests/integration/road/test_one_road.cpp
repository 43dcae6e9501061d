// Each operator command that both roads offer, run from the same board state once through
// the work page's widget as an operator taps it and once through the API on loopback: the
// board is asked the same. Compared are every write the board took but the polling's (the
// output area, the program's name and duration) - for a command that starts a job that is
// its program as announced and streamed, block by block - and the jog words of the output
// area as the board holds them after the command.

#include "RoadFixture.h"

#include "osControllerSettings.h"
#include "osGCodeEditor.h"
#include "osJogControlsFrame.h"
#include "osMainControlsFrame.h"
#include "osMDICommandsFrame.h"
#include "osNGCParameters.h"
#include "osOverridesFrame.h"
#include "osProjectManager.h"
#include "ZcTap.h"

#include <functional>
#include <iomanip>
#include <iterator>
#include <sstream>

namespace {

// Where the job stops that the resume rows resume (thousandths of a millimetre).
constexpr int32_t kStoppedX = 2000;

// Line 4 starts where the program does: a start from it needs no move first.
const QString kProgram = QStringLiteral("G21 G90\nG1 X10 F600\nG1 X0\nG1 Y10\nG1 Y0\nM30\n");

// The output area's words that carry a jog: the bits, the step, the pulse, the velocity
// and the interpolated distances.
constexpr int kJogWords[] = {1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16};

class OneRoadTest;

// One command: the board state both roads start from, the operator's taps, the client's
// requests (on one connection, each answered true).
struct TRoadRow {
    const char* Name;
    TBoardImage Board;
    // The board's X (thousandths of a millimetre).
    int32_t X = 0;
    // More of that state, made through the manager before each road (may be empty).
    std::function<void(OneRoadTest&, TBoardImage&)> Before;
    std::function<void(OneRoadTest&)> Operator;
    std::vector<std::string> Requests;
    // The command starts a job: the board takes its whole program.
    bool Starts = false;
    // A command that holds (a jog): how each road lets go; the board is compared again.
    std::function<void(OneRoadTest&)> OperatorLetsGo = {};
    std::vector<std::string> ClientLetsGo = {};
};

// What the board was asked along one road.
struct TAsked {
    std::vector<std::string> Writes;
    std::vector<int32_t> JogWords;
    // After the road let go of a held command.
    std::vector<int32_t> JogWordsAfter;
};

class OneRoadTest : public roadtest::RoadTestOn<MachineImageTest> {
public:
    void SetUp() override {
        RoadTestOn::SetUp();
        if (HasFatalFailure())
            return;
        // The record changes only with the test's own cycles.
        manager->SetUpdateTimerEnabled(false);
        TProgramSettings& s = *manager->ProgramSettings();
        s.HomingButtonVisible = true;
        s.HomingButtonType = hbmtFull;
        s.EnableJogWithKeyboard = true;
        TControllerSettings& board = *manager->ControllerSettings();
        for (const char* mode : {"XHomeMode", "YHomeMode", "ZHomeMode"})
            board.SetValueByName(std::string_view(mode), 1);
        // The custom feed and plasma knobs under the operator's control, as the others are.
        for (const char* mode : {"XFwOverrideControlMode", "XBwOverrideControlMode",
                                 "PlasmaPowerOverrideControlMode", "PlasmaVoltageOverrideControlMode"})
            board.SetValueByName(std::string_view(mode), 8);
        board.PublishValues();
        editor.SetText(kProgram);
        page = &MakePage();
        startParameters.Assign(*manager->NGCParameters());
    }
    void TearDown() override {
        if (page && page->JogControlsFrame()->HeldJogButton())
            page->JogControlsFrame()->JogButtonUp(nullptr);
        RoadTestOn::TearDown();
    }

    // ---- the state a road starts from ----

    // The emulated machine at rest at its zero with its origin X at 5 mm, the board image
    // written (the override words at 100), one machine cycle and the page's refresh. For a
    // command that starts a job the emulated machine reports itself instead, on the test's
    // clock: it asks for the whole program and runs none of it.
    void Prepare(const TRoadRow& Row) {
        board().machine().UseManualClock(false);
        SetMachineFillsTheMonitor(false);
        if (page->JogControlsFrame()->HeldJogButton())
            page->JogControlsFrame()->JogButtonUp(nullptr);
        manager->JogRelease();
        // A job's booking leaves its results in the parameters, which the next compile
        // reads: each road starts from the same.
        manager->NGCParameters()->Assign(startParameters);
        TBoardImage image = Row.Board;
        if (Row.Before) {
            ASSERT_NO_FATAL_FAILURE(ResetBoard(TBoardImage{}, 0));
            Row.Before(*this, image);
            if (HasFatalFailure())
                return;
        }
        ASSERT_NO_FATAL_FAILURE(ResetBoard(image, Row.X));
        if (Row.Starts) {
            board().machine().UseManualClock(true);
            SetMachineFillsTheMonitor(true);
            ASSERT_NO_FATAL_FAILURE(Settle());
        }
        RefreshPages();
    }
    void ResetBoard(const TBoardImage& Image, int32_t X) {
        board().machine().Reset();
        board().machine().SetPositions({X, 0, 0, 0, 0, 0});
        board().machine().SetActiveOrigin(1, {5000, 0, 0, 0, 0, 0});
        ASSERT_NO_FATAL_FAILURE(WriteBoard(Image));
        const double overrides = double(int32_t(100u | 100u << 16));
        // Block A words 32 to 34, block C word 0.
        ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", {overrides, overrides, overrides}, 33));
        ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", {overrides}, 99));
        ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", {double(X)}, 1));
        ASSERT_NO_FATAL_FAILURE(Settle());
    }
    // The board has been told of a started job's program (count, checksum, then the
    // hand-shake state): nothing of it comes later.
    bool WaitForTheAnnouncement() {
        return zctest::WaitUntil([&] { return !Writes("IMED.SyncroState").empty(); }, 10000);
    }
    // The board has taken every block of a started job's program.
    bool WaitForTheProgram() {
        return zctest::WaitUntil(
            [&] {
                const std::vector<int32_t> total = Written("IMED.TotalBlocks");
                const std::vector<int32_t> taken = Written("IMED.OutputBlockIndex");
                return !total.empty() && !taken.empty() && taken.back() == total.back();
            },
            10000);
    }

    void SetMachineFillsTheMonitor(bool Fills) {
        boardsim::MachineSettings s = board().machine().Settings();
        s.fillMonitor = Fills;
        board().machine().SetSettings(s);
    }

    // ---- what the board was asked ----

    static bool IsPolling(const std::string& Symbol) {
        return Symbol == "INTFMON.MonitorI" || Symbol == "INTFMON.ProgramName" ||
               Symbol == "INTFMON.EstimatedProgramDuration";
    }
    std::vector<std::string> CommandWritesSinceClear() {
        std::vector<std::string> out;
        for (const auto& e : Log()) {
            if (e.command != "W" || !e.error.empty() || IsPolling(e.symbol))
                continue;
            std::ostringstream line;
            line << e.symbol;
            if (e.index)
                line << '[' << e.index << ']';
            line << " =" << std::setprecision(17);
            for (double v : e.values)
                line << ' ' << v;
            out.push_back(line.str());
        }
        return out;
    }
    // The output area's jog words as the board holds them once the polling has written
    // the program's output area back.
    void ReadJogWords(std::vector<int32_t>& Words) {
        ASSERT_TRUE(WaitForRounds(3));
        const auto values = board().Values("INTFMON.MonitorI");
        ASSERT_TRUE(values && values->size() > size_t(kJogWords[std::size(kJogWords) - 1]));
        Words.clear();
        for (int w : kJogWords)
            Words.push_back(int32_t(int64_t((*values)[size_t(w)])));
    }

    // ---- the two roads ----

    void RunRoad(const TRoadRow& Row, bool ByOperator, TAsked& Asked) {
        ASSERT_NO_FATAL_FAILURE(Prepare(Row));
        board().ClearLog();
        apitest::TClient client;
        if (ByOperator) {
            ASSERT_NO_FATAL_FAILURE(Row.Operator(*this));
        } else {
            ASSERT_TRUE(apitest::OffMainThread([&] { return client.Connect(port); }));
            for (const std::string& request : Row.Requests) {
                ASSERT_EQ(apitest::OffMainThread([&] { return client.Exchange(request + "\n"); }),
                          roadtest::kTrue)
                    << request;
            }
        }
        if (Row.Starts) {
            ASSERT_TRUE(WaitForTheProgram());
        }
        ASSERT_NO_FATAL_FAILURE(ReadJogWords(Asked.JogWords));
        Asked.Writes = CommandWritesSinceClear();
        if (ByOperator && Row.OperatorLetsGo) {
            ASSERT_NO_FATAL_FAILURE(Row.OperatorLetsGo(*this));
        } else if (!ByOperator) {
            for (const std::string& request : Row.ClientLetsGo) {
                ASSERT_EQ(apitest::OffMainThread([&] { return client.Exchange(request + "\n"); }),
                          roadtest::kTrue)
                    << request;
            }
        }
        ASSERT_NO_FATAL_FAILURE(ReadJogWords(Asked.JogWordsAfter));
    }

    // ---- the operator's widgets ----

    void Show(TUIButtonsView View) {
        if (page->ButtonsView() != View)
            page->SetButtonsView(View, false);
        RefreshPages();
    }
    TMainControlsFrame& Controls() { return *page->MainControlsFrame(); }
    TJogControlsFrame& Jog() { return *page->JogControlsFrame(); }
    void TapControl(TMainControlsButton Which) {
        Show(uibw_Main);
        Click(Controls().Button(Which));
    }
    void TapKnobOf(TOverrideKind Kind, bool Plus) {
        Show(uibw_Main);
        TapKnob(Controls().OverridesFrame()->Knob(Kind), Plus);
    }
    // The panel shows six knobs: the plasma ones take the places of JOG and FEED CSM 2.
    void ShowThePlasmaKnobs() {
        TProgramSettings& s = *manager->ProgramSettings();
        if (!s.PlasmaPowerOverrideVisible) {
            s.JogOverrideVisible = s.XBackwardOverrideVisible = false;
            s.PlasmaPowerOverrideVisible = s.PlasmaVoltageOverrideVisible = true;
            page->UpdateConfiguration();
        }
    }
    void PressJog(int Button) {
        Show(uibw_Jog);
        TAggButton* b = Jog().JogButton(Button);
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        ASSERT_NO_FATAL_FAILURE(zctest::TouchDown(b));
        ASSERT_EQ(Jog().HeldJogButton(), b);
    }
    void ReleaseJog(int Button) {
        TAggButton* b = Jog().JogButton(Button);
        ASSERT_NO_FATAL_FAILURE(zctest::TouchUp(b));
        ASSERT_EQ(Jog().HeldJogButton(), nullptr);
    }

    TPageProjectWorkFrame* page = nullptr;
    TNGCParameters startParameters;
};

using T = OneRoadTest;

TBoardImage InState(TStateMachine State) {
    TBoardImage b;
    b.state = State;
    return b;
}

// Idle with the board's jog allowed: the jog buttons and the jog override work.
TBoardImage JogAllowed() {
    TBoardImage b;
    b.jogStatus = 2;
    return b;
}

// A job of the program started, then paused on the board with its checksum and the
// continue bit: what the continue asks for.
void StartedAndPaused(T& t, TBoardImage& Image) {
    // The board's own monitor shows it asking for the program, as a board's does.
    t.SetMachineFillsTheMonitor(true);
    ASSERT_TRUE(t.manager->ExecuteProgram());
    ASSERT_TRUE(t.WaitForTheAnnouncement());
    t.SetMachineFillsTheMonitor(false);
    Image.fileCRC = t.manager->ProjectManager()->CompiledCRC();
    Image.jobCanContinue = true;
}

// A job of the program run by the emulated machine itself on the test's clock, stopped
// 2 mm into its first move and booked: the same resume data for both roads. The machine
// keeps the job's checksum; the road starts it at rest where the job stopped (kStoppedX).
void StoppedAndBooked(T& t, TBoardImage&) {
    TProjectManager& pm = *t.manager->ProjectManager();
    boardsim::Machine& machine = t.board().machine();
    t.SetMachineFillsTheMonitor(true);
    machine.UseManualClock(true);
    ASSERT_TRUE(t.manager->ExecuteProgram());
    // Every block is there before the clock runs.
    ASSERT_TRUE(zctest::WaitUntil([&] {
        const std::optional<double> total = t.board().Value("IMED.TotalBlocks");
        return total && *total > 0 && machine.BlocksTaken() >= int(*total);
    }));
    machine.Advance(200);
    ASSERT_EQ(machine.Positions()[0], kStoppedX);
    ASSERT_TRUE(t.manager->JobStop());
    ASSERT_TRUE(zctest::WaitUntil([&] {
        machine.Advance(50);
        return pm.CompileInfoBackupCopy()->HasResumeData() && machine.State() == boardsim::MachineState::Idle;
    }));
    machine.UseManualClock(false);
    t.SetMachineFillsTheMonitor(false);
}

TEST_F(OneRoadTest, EachCommandAsksTheBoardTheSameThroughTheWidgetAndTheAPI) {
    // clang-format off
    const std::vector<TRoadRow> rows = {
        {"start", TBoardImage{}, 0, nullptr,
         [](T& t) { t.TapControl(mcbt_Start); },
         {R"({"cmd":"cnc.start"})"}, true},
        {"start from the caret's line", TBoardImage{}, 0, nullptr,
         [](T& t) { t.editor.SetCaretY(4); t.TapControl(mcbt_StartFromLine); },
         {R"({"cmd":"cnc.start.from.line","line":4})"}, true},
        {"pause", InState(smRun), 0, nullptr,
         [](T& t) { t.TapControl(mcbt_Pause); },
         {R"({"cmd":"cnc.pause"})"}},
        {"continue", InState(smPause), 0, StartedAndPaused,
         [](T& t) { t.TapControl(mcbt_Continue); },
         {R"({"cmd":"cnc.continue"})"}},
        {"resume", TBoardImage{}, kStoppedX, StoppedAndBooked,
         [](T& t) { t.TapControl(mcbt_Resume); },
         {R"({"cmd":"cnc.resume"})"}, true},
        {"resume from the caret's line", TBoardImage{}, 0, StoppedAndBooked,
         [](T& t) { t.editor.SetCaretY(4); t.TapControl(mcbt_ResumeFromLine); },
         {R"({"cmd":"cnc.resume.from.line","line":4})"}, true},
        {"stop", InState(smRun), 0, nullptr,
         [](T& t) { t.TapControl(mcbt_Stop); },
         {R"({"cmd":"cnc.stop"})"}},
        {"stop on the jog panel", InState(smRun), 0, nullptr,
         [](T& t) { t.Show(uibw_Jog); t.Click(t.Jog().MainButton(12)); },
         {R"({"cmd":"cnc.stop"})"}},
        {"homing X", TBoardImage{}, 0, nullptr,
         [](T& t) { t.Show(uibw_Homing); t.Tap(*t.page, wpa_HomingX); },
         {R"({"cmd":"cnc.homing","axes.mask":1})"}},
        {"homing Z", TBoardImage{}, 0, nullptr,
         [](T& t) { t.Show(uibw_Homing); t.Tap(*t.page, wpa_HomingZ); },
         {R"({"cmd":"cnc.homing","axes.mask":4})"}},
        {"homing all", TBoardImage{}, 0, nullptr,
         [](T& t) { t.Show(uibw_Homing); t.Tap(*t.page, wpa_HomingAll); },
         {R"({"cmd":"cnc.homing","axes.mask":63})"}},
        {"MDI", TBoardImage{}, 0, nullptr,
         [](T& t) {
             t.Show(uibw_Main);
             if (!t.page->MDIVisible())
                 t.Tap(*t.page, wpa_ShowMDICommands);
             TMDICommandsFrame& mdi = *t.page->MDICommandsFrame();
             mdi.MDICodeEditor()->SetText(QStringLiteral("G0 X1\nG0 Y2"));
             mdi.UpdateObjects();
             t.Click(mdi.ExecuteMDIButton());
         },
         {R"({"cmd":"cnc.mdi.command","command":"G0 X1\nG0 Y2"})"}, true},
        {"X program zero", TBoardImage{}, 12345, nullptr,
         [](T& t) { t.Show(uibw_Jog); t.Tap(*t.page, wpa_ZeroX); },
         {R"({"set":"program.position","data":{"x":0}})"}},
        {"feed override", TBoardImage{}, 0, nullptr,
         [](T& t) { t.TapKnobOf(ovrk_Feed, true); },
         {R"({"set":"override","name":"feed","value":101})"}},
        {"rapid override", TBoardImage{}, 0, nullptr,
         [](T& t) { t.TapKnobOf(ovrk_Fast, false); },
         {R"({"set":"override","name":"fast","value":99})"}},
        {"spindle override", TBoardImage{}, 0, nullptr,
         [](T& t) { t.TapKnobOf(ovrk_Spindle, false); },
         {R"({"set":"override","name":"spindle","value":99})"}},
        {"first custom feed override", TBoardImage{}, 0, nullptr,
         [](T& t) { t.TapKnobOf(ovrk_XFw, false); },
         {R"({"set":"override","name":"feed.custom.1","value":99})"}},
        {"second custom feed override", TBoardImage{}, 0, nullptr,
         [](T& t) { t.TapKnobOf(ovrk_XBw, false); },
         {R"({"set":"override","name":"feed.custom.2","value":99})"}},
        {"plasma power override", TBoardImage{}, 0, nullptr,
         [](T& t) { t.ShowThePlasmaKnobs(); t.TapKnobOf(ovrk_PlasmaPower, false); },
         {R"({"set":"override","name":"plasma.power","value":99})"}},
        {"plasma voltage override", TBoardImage{}, 0, nullptr,
         [](T& t) { t.ShowThePlasmaKnobs(); t.TapKnobOf(ovrk_PlasmaVoltage, false); },
         {R"({"set":"override","name":"plasma.voltage","value":99})"}},
        {"jog override on the jog panel", JogAllowed(), 0, nullptr,
         [](T& t) { t.Show(uibw_Jog); t.TapKnob(t.Jog().Knob(QStringLiteral("Jog")), false); },
         {R"({"set":"override","name":"jog","value":99})"}},
        {"jog X+ held, then let go", JogAllowed(), 0, nullptr,
         [](T& t) { t.PressJog(0); },
         {R"({"cmd":"cnc.jog.command","command":2})"}, false,
         [](T& t) { t.ReleaseJog(0); },
         {R"({"cmd":"cnc.jog.command","command":0})"}},
        {"jog Z- held, then let go", JogAllowed(), 0, nullptr,
         [](T& t) { t.PressJog(5); },
         {R"({"cmd":"cnc.jog.command","command":5})"}, false,
         [](T& t) { t.ReleaseJog(5); },
         {R"({"cmd":"cnc.jog.command","command":0})"}},
    };
    // clang-format on
    // The jog words of a board that nobody jogs.
    std::vector<int32_t> atRest;
    ASSERT_NO_FATAL_FAILURE(Prepare(rows.front()));
    ASSERT_NO_FATAL_FAILURE(ReadJogWords(atRest));

    for (const TRoadRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TAsked byOperator, byClient;
        ASSERT_NO_FATAL_FAILURE(RunRoad(row, true, byOperator));
        ASSERT_NO_FATAL_FAILURE(RunRoad(row, false, byClient));
        // The command reached the board.
        EXPECT_TRUE(!byOperator.Writes.empty() || byOperator.JogWords != atRest);
        EXPECT_EQ(byOperator.Writes, byClient.Writes);
        EXPECT_EQ(byOperator.JogWords, byClient.JogWords);
        EXPECT_EQ(byOperator.JogWordsAfter, byClient.JogWordsAfter);
        EXPECT_EQ(byClient.JogWordsAfter, atRest) << "each road lets go";
    }
}

} // namespace
