// The override inputs: a value word taken only with a new change counter, clamped to the
// board parameters, shown in the monitor and scaling feeds, rapids, jog and spindle.

#include "MachineFixture.h"

using namespace bstest;

namespace {

struct OverrideField {
    const char* name;
    int word; // monitor word (block C from 98)
    int first;
};
// clang-format off
const OverrideField kFields[] = {
    {"Fast", 32, 0},  {"Feed", 32, 16},    {"Jog", 33, 0},           {"Spindle", 33, 16},
    {"XBw", 34, 0},   {"XFw", 34, 16},     {"PlasmaPower", 98, 0},   {"PlasmaVoltage", 98, 16},
};
// clang-format on

// A program of one rapid X100 (10 m/min: 600 ms).
std::vector<int32_t> RapidMove() {
    using namespace zccanon;
    return {int32_t(MakeHeader(Begin, 5)),
            1,
            0,
            1,
            7,
            int32_t(MakeHeader(Rapid, 9)),
            2,
            1,
            100000,
            0,
            0,
            0,
            0,
            0,
            int32_t(MakeHeader(ProgramEnd, 4)),
            3,
            2,
            2};
}

// Spindle clockwise at 1000, then a dwell of 5 s to look at it.
std::vector<int32_t> SpindleAndDwell() {
    using namespace zccanon;
    return {int32_t(MakeHeader(Begin, 5)),
            1,
            0,
            1,
            7,
            int32_t(MakeHeader(Spindle, 5)),
            2,
            1,
            3,
            1000000, // S1000, in thousandths
            int32_t(MakeHeader(Dwell, 4)),
            3,
            2,
            5000,
            int32_t(MakeHeader(ProgramEnd, 4)),
            4,
            3,
            2};
}

class Overrides : public Machine {
public:
    // The override as the monitor shows it.
    int Shown(const OverrideField& f) { return int(int16_t(Field(Mon(f.word), f.first, 16))); }
    int Shown(const char* name) {
        for (const OverrideField& f : kFields)
            if (std::string(f.name) == name)
                return Shown(f);
        ADD_FAILURE() << name;
        return -1;
    }
    // The program's two writes: the word, then the counter.
    void Change(const std::string& name, int value, int counter) {
        const std::string base = "INTFMON." + name + "Override";
        EXPECT_EQ(Write(base, value, 2), "w");
        EXPECT_EQ(Write(base + "ChangeEvent", counter, 1), "w");
    }
    // Runs a program to its end; answers the machine time it took.
    int64_t RunProgram(const std::vector<int32_t>& words) {
        m().SetPositions({0, 0, 0, 0, 0, 0});
        Streamer s(this, words);
        EXPECT_EQ(Write("INTFMON.StartJob", 1), "w");
        const int64_t start = m().Now();
        EXPECT_TRUE(s.RunUntil(3, 10, 5000));
        return m().Now() - start;
    }
};

} // namespace

TEST_F(Overrides, EachWordIsShownAfterANewChangeEventClampedToItsParameters) {
    for (const OverrideField& f : kFields) {
        SCOPED_TRACE(f.name);
        const std::string name = f.name;
        ASSERT_TRUE(emu.board().SetParamValue(name + "OverrideMin", 10));
        ASSERT_TRUE(emu.board().SetParamValue(name + "OverrideMax", 120));
        const std::string word = "INTFMON." + name + "Override";
        EXPECT_EQ(Shown(f), 100);

        // The word alone changes nothing.
        ASSERT_EQ(Write(word, 80, 2), "w");
        EXPECT_EQ(Shown(f), 100);
        ASSERT_EQ(Write(word + "ChangeEvent", 1, 1), "w");
        EXPECT_EQ(Shown(f), 80);

        // The same counter again is no change.
        Change(name, 90, 1);
        EXPECT_EQ(Shown(f), 80);

        Change(name, 250, 2);
        EXPECT_EQ(Shown(f), 120);
        Change(name, 3, -128); // the byte after 127
        EXPECT_EQ(Shown(f), 10);
    }
    // The others kept their own values.
    EXPECT_EQ(m().OverrideValue(boardsim::kOvrFeed), 10);
}

