// The plasma cutter: the torch cycle on the machine clock, the pierce counter, ARC OK and
// THC, the voltages, the height THC holds, and the operator's trims taken with a new change
// counter.

#include "MachineFixture.h"

using namespace bstest;

namespace {

// M17 or M18, M3, a dwell, M5.
std::vector<int32_t> TorchProgram(bool thcOn, int dwellMs) {
    using namespace zccanon;
    return {
        int32_t(MakeHeader(Begin, 5)),   1, 0, 1, 7, int32_t(MakeHeader(Thc, 4)),        2, 1, thcOn ? 1 : 0,
        int32_t(MakeHeader(Spindle, 5)), 3, 2, 3, 0, int32_t(MakeHeader(Dwell, 4)),      4, 3, dwellMs,
        int32_t(MakeHeader(Spindle, 5)), 5, 4, 5, 0, int32_t(MakeHeader(ProgramEnd, 4)), 6, 5, 2};
}

// M17 or M18, F600, M3, a dwell through the torch cycle, a cut along X to x (micrometres),
// M5.
std::vector<int32_t> CutProgram(bool thcOn, int32_t x) {
    using namespace zccanon;
    return {int32_t(MakeHeader(Begin, 5)),
            1,
            0,
            1,
            7,
            int32_t(MakeHeader(Thc, 4)),
            2,
            1,
            thcOn ? 1 : 0,
            int32_t(MakeHeader(Feed, 4)),
            3,
            2,
            600000,
            int32_t(MakeHeader(Spindle, 5)),
            4,
            3,
            3,
            0,
            int32_t(MakeHeader(Dwell, 4)),
            5,
            4,
            1600,
            int32_t(MakeHeader(LinearFeed, 9)),
            6,
            5,
            x,
            0,
            0,
            0,
            0,
            0,
            int32_t(MakeHeader(Spindle, 5)),
            7,
            6,
            5,
            0,
            int32_t(MakeHeader(ProgramEnd, 4)),
            8,
            7,
            2};
}

class Plasma : public Machine {
public:
    void SetUp() override {
        Machine::SetUp();
        ASSERT_TRUE(emu.board().SetParamValue("PTorchEnabled", 1));
    }
    boardsim::PlasmaStatus St() { return m().GetPlasmaStatus(); }
    int Phase() { return int(int16_t(Field(Mon(98 + 2), 16, 16))); }
    // Starts the program and steps 1 ms at a time until the torch is lit.
    std::unique_ptr<Streamer> StartUntilLit(bool thcOn, int dwellMs = 60000) {
        auto s = std::make_unique<Streamer>(this, TorchProgram(thcOn, dwellMs));
        EXPECT_EQ(Write("INTFMON.StartJob", 1), "w");
        for (int i = 0; i < 500 && !St().torch; ++i) {
            s->Step();
            m().Advance(1);
        }
        EXPECT_TRUE(St().torch);
        return s;
    }
    // Advances in steps that keep the link alive (a request each).
    void Run(int ms, int step = 100) {
        for (int t = 0; t < ms; t += step) {
            m().Advance(step);
            Mon(0);
        }
    }
    int32_t ShownZ() { return int32_t(Mon(2)); }
    int Actual() { return int(int16_t(Field(Mon(98 + 1), 0, 16))); }
    // The actual voltage's mean over one ripple period.
    double MeanActual() {
        double sum = 0;
        for (int t = 0; t < 1000; t += 10) {
            m().Advance(10);
            sum += Actual();
        }
        return sum / 100;
    }
    void ChangeTrim(const std::string& name, int value, int counter) {
        EXPECT_EQ(Write("INTFMON." + name, value, 2), "w");
        EXPECT_EQ(Write("INTFMON." + name + "ChangeEvent", counter, 1), "w");
    }
};

} // namespace

