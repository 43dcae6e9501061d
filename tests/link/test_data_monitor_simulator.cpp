// The data monitor with a simulator installed: the machine state follows the
// playback, a board that moves stops it, and the S-guarded fields and the positions
// come from the current sample while the state is the simulator's.

#include "DataMonitorFixture.h"
#include "osISimulatorPlayback.h"
#include "osKavroDataMonitor.h"
#include "osTargetKavroAccess.h"
#include "ZcTestEnv.h"

#include <atomic>
#include <cstdlib>
#include <limits>

namespace {

// The playback as the monitor sees it; ProgramStop does what the simulator's does.
class FakePlayback : public ISimulatorPlayback {
public:
    // The fake's state is atomic, so reads and writes of it are single atomic operations; the
    // tests assign it directly to set up each case.
    TCNCSimulatorState State() const override { return state.load(); }
    TCNCSimulatorAxesInfo AxesInfo() const override {
        // An idle playback yields idleSample, which the tests never fill, so an idle playback
        // never offers the running sample's values.
        if (state.load() == csst_Idle)
            return idleSample;
        return sample;
    }
    void ProgramStop() override {
        // Counting calls and going idle at once means that a later read of State() sees csst_Idle;
        // the table's stops column then expects exactly 1 for a moving board.
        ++stops;
        state = csst_Idle;
    }

    std::atomic<TCNCSimulatorState> state{csst_Idle};
    TCNCSimulatorAxesInfo sample;
    TCNCSimulatorAxesInfo idleSample; // sample 0
    std::atomic<int> stops{0};
};

constexpr int32_t MinInt = std::numeric_limits<int32_t>::min();
constexpr int32_t MaxInt = std::numeric_limits<int32_t>::max();

// Board words (block A from 0, block B from 49) and sample values that differ from
// each other everywhere.
std::vector<int32_t> BoardWords(uint8_t BoardState) {
    // Each set value differs from every other and from the sample's, so a failed comparison shows
    // which word or source the monitor used.
    std::vector<int32_t> w(196, 0);
    for (int i = 0; i < 3; ++i)
        w[size_t(i)] = 1001 + i; // TCP X, Y, Z
    for (int i = 0; i < 6; ++i) {
        w[size_t(3 + i)] = 2001 + i;   // joints
        w[size_t(10 + i)] = 3001 + i;  // offsets
        w[size_t(16 + i)] = 6001 + i;  // targets
        // These are passed through as received: the FromBoard check expects w[22 + i] unchanged,
        // while sample velocities are shown as absolute values.
        w[size_t(22 + i)] = -4001 - i; // velocities, signed as the board sends them
    }
    w[9] = 5;     // OriginID
    w[28] = 5001; // ToolOffsetX .. Z
    w[29] = 5002;
    w[30] = 5003;
    w[31] = 17; // ToolIDInUse
    // The case's board state goes here, e.g. 6 gives smRun and 4 gives smHoming in the table
    // below.
    w[36] = BoardState;
    w[40] = 77;       // GCodeLine
    // Block B words start at 49, so FeedReference is word 58 and FeedProgrammed word 59.
    w[49 + 9] = 880;  // FeedReference
    w[49 + 10] = 990; // FeedProgrammed
    return w;
}

TCNCSimulatorAxesInfo Sample(int32_t Feed) {
    TCNCSimulatorAxesInfo s;
    s.Line() = 4242;
    // 0x12345 keeps 0x2345 and 0x107 keeps 7; both appear in the plain table's sample column.
    s.ToolId() = 0x12345; // the monitor keeps the low 16 bits
    s.OriginId() = 0x107; // and here the low 8
    s.ToolOffsetX() = 401;
    s.ToolOffsetY() = 402;
    s.ToolOffsetZ() = 403;
    for (int i = 0; i < 6; ++i) {
        s.JointPosition(i) = 100 + i;
        s.JointOffset(i) = 200 + i;
        // Odd axes get positive and even axes negative velocities, so the absolute-value check
        // covers both signs.
        s.JointVelocity(i) = i % 2 ? 300 + i : -300 - i;
        s.JointsAcceleration(i) = 700 + i;
    }
    // INT32_MIN has no positive int32 counterpart; the test expects it shown as MaxInt, not
    // std::abs of it.
    s.JointVelocity(5) = MinInt;
    s.TCPPositionX() = 600;
    s.TCPPositionY() = 601;
    s.TCPPositionZ() = 602;
    s.TCPVelocity() = 555;
    s.ProgrammedFeed() = Feed;
    return s;
}

// Selects which expectation set a case checks: the sample's values, the board words, or zeros.
enum Source { FromSample, FromBoard, FromNothing };

class DataMonitorSimulatorTest : public DataMonitorFixture {
public:
    void SetUp() override {
        DataMonitorFixture::SetUp();
        // Every test starts with the fake installed; the second test replaces it with nullptr and
        // then installs it again.
        monitor->SetSimulatorPlayback(&playback);
    }

