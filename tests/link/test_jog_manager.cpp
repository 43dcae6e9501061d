// Jog commands: the words a press and a release leave in the data monitor's output
// area, and what the emulated machine does with them once written back.

#include "LinkTestSupport.h"
#include "osControllerSettings.h"
#include "osJogManager.h"
#include "osKavroDataMonitor.h"
#include "osProgramSettings.h"
#include "osTargetKavroAccess.h"
#include "ZcTestEnv.h"

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

namespace {

// The owner of both the monitor and the jog manager, as the manager is.
class TestHost : public IKavroDataMonitorHost, public IJogManagerHost {
public:
    TConnectionState MonitorConnectionState() const override { return state.load(); }
    TTargetKavroAccess* MonitorTargetKavroAccess() const override { return access; }
    bool MonitorIsAxisEnabled(int) const override { return true; }
    double MonitorDisconnectedPosition(int) const override { return 0; }
    int MonitorAuxParametersCount() const override { return 0; }

    // Calls the test's hook each time the manager asks for the connection state. The tests use
    // this to snapshot the output area at each step of a command.
    TConnectionState JogConnectionState() const override {
        if (onJogState)
            onJogState();
        return state.load();
    }
    const TProgramSettings* JogProgramSettings() const override { return &program; }
    const TControllerSettings* JogControllerSettings() const override { return &controller; }

    // Atomic because the polling thread can ask for the state while the test changes it.
    std::atomic<TConnectionState> state{cncs_Connected};
    TTargetKavroAccess* access = nullptr;
    TProgramSettings program;
    TControllerSettings controller;
    // Empty by default. Only the second-press test sets it.
    std::function<void()> onJogState;
};

// Output-area words the jog writes.
enum { wMovement = 1, wDistance = 2, wPulse = 3, wInterpMode = 10, wInterpX = 11 };

class JogTest : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        access = std::make_unique<TTargetKavroAccess>();
        ASSERT_NO_FATAL_FAILURE(ConnectWithSymbols(*access));
        access->SetThreadSlotTime(0);
        host.access = access.get();
        monitor = std::make_unique<TKavroDataMonitor>(&host);
        // As the desktop does once connected.
        monitor->SetEnabledBlockA(true);
        access->SetRefreshDataEnabled(true);
    }
    void TearDown() override {
        monitor.reset();
        access.reset();
        BoardTest::TearDown();
    }
    // Two completed polling rounds, then block A copied.
    void RefreshBlockA() {
        // Waits for two more completed rounds rather than one, because the round under way when
        // this is called may have read the board before the last change.
        const uint32_t target = access->ValuesUpdateCounter() + 2;
        ASSERT_TRUE(zctest::WaitUntil([&] { return access->ValuesUpdateCounter() >= target; }, 5000));
        ASSERT_TRUE(IsValidSymbolValueState(monitor->UpdateBlockA(0)));
    }
    // Output word n (from 0) as the board holds it.
    int32_t BoardWord(int n) {
        // The symbol's element index starts at 1, so output word n is read at n + 1. For example,
        // the distance word 2 is element 3.
        return int32_t(board().Values("INTFMON.MonitorI", uint32_t(n + 1), 1)->at(0));
    }

    TestHost host;
    std::unique_ptr<TTargetKavroAccess> access;
    std::unique_ptr<TKavroDataMonitor> monitor;
};

struct JogCase {
    const char* name;
    bool connected;
    int boardJogMode; // block A word 43 bits 24-25
    int jogModeDefault;
    TJogSpaceMode spaceMode;
    int32_t custom;
    TUnitsMode units;
    bool autoDisable;
    bool pulseEnabled;
    double pulseSetting;
    TJogSpaceStopMode stopMode;
    TJogCommand command;
    // After the press: the movement bit of word 1 (-1 none) and the words.
    int bit;
    int32_t distance, pulse, interpMode, interp;
    TJogSpaceMode spaceModeAfter;
};

// Stale words in the output area before every press, so that what the press writes,
// and what it leaves, shows.
constexpr int32_t StaleDistance = 777, StalePulse = 888, StaleInterpMode = 1, StaleInterp = 555;
// Each axis has two movement bits: bit 2·axis for backward and bit 2·axis + 1 for forward. So X+
// is bit 1, Y- is bit 2 and Y+ is bit 3, as the cases use.
constexpr int StaleBit = 0; // backward X, held by nobody

} // namespace

