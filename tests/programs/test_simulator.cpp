// The simulator: its sample store, the conversions of Add, the line set and the
// playback on the manual clock (ticks are called directly, nothing sleeps).

#include "osClock.h"
#include "osCNCSimulatorManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// The sample of index I as SampleValues fills it: every field tells its index, so a
// sample read from the wrong place shows.
struct SampleValues {
    // Inputs to one call of Add, in the double form that Add converts to 32-bit fields.
    int32_t line = 0;
    TCNCAxesData position, offset, velocity, acceleration;
    TCNCCartesianData tcp;
    double tcpVelocity = 0;
    double feed = 0;

    // The fractions show how each field is converted: positions, offsets and TCP are truncated
    // toward zero, and velocity and acceleration are rounded. For i = 2: X 2.9 becomes 2, the
    // fourth axis -2.9 becomes -2, offset 4.5 becomes 4, velocity 6.4 becomes 6, acceleration 8.6
    // becomes 9 and TCP X 10.99 becomes 10.
    static SampleValues For(int64_t i, int32_t line) {
        SampleValues v;
        v.line = line;
        const double x = double(i);
        v.position.Init(x + 0.9, x + 1.9, x + 2.9, -x - 0.9, x + 4.9, x + 5.9);
        v.offset.Init(x * 2 + 0.5, 1, 2, 3, 4, 5);
        v.velocity.Init(x * 3 + 0.4, -1, 0, 0, 0, 0);
        v.acceleration.Init(x * 4 + 0.6, 0, 0, 0, 0, 0);
        v.tcp.Init(x * 5 + 0.99, -0.99, 7);
        v.tcpVelocity = x * 6;
        v.feed = x * 7;
        return v;
    }
    // The tool id is i % 100 and the tool offsets are i and -i; the 54 reads back as OriginId.
    bool AddTo(TCNCSimulatorManager& m, int64_t i) const {
        return m.Add(line, int32_t(i % 100), int32_t(i), -int32_t(i), 3, 54, position, offset, velocity,
                     acceleration, tcp, tcpVelocity, feed);
    }
};

// What a sample of index I reads back as.
void ExpectSample(const TCNCSimulatorAxesInfo& s, int64_t i, int32_t line) {
    // Checks the stored form of SampleValues::For(i, line) field by field.
    const int32_t x = int32_t(i);
    EXPECT_EQ(s.Line(), line) << i;
    EXPECT_EQ(s.ToolId(), x % 100) << i;
    EXPECT_EQ(s.ToolOffsetX(), x) << i;
    EXPECT_EQ(s.ToolOffsetY(), -x) << i;
    EXPECT_EQ(s.OriginId(), 54) << i;
    EXPECT_EQ(s.JointPosition(0), x) << i;     // truncated
    EXPECT_EQ(s.JointPosition(3), -x) << i;    // toward zero
    EXPECT_EQ(s.JointOffset(0), 2 * x) << i;   // x.5 truncated
    EXPECT_EQ(s.JointVelocity(0), 3 * x) << i; // x.4 rounded
    EXPECT_EQ(s.JointVelocity(1), -1) << i;
    EXPECT_EQ(s.JointsAcceleration(0), 4 * x + 1) << i; // x.6 rounded
    EXPECT_EQ(s.TCPPositionX(), 5 * x) << i;
    EXPECT_EQ(s.TCPPositionY(), 0) << i;
    EXPECT_EQ(s.TCPVelocity(), 6 * x) << i;
    EXPECT_EQ(s.ProgrammedFeed(), 7 * x) << i;
}

// The manual clock is used so playback moves only when a test advances the clock and calls
// UpdateTimerTick itself; `updates` logs every index the simulator reports, in order.
class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseManualClock();
        sim = std::make_unique<TCNCSimulatorManager>();
        sim->SetOnSimulatorUpdate([this](TCNCSimulatorManager* Sender, int64_t Index) {
            EXPECT_EQ(Sender, sim.get());
            updates.push_back(Index);
        });
    }
    void TearDown() override {
        sim.reset();
        UseRealClock();
    }
    // Sample i gets the line lines[i].
    void Fill(const std::vector<int32_t>& lines) {
        for (size_t i = 0; i < lines.size(); ++i)
            ASSERT_TRUE(SampleValues::For(int64_t(i), lines[i]).AddTo(*sim, int64_t(i)));
    }
    void FillCount(int64_t n) {
        for (int64_t i = 0; i < n; ++i)
            ASSERT_TRUE(SampleValues::For(i, int32_t(i / 10 + 1)).AddTo(*sim, i));
    }
    // Paused at a sample (CurrentTime places it), with the record of updates emptied.
    void PauseAt(int64_t index) {
        sim->SetCurrentTime(uint32_t(index * 4));
        ASSERT_EQ(sim->DataIndex(), index);
        ASSERT_EQ(sim->State(), index == 0 ? csst_Idle : csst_Pause);
        updates.clear();
    }
    // Inclusive in either direction: Range(3, 1) gives 3, 2, 1.
    static std::vector<int64_t> Range(int64_t from, int64_t to) {
        std::vector<int64_t> r;
        for (int64_t i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
            r.push_back(i);
        return r;
    }

    std::unique_ptr<TCNCSimulatorManager> sim;
    std::vector<int64_t> updates;
};