TEST_F(Plasma, EachLightingRunsThePhasesOnTheClockAndCountsAPierce) {
    auto s = StartUntilLit(true);
    const int64_t lit = m().Now();
    // Phase, then when it begins after the lighting (the piercing takes the 500 ms delay).
    const std::vector<std::pair<int, int>> expected = {{1, 0},     {7, 200},   {9, 400}, {14, 600},
                                                       {16, 1100}, {18, 1300}, {0, 1500}};
    std::vector<std::pair<int, int>> seen = {{Phase(), 0}};
    for (int t = 0; t < 2000; t += 10) {
        m().Advance(10);
        const int p = Phase();
        if (p != seen.back().first)
            seen.push_back({p, int(m().Now() - lit)});
        const uint32_t c10 = Mon(98 + 10);
        // ARC OK from the piercing on.
        EXPECT_EQ(Field(c10, 10, 1) != 0, p == 0 || p >= 14) << p;
        EXPECT_EQ(Field(Mon(43), 27, 1) != 0, p == 0) << p;
    }
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, expected[i].first);
        EXPECT_NEAR(seen[i].second, expected[i].second, 10) << seen[i].first;
    }
    EXPECT_EQ(int32_t(Mon(98 + 9)), 1);
    EXPECT_TRUE(Field(Mon(43), 26, 1));

    // A second lighting counts again; the speed factor halves the times.
    boardsim::MachineSettings ms = m().Settings();
    ms.speedFactor = 2;
    m().SetSettings(ms);
    EXPECT_TRUE(s->RunUntil(3, 100, 1000)); // M5 and the end
    EXPECT_FALSE(St().torch);
    EXPECT_EQ(St().actual, 0);
    EXPECT_FALSE(Field(Mon(98 + 10), 10, 1));
    auto again = StartUntilLit(true);
    Run(400, 10); // 800 ms of programmed time: in the piercing
    EXPECT_EQ(St().phase, 14);
    EXPECT_EQ(St().pierces, 2);
}

TEST_F(Plasma, ThcControlsZWhileCuttingUnlessAReasonHolds) {
    struct Case {
        const char* what;
        bool m17;
        bool thcDisable;
        int controlReason;
        int reason;
    };
    // clang-format off
    const Case cases[] = {
        {"M17, no reason",        true,  false, 0, 0},
        {"THCDisable set",        true,  true,  0, 1},
        {"M18",                   false, false, 0, 3},
        {"the control's reason",  true,  false, 4, 4},
        {"THCDisable before M18", false, true,  0, 1},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        boardsim::PlasmaSetup p = m().GetPlasmaSetup();
        p.reason = k.controlReason;
        m().SetPlasmaSetup(p);
        ASSERT_EQ(WriteFlag("INTFMON.THCDisable", k.thcDisable), "w");
        auto s = StartUntilLit(k.m17);
        Run(1600);
        ASSERT_EQ(Phase(), 0);
        EXPECT_EQ(int(Field(Mon(98 + 10), 0, 8)), k.reason);
        EXPECT_EQ(Field(Mon(43), 27, 1) != 0, k.reason == 0);
        ASSERT_EQ(Write("INTFMON.StopJob", 1), "w");
        Run(500);
        EXPECT_FALSE(St().torch); // a stopped job puts the torch out
    }
}

TEST_F(Plasma, ReferenceFollowsTheVoltageOverrideAndTrimActualRipplesAroundIt) {
    // THC closes the 55 V gap (5.5 mm of height) in the cut's first 100 ms.
    ASSERT_TRUE(emu.board().SetParamValue("PTorchHeightControlVelocityMax", 60000));
    ASSERT_EQ(Write("INTFMON.PlasmaVoltageOverride", 50, 2), "w");
    ASSERT_EQ(Write("INTFMON.PlasmaVoltageOverrideChangeEvent", 1, 1), "w");
    EXPECT_EQ(int(int16_t(Field(Mon(98 + 1), 16, 16))), 600);
    EXPECT_EQ(int(int16_t(Field(Mon(98 + 1), 0, 16))), 0); // no arc
    ChangeTrim("THCVoltageProgrammedOffset", 100, 1);
    EXPECT_EQ(int(int16_t(Field(Mon(98 + 1), 16, 16))), 650);

    auto s = StartUntilLit(true);
    Run(1600);
    // The lighting takes a varying number of 1 ms steps: sample on the ripple's own grid,
    // so that its peaks are among the samples.
    m().Advance(50 - m().Now() % 50);
    int low = 10000, high = -10000;
    for (int t = 0; t < 1000; t += 50) {
        m().Advance(50);
        const int actual = int(int16_t(Field(Mon(98 + 1), 0, 16)));
        low = std::min(low, actual);
        high = std::max(high, actual);
    }
    EXPECT_EQ(low, 650 - 20);
    EXPECT_EQ(high, 650 + 20);
}