TEST_F(JogTest, PressAndReleaseWriteTheOutputArea) {
    // Short aliases keep each case of the table on a single line.
    const auto D = jsmdDisabled;
    const auto C = jsmdCustom;
    const auto A = jsmdStepA;
    const auto B = jsmdStepB;
    const auto S3 = jsmdStepC;
    const auto S4 = jsmdStepD;
    const auto MM = unmdMM;
    const auto IN = unmdINCH;
    const auto Full = jssmFullSpaceAtRelease;
    const auto Stop = jssmStopSpaceAtRelease;
    // clang-format off
    const std::vector<JogCase> cases = {
        // name, connected, board mode, default, space, custom, units, auto, pulse on, pulse, stop, command,
        //   bit, distance, pulse, interp mode, interp, space after
        {"step B, board mode 0, default 0", true, 0, 0, B, 0, MM, false, false, 0, Full, jgcmYFw, 3, 100, 0, 0, 0, B},
        {"step B, default 1 interpolates", true, 0, 1, B, 0, MM, false, false, 0, Full, jgcmYFw, 3, 0, 0, 1, 100, B},
        {"board mode 1 wins over default 0", true, 1, 0, B, 0, MM, false, false, 0, Full, jgcmYFw, 3, 0, 0, 1, 100,
         B},
        {"board mode 2 writes no space", true, 2, 1, B, 0, MM, false, false, 0, Full, jgcmYFw, 3, StaleDistance, 0,
         StaleInterpMode, StaleInterp, B},
        {"custom 0 jogs 1", true, 0, 0, C, 0, MM, false, false, 0, Full, jgcmXFw, 1, 1, 0, 0, 0, C},
        {"negative custom jogs 1", true, 0, 0, C, -250, MM, false, false, 0, Full, jgcmZBw, 4, 1, 0, 0, 0, C},
        {"custom 2500", true, 0, 0, C, 2500, MM, false, false, 0, Full, jgcmZFw, 5, 2500, 0, 0, 0, C},
        {"rotary step A in inches", true, 0, 0, A, 0, IN, false, false, 0, Full, jgcmAFw, 7, 39, 0, 0, 0, A},
        {"rotary step D in inches still jogs 1", true, 0, 0, S4, 0, IN, false, false, 0, Full, jgcmCBw, 10, 1, 0, 0,
         0, S4},
        {"linear step A in inches", true, 0, 0, A, 0, IN, false, false, 0, Full, jgcmYBw, 2, 1000, 0, 0, 0, A},
        {"rotary step C in millimetres", true, 0, 0, S3, 0, MM, false, false, 0, Full, jgcmBFw, 9, 10, 0, 0, 0, S3},
        {"auto disable returns to continuous", true, 0, 0, S3, 0, MM, true, true, 0.5, Full, jgcmXFw, 1, 10, 0, 0, 0,
         D},
        {"continuous with pulse 0.0125", true, 0, 0, D, 0, MM, false, true, 0.0125, Full, jgcmYFw, 3, 0, 12, 0, 0, D},
        {"continuous, pulse off", true, 0, 0, D, 0, MM, false, false, 0.0125, Full, jgcmYFw, 3, 0, 0, 0, 0, D},
        // 1.001 * 1000 is a hair below 1001 in binary.
        {"pulse 1.001 keeps its last unit", true, 0, 0, D, 0, MM, false, true, 1.001, Full, jgcmZFw, 5, 0, 1001, 0,
         0, D},
        // The margin is absolute: a real fraction of a large distance is cut off.
        {"pulse 999.9999995 stays below 1000000", true, 0, 0, D, 0, MM, false, true, 999.9999995, Full, jgcmZFw, 5,
         0, 999999, 0, 0, D},
        {"rotary pulse in inches", true, 0, 0, D, 0, IN, false, true, 0.5, Full, jgcmABw, 6, 0, 19, 0, 0, D},
        {"linear pulse in inches", true, 0, 0, D, 0, IN, false, true, 0.5, Full, jgcmXFw, 1, 0, 500, 0, 0, D},
        {"stop at release goes to word 1", true, 0, 0, B, 0, MM, false, false, 0, Stop, jgcmYFw, 3, 100, 0, 0, 0, B},
        {"disconnected step press", false, 0, 0, B, 0, MM, true, false, 0, Full, jgcmYFw, -1, 0, 0, 0, 0, B},
        {"disconnected continuous press", false, 0, 0, D, 0, MM, false, true, 0.5, Stop, jgcmXFw, -1, 0, 0, 0, 0, D},
    };
    // clang-format on
    // The board's jog mode is set by hand here.
    boardsim::MachineSettings s = board().machine().Settings();
    s.fillMonitor = false;
    board().machine().SetSettings(s);

    // -1 matches no case, so the first case always writes the board's jog mode.
    int boardMode = -1;
    for (const JogCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The board's jog mode is written only when it changes between cases. Block A is then
        // refreshed so the monitor's active mode agrees before the press.
        if (c.boardJogMode != boardMode) {
            // Written at element 44, which is word 43, with the mode in bits 24–25. For example,
            // mode 2 becomes 2 << 24 = 33554432.
            ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", {double(c.boardJogMode << 24)}, 44));
            RefreshBlockA();
            ASSERT_EQ(monitor->ActiveJogMode(), c.boardJogMode);
            boardMode = c.boardJogMode;
        }
        host.state = c.connected ? cncs_Connected : cncs_Disconnected;
        host.program.UnitsMode = c.units;
        host.program.AutoDisableJogSpaceMode = c.autoDisable;
        host.program.JogPulseDistance = c.pulseSetting;
        host.program.JogSpaceStopMode = c.stopMode;
        // JogModeDefault is set by name and read back, so a name the settings do not know fails
        // the case instead of passing silently.
        host.controller.SetValueByName(std::string_view("JogModeDefault"), c.jogModeDefault);
        ASSERT_EQ(host.controller.GetValueByName(std::string_view("JogModeDefault")), c.jogModeDefault);

        // Clears every axis's movement bits except bit 0 (backward X), which stays held as the
        // stale bit.
        for (int i = 0; i < 9; ++i) {
            monitor->SetJogMovementBw(i, i == StaleBit / 2 && StaleBit % 2 == 0);
            monitor->SetJogMovementFw(i, false);
        }
        // The monitor starts with the opposite stop mode, so the expected bits from 28 up show
        // that the press wrote the case's own stop mode.
        monitor->SetJogSpaceStopMode(c.stopMode == Full ? Stop : Full);
        monitor->SetJogDistance(StaleDistance);
        monitor->SetJogPulseDistance(StalePulse);
        monitor->SetJogInterpolatedDistanceMode(StaleInterpMode);
        for (auto set : {&TKavroDataMonitor::SetJogInterpolatedDistanceX,
                         &TKavroDataMonitor::SetJogInterpolatedDistanceY,
                         &TKavroDataMonitor::SetJogInterpolatedDistanceZ,
                         &TKavroDataMonitor::SetJogInterpolatedDistanceA,
                         &TKavroDataMonitor::SetJogInterpolatedDistanceB,
                         &TKavroDataMonitor::SetJogInterpolatedDistanceC})
            (monitor.get()->*set)(StaleInterp);

        // A new manager for each case, so no held command or space mode carries over from the case
        // before.
        TJogManager jog(static_cast<IJogManagerHost&>(host), *monitor);
        jog.SetJogSpaceMode(c.spaceMode);
        jog.SetJogSpaceCustom(c.custom);
        jog.SetJogPulseDistanceEnabled(c.pulseEnabled);

        jog.SetCommand(c.command);
        JZW_LONG_DynArray expected(TKavroDataMonitor::OutputWords, 0);
        // The stop mode sits from bit 28 up in word 1 and is expected after any press, connected
        // or not. A value of 1 gives 0x10000000.
        const uint32_t stopBits = uint32_t(c.stopMode) << 28;
        // A connected press keeps the stale bit and adds its own. A disconnected press leaves
        // neither, and its distance, pulse and interpolation words are expected to be 0.
        expected[wMovement] =
            int32_t(stopBits | (c.connected ? (1u << StaleBit) : 0u) | (c.bit >= 0 ? 1u << c.bit : 0u));
        expected[wDistance] = c.distance;
        expected[wPulse] = c.pulse;
        expected[wInterpMode] = c.interpMode;
        // All six interpolated words are expected to hold the same value: 100 for an interpolated
        // step, 0 when written empty, or the stale 555 when board mode 2 leaves them alone.
        for (int i = 0; i < 6; ++i)
            expected[wInterpX + i] = c.interp;
        EXPECT_EQ(monitor->MonitorIWords(), expected) << "after the press";
        EXPECT_EQ(jog.JogSpaceMode(), c.spaceModeAfter);
        TJogCommands held;
        // A disconnected press is expected to leave the manager holding no command.
        if (c.connected)
            held.set(c.command);
        EXPECT_EQ(jog.JogCommands(), held);

        // The release clears the bit, the distance and the pulse; the interpolated
        // distances stay.
        jog.ClearCommand();
        // The release keeps the stop bits and, when connected, the stale bit. The interpolation
        // mode word also keeps what the press left.
        expected[wMovement] = int32_t(stopBits | (c.connected ? (1u << StaleBit) : 0u));
        expected[wDistance] = 0;
        expected[wPulse] = 0;
        EXPECT_EQ(monitor->MonitorIWords(), expected) << "after the release";
        EXPECT_TRUE(jog.JogCommands().none());
    }
}