// A positive track gives a factor of 1 + track / 10 and a negative one its reciprocal: 50 gives 6
// and -50 gives 1/6. Values beyond ±100 are ignored, so after -100 both 101 and -101 leave -100
// and 1/11 in place.
TEST_F(SimulatorTest, SpeedTrackSetsTheFactorAndIgnoresRepeatsAndOutOfRange) {
    struct Case {
        int32_t set;
        int32_t track;
        double factor;
    };
    // clang-format off
    const Case cases[] = {
        {5, 5, 1.5},          {-5, -5, 1 / 1.5},
        {50, 50, 6.0},        {-50, -50, 1 / 6.0},
        {100, 100, 11.0},     {-100, -100, 1 / 11.0},
        {101, -100, 1 / 11.0}, {-101, -100, 1 / 11.0},
        {0, 0, 1.0},
    };
    // clang-format on
    EXPECT_EQ(sim->SpeedTrack(), 0);
    EXPECT_DOUBLE_EQ(sim->SpeedFactor(), 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        sim->SetSpeedTrack(c.set);
        EXPECT_EQ(sim->SpeedTrack(), c.track);
        EXPECT_DOUBLE_EQ(sim->SpeedFactor(), c.factor);
    }
}

// 40 ms at 4 ms a sample reaches sample 10.
TEST_F(SimulatorTest, ANewSpeedGoesOnFromTheCurrentSampleAndTheSameSpeedChangesNothing) {
    FillCount(1000);
    sim->ProgramStart();
    AdvanceManualClock(40);
    sim->UpdateTimerTick();
    ASSERT_EQ(sim->DataIndex(), 10);

    // The same value again: no re-basing, so the 40 ms since the tick still count.
    AdvanceManualClock(40);
    // Setting the value it already has does not re-base the playback, so the 40 ms since the last
    // tick still count: 10 + 10 = 20.
    sim->SetSpeedTrack(0);
    sim->UpdateTimerTick();
    EXPECT_EQ(sim->DataIndex(), 20);

    // Twice as fast from sample 20 on: 20 ms give 10 samples.
    sim->SetSpeedTrack(10);
    AdvanceManualClock(20);
    sim->UpdateTimerTick();
    EXPECT_EQ(sim->DataIndex(), 30);
    EXPECT_EQ(updates, Range(0, 30)); // none skipped, none twice
}

// Setting the current time moves to sample time / 4 only while idle or paused. Examples: 3999
// gives 999; 4000 is past the 1000 samples and leaves the playback idle at 0 with no update; 43
// falls on sample 10 again, so nothing is reported.
TEST_F(SimulatorTest, CurrentTimePlacesTheSampleOnlyWhileIdleOrPaused) {
    FillCount(1000);
    struct Case {
        const char* what;
        int64_t pausedAt; // -1: running
        uint32_t time;
        int64_t index;
        TCNCSimulatorState state;
        std::vector<int64_t> updates;
    };
    const Case cases[] = {
        {"last sample", 0, 3999, 999, csst_Pause, {999}},
        {"beyond the samples", 0, 4000, 0, csst_Idle, {}},
        {"back to the first sample", 10, 2, 0, csst_Idle, {0}},
        {"the same sample", 10, 43, 10, csst_Pause, {}},
        {"another sample", 10, 400, 100, csst_Pause, {100}},
        {"while running", -1, 400, 0, csst_Run, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->ProgramStop();
        if (c.pausedAt < 0)
            sim->ProgramStart();
        else
            PauseAt(c.pausedAt);
        updates.clear();
        sim->SetCurrentTime(c.time);
        EXPECT_EQ(sim->DataIndex(), c.index);
        EXPECT_EQ(sim->State(), c.state);
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(sim->CurrentTime(), uint32_t(c.index * 4));
    }
}

// Ticks of any size, at normal, fast and slow speeds, report each of the 1000 samples exactly
// once, then end idle at 0 with the timer stopped.
TEST_F(SimulatorTest, FreeRunDeliversEverySampleOnceThenStopsAtTheFirst) {
    struct Case {
        int64_t tickMs;
        int32_t track;
    };
    const Case cases[] = {{40, 0}, {7, 0}, {4000, 0}, {1, 0}, {40, 100}, {40, -30}};
    const int64_t count = 1000;
    FillCount(count);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tickMs << " ms, track " << c.track);
        sim->SetSpeedTrack(c.track);
        updates.clear();
        sim->ProgramStart();
        EXPECT_TRUE(sim->UpdateTimerActive());
        // Machine time 4 x count ms, in wall time at the playback speed.
        const int64_t total = int64_t(std::ceil(4.0 * count / sim->SpeedFactor()));
        for (int64_t t = 0; t < total && sim->State() == csst_Run;) {
            // The last step is cut short so the clock never passes the total.
            const int64_t step = std::min(c.tickMs, total - t);
            AdvanceManualClock(step);
            t += step;
            sim->UpdateTimerTick();
        }
        EXPECT_EQ(updates, Range(0, count - 1));
        EXPECT_EQ(sim->State(), csst_Idle);
        EXPECT_EQ(sim->DataIndex(), 0);
        EXPECT_FALSE(sim->UpdateTimerActive());
    }
}