TEST_F(Plasma, ThcMovesZAtItsVelocityUntilTheArcMeetsTheReference) {
    auto s = StartUntilLit(true);
    Run(1600);
    ASSERT_EQ(St().phase, 0);
    // At the working height the arc has the programmed voltage: nothing to correct.
    EXPECT_EQ(ShownZ(), 0);
    EXPECT_EQ(St().height, 1500);

    // 10 V more asked for: 1 mm higher, at 100 mm/min (1.667 mm/s).
    ChangeTrim("THCVoltageProgrammedOffset", 100, 1);
    Run(300, 10);
    EXPECT_NEAR(ShownZ(), 500, 20);

    struct Case {
        const char* what;
        int trim;
        int voltageOverride;
        int32_t z; // micrometres
    };
    // clang-format off
    const Case cases[] = {
        {"10 V up",             100,  100, 1000},
        {"5 V down",            -50,  100, -500},
        {"override 90 %",       0,    90,  -1200},
        {"back to the program", 0,    100, 0},
    };
    // clang-format on
    int counter = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ChangeTrim("THCVoltageProgrammedOffset", k.trim, ++counter);
        ASSERT_EQ(Write("INTFMON.PlasmaVoltageOverride", k.voltageOverride, 2), "w");
        ASSERT_EQ(Write("INTFMON.PlasmaVoltageOverrideChangeEvent", counter, 1), "w");
        Run(2000);
        EXPECT_NEAR(ShownZ(), k.z, 1);
        EXPECT_NEAR(St().correction, k.z, 1);
        EXPECT_EQ(m().Positions()[2], ShownZ());
        EXPECT_NEAR(MeanActual(), St().reference, 2);
    }

    // The torch put out: the correction goes with it.
    ChangeTrim("THCVoltageProgrammedOffset", 100, ++counter);
    Run(2000);
    ASSERT_EQ(ShownZ(), 1000);
    ASSERT_EQ(Write("INTFMON.StopJob", 1), "w");
    Run(500);
    EXPECT_FALSE(St().torch);
    EXPECT_EQ(ShownZ(), 0);
    EXPECT_EQ(St().correction, 0);
}

TEST_F(Plasma, OverASlopedPlateZFollowsWithThcWithinItsLimitAndStaysWithout) {
    struct Case {
        const char* what;
        bool m17;
        int32_t zMaxLimit;
        int32_t z;      // at X 50 mm, micrometres
        int32_t height; // above the plate
    };
    // The plate rises 10 micrometres a millimetre: 0.5 mm by X 50, at 0.1 mm/s along the cut.
    // clang-format off
    const Case cases[] = {
        {"THC follows",     true,  1000000, 500, 1500},
        {"THC off (M18)",   false, 1000000, 0,   1000},
        {"Z at its limit",  true,  200,     200, 1200},
    };
    // clang-format on
    boardsim::PlasmaSetup p = m().GetPlasmaSetup();
    p.plateSlopeX = 10;
    p.rippleDeciVolts = 0;
    m().SetPlasmaSetup(p);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(emu.board().SetParamValue("ZMaxLimit", k.zMaxLimit));
        m().SetPositions({0, 0, 0, 0, 0, 0});
        Streamer s(this, CutProgram(k.m17, 100000));
        ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
        for (int i = 0; i < 20000 && m().Positions()[0] < 50000; ++i) {
            s.Step();
            m().Advance(10);
        }
        ASSERT_GE(m().Positions()[0], 50000);
        EXPECT_NEAR(ShownZ(), k.z, 20);
        EXPECT_NEAR(St().height, k.height, 20);
        // The arc's voltage says how far the torch is from the working height.
        EXPECT_NEAR(Actual(), 1200 + (St().height - 1500) / 10, 1);
        ASSERT_EQ(Write("INTFMON.StopJob", 1), "w");
        Run(500);
    }
}