TEST_F(JogTest, ASecondPressReleasesTheFirstInAStepOfItsOwn) {
    TJogManager jog(static_cast<IJogManagerHost&>(host), *monitor);
    jog.SetJogSpaceMode(jsmdStepB);
    std::vector<JZW_LONG_DynArray> seen;
    bool lockFreeBetween = false;
    // Each call of the hook records the output area as it stands when the manager asks for the
    // connection state. This happens once per step, three times over the two presses.
    host.onJogState = [&] {
        seen.push_back(monitor->MonitorIWords());
        // The third call comes at the start of the second press, after the first command's
        // release.
        if (seen.size() == 3) {
            // Between the release of the first and the press of the second, the polling
            // thread's write-back can take the output area.
            auto other = std::async(std::launch::async, [&] {
                monitor->MonitorILock();
                monitor->MonitorIUnLock();
            });
            // If the manager still held the monitor's lock across the release and the press, the
            // other thread could not take it, the wait would time out after 5 s, and the check
            // would fail.
            lockFreeBetween = other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        }
    };
    jog.SetCommand(jgcmXFw); // step 1: press X+
    jog.SetCommand(jgcmYBw); // step 2: release X+, step 3: press Y-
    ASSERT_EQ(seen.size(), 3u);
    // X+ is bit 1, still set when the second command's release begins.
    EXPECT_EQ(seen[1][wMovement], 1 << 1) << "X+ held when its release starts";
    EXPECT_EQ(seen[2][wMovement], 0) << "X+ released before Y- is pressed";
    EXPECT_EQ(seen[2][wDistance], 0);
    EXPECT_TRUE(lockFreeBetween);
    JZW_LONG_DynArray words = monitor->MonitorIWords();
    EXPECT_EQ(words[wMovement], 1 << 2);
    // Step B's distance is 100, as in the first case of the press table.
    EXPECT_EQ(words[wDistance], 100);
    EXPECT_EQ(jog.JogCommands(), TJogCommands().set(jgcmYBw));

    // jgcmNone only releases.
    host.onJogState = nullptr;
    // The hook is cleared so this press takes no snapshot.
    jog.SetCommand(jgcmNone);
    words = monitor->MonitorIWords();
    EXPECT_EQ(words[wMovement], 0);
    EXPECT_EQ(words[wDistance], 0);
    EXPECT_TRUE(jog.JogCommands().none());
}