    FakePlayback playback;
};

// Each case sets the board words, block A, connection, axis mask and playback, then checks the
// machine state, the six axes, the plain fields and the playback stop count against the case's
// Source.
TEST_F(DataMonitorSimulatorTest, StateAndFieldsFollowThePlaybackUnlessTheBoardMoves) {
    struct Case {
        const char* what;
        TConnectionState connection;
        bool blockA;
        uint8_t boardState;
        TCNCSimulatorState playing;
        // Bit i enables axis i; 63 enables all six, and 63 & ~2 is 61, which turns off axis 1 (Y).
        int axes;
        int32_t feed;
        TStateMachine state;
        int stops;
        Source source;
    };
    const Case cases[] = {
        {"board idle, playback running", cncs_Connected, true, 3, csst_Run, 63, 60, smSimulator, 0,
         FromSample},
        {"axis Y off while simulating", cncs_Connected, true, 3, csst_Run, 63 & ~2, 60, smSimulator, 0,
         FromSample},
        {"negative feed", cncs_Connected, true, 3, csst_Pause, 63, -60, smSimulator, 0, FromSample},
        {"board runs: playback stopped", cncs_Connected, true, 6, csst_Run, 63, 60, smRun, 1, FromBoard},
        {"board homes: paused playback stopped", cncs_Connected, true, 4, csst_Pause, 63, 60, smHoming, 1,
         FromBoard},
        {"board retracts: playback stopped", cncs_Connected, true, 15, csst_Run, 63, 60, smRetract, 1,
         FromBoard},
        {"board in alarm keeps the playback", cncs_Connected, true, 2, csst_Pause, 63, 60, smSimulator, 0,
         FromSample},
        {"not connected, playback paused", cncs_Disconnected, true, 3, csst_Pause, 63, 60, smSimulator, 0,
         FromSample},
        {"block A not read, playback running", cncs_Connected, false, 3, csst_Run, 63, 60, smSimulator, 0,
         FromSample},
        {"not connected, playback idle", cncs_Disconnected, true, 3, csst_Idle, 63, 60, smDisconnected, 0,
         FromNothing},
        {"board idle, playback idle", cncs_Connected, true, 3, csst_Idle, 63, 60, smIdle, 0, FromBoard},
    };
    // Block B stays enabled for all cases, so UpdateBlockB must always be valid, while block A
    // follows each case.
    monitor->SetEnabledBlock(mbB, true);
    access->SetRefreshDataEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int32_t> w = BoardWords(c.boardState);
        ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", std::vector<double>(w.begin(), w.end()), 1));
        monitor->SetEnabledBlockA(c.blockA);
        // Two cycles let the monitor read the newly written words before the block updates are
        // checked.
        ASSERT_TRUE(WaitForCycles(2));
        ASSERT_EQ(IsValidSymbolValueState(monitor->UpdateBlockA(0)), c.blockA);
        ASSERT_TRUE(IsValidSymbolValueState(monitor->UpdateBlockB(0)));
        // Host and playback are set after the board read, so the state read below sees this case's
        // connection, axes and playback.
        host.state = c.connection;
        host.axes = c.axes;
        // Reset per case, because stops accumulates across cases.
        playback.stops = 0;
        playback.sample = Sample(c.feed);
        playback.state = c.playing;

        EXPECT_EQ(int(monitor->StateMachine()), int(c.state));
        const TCNCSimulatorAxesInfo s = Sample(c.feed);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            // For "axis Y off", (61 >> 1) & 1 is 0, so axis 1 expects zero offset, velocity and
            // target.
            const bool on = (c.axes >> i) & 1;
            switch (c.source) {
            case FromSample: {
                const int32_t v = s.JointVelocity(i);
                EXPECT_EQ(monitor->JointPosition(i), s.JointPosition(i));
                // For axes 3 to 5 the TCP position is the joint position; sample positions ignore
                // the axis mask, unlike offset and velocity.
                EXPECT_EQ(monitor->TCPPosition(i), i < 3 ? s.TCPPosition(i) : s.JointPosition(i));
                EXPECT_EQ(monitor->Offset(i), on ? s.JointOffset(i) : 0);
                EXPECT_EQ(monitor->Velocity(i), on ? (v == MinInt ? MaxInt : std::abs(v)) : 0);
                EXPECT_EQ(monitor->Target(i), 0);
                break;
            }
            case FromBoard:
                EXPECT_EQ(monitor->JointPosition(i), on ? w[size_t(3 + i)] : 0);
                // Board TCP uses words 0 to 2 for X, Y and Z, and joint words 6 to 8 for axes 3 to
                // 5.
                EXPECT_EQ(monitor->TCPPosition(i), on ? w[size_t(i < 3 ? i : 3 + i)] : 0);
                EXPECT_EQ(monitor->Offset(i), on ? w[size_t(10 + i)] : 0);
                EXPECT_EQ(monitor->Velocity(i), on ? w[size_t(22 + i)] : 0);
                EXPECT_EQ(monitor->Target(i), on ? w[size_t(16 + i)] : 0);
                break;
            case FromNothing:
                EXPECT_EQ(monitor->JointPosition(i), 0);
                EXPECT_EQ(monitor->Offset(i), 0);
                EXPECT_EQ(monitor->Velocity(i), 0);
                break;
            }
        }
        // Holds one field's reading with its expected value from each source; int64_t fits every
        // value.
        struct Plain {
            const char* name;
            int64_t got;
            int64_t sample;
            int64_t board;
        };
        const Plain plain[] = {
            {"ToolOffsetX", monitor->ToolOffsetX(), 401, 5001},
            {"ToolOffsetY", monitor->ToolOffsetY(), 402, 5002},
            {"ToolOffsetZ", monitor->ToolOffsetZ(), 403, 5003},
            {"ToolIDInUse", monitor->ToolIDInUse(), 0x2345, 17},
            {"OriginID", monitor->OriginID(), 7, 5},
            {"GCodeLine", monitor->GCodeLine(), 4242, 77},
            {"FeedReference", monitor->FeedReference(), 555, 880},
            {"FeedProgrammed", monitor->FeedProgrammed(), c.feed < 0 ? 0 : c.feed, 990},
        };
        for (const Plain& p : plain)
            EXPECT_EQ(p.got, c.source == FromSample  ? p.sample
                             : c.source == FromBoard ? p.board
                                                     : 0)
                << p.name;
        // Parameter updates are allowed only in the disconnected case with an idle playback.
        EXPECT_EQ(monitor->ParametersUpdateAllowed(), c.source == FromNothing);
        // However often the state is read, a moving board stops the playback once.
        EXPECT_EQ(playback.stops.load(), c.stops);
        // A stop leaves the playback idle; otherwise its state is exactly what the case set.
        EXPECT_EQ(playback.state.load(), c.stops ? csst_Idle : c.playing);
    }
}

TEST_F(DataMonitorSimulatorTest, WithoutAPlaybackTheMonitorNeverSimulates) {
    playback.state = csst_Run;
    // With no playback the running fake is ignored: disconnected stays smDisconnected, fields read
    // 0 and nothing is stopped.
    monitor->SetSimulatorPlayback(nullptr);
    host.state = cncs_Disconnected;
    EXPECT_EQ(monitor->StateMachine(), smDisconnected);
    EXPECT_EQ(monitor->GCodeLine(), 0);
    EXPECT_EQ(playback.stops.load(), 0);
    monitor->SetSimulatorPlayback(&playback);
    // Installing the running fake again makes the same disconnected host report smSimulator.
    EXPECT_EQ(monitor->StateMachine(), smSimulator);
}

} // namespace