// Pausing stops the timer and the count of time; continuing goes on from sample 10, and 20 ms more
// reach sample 15.
TEST_F(SimulatorTest, PauseAndContinueResumeFromTheSampleReached) {
    FillCount(100);
    sim->ProgramStart();
    AdvanceManualClock(40);
    sim->UpdateTimerTick();
    sim->ProgramPause();
    EXPECT_EQ(sim->State(), csst_Pause);
    EXPECT_FALSE(sim->UpdateTimerActive());
    // Time passing while paused shows nothing.
    AdvanceManualClock(1000);
    sim->UpdateTimerTick();
    EXPECT_EQ(sim->DataIndex(), 10);
    sim->ProgramContinue();
    EXPECT_TRUE(sim->UpdateTimerActive());
    AdvanceManualClock(20);
    sim->UpdateTimerTick();
    EXPECT_EQ(updates, Range(0, 15));
}

// A step forward runs to the first sample of the next line and pauses there. A step backward runs
// to the first sample of the line before. A step that reaches either end of the samples ends idle
// at 0.
TEST_F(SimulatorTest, StepsEndAtLineBoundariesAndAtTheEnds) {
    // Samples:            0  1  2  3  4  5  6  7  8  9
    const std::vector<int32_t> lines = {1, 1, 1, 2, 2, 3, 3, 3, 4, 4};
    Fill(lines);
    struct Case {
        const char* what;
        bool forward;
        int64_t from; // paused there (0: idle)
        int64_t stopIndex;
        std::vector<int64_t> updates;
        TCNCSimulatorState state;
        int64_t index;
    };
    const Case cases[] = {
        {"forward from idle", true, 0, 3, {0, 1, 2, 3}, csst_Pause, 3},
        {"forward to the next line", true, 3, 5, {4, 5}, csst_Pause, 5},
        {"forward inside the last line", true, 8, 9, {9}, csst_Idle, 0},
        {"forward from the last sample", true, 9, 9, {}, csst_Idle, 0},
        {"backward to the line before", false, 6, 3, {5, 4, 3}, csst_Pause, 3},
        {"backward into the first line", false, 4, 0, {3, 2, 1}, csst_Idle, 0},
        {"backward inside the first line", false, 2, 1, {1}, csst_Idle, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->ProgramStop();
        PauseAt(c.from);
        if (c.forward)
            sim->ProgramStepForward();
        else
            sim->ProgramStepBackward();
        ASSERT_EQ(sim->State(), csst_Run);
        EXPECT_EQ(sim->StepState(), c.forward ? csss_Forward : csss_Backward);
        EXPECT_EQ(sim->StepStopIndex(), c.stopIndex);
        // At most 100 ticks of 4 ms, one sample each, which is enough for any step over ten
        // samples.
        for (int i = 0; i < 100 && sim->State() == csst_Run; ++i) {
            AdvanceManualClock(4);
            sim->UpdateTimerTick();
        }
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(sim->State(), c.state);
        EXPECT_EQ(sim->DataIndex(), c.index);
        EXPECT_EQ(sim->StepState(), csss_None);
        EXPECT_FALSE(sim->UpdateTimerActive());
    }
}

// Each entry gives what FindNextLineStart and FindPrevLineStart return from that index; -1 means
// there is none, and an empty store gives -1 from any index.
TEST_F(SimulatorTest, LineStartSearchesFollowTheirWalks) {
    // Samples:                0  1  2  3  4  5  6  7
    const std::vector<int32_t> lines = {7, 8, 8, 9, 9, 9, 5, 5};
    Fill(lines);
    struct Case {
        int64_t index;
        int64_t next;
        int64_t prev;
    };
    // Samples 0 and 1 are never looked at by the backward walk: from 4 it ends on 0
    // although sample 0 belongs to line 7.
    const Case cases[] = {{-1, -1, -1}, {0, 1, -1}, {1, 3, 1}, {2, 3, 1},  {3, 6, 0},
                          {4, 6, 0},    {6, 7, 3},  {7, 7, 3}, {8, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(sim->FindNextLineStart(c.index), c.next);
        EXPECT_EQ(sim->FindPrevLineStart(c.index), c.prev);
    }
    sim->Clear();
    EXPECT_EQ(sim->FindNextLineStart(0), -1);
    EXPECT_EQ(sim->FindPrevLineStart(0), -1);
}

TEST_F(SimulatorTest, PlaceAndPauseToLineEndsOnTheLastSampleOfTheLastRun) {
    // Samples:                0  1  2  3  4  5  6  7
    const std::vector<int32_t> lines = {1, 1, 2, 2, 1, 1, 1, 3};
    Fill(lines);
    std::vector<int32_t> shownLines;
    sim->SetOnSimulatorUpdatePositions(
        [&](TCNCSimulatorManager*, const TCNCSimulatorAxesInfo& Info) { shownLines.push_back(Info.Line()); });
    sim->ProgramStart();
    sim->ProgramPlaceAndPauseToLine(1);
    EXPECT_EQ(updates, (std::vector<int64_t>{0, 1, 4, 5, 6}));
    EXPECT_EQ(shownLines, (std::vector<int32_t>{1, 1, 1, 1, 1}));
    EXPECT_EQ(sim->State(), csst_Pause);
    EXPECT_EQ(sim->DataIndex(), 6);
    EXPECT_FALSE(sim->UpdateTimerActive());
    ExpectSample(sim->AxesInfo(), 6, 1);

    // A line without samples changes nothing.
    updates.clear();
    sim->ProgramPlaceAndPauseToLine(9);
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(sim->State(), csst_Pause);
    EXPECT_EQ(sim->DataIndex(), 6);
}

// Which controls are available depends on the state, the index and whether there is data: an empty
// store allows nothing, and backward stepping needs a paused index above 0.
TEST_F(SimulatorTest, AvailabilityFollowsStateIndexAndData) {
    struct Case {
        const char* what;
        bool data;
        TCNCSimulatorState state;
        int64_t index;
        bool start, pause, cont, stop, forward, backward;
    };
    const Case cases[] = {
        {"empty", false, csst_Idle, 0, false, false, false, false, false, false},
        {"idle", true, csst_Idle, 0, true, false, false, false, true, false},
        {"running", true, csst_Run, 0, false, true, false, true, false, false},
        {"paused", true, csst_Pause, 5, false, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->Clear();
        if (c.data)
            FillCount(20);
        if (c.state == csst_Run)
            sim->ProgramStart();
        if (c.state == csst_Pause)
            PauseAt(c.index);
        ASSERT_EQ(sim->State(), c.state);
        EXPECT_EQ(sim->CanProgramStart(), c.start);
        EXPECT_EQ(sim->CanProgramPause(), c.pause);
        EXPECT_EQ(sim->CanProgramContinue(), c.cont);
        EXPECT_EQ(sim->CanProgramStop(), c.stop);
        EXPECT_EQ(sim->CanProgramStepForward(), c.forward);
        EXPECT_EQ(sim->CanProgramStepBackward(), c.backward);
    }
}

// Clear drops the samples, the state and the compiler flag, but keeps the option flag and the
// speed; track 30 still gives a factor of 1 + 30 / 10 = 4.
TEST_F(SimulatorTest, ClearWhilePausedKeepsTheOptionAndTheSpeed) {
    FillCount(50);
    sim->SetSpeedTrack(30);
    PauseAt(25);
    sim->SetDisabledByCompilator(true);
    sim->SetDisabledByOption(true);
    sim->Clear();
    EXPECT_EQ(sim->State(), csst_Idle);
    EXPECT_EQ(sim->DataIndex(), 0);
    EXPECT_EQ(sim->PlotDataCount(), 0);
    EXPECT_EQ(sim->Size(), 0);
    EXPECT_EQ(sim->BytesAllocated(), 0);
    EXPECT_FALSE(sim->HasLineSimlationInfo(1));
    EXPECT_FALSE(sim->DisabledByCompilator());
    EXPECT_TRUE(sim->DisabledByOption());
    EXPECT_EQ(sim->DataStatus(), cses_DisabledByOption);
    EXPECT_EQ(sim->SpeedTrack(), 30);
    EXPECT_DOUBLE_EQ(sim->SpeedFactor(), 4.0);
}

// Either flag makes Add answer false and store nothing; when both are set the status reports the
// option. Each stored sample counts 140 bytes.
TEST_F(SimulatorTest, AddWhileDisabledAnswersFalseAndStoresNothing) {
    struct Case {
        bool option;
        bool compiler;
        bool added;
        TCNCSimulatorDataStatus status;
    };
    const Case cases[] = {{true, false, false, cses_DisabledByOption},
                          {false, true, false, cses_DisabledByCompiler},
                          {true, true, false, cses_DisabledByOption},
                          {false, false, true, cses_HasData}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.option << c.compiler);
        // The option is switched off before Clear so that every case starts from the Empty status.
        sim->SetDisabledByOption(false);
        sim->Clear();
        EXPECT_EQ(sim->DataStatus(), cses_Empty);
        sim->SetDisabledByOption(c.option);
        sim->SetDisabledByCompilator(c.compiler);
        EXPECT_EQ(SampleValues::For(0, 3).AddTo(*sim, 0), c.added);
        EXPECT_EQ(sim->PlotDataCount(), c.added ? 1 : 0);
        EXPECT_EQ(sim->Size(), c.added ? 140 : 0);
        EXPECT_EQ(sim->HasLineSimlationInfo(3), c.added);
        EXPECT_EQ(sim->DataStatus(), c.status);
    }
}

// `field` indexes the stored sample's Data. Positions are truncated, velocity rounds ties to even
// (2.5 to 2, -3.5 to -4) and the feed rounds (99.51 to 100). NaN, infinity, or a value whose
// conversion leaves int32 refuses the whole sample, so nothing is stored and the line stays
// unmarked.
TEST_F(SimulatorTest, AddConvertsOrRefusesEachValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<void(SampleValues&)> change;
        bool added;
        int field; // of the stored sample
        int32_t value;
    };
    const Case cases[] = {
        {"position truncated", [](SampleValues& v) { v.position.Y() = -7.99; }, true, 7, -7},
        {"largest position", [](SampleValues& v) { v.position.X() = 2147483647.9; }, true, 6, 2147483647},
        {"smallest position", [](SampleValues& v) { v.tcp.Z() = -2147483648.9; }, true, 32, -2147483647 - 1},
        {"velocity tie to even down", [](SampleValues& v) { v.velocity.Z() = 2.5; }, true, 20, 2},
        {"velocity tie to even up", [](SampleValues& v) { v.velocity.Z() = -3.5; }, true, 20, -4},
        {"feed rounded", [](SampleValues& v) { v.feed = 99.51; }, true, 34, 100},
        {"NaN velocity", [&](SampleValues& v) { v.velocity.B() = nan; }, false, 0, 0},
        {"NaN TCP velocity", [&](SampleValues& v) { v.tcpVelocity = nan; }, false, 0, 0},
        {"infinite position", [&](SampleValues& v) { v.position.C() = inf; }, false, 0, 0},
        {"infinite offset", [&](SampleValues& v) { v.offset.A() = -inf; }, false, 0, 0},
        {"TCP beyond 32 bits", [](SampleValues& v) { v.tcp.X() = 2147483648.0; }, false, 0, 0},
        {"feed rounding beyond 32 bits", [](SampleValues& v) { v.feed = -2147483648.5001; }, false, 0, 0},
        {"acceleration beyond 32 bits", [](SampleValues& v) { v.acceleration.A() = 1e12; }, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->Clear();
        SampleValues v = SampleValues::For(0, 1);
        c.change(v);
        EXPECT_EQ(v.AddTo(*sim, 0), c.added);
        EXPECT_EQ(sim->PlotDataCount(), c.added ? 1 : 0);
        EXPECT_EQ(sim->HasLineSimlationInfo(1), c.added);
        if (c.added) {
            EXPECT_EQ(sim->PlotData(0).Data[size_t(c.field)], c.value);
        }
    }
}

TEST_F(SimulatorTest, LinesMarkTheLineSetButANegativeLineIsOnlyKept) {
    Fill({0, -1, -1, 5, -1, 5, 70000});
    EXPECT_EQ(sim->PlotDataCount(), 7);
    struct Case {
        int32_t line;
        bool marked;
    };
    const Case cases[] = {{0, true},  {-1, false},   {1, false},    {5, true},
                          {6, false}, {70000, true}, {70001, false}};
    for (const Case& c : cases)
        EXPECT_EQ(sim->HasLineSimlationInfo(c.line), c.marked) << c.line;
    ExpectSample(sim->PlotData(1), 1, -1);
    ExpectSample(sim->PlotData(4), 4, -1);
}

TEST_F(SimulatorTest, ReadsAcrossAChunkBoundaryReturnTheirSamples) {
    // Small chunks: the records of the samples fill several.
    sim = std::make_unique<TCNCSimulatorManager>(2 * 140);
    // Three whole key intervals and 5 more, so reads land in several key spans and in a partly
    // filled last one.
    const int64_t total = 3 * TCNCSimulatorSampleStore::KeyInterval + 5;
    for (int64_t i = 0; i < total; ++i)
        ASSERT_TRUE(SampleValues::For(i, int32_t(i)).AddTo(*sim, i));
    EXPECT_GT(sim->BytesAllocated(), 2 * 280);
    EXPECT_EQ(sim->Size(), total * 140);
    // Forward, backward and at random: each read gives its own sample.
    std::vector<int64_t> order = Range(0, total - 1);
    for (int64_t i : Range(total - 1, 0))
        order.push_back(i);
    std::mt19937_64 random(3);
    for (int k = 0; k < 200; ++k)
        order.push_back(int64_t(random() % uint64_t(total)));
    for (int64_t i : order)
        ExpectSample(sim->PlotData(i), i, int32_t(i));
    // Reading past either end gives a default sample.
    EXPECT_EQ(sim->PlotData(total), TCNCSimulatorAxesInfo());
    EXPECT_EQ(sim->PlotData(-1), TCNCSimulatorAxesInfo());
}

// Samples whose fields jump anywhere in 32 bits, or stay, or creep.
TCNCSimulatorAxesInfo JumpingSample(std::mt19937_64& Random, const TCNCSimulatorAxesInfo& Before) {
    TCNCSimulatorAxesInfo s = Before;
    // Each field is drawn at random, taken to an int32 limit, moved by -2 to +2, or left as it
    // was.
    for (int32_t& field : s.Data) {
        switch (Random() % 4) {
        case 0:
            field = int32_t(uint32_t(Random()));
            break;
        case 1:
            field = Random() % 2 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
            break;
        case 2:
            field += int32_t(Random() % 5) - 2;
            break;
        default:
            break;
        }
    }
    return s;
}

// For every chunk size, samples with fields that jump read back exactly as added, in any order.
// After SetSize to the current size the store is plain, with the bytes laid out back to back, and
// it still reads the same; Clear frees all memory.
TEST(SimulatorSampleStore, EverySampleReadsAsAddedWhateverItsFieldsDo) {
    struct Case {
        const char* what;
        int64_t chunkBytes;
        int64_t samples;
    };
    const Case cases[] = {
        {"one sample", TCNCSimulatorSampleStore::DefaultChunkBytes, 1},
        {"a whole key and one", 140, TCNCSimulatorSampleStore::KeyInterval + 1},
        {"chunks of the longest record", 140, 700},
        {"larger chunks", 20 * 140, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCNCSimulatorSampleStore store(c.chunkBytes);
        std::mt19937_64 random(11);
        std::vector<TCNCSimulatorAxesInfo> added;
        TCNCSimulatorAxesInfo s;
        for (int64_t i = 0; i < c.samples; ++i) {
            s = JumpingSample(random, s);
            ASSERT_TRUE(store.Add(s));
            added.push_back(s);
        }
        EXPECT_FALSE(store.Plain());
        EXPECT_EQ(store.Count(), c.samples);
        EXPECT_EQ(store.Size(), c.samples * 140);
        // With these chunk sizes, more than 100 samples always need more than one chunk.
        if (c.samples > 100) {
            EXPECT_GT(store.ChunkCount(), 1);
        }
        TCNCSimulatorAxesInfo read;
        for (int64_t i = c.samples - 1; i >= 0; --i) {
            ASSERT_TRUE(store.Read(i, read));
            ASSERT_EQ(read, added[size_t(i)]) << i;
            ASSERT_EQ(store.Line(i), added[size_t(i)].Line()) << i;
        }
        for (int k = 0; k < 300; ++k) {
            const int64_t i = int64_t(random() % uint64_t(c.samples));
            ASSERT_TRUE(store.Read(i, read));
            ASSERT_EQ(read, added[size_t(i)]) << i;
        }
        EXPECT_FALSE(store.Read(c.samples, read));
        // The bytes of the samples back to back hold them as they were.
        ASSERT_TRUE(store.SetSize(store.Size()));
        EXPECT_TRUE(store.Plain());
        for (int64_t i = 0; i < c.samples; ++i) {
            ASSERT_TRUE(store.Read(i, read));
            ASSERT_EQ(read, added[size_t(i)]) << i;
        }
        store.Clear();
        EXPECT_FALSE(store.Plain());
        EXPECT_EQ(store.BytesAllocated(), 0);
    }
}

// 133.3 µm every 4 ms is 33.3 mm/s, which is 2000 mm/min; 33333 is that speed in µm/s. The line
// changes three samples in four.
TEST(SimulatorSampleStore, SamplesOfASteadyMoveHoldLittleMemory) {
    // One sample every 4 ms of a move at 2,000 mm/min along X with Z following a surface,
    // micrometres; a new line every few samples.
    TCNCSimulatorSampleStore store(1000 * 140);
    TCNCSimulatorAxesInfo s;
    const int64_t samples = 200000;
    for (int64_t i = 0; i < samples; ++i) {
        s.Line() = int32_t(i * 4 / 3 + 1);
        s.JointPosition(0) = s.TCPPositionX() = int32_t(i * 133.3);
        s.JointPosition(2) = s.TCPPositionZ() = int32_t(5000 * std::sin(double(i) * 0.0005));
        s.JointVelocity(0) = 33333;
        s.TCPVelocity() = 33333;
        s.ProgrammedFeed() = 33333;
        ASSERT_TRUE(store.Add(s));
    }
    // Below a sixth of the 140 bytes a sample, chunks and whole samples counted.
    EXPECT_LT(store.BytesAllocated() * 6, store.Size());
    TCNCSimulatorAxesInfo read;
    ASSERT_TRUE(store.Read(samples - 1, read));
    EXPECT_EQ(read, s);
}

TEST(SimulatorSampleStore, SizeGrowsWithZerosOrCutsAndNeverChangesTheCount) {
    // Three samples a chunk, so every step crosses chunks.
    TCNCSimulatorSampleStore store(3 * 140 + 100);
    ASSERT_EQ(store.ChunkBytes(), 3 * 140);
    TCNCSimulatorAxesInfo s;
    for (int i = 0; i < 7; ++i) {
        s.Data.fill(i + 1);
        ASSERT_TRUE(store.Add(s));
    }
    TCNCSimulatorAxesInfo zero, read;
    struct Case {
        const char* what;
        int64_t size;
        int64_t chunks;
        std::vector<int> filled; // samples 0..6: their fill value (0: all zero), -1 missing
    };
    // Sizes are in bytes at 140 per sample, and the count stays 7 throughout. Cutting to 701 keeps
    // samples 0–4 (700 bytes) and only part of sample 5, so sample 5 is missing; growing back to
    // 980 brings samples 5 and 6 back as zeros.
    const Case cases[] = {
        {"as added", 980, 3, {1, 2, 3, 4, 5, 6, 7}},
        {"grown", 980 + 700, 4, {1, 2, 3, 4, 5, 6, 7}},
        {"cut inside sample 5", 701, 2, {1, 2, 3, 4, 5, -1, -1}},
        {"cut after sample 4", 700, 2, {1, 2, 3, 4, 5, -1, -1}},
        {"grown again", 980, 3, {1, 2, 3, 4, 5, 0, 0}},
        {"cut to nothing", 0, 0, {-1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store.SetSize(c.size));
        EXPECT_EQ(store.Size(), c.size);
        EXPECT_EQ(store.Count(), 7);
        EXPECT_EQ(store.ChunkCount(), c.chunks);
        for (int i = 0; i < 7; ++i) {
            const bool present = store.Read(i, read);
            EXPECT_EQ(present, c.filled[size_t(i)] >= 0) << i;
            s.Data.fill(std::max(c.filled[size_t(i)], 0));
            EXPECT_EQ(read, present ? s : zero) << i;
        }
    }
    // The next sample goes after the last one counted; the bytes in between read zero.
    s.Data.fill(8);
    ASSERT_TRUE(store.Add(s));
    EXPECT_EQ(store.Count(), 8);
    EXPECT_EQ(store.Size(), 8 * 140);
    ASSERT_TRUE(store.Read(6, read));
    EXPECT_EQ(read, zero);
    ASSERT_TRUE(store.Read(7, read));
    EXPECT_EQ(read, s);
    // A negative size is refused and the size stays as it was.
    EXPECT_FALSE(store.SetSize(-1));
    EXPECT_EQ(store.Size(), 8 * 140);
}

TEST(SimulatorSampleStore, AFailedChunkAllocationRefusesTheSampleAndKeepsTheRest) {
    int chunksLeft = 1;
    // Hands out a chunk while chunksLeft is above zero, then returns null.
    auto allocator = [&](size_t Bytes) -> std::unique_ptr<uint8_t[]> {
        if (chunksLeft == 0)
            return nullptr;
        --chunksLeft;
        return std::make_unique<uint8_t[]>(Bytes);
    };
    TCNCSimulatorManager sim(4 * 140, allocator);
    // The samples whose records fit the one chunk are taken, the next is refused.
    int64_t taken = 0;
    // More than two samples fit one four-sample chunk, which shows they are stored in less than
    // 140 bytes each.
    while (taken < 100 && SampleValues::For(taken, 1).AddTo(sim, taken))
        ++taken;
    ASSERT_GT(taken, 2);
    ASSERT_LT(taken, 100);
    EXPECT_FALSE(SampleValues::For(taken, 2).AddTo(sim, taken));
    EXPECT_EQ(sim.PlotDataCount(), taken);
    EXPECT_EQ(sim.Size(), taken * 140);
    EXPECT_FALSE(sim.HasLineSimlationInfo(2));
    // A growth that cannot be had leaves the size as it was.
    sim.SetSize((taken + 6) * 140);
    EXPECT_EQ(sim.Size(), taken * 140);
    for (int64_t i = 0; i < taken; ++i)
        ExpectSample(sim.PlotData(i), i, 1);
    // Memory again: adding goes on after the last sample.
    chunksLeft = 1;
    EXPECT_TRUE(SampleValues::For(taken, 2).AddTo(sim, taken));
    ExpectSample(sim.PlotData(taken), taken, 2);
    ExpectSample(sim.PlotData(taken - 1), taken - 1, 1);
}

// A reader picks random indices below the current count while the writer adds; a sample whose line
// or feed does not match its index counts as torn.
TEST_F(SimulatorTest, ReadsWhileAnotherThreadAddsSeeWholeSamples) {
    // Small chunks: the chunk table grows (and moves) often while the reader reads.
    sim = std::make_unique<TCNCSimulatorManager>(16 * 140);
    const int64_t total = 60000;
    std::atomic<bool> failed{false};
    std::thread writer([&] {
        for (int64_t i = 0; i < total; ++i)
            if (!SampleValues::For(i, int32_t(i)).AddTo(*sim, i))
                failed = true;
    });
    std::mt19937_64 random(7);
    int64_t torn = 0;
    while (sim->PlotDataCount() < total) {
        const int64_t count = sim->PlotDataCount();
        if (count == 0)
            continue;
        const int64_t i = int64_t(random() % uint64_t(count));
        const TCNCSimulatorAxesInfo s = sim->PlotData(i);
        if (s.Line() != int32_t(i) || s.ProgrammedFeed() != int32_t(7 * i))
            ++torn;
    }
    writer.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(torn, 0);
}

// A stop from another thread sets idle and index 0 at once, but the timer only stops once this
// thread handles its posted events.
TEST_F(SimulatorTest, AStopFromAnotherThreadStopsAtOnceAndTheTimerOnTheMainThread) {
    FillCount(100);
    sim->ProgramStart();
    AdvanceManualClock(40);
    sim->UpdateTimerTick();
    std::thread([&] { sim->ProgramStop(); }).join();
    EXPECT_EQ(sim->State(), csst_Idle);
    EXPECT_EQ(sim->DataIndex(), 0);
    // The timer belongs to this thread: its stop waits here for the event loop.
    EXPECT_TRUE(sim->UpdateTimerActive());
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(sim->UpdateTimerActive());
    // A tick still on its way shows nothing.
    updates.clear();
    AdvanceManualClock(40);
    sim->UpdateTimerTick();
    EXPECT_TRUE(updates.empty());
}

// TakeSamples replaces everything here with the other manager's 150 samples and their line set,
// stops the playback, and empties the source. The begin event sees the old 300 samples and the end
// event the 150 taken.
TEST_F(SimulatorTest, TakenSamplesReadAsIfAddedHereAndLeaveTheirSourceEmpty) {
    // Samples here before (more than taken, other lines) and a paused playback.
    FillCount(300);
    PauseAt(120);
    sim->SetDisabledByCompilator(true);
    TCNCSimulatorManager beside;
    for (int64_t i = 0; i < 150; ++i)
        ASSERT_TRUE(SampleValues::For(i, int32_t(1000 + i / 7)).AddTo(beside, i));
    std::vector<std::string> fired;
    sim->SetOnSimulatorAddBegin(
        [&](TCNCSimulatorManager*) { fired.push_back("begin " + std::to_string(sim->PlotDataCount())); });
    sim->SetOnSimulatorAddEnd(
        [&](TCNCSimulatorManager*) { fired.push_back("end " + std::to_string(sim->PlotDataCount())); });
    sim->TakeSamples(beside);
    EXPECT_EQ(fired, (std::vector<std::string>{"begin 300", "end 150"}));
    EXPECT_EQ(sim->State(), csst_Idle);
    EXPECT_EQ(sim->DataIndex(), 0);
    EXPECT_EQ(sim->DataStatus(), cses_HasData);
    EXPECT_EQ(sim->Size(), 150 * 140);
    for (int64_t i = 0; i < 150; ++i)
        ExpectSample(sim->PlotData(i), i, int32_t(1000 + i / 7));
    EXPECT_EQ(sim->PlotData(150), TCNCSimulatorAxesInfo());
    for (int32_t line : {1, 30, 999, 1022})
        EXPECT_FALSE(sim->HasLineSimlationInfo(line)) << line;
    for (int32_t line : {1000, 1021})
        EXPECT_TRUE(sim->HasLineSimlationInfo(line)) << line;
    // Adding goes on after the taken samples.
    ASSERT_TRUE(SampleValues::For(150, 1021).AddTo(*sim, 150));
    ASSERT_TRUE(SampleValues::For(151, 1040).AddTo(*sim, 151));
    EXPECT_TRUE(sim->HasLineSimlationInfo(1040));
    EXPECT_EQ(sim->FindNextLineStart(147), 151);
    EXPECT_EQ(beside.PlotDataCount(), 0);
    EXPECT_EQ(beside.Size(), 0);
    EXPECT_FALSE(beside.HasLineSimlationInfo(1000));
}

// AddBegin and AddEnd each fire their event once, with the manager as sender.
TEST_F(SimulatorTest, AddBeginAndAddEndFireTheirEvents) {
    std::vector<std::string> fired;
    sim->SetOnSimulatorAddBegin([&](TCNCSimulatorManager* Sender) {
        EXPECT_EQ(Sender, sim.get());
        fired.push_back("begin");
    });
    sim->SetOnSimulatorAddEnd([&](TCNCSimulatorManager*) { fired.push_back("end"); });
    sim->AddBegin();
    FillCount(2);
    sim->AddEnd();
    EXPECT_EQ(fired, (std::vector<std::string>{"begin", "end"}));
}

} // namespace