TEST_F(JogTest, ContinuousJogMovesTheMachineWhileTheBitIsSet) {
    board().machine().UseManualClock(true);
    RefreshBlockA();
    // The state machine must be idle before the jog, or the board would not take the movement bit.
    ASSERT_EQ(monitor->StateMachine(), smIdle);
    TJogManager jog(static_cast<IJogManagerHost&>(host), *monitor);
    board().ClearLog();

    jog.SetCommand(jgcmXFw);
    // EvaluateProcessMemory sends the changed output words to the board.
    ASSERT_TRUE(monitor->EvaluateProcessMemory(*access));
    auto writes = Writes("INTFMON.MonitorI");
    ASSERT_EQ(writes.size(), 1u);
    // The first write-back sends the whole area.
    EXPECT_EQ(writes[0].index, 1);
    ASSERT_EQ(writes[0].count, 29);
    // The low twelve bits are the six axes' movement bits. The stop-mode bits from 28 up are left
    // out.
    EXPECT_EQ(uint32_t(writes[0].values[wMovement]) & 0xFFFu, 1u << 1);
    EXPECT_EQ(writes[0].values[wDistance], 0);
    EXPECT_EQ(writes[0].values[wPulse], 0);
    EXPECT_EQ(board().machine().State(), boardsim::MachineState::Jog);

    // 1 m/min: 16.67 micrometres a millisecond, on for as long as the bit is set.
    board().machine().Advance(600);
    // At 16.67 µm a millisecond, 600 ms gives about 10000, and 300 ms more gives about 15000.
    EXPECT_NEAR(double(board().machine().Positions()[0]), 10000, 1);
    board().machine().Advance(300);
    EXPECT_NEAR(double(board().machine().Positions()[0]), 15000, 1);

    board().ClearLog();
    jog.ClearCommand();
    ASSERT_TRUE(monitor->EvaluateProcessMemory(*access));
    writes = Writes("INTFMON.MonitorI");
    ASSERT_EQ(writes.size(), 1u);
    // Element 2 is word 1, the only word the release changed, so a single word is sent.
    EXPECT_EQ(writes[0].index, wMovement + 1) << "only word 1 changed";
    ASSERT_EQ(writes[0].count, 1);
    EXPECT_EQ(uint32_t(writes[0].values[0]) & 0xFFFu, 0u);
    EXPECT_EQ(board().machine().State(), boardsim::MachineState::Idle);
    board().machine().Advance(600);
    // With the bit cleared, 600 ms more leaves X where the release found it.
    EXPECT_NEAR(double(board().machine().Positions()[0]), 15000, 1);
}

