// What the machine publishes while a program runs, in the monitor's own units: feeds in
// mm/min, spindle speeds in RPM, the targets and axis velocities of the motion in
// progress; and the jog status, which says where the board takes jog commands.

#include "MachineFixture.h"

#include <functional>

using namespace bstest;

namespace {

// Monitor words: block A from 0, block B from 49.
constexpr int kTargetX = 16, kTargetY = 17, kVelocityX = 22, kVelocityY = 23, kFeedTarget = 35,
              kSpeedTarget = 46, kSpeedActual = 47;
// Block B words are indexed from 49 in the same 98-word read, so kFeedProgrammed is 59 and
// kTargetTcpZ is 52.
constexpr int kTargetTcpX = 49 + 1, kTargetTcpY = 49 + 2, kTargetTcpZ = 49 + 3, kSpeedProgrammed = 49 + 8,
              kFeedReference = 49 + 9, kFeedProgrammed = 49 + 10;

// One expected monitor word: its index in the 98-word read, its signed value, and the name printed
// when it differs.
struct Expect {
    int word;
    int32_t value;
    const char* name;
};

// A stage of the program, recognised only by where the machine is, with the words that must hold
// once it is there.
struct Checkpoint {
    const char* what;
    std::function<bool(const std::array<int64_t, 6>&)> reached; // on the machine's positions
    std::vector<Expect> words;
};

} // namespace

// Streams a compiled G-code program and, for each checkpoint in order, steps until the machine's
// positions satisfy its predicate, then reads the whole monitor and compares the listed words as
// signed values.
TEST_F(Machine, RunningProgramPublishesFeedsSpeedsTargetsAndVelocitiesInMonitorUnits) {
    Streamer s(this, Compile("G21 G90 G17\n"
                             "M3 S12000\n"
                             "G1 X100 F900\n"
                             "G4 P5\n"
                             "G1 Y-40 Z-2 F600\n"
                             "M5\n"
                             "M30\n"));
    // An empty buffer would leave the job nothing to stream, and every checkpoint would then time
    // out.
    ASSERT_FALSE(s.buf.empty());
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");

    // clang-format off
    const Checkpoint checkpoints[] = {
        {"feeding along X at F900 with the spindle at S12000",
         [](const auto& p) { return p[0] > 40000 && p[0] < 60000; },
         {{kFeedProgrammed, 900, "FeedProgrammed"}, {kFeedReference, 900, "FeedReference"},
          {kFeedTarget, 900, "FeedTarget"}, {kSpeedProgrammed, 12000, "SpeedProgrammed"},
          {kSpeedTarget, 12000, "SpeedTarget"}, {kSpeedActual, 12000, "SpeedActual"},
          {kTargetTcpX, 100000, "TargetTCP X"}, {kTargetTcpY, 0, "TargetTCP Y"},
          {kTargetX, 100000, "Target X"}, {kVelocityX, 900, "Velocity X"}, {kVelocityY, 0, "Velocity Y"}}},
        {"dwelling at the end of the move",
         [](const auto& p) { return p[0] == 100000 && p[1] == 0; },
         {{kTargetTcpX, 100000, "TargetTCP X"}, {kTargetX, 100000, "Target X"},
          {kTargetTcpY, 0, "TargetTCP Y"}, {kVelocityX, 0, "Velocity X"}}},
        {"feeding down Y and Z at F600",
         [](const auto& p) { return p[1] < -10000 && p[1] > -30000; },
         {{kFeedProgrammed, 600, "FeedProgrammed"}, {kTargetTcpX, 100000, "TargetTCP X"},
          {kTargetTcpY, -40000, "TargetTCP Y"}, {kTargetTcpZ, -2000, "TargetTCP Z"},
          {kTargetY, -40000, "Target Y"}, {kVelocityX, 0, "Velocity X"},
          // 600 mm/min along (0, -40, -2): Y takes 600 x 40 / sqrt(1604).
          {kVelocityY, -599, "Velocity Y"}, {kSpeedActual, 12000, "SpeedActual"}}},
    };
    // clang-format on
    for (const Checkpoint& c : checkpoints) {
        SCOPED_TRACE(c.what);
        bool reached = false;
        // Each round streams one step and advances the machine 20 ms, so a checkpoint may wait at
        // most 80 s of machine time; the X100 move at F900 needs about 6.7 s.
        for (int round = 0; round < 4000 && !reached; ++round) {
            s.Step();
            m().Advance(20);
            reached = c.reached(m().Positions());
        }
        ASSERT_TRUE(reached);
        // Stays 6 at every checkpoint, including during the G4 dwell.
        ASSERT_EQ(StateByte(), 6) << "running";
        // Reading all 98 words at once lets block A and block B indices address the same vector;
        // the int32_t cast below makes negative values such as -40000 comparable.
        const std::vector<uint32_t> all = Longs("INTFMON.MonitorO", 1, 98);
        ASSERT_EQ(all.size(), 98u);
        for (const Expect& e : c.words)
            EXPECT_EQ(int32_t(all[std::size_t(e.word)]), e.value) << e.name;
    }
}

// For each case it sets JogOverrideControlMode, enters a board state, and checks both the state
// byte and the two-bit jog status at bit 12 of monitor word 9.
TEST_F(Machine, JogStatusIsReportedWhereTheBoardTakesJogs) {
    struct Case {
        const char* what;
        int32_t jogOverrideControlMode;
        std::function<void(Machine&)> enter;
        int state; // board state byte
        uint32_t jogStatus;
    };
    // clang-format off
    const Case cases[] = {
        {"idle, jog override set at the PC",     8, [](Machine&) {},                                      3, 2},
        {"idle, jog override from a hand wheel", 1, [](Machine&) {},                                      3, 1},
        {"idle, jog override from an input",     5, [](Machine&) {},                                      3, 1},
        {"jogging",                              8, [](Machine& t) {
             // Bit 1 is the bit the override test uses for continuous jog X+; holding it moves the
             // board to state 5.
             ASSERT_EQ(t.WriteLongs("INTFMON.MonitorI", 2, {int32_t(1u << 1)}), "w"); },                 5, 2},
        {"in alarm",                             8, [](Machine& t) { t.m().RaiseAlarm(); },               2, 0},
        {"homing",                               8, [](Machine& t) {
             ASSERT_EQ(t.Write("INTFMON.StartHoming", 0x07, 1), "w"); },                                 4, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(emu.board().SetParamValue("JogOverrideControlMode", c.jogOverrideControlMode));
        // ASSERT_EQ inside an enter lambda only returns from the lambda, so this check is what
        // stops the case after a failed write.
        ASSERT_NO_FATAL_FAILURE(c.enter(*this));
        EXPECT_EQ(StateByte(), c.state);
        EXPECT_EQ(Field(Mon(9), 12, 2), c.jogStatus);
        // Back to idle for the next case.
        ASSERT_EQ(WriteLongs("INTFMON.MonitorI", 2, {0}), "w");
        ASSERT_EQ(Write("INTFMON.ResetAlarms", 1), "w");
        m().Advance(2000);
        ASSERT_EQ(StateByte(), 3);
    }
}