TEST_F(Overrides, FeedOverrideScalesFeedMovesAndTheReferenceFeed) {
    const int64_t full = RunProgram(LongMove()); // 100 mm at 600 mm/min: 10 s
    EXPECT_NEAR(double(full), 10000, 300);
    EXPECT_EQ(int32_t(Mon(49 + 9)), 600); // mm/min

    Change("Feed", 50, 1);
    const int64_t half = RunProgram(LongMove());
    EXPECT_NEAR(double(half - full), 10000, 30); // the move takes twice as long
    EXPECT_EQ(m().Positions()[0], 100000);
    EXPECT_EQ(int32_t(Mon(49 + 9)), 300);  // reference feed, mm/min
    EXPECT_EQ(int32_t(Mon(49 + 10)), 600); // programmed feed, mm/min

    // The fast override leaves feed moves alone.
    Change("Feed", 100, 2);
    Change("Fast", 25, 3);
    EXPECT_NEAR(double(RunProgram(LongMove()) - full), 0, 30);
}

TEST_F(Overrides, FastScalesRapidsJogTheJogSpindleTheSpeedShown) {
    const int64_t rapid = RunProgram(RapidMove());
    Change("Feed", 50, 1); // no effect on rapids
    EXPECT_NEAR(double(RunProgram(RapidMove()) - rapid), 0, 30);
    Change("Fast", 25, 2);
    EXPECT_NEAR(double(RunProgram(RapidMove()) - rapid), 1800, 30); // 600 ms becomes 2400

    // Continuous jog X+ for 600 ms at 1 m/min, jog override 50: 5 mm.
    Change("Jog", 50, 3);
    m().SetPositions({0, 0, 0, 0, 0, 0});
    ASSERT_EQ(WriteLongs("INTFMON.MonitorI", 2, {1 << 1}), "w");
    m().Advance(600);
    ASSERT_EQ(WriteLongs("INTFMON.MonitorI", 2, {0}), "w");
    EXPECT_EQ(m().Positions()[0], 5000);

    Change("Spindle", 50, 4);
    Streamer s(this, SpindleAndDwell());
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    for (int i = 0; i < 20 && int32_t(Mon(47)) == 0; ++i) {
        s.Step();
        m().Advance(10);
    }
    EXPECT_EQ(int32_t(Mon(46)), 500);      // target speed shown
    EXPECT_EQ(int32_t(Mon(47)), 500);      // actual speed shown
    EXPECT_EQ(int32_t(Mon(49 + 8)), 1000); // programmed speed
}

TEST_F(Overrides, TestsSetTheOverrideEnables) {
    EXPECT_EQ(Field(Mon(9), 14, 3), 7u);
    auto settings = m().Settings();
    settings.fastOverrideEnabled = false;
    settings.spindleOverrideEnabled = false;
    m().SetSettings(settings);
    EXPECT_EQ(Field(Mon(9), 14, 1), 0u); // spindle
    EXPECT_EQ(Field(Mon(9), 15, 1), 0u); // fast
    EXPECT_EQ(Field(Mon(9), 16, 1), 1u); // feed
}

TEST_F(Overrides, AChangeEventWithoutANewValueKeepsTheOverride) {
    auto faults = m().Faults();
    faults.overrideEventWithoutValue = true;
    m().SetFaults(faults);
    Change("Feed", 50, 1);
    EXPECT_EQ(Shown("Feed"), 100);

    m().SetFaults(boardsim::MachineFaults{});
    // That counter was taken: only the next one brings the value.
    ASSERT_EQ(Write("INTFMON.FeedOverrideChangeEvent", 1, 1), "w");
    EXPECT_EQ(Shown("Feed"), 100);
    ASSERT_EQ(Write("INTFMON.FeedOverrideChangeEvent", 2, 1), "w");
    EXPECT_EQ(Shown("Feed"), 50);
}

TEST_F(Overrides, ARefusedValueWriteLeavesTheEventTheOldValue) {
    auto faults = m().Faults();
    faults.refusedWrites = {"INTFMON.SpindleOverride"};
    m().SetFaults(faults);
    const uint64_t logFrom = emu.board().LogEnd();
    EXPECT_EQ(Write("INTFMON.SpindleOverride", 40, 2), "?w");
    EXPECT_EQ(Write("INTFMON.SpindleOverrideChangeEvent", 1, 1), "w");
    EXPECT_EQ(Shown("Spindle"), 100);

    // The log shows the refusal, then the counter.
    std::vector<std::pair<std::string, bool>> writes;
    for (const auto& e : emu.board().LogSince(logFrom))
        if (e.command == "W")
            writes.emplace_back(e.symbol, e.error.empty());
    EXPECT_EQ(writes, (std::vector<std::pair<std::string, bool>>{
                          {"INTFMON.SpindleOverride", false}, {"INTFMON.SpindleOverrideChangeEvent", true}}));
}