TEST_F(JogTest, StepJogRunsItsDistanceOrStopsAtReleaseAsTheStopModeSays) {
    struct StepCase {
        const char* name;
        int boardJogMode;
        TJogSpaceStopMode stopMode;
        double endY; // after 30 ms held and the release
    };
    const std::vector<StepCase> cases = {
        {"distance, full space", 0, jssmFullSpaceAtRelease, -1000},
        {"distance, stop at release", 0, jssmStopSpaceAtRelease, -500},
        {"interpolated, full space", 1, jssmFullSpaceAtRelease, -1000},
        {"interpolated, stop at release", 1, jssmStopSpaceAtRelease, -500},
    };
    board().machine().UseManualClock(true);
    TJogManager jog(static_cast<IJogManagerHost&>(host), *monitor);
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every axis starts back at 0 for each case.
        board().machine().SetPositions({});
        // The manager's jog mode; the board answers it as its active one.
        monitor->SetJogMode(int8_t(c.boardJogMode));
        // Sends the jog mode to the board before block A is refreshed, so the board can answer it
        // as its active mode.
        monitor->EvaluateProcessMemory(*access);
        RefreshBlockA();
        ASSERT_EQ(monitor->ActiveJogMode(), c.boardJogMode);
        ASSERT_EQ(monitor->StateMachine(), smIdle);

        host.program.JogSpaceStopMode = c.stopMode;
        jog.SetJogSpaceMode(jsmdStepA);
        board().ClearLog();
        jog.SetCommand(jgcmYBw);
        ASSERT_TRUE(monitor->EvaluateProcessMemory(*access));
        auto writes = Writes("INTFMON.MonitorI");
        ASSERT_EQ(writes.size(), 1u);
        // Y- is bit 2, the stop mode sits from bit 28 and the jog mode from bit 30.
        EXPECT_EQ(uint32_t(BoardWord(wMovement)),
                  (1u << 2) | (uint32_t(c.stopMode) << 28) | (uint32_t(c.boardJogMode) << 30));
        // Mode 0 carries the step in the distance word. Mode 1 puts it in Y's interpolated word
        // (wInterpX + 1) instead and leaves the distance at 0.
        EXPECT_EQ(BoardWord(wDistance), c.boardJogMode == 0 ? 1000 : 0);
        EXPECT_EQ(BoardWord(wInterpMode), c.boardJogMode);
        EXPECT_EQ(BoardWord(wInterpX + 1), c.boardJogMode == 1 ? 1000 : 0);
        EXPECT_EQ(board().machine().State(), boardsim::MachineState::Jog);

        board().machine().Advance(30);
        EXPECT_NEAR(double(board().machine().Positions()[1]), -500, 1);
        jog.ClearCommand();
        ASSERT_TRUE(monitor->EvaluateProcessMemory(*access));
        EXPECT_EQ(uint32_t(BoardWord(wMovement)) & 0xFFFu, 0u);
        // 100 ms covers the remaining 500 µm of a full step, which takes about 30 ms.
        board().machine().Advance(100);
        EXPECT_NEAR(double(board().machine().Positions()[1]), c.endY, 1);
        EXPECT_EQ(board().machine().State(), boardsim::MachineState::Idle);
        // Only Y was jogged, so X must not have moved.
        EXPECT_EQ(board().machine().Positions()[0], 0);
    }
}