TEST_F(Plasma, TrimsAreTakenWithANewChangeEventAndClamped) {
    struct Case {
        const char* name;
        int word;
        int first;
        int limit;
    };
    // clang-format off
    const Case cases[] = {
        {"THCVoltageProgrammedOffset", 7, 0,  500},
        {"THCPiercingDelayOffset",     7, 16, 30000},
        {"THCPiercingHeightOffset",    8, 0,  20000},
        {"THCWorkingHeightOffset",     8, 16, 20000},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto shown = [&] { return int(int16_t(Field(Mon(98 + k.word), k.first, 16))); };
        ASSERT_EQ(Write(std::string("INTFMON.") + k.name, 300, 2), "w");
        EXPECT_EQ(shown(), 0); // the word alone
        ASSERT_EQ(Write(std::string("INTFMON.") + k.name + "ChangeEvent", 1, 1), "w");
        EXPECT_EQ(shown(), 300);
        ChangeTrim(k.name, 200, 1); // the same counter
        EXPECT_EQ(shown(), 300);
        ChangeTrim(k.name, 32000, 2);
        EXPECT_EQ(shown(), k.limit);
        ChangeTrim(k.name, -32000, -128);
        EXPECT_EQ(shown(), -k.limit);
        EXPECT_EQ(Long(std::string("INTFMON.") + k.name + "ChangeEvent"), -128); // readable
    }
    // The piercing takes its trim: 500 - 30000 is no delay at all.
    EXPECT_EQ(St().trims[1], -30000);
}

TEST_F(Plasma, FaultsKeepTheTrimAsItWas) {
    ChangeTrim("THCWorkingHeightOffset", 500, 1);
    boardsim::PlasmaSetup p = m().GetPlasmaSetup();
    p.trimEventWithoutValue = true;
    m().SetPlasmaSetup(p);
    ChangeTrim("THCWorkingHeightOffset", 1000, 2);
    EXPECT_EQ(St().trims[3], 500);
    EXPECT_EQ(Long("INTFMON.THCWorkingHeightOffsetChangeEvent"), 2);
    p.trimEventWithoutValue = false;
    m().SetPlasmaSetup(p);

    boardsim::MachineFaults f = m().Faults();
    f.refusedWrites = {"INTFMON.THCWorkingHeightOffset"};
    f.unreadableWindowSymbol = "INTFMON.THCVoltageProgrammedOffsetChangeEvent";
    m().SetFaults(f);
    EXPECT_EQ(Write("INTFMON.THCWorkingHeightOffset", 1500, 2), "?w");
    EXPECT_EQ(Write("INTFMON.THCWorkingHeightOffsetChangeEvent", 3, 1), "w");
    EXPECT_EQ(St().trims[3], 1000); // the word as it was
    EXPECT_EQ(Answer(c.Request(ReadRequest(syms.at("INTFMON.THCVoltageProgrammedOffsetChangeEvent")))), "?a");

    emu.board().UpdateFaults(
        [](boardsim::Faults& x) { x.missingSymbols = {"INTFMON.THCPiercingDelayOffsetChangeEvent"}; });
    RawClient other;
    ASSERT_TRUE(other.Connect(emu.port()));
    const auto table = UploadSymbols(other);
    EXPECT_EQ(table.count("INTFMON.THCPiercingDelayOffsetChangeEvent"), 0u);
    EXPECT_EQ(table.count("INTFMON.THCPiercingDelayOffset"), 1u);
}

TEST_F(Plasma, WithoutTheTorchEnabledM3LightsNothing) {
    ASSERT_TRUE(emu.board().SetParamValue("PTorchEnabled", 0));
    auto s = std::make_unique<Streamer>(this, TorchProgram(true, 3000));
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    for (int i = 0; i < 100; ++i) {
        s->Step();
        m().Advance(20);
    }
    EXPECT_FALSE(St().torch);
    EXPECT_EQ(Mon(98 + 2), 0u);
    EXPECT_EQ(Mon(98 + 1), 0u);
}
