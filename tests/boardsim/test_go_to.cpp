// The active origin's number and the go-to: "SYS_DATR.ActiveOriginOffsetID" reads and
// sets the origin without touching its offsets; "INTFMON.GoToCommand" moves only the
// masked, existing axes to "INTFMON.GoToPositions", only from idle, and "StopJob" ends it.

#include "MachineFixture.h"

#include "BsControl.h"
#include "BsJson.h"

using namespace bstest;

namespace {

constexpr const char* kOriginId = "SYS_DATR.ActiveOriginOffsetID";
constexpr const char* kTargets = "INTFMON.GoToPositions";
constexpr const char* kCommand = "INTFMON.GoToCommand";

// Four axes and a rapid rate fast enough that every go-to here ends within a few simulated
// seconds.
class GoTo : public Machine {
public:
    void SetUp() override {
        Machine::SetUp();
        boardsim::MachineSettings s = m().Settings();
        s.axesMask = 0x0F;         // X, Y, Z, A
        s.rapidUmPerMin = 6000000; // 100 micrometres a millisecond
        m().SetSettings(s);
    }
    // Whether a go-to move is running and how many commands were ignored.
    boardsim::Machine::GoTo Status() { return m().GoToStatus(); }
};

} // namespace

TEST_F(GoTo, OriginNumberReadsSetsAndRefuses) {
    m().SetActiveOrigin(3, {1000, 2000, 3000, 0, 0, 0});
    EXPECT_EQ(Long(kOriginId), 3);

    // Setting the number changes only the number: Mon(9) bytes 0 to 3 report it, and the offsets
    // loaded with origin 3 stay.
    ASSERT_EQ(Write(kOriginId, 7), "w");
    EXPECT_EQ(m().ActiveOrigin(), 7);
    EXPECT_EQ(int(Field(Mon(9), 0, 4)), 7);
    EXPECT_EQ(Long(kOriginId), 7);
    EXPECT_EQ(m().ActiveOriginOffsets(), (std::array<int32_t, 6>{1000, 2000, 3000, 0, 0, 0}));

    // These numbers are answered "?w" and leave origin 7 in place.
    for (int32_t bad : {0, 10, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Write(kOriginId, bad), "?w");
        EXPECT_EQ(m().ActiveOrigin(), 7);
    }

    // A refusing fault answers "?w" even for a number that would otherwise be taken.
    boardsim::MachineFaults f = m().Faults();
    f.refusedWrites = {kOriginId};
    m().SetFaults(f);
    EXPECT_EQ(Write(kOriginId, 2), "?w");
    EXPECT_EQ(m().ActiveOrigin(), 7);
}

TEST_F(GoTo, MovesOnlyTheMaskedExistingAxesAsAJog) {
    m().SetPositions({1000, 2000, 3000, 4000, 5000, 6000});
    ASSERT_EQ(WriteLongs(kTargets, 1, {51000, 70000, -7000, 90000, 11000, 12000}), "w");
    // X, Z and A asked; B is asked too but does not exist (axesMask 0x0F).
    ASSERT_EQ(Write(kCommand, 0x1D), "w");
    EXPECT_EQ(Long(kCommand), 0);

    // At 100 micrometres a millisecond, 100 ms moves X only part of its 50000 way, so state 5 and
    // a nonzero jog status are seen mid-move.
    m().Advance(100);
    EXPECT_EQ(StateByte(), 5);
    EXPECT_NE(int(Field(Mon(9), 12, 2)), 0); // jog status
    EXPECT_TRUE(Status().moving);
    const auto mid = m().Positions();
    EXPECT_GT(mid[0], 1000);
    EXPECT_LT(mid[0], 51000);

    // After the move Y, B and C keep 2000, 5000 and 6000: Y was not asked and B does not exist.
    m().Advance(5000);
    EXPECT_EQ(StateByte(), 3);
    EXPECT_EQ(m().Positions(), (std::array<int64_t, 6>{51000, 2000, -7000, 90000, 5000, 6000}));

    // The control shows what was taken.
    const auto q = boardsim::ParseJson(R"({"cmd":"machine"})");
    ASSERT_TRUE(q);
    const boardsim::Json r = boardsim::HandleControl(emu.server, *q);
    const boardsim::Json* g = r.Get("goTo");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Get("mask")->number, 0x1D);
    ASSERT_EQ(g->Get("targets")->array.size(), 6u);
    EXPECT_EQ(g->Get("targets")->array[0].number, 51000);
    EXPECT_FALSE(g->Get("moving")->boolean);
    EXPECT_EQ(g->Get("ignored")->number, 0);
}

TEST_F(GoTo, IgnoredOutsideIdleAndLogged) {
    ASSERT_EQ(WriteLongs(kTargets, 1, {50000, 0, 0, 0, 0, 0}), "w");
    // The alarm takes the machine out of idle; the write is still answered "w", but the command is
    // counted as ignored and logged as a note carrying an error.
    m().RaiseAlarm();
    ASSERT_EQ(Write(kCommand, 1), "w");
    m().Advance(2000);
    EXPECT_EQ(m().Positions()[0], 0);
    EXPECT_EQ(Status().ignored, 1);
    EXPECT_EQ(Long(kCommand), 0);
    bool noted = false;
    for (const boardsim::LogEntry& e : emu.board().Log())
        noted = noted || (e.command == "note" && e.symbol == kCommand && !e.error.empty());
    EXPECT_TRUE(noted);

    // With homing required the masked axes must be homed.
    ASSERT_EQ(Write("INTFMON.ResetAlarms", 1), "w");
    boardsim::MachineSettings s = m().Settings();
    s.requireHoming = true;
    m().SetSettings(s);
    ASSERT_EQ(Write(kCommand, 1), "w");
    m().Advance(2000);
    EXPECT_EQ(m().Positions()[0], 0);
    EXPECT_EQ(Status().ignored, 2);
}

TEST_F(GoTo, StopJobStopsTheMoveWhereItIs) {
    ASSERT_EQ(WriteLongs(kTargets, 1, {100000, 0, 0, 0, 0, 0}), "w");
    ASSERT_EQ(Write(kCommand, 1), "w");
    // Stopping mid-move freezes X; a later Advance does not resume the move.
    m().Advance(200);
    ASSERT_EQ(StateByte(), 5);
    ASSERT_EQ(Write("INTFMON.StopJob", 1), "w");
    EXPECT_EQ(StateByte(), 3);
    const int64_t stopped = m().Positions()[0];
    EXPECT_GT(stopped, 0);
    EXPECT_LT(stopped, 100000);
    m().Advance(2000);
    EXPECT_EQ(m().Positions()[0], stopped);
    EXPECT_FALSE(Status().moving);
}

TEST_F(GoTo, RefusedWritesRefuseEitherSymbol) {
    // With both symbols refused neither targets nor command reach the machine, so it stays idle.
    boardsim::MachineFaults f = m().Faults();
    f.refusedWrites = {kTargets, kCommand};
    m().SetFaults(f);
    EXPECT_EQ(WriteLongs(kTargets, 1, {1, 2, 3, 4, 5, 6}), "?w");
    EXPECT_EQ(Write(kCommand, 1), "?w");
    m().Advance(1000);
    EXPECT_EQ(StateByte(), 3);
    EXPECT_FALSE(Status().moving);
}
