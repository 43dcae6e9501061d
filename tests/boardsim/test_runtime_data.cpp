// The board side of a running job's data: probe, input wait and input group
// requests with their acknowledgement, the stop position, the run-invalidation
// counter, the restart approach, the tool measurement and the faults of the
// request exchange. Programs come from our compiler (or are built by hand), the
// machine's clock is stepped by hand and every value is read as the program
// reads it, through the protocol.

#include "MachineFixture.h"

#include <cmath>

using namespace bstest;
using boardsim::MachineState;
using boardsim::ProbeContact;

namespace {

// A compiled command found in a buffer: its id, the transfer block that holds it, and its
// arguments.
struct Cmd {
    int32_t id = 0;
    int block = 0; // transfer block (from 1) holding the command
    std::vector<int32_t> args;
};

// The first command with `code` in a compiled buffer.
Cmd Find(const std::vector<int32_t>& buf, int32_t code) {
    // Reads the buffer command by command. The block is taken from Position() - 1, divided by
    // kWords words per block and counted from 1.
    zccanon::Reader r(buf.data(), buf.size());
    zccanon::Command c;
    while (r.Next(c))
        if (c.code == code)
            return {c.id, int((r.Position() - 1) / kWords) + 1,
                    std::vector<int32_t>(c.args, c.args + c.argc)};
    // No match is a non-fatal failure. The empty Cmd returned has id 0 and block 0, so the test
    // goes on and fails on its own checks.
    ADD_FAILURE() << "no command " << code;
    return {};
}

// BEGIN, the given commands with ids from 2, END.
std::vector<int32_t> Handmade(const std::vector<std::pair<int32_t, std::vector<int32_t>>>& cmds) {
    using namespace zccanon;
    // Each header is made from a code and a length in words, where the length counts the header,
    // the id written twice and the arguments. So a command with six arguments has length 9, and
    // END takes the next id, for example 3 after one command.
    std::vector<int32_t> b = {int32_t(MakeHeader(Begin, 5)), 1, 0, 1, 7};
    int32_t id = 2;
    for (const auto& [code, args] : cmds) {
        b.insert(b.end(), {int32_t(MakeHeader(code, 3 + int(args.size()))), id, id});
        b.insert(b.end(), args.begin(), args.end());
        ++id;
    }
    b.insert(b.end(), {int32_t(MakeHeader(ProgramEnd, 4)), id, id, 2});
    return b;
}

class RuntimeData : public Machine {
public:
    // The request type is the 8-bit field at 22 of monitor word 9, and 0 means no request is
    // showing.
    int RequestType() { return int(Field(Mon(9), 22, 8)); }
    // Rounds of one stream step and `ms` of machine time until a request shows.
    bool RunToRequest(Streamer& s, int ms = 10, int rounds = 3000) {
        // The check runs after each step and before the clock moves, so a request is caught in the
        // round it appears. The defaults allow 3000 rounds of 10 ms, which is 30 s of machine
        // time.
        for (int i = 0; i < rounds; ++i) {
            s.Step();
            if (RequestType() != 0)
                return true;
            m().Advance(ms);
        }
        return false;
    }
    // Stream steps until the board executes command `id` (before any time passes).
    bool RunToCommand(Streamer& s, int32_t id, int rounds = 200) {
        for (int i = 0; i < rounds; ++i) {
            s.Step();
            if (int32_t(Mon(41)) == id)
                return true;
            m().Advance(10);
        }
        return false;
    }
    void Rounds(Streamer& s, int rounds, int ms = 10) {
        for (int i = 0; i < rounds; ++i) {
            s.Step();
            m().Advance(ms);
        }
    }
    // Elements 1 to 6, one per axis, in millimetres, as the stopZ values of the probe cases show.
    std::vector<double> ProbingPosition() { return Doubles("INTFMON.RuntimeDataProbingPosition", 1, 6); }
    double Value() {
        // An empty read becomes NAN, so a missing value fails every comparison instead of indexing
        // past the end.
        auto v = Doubles("INTFMON.RuntimeDataValue");
        return v.empty() ? NAN : v[0];
    }
};

} // namespace

TEST_F(RuntimeData, ProbeTripsAtTheContactOrReachesItsTarget) {
    struct Case {
        const char* what;
        const char* probe;
        ProbeContact contact;
        int value; // the compiler's probe state
        int state; // 2 done, 3 failed
        double stopZ;
    };
    // clang-format off
    const Case cases[] = {
        {"G38.2 trips at the contact",          "G38.2 Z-10", {2, -4000, -1},  1, 2, -4},
        {"G38.2 reaches its target",            "G38.2 Z-10", {-1, 0, -1},    -1, 3, -10},
        {"G38.3 reaches its target, no error",  "G38.3 Z-10", {2, -20000, -1}, -1, 2, -10},
        {"G38.2 already in contact",            "G38.2 Z-10", {2, 1000, -1},  -2, 3, 0},
        {"contact above: side 1",               "G38.2 Z10",  {2, 6000, 1},    1, 2, 6},
        {"G38.4 loses the contact",             "G38.4 Z10",  {2, 3000, -1},   1, 2, 3},
        {"G38.4 keeps the contact to its end",  "G38.4 Z10",  {2, 20000, -1}, -1, 3, 10},
        {"G38.5 never in contact, no error",    "G38.5 Z10",  {-1, 0, -1},    -2, 2, 0},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from a reset machine at the origin with its own contact. The program
        // probes and then moves X to 5 mm, and that move has to wait for the acknowledgement.
        m().Reset();
        m().SetPositions({0, 0, 0, 0, 0, 0});
        // The second contact field is a Z position in micrometres. In the first case -4000 is
        // where the probe trips, at stopZ -4.
        m().SetProbeContact(k.contact);
        const std::vector<int32_t> buf = Compile(std::string("G21 G90\nF600\n") + k.probe + "\nG1 X5\nM2\n");
        const Cmd probe = Find(buf, zccanon::Probe);
        Streamer s(this, buf);
        ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
        ASSERT_TRUE(RunToRequest(s));

        // Type 24 shows both in monitor word 9 and in RuntimeDataRequestType. It names the probe's
        // compiled id, which is also the command being executed.
        EXPECT_EQ(RequestType(), 24);
        EXPECT_EQ(Long("INTFMON.RuntimeDataRequestType"), 24);
        EXPECT_EQ(Long("INTFMON.RuntimeDataCmdId"), probe.id);
        EXPECT_EQ(int32_t(Mon(41)), probe.id);
        EXPECT_EQ(Long("INTFMON.RuntimeDataState"), k.state);
        EXPECT_EQ(Value(), k.value);
        EXPECT_EQ(ProbingPosition(), (std::vector<double>{0, 0, k.stopZ, 0, 0, 0}));
        // Machine positions are in micrometres, so a stop at -4 mm reads -4000.
        EXPECT_EQ(m().Positions()[2], std::llround(k.stopZ * 1000));
        // Bit 16 of monitor word 45 mirrors the machine's probe input.
        EXPECT_EQ(Field(Mon(45), 16, 1), m().ProbeInput() ? 1u : 0u);

        // Held: nothing after the probe runs until the program acknowledges.
        Rounds(s, 100);
        EXPECT_EQ(RequestType(), 24);
        EXPECT_EQ(m().Positions()[0], 0);
        EXPECT_EQ(Long("INTFMON.JobExecutionState"), 1);
        ASSERT_EQ(Write("INTFMON.RuntimeDataRequestType", 24), "w"); // not an acknowledgement
        EXPECT_EQ(Long("INTFMON.RuntimeDataRequestType"), 24);
        // Machine time alone does not release the hold while the type still reads 24.
        m().Advance(100);
        EXPECT_EQ(m().Positions()[0], 0);

        // Writing 0 is the acknowledgement: the type clears in both places, and the rest of the
        // program runs X to 5 mm, which is 5000.
        ASSERT_EQ(Write("INTFMON.RuntimeDataRequestType", 0), "w");
        EXPECT_EQ(RequestType(), 0);
        EXPECT_EQ(Long("INTFMON.RuntimeDataRequestType"), 0);
        ASSERT_TRUE(s.RunUntil(3, 50, 100));
        EXPECT_EQ(m().Positions()[0], 5000);
        EXPECT_EQ(Value(), k.value); // the answer stays readable
    }
}

TEST_F(RuntimeData, ContactPutDuringTheMoveTripsThereOnTheMachineClock) {
    const std::vector<int32_t> buf = Compile("G21 G90\nF600\nG38.2 Z-10\nM2\n"); // 10 um a ms
    Streamer s(this, buf);
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    // The loop runs in 10 ms rounds and stops at the first round where Z is at or below -3000,
    // before any contact exists.
    for (int i = 0; i < 300 && m().Positions()[2] > -3000; ++i) {
        s.Step();
        m().Advance(10);
    }
    const int64_t zAtSet = m().Positions()[2];
    ASSERT_LE(zAtSet, -3000);
    EXPECT_EQ(RequestType(), 0);
    m().SetProbeContact({2, -5000, -1});
    EXPECT_EQ(Field(Mon(45), 16, 1), 0u);
    const int64_t setAt = m().Now();
    ASSERT_TRUE(RunToRequest(s));
    // At 10 um per ms, the remaining way to -5000 takes (5000 + zAtSet) / 10 ms. From -3000 that
    // is 200 ms, and the 10 ms tolerance is one round.
    const int64_t expectedMs = (5000 + zAtSet) / 10;
    EXPECT_NEAR(double(m().Now() - setAt), double(expectedMs), 10.0);
    EXPECT_EQ(m().Positions()[2], -5000);
    EXPECT_EQ(Value(), 1);
    // The input bit, which was 0 before the trip, reads 1 once the probe is in contact.
    EXPECT_EQ(Field(Mon(45), 16, 1), 1u);
}

TEST_F(RuntimeData, InputWaitModesAndTimeOutsOnTheMachineClock) {
    struct Change {
        int atMs; // after the wait began
        int input;
        bool on;
    };
    struct Case {
        const char* what;
        const char* wait;
        bool input3; // input 3 (and 4) before the wait
        std::vector<Change> changes;
        int state; // 2 condition met, 3 timed out
        double value;
        int atMs; // when the request shows, after the wait began
    };
    const Case cases[] = {
        {"high, already on", "M66 P3 L1 Q1", true, {}, 2, 1, 0},
        {"high after 300 ms", "M66 P3 L1 Q1", false, {{300, 3, true}}, 2, 1, 300},
        {"low times out", "M66 P3 L0 Q0.5", true, {}, 3, 1, 500},
        {"rise: the level before the wait does not count",
         "M66 P3 L3 Q1",
         true,
         {{100, 3, false}, {200, 3, true}},
         2,
         1,
         200},
        {"fall of another input does not count",
         "M66 P3 L2 Q0.4",
         true,
         {{100, 4, false}, {150, 4, true}},
         3,
         1,
         400},
        {"fall without a time-out waits as long as it takes",
         "M66 P3 L2",
         true,
         {{2500, 3, false}},
         2,
         0,
         2500},
        {"immediate", "M66 P3 L4 Q1", true, {}, 2, 1, 0},
        {"analog input read at once", "M67 E2 L1 Q1", false, {}, 2, 2.5, 0},
    };
    // Moves run 20 times faster; the waits and their time-outs do not.
    auto st = m().Settings();
    st.speedFactor = 20;
    m().SetSettings(st);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m().Reset();
        // input3 sets inputs 3 and 4 alike, so a change to input 4 alone is a change on the other
        // input.
        m().SetDigitalInput(3, k.input3);
        m().SetDigitalInput(4, k.input3);
        m().SetAnalogInput(2, 2.5);
        const std::vector<int32_t> buf = Compile(std::string("G21 G90\n") + k.wait + "\nG1 X5 F600\nM2\n");
        const Cmd wait = Find(buf, zccanon::InputWait);
        Streamer s(this, buf);
        ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
        // The wait is timed from the round in which its command is being executed.
        ASSERT_TRUE(RunToCommand(s, wait.id));
        int shownAt = -1;
        // Each 10 ms tick first applies the changes due at that time and only then looks for the
        // request, so a change at 200 ms shows at 200. If nothing shows by 3000 ms, shownAt stays
        // -1 and the check fails.
        for (int t = 0; t <= 3000; t += 10) {
            for (const Change& ch : k.changes)
                if (ch.atMs == t)
                    m().SetDigitalInput(ch.input, ch.on);
            if (RequestType() != 0) {
                shownAt = t;
                break;
            }
            EXPECT_EQ(Long("INTFMON.RuntimeDataState"), 1); // busy while waiting
            m().Advance(10);
        }
        EXPECT_EQ(shownAt, k.atMs);
        // Type 48 is the request an input wait raises, with state 2 for a met condition and 3 for
        // a time-out. For example, Q0.5 on a level that never comes gives state 3 at 500 ms.
        EXPECT_EQ(RequestType(), 48);
        EXPECT_EQ(Long("INTFMON.RuntimeDataCmdId"), wait.id);
        EXPECT_EQ(Long("INTFMON.RuntimeDataState"), k.state);
        EXPECT_EQ(Value(), k.value);
        // After the acknowledgement, the G1 X5 runs as in the probe test.
        ASSERT_EQ(Write("INTFMON.RuntimeDataRequestType", 0), "w");
        ASSERT_TRUE(s.RunUntil(3, 50, 100));
        EXPECT_EQ(m().Positions()[0], 5000);
    }
}

TEST_F(RuntimeData, InputGroupAnswersSixteenInputsAtOnce) {
    struct Case {
        const char* what;
        const char* group;
        std::vector<std::pair<int, double>> digital, analog;
        std::vector<double> values;
    };
    // Digital group 1 covers inputs 16 to 31, so 15 and 32 fall outside it, while 16, 18 and 31
    // land at positions 0, 2 and 15. The analog case also sets digital input 0, which must not
    // show among its values.
    const Case cases[] = {
        {"digital group 1: inputs 16 to 31",
         "M166 P1",
         {{15, 1}, {16, 1}, {18, 1}, {31, 1}, {32, 1}},
         {},
         {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"analog group 0",
         "M167 E0",
         {{0, 1}},
         {{0, 1.5}, {7, -2.25}, {15, 9}},
         {1.5, 0, 0, 0, 0, 0, 0, -2.25, 0, 0, 0, 0, 0, 0, 0, 9}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m().Reset();
        for (const auto& [i, v] : k.digital)
            m().SetDigitalInput(i, v != 0);
        for (const auto& [i, v] : k.analog)
            m().SetAnalogInput(i, v);
        const std::vector<int32_t> buf = Compile(std::string("G21 G90\n") + k.group + "\nM2\n");
        const Cmd group = Find(buf, zccanon::InputGroup);
        Streamer s(this, buf);
        ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
        ASSERT_TRUE(RunToRequest(s));
        // An input group answers at once with type 66 and state 2, with its sixteen values in
        // elements 1 to 16 of RuntimeDataValues.
        EXPECT_EQ(RequestType(), 66);
        EXPECT_EQ(Long("INTFMON.RuntimeDataCmdId"), group.id);
        EXPECT_EQ(Long("INTFMON.RuntimeDataState"), 2);
        EXPECT_EQ(Doubles("INTFMON.RuntimeDataValues", 1, 16), k.values);
        ASSERT_EQ(Write("INTFMON.RuntimeDataRequestType", 0), "w");
        ASSERT_TRUE(s.RunUntil(3, 50, 100));
    }
}

// The compiler stops at the request, so the blocks after it arrive only once the
// program has the answer: the board asks for them after the acknowledgement.
TEST_F(RuntimeData, BlocksAfterTheRequestArriveAfterTheAcknowledgement) {
    std::string text = "G21 G90\nF600\nG38.2 Z-10\n";
    // Forty moves make the program longer than the block holding the probe, so some blocks lie
    // after the request.
    for (int i = 1; i <= 40; ++i)
        text += "G1 X" + std::to_string(i % 7) + " Y" + std::to_string(i % 5) + "\n";
    text += "G0 X12.5 Y-3\nM2\n";
    const std::vector<int32_t> buf = Compile(text);
    const Cmd probe = Find(buf, zccanon::Probe);
    Streamer s(this, buf);
    ASSERT_GT(s.Blocks(), probe.block);
    s.announced = probe.block; // as compiled up to the request
    m().SetProbeContact({2, -2000, -1});
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    ASSERT_TRUE(RunToRequest(s));
    // The board has taken blocks up to the probe's block and no further.
    EXPECT_EQ(Long("IMED.OutputBlockIndex"), probe.block);
    EXPECT_EQ(Field(Mon(45), 6, 1), 0u); // holding for the answer, not for a block

    ASSERT_EQ(Write("INTFMON.RuntimeDataRequestType", 0), "w");
    Rounds(s, 20);
    EXPECT_EQ(Field(Mon(45), 6, 1), 1u); // now waiting for the next block
    EXPECT_EQ(Long("IMED.InputBlockIndex"), probe.block);
    // The probe tripped at its contact, -2 mm.
    EXPECT_EQ(m().Positions()[2], -2000);

    s.announced = s.Blocks(); // the next step compiled the rest
    // Writing the new total tells the board that more blocks exist. The last move ends at X 12.5
    // mm and Y -3 mm, which are 12500 and -3000.
    ASSERT_EQ(Write("IMED.TotalBlocks", s.announced), "w");
    ASSERT_TRUE(s.RunUntil(3));
    EXPECT_EQ(Long("IMED.OutputBlockIndex"), s.Blocks());
    EXPECT_EQ(m().Positions()[0], 12500);
    EXPECT_EQ(m().Positions()[1], -3000);
}

TEST_F(RuntimeData, EveryStopWritesTheLastStopPosition) {
    struct Case {
        const char* what;
        void (*stop)(RuntimeData&);
    };
    // In the silent-link case the clock moves past linkTimeoutMs with no request at all in
    // between.
    const Case cases[] = {
        {"StopJob", [](RuntimeData& t) { ASSERT_EQ(t.Write("INTFMON.StopJob", 1), "w"); }},
        {"alarm", [](RuntimeData& t) { t.m().RaiseAlarm(); }},
        {"silent link", [](RuntimeData& t) { t.m().Advance(t.m().Settings().linkTimeoutMs + 100); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Alarms are reset first, because the alarm case leaves the machine in alarm for the case
        // after it.
        ASSERT_EQ(Write("INTFMON.ResetAlarms", 1), "w");
        m().Reset();
        m().SetPositions({0, 1500, -2500, 0, 0, 0});
        // Setting -1 everywhere means a stop that writes nothing leaves values that cannot match
        // the stopped position.
        emu.board().SetValues("INTFMON.LastStopPosition", std::vector<double>(6, -1.0));
        Streamer s(this, LongMove()); // X to 100 mm at 10 mm/s
        ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
        Rounds(s, 30);
        k.stop(*this);
        EXPECT_NE(m().State(), MachineState::Run);
        EXPECT_EQ(Long("INTFMON.JobExecutionState"), 2);
        // The stop came mid-move: X lies between 0 and 100 mm, and Y has already left 1.5 mm.
        const auto at = m().Positions();
        EXPECT_GT(at[0], 0);
        EXPECT_LT(at[0], 100000);
        EXPECT_NE(at[1], 1500); // on the way to Y0 Z0 too
        const std::vector<double> stop = Doubles("INTFMON.LastStopPosition", 1, 6);
        ASSERT_EQ(stop.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(stop[i], double(at[i]), 0.5) << i; // micrometres, not rounded
        m().Advance(1000);
        EXPECT_EQ(m().Positions(), at); // the retract moves nothing
    }
}

TEST_F(RuntimeData, RunInvalidationCounterCountsInThreeBits) {
    // others keeps every bit of monitor word 9 outside bits 4 to 6, the counter's field, so each
    // raise is checked to change only the counter.
    const uint32_t others = Mon(9) & ~(7u << 4);
    std::vector<int> seen;
    for (int i = 0; i < 9; ++i) {
        m().RaiseRunInvalidation();
        seen.push_back(int(Field(Mon(9), 4, 3)));
        EXPECT_EQ(Mon(9) & ~(7u << 4), others);
    }
    // Nine raises wrap the three-bit counter once: after 7 it goes back to 0, and 9 mod 8 leaves
    // 1.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
    EXPECT_EQ(m().RunInvalidation(), 1);
}

TEST_F(RuntimeData, RestartMoveApproachesInTwoLegs) {
    struct Case {
        const char* what;
        std::array<int64_t, 6> from;
        std::vector<int32_t> to;
        bool zFirst;
    };
    // From Z 10 mm down to 0, the other axes move first; from Z 0 up to 5 mm, Z moves first.
    const Case cases[] = {
        {"down: the other axes first, Z last", {0, 0, 10000, 0, 0, 0}, {20000, 10000, 0, 0, 0, 0}, false},
        {"up: Z first", {0, 0, 0, 0, 0, 0}, {20000, -10000, 5000, 0, 0, 0}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m().Reset();
        m().SetPositions(k.from);
        Streamer s(this, Handmade({{zccanon::RestartMove, k.to}}));
        ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
        int moved = 0;
        // The loop runs up to 200 rounds of 5 ms and ends once the job state reads 3.
        for (int i = 0; i < 200 && Long("INTFMON.JobExecutionState") != 3; ++i) {
            s.Step();
            m().Advance(5);
            const auto p = m().Positions();
            const bool zMoved = p[2] != k.from[2];
            const bool xyMoved = p[0] != k.from[0] || p[1] != k.from[1];
            // With Z first, whenever X or Y has moved, Z must already be at its target.
            if (k.zFirst && xyMoved) {
                EXPECT_EQ(p[2], k.to[2]) << p[0];
            }
            // With Z last, Z may move only once both X and Y are at their targets.
            if (!k.zFirst && zMoved) {
                EXPECT_TRUE(p[0] == k.to[0] && p[1] == k.to[1]) << p[2];
            }
            moved += (zMoved != xyMoved) ? 1 : 0; // seen on one leg alone
        }
        EXPECT_EQ(Long("INTFMON.JobExecutionState"), 3);
        EXPECT_GT(moved, 0);
        const auto p = m().Positions();
        // The end position must equal the target, compared as 32-bit values.
        EXPECT_EQ(std::vector<int32_t>(p.begin(), p.end()), k.to);
    }
}

TEST_F(RuntimeData, ToolMeasurementTakesItsTimeAndRecordsTheTool) {
    auto st = m().Settings();
    // A measurement of 300 ms: at 290 ms the job is still running command 2, the only command
    // Handmade made, and another 20 ms plus endHoldMs ends the job.
    st.toolMeasureMs = 300;
    m().SetSettings(st);
    m().SetPositions({1000, 2000, 3000, 0, 0, 0});
    Streamer s(this, Handmade({{zccanon::ToolMeasure, {7}}}));
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    ASSERT_TRUE(RunToCommand(s, 2));
    // Tool 7, the command's only argument, is recorded as soon as the command runs.
    EXPECT_EQ(m().MeasuredTools(), (std::vector<int32_t>{7}));
    m().Advance(290);
    EXPECT_EQ(Long("INTFMON.JobExecutionState"), 1);
    EXPECT_EQ(int32_t(Mon(41)), 2);
    m().Advance(20 + st.endHoldMs);
    EXPECT_EQ(Long("INTFMON.JobExecutionState"), 3);
    // Measuring leaves the axes where they were.
    EXPECT_EQ(m().Positions(), (std::array<int64_t, 6>{1000, 2000, 3000, 0, 0, 0}));
}

// Our compiler and the board agree on the probe's answer: the compile stops at
// the probe, the board's state value and position (millimetres) go back as D01
// to D07, and the next compile moves relative to the probed point (#5713).
TEST_F(RuntimeData, CompilerTakesTheBoardsProbeAnswer) {
    struct ExternalData {
        // Turns the compiler's external data handling on for this test, and the setter must return
        // 0.
        ExternalData() { EXPECT_EQ(Set("1"), 0); }
        ~ExternalData() { Set("0"); } // the compiler keeps its options between tests
        static int32_t Set(const char* v) {
            return ZelvaneCncCompilerSetParameter("enable_external_data_handling", ZC_KIND_BOOL, v);
        }
    } externalData;
    const std::string program = "G21 G90\nF600\nG38.2 Z-10\nG0 Z[#5713 + 1]\nG1 X5\nM2\n";
    const std::vector<int32_t> upToProbe = Compile(program, 100);
    int32_t id = 0, kind = 0, line = 0, block = 0;
    // The compile stopped at the probe. The compiler reports the request's id, kind, line and
    // block, and kind 24 matches the board's probe request type.
    ASSERT_EQ(ZelvaneCncCompilerGetExternalDataRequestInfo(&id, &kind, &line, &block), 0);
    EXPECT_EQ(kind, 24);

    Streamer s(this, upToProbe);
    // The partial buffer ends one block past the reported block number.
    EXPECT_EQ(s.Blocks(), block + 1);
    m().SetProbeContact({2, -4000, -1});
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    ASSERT_TRUE(RunToRequest(s));
    ASSERT_EQ(RequestType(), kind);
    ASSERT_EQ(Long("INTFMON.RuntimeDataCmdId"), id);
    // The answer carries the probe's value in d[0] and the six probed coordinates in d[1] to d[6].
    RuntimeAnswer answer{id, kind, {}};
    answer.d[0] = Value();
    const std::vector<double> at = ProbingPosition();
    ASSERT_EQ(at.size(), 6u);
    std::copy(at.begin(), at.end(), answer.d.begin() + 1);
    ASSERT_EQ(Write("INTFMON.RuntimeDataRequestType", 0), "w");

    // Compiling again with the answer gives the whole program. Its start must equal what was
    // already streamed, because the board already holds those blocks.
    const std::vector<int32_t> whole = Compile(program, 0, {answer});
    ASSERT_GT(whole.size(), upToProbe.size());
    EXPECT_TRUE(std::equal(upToProbe.begin(), upToProbe.end(), whole.begin())); // the sent part stays
    s.buf = whole;
    // Announcing every block and writing the total lets the board fetch the rest. #5713 is then
    // the probed Z of -4 mm.
    s.announced = s.Blocks();
    ASSERT_EQ(Write("IMED.TotalBlocks", s.announced), "w");
    ASSERT_TRUE(s.RunUntil(3));
    EXPECT_EQ(m().Positions()[2], -3000); // 1 mm above the probed point
    EXPECT_EQ(m().Positions()[0], 5000);
}

// ---------------------------------------------------------------- faults

TEST_F(RuntimeData, WrongCommandIdAndHeldStateShowWhileSwitchedOn) {
    const std::vector<int32_t> buf = Compile("G21 G90\nM66 P3 L4\nM2\n");
    const Cmd wait = Find(buf, zccanon::InputWait);
    auto f = m().Faults();
    // The id fault shifts only the shown RuntimeDataCmdId, by 5. The hold fault keeps the state at
    // 1, busy.
    f.requestCmdIdOffset = 5;
    f.holdRequestState = true;
    m().SetFaults(f);
    Streamer s(this, buf);
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    ASSERT_TRUE(RunToRequest(s));
    EXPECT_EQ(Long("INTFMON.RuntimeDataCmdId"), wait.id + 5);
    EXPECT_EQ(int32_t(Mon(41)), wait.id); // the command in execution is the real one
    EXPECT_EQ(Long("INTFMON.RuntimeDataState"), 1);
    Rounds(s, 50);
    EXPECT_EQ(Long("INTFMON.RuntimeDataState"), 1); // held: the program never serves it

    // Clearing the faults shows the true values at once: the real id, state 2 for the immediate L4
    // wait, and type 48 still pending.
    m().SetFaults(boardsim::MachineFaults{});
    EXPECT_EQ(Long("INTFMON.RuntimeDataCmdId"), wait.id);
    EXPECT_EQ(Long("INTFMON.RuntimeDataState"), 2);
    EXPECT_EQ(RequestType(), 48);
}

TEST_F(RuntimeData, RequestRaisedWhileNothingIsAwaitedHoldsUntilStopped) {
    Streamer s(this, LongMove());
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    Rounds(s, 10);
    ASSERT_EQ(m().State(), MachineState::Run);
    boardsim::DataRequest r;
    r.type = 48;
    r.cmdId = 99;
    r.state = 2;
    r.value = 1.5;
    // The request is raised by hand while the job runs a move and is waiting for nothing. It shows
    // at once with the given fields.
    m().RaiseDataRequest(r);
    EXPECT_EQ(RequestType(), 48);
    EXPECT_EQ(Long("INTFMON.RuntimeDataRequestType"), 48);
    EXPECT_EQ(Long("INTFMON.RuntimeDataCmdId"), 99);
    EXPECT_EQ(Long("INTFMON.RuntimeDataState"), 2);
    EXPECT_EQ(Value(), 1.5);
    // The move under way ends; the end command waits behind the request.
    Rounds(s, 1200);
    // 1200 rounds of 10 ms make 12 s, which covers the 10 s the 100 mm move takes at 10 mm/s.
    EXPECT_EQ(m().Positions()[0], 100000);
    EXPECT_EQ(Long("INTFMON.JobExecutionState"), 1);
    // The program's answer to it: stop the job, which drops the request.
    ASSERT_EQ(Write("INTFMON.StopJob", 1), "w");
    EXPECT_EQ(RequestType(), 0);
    EXPECT_EQ(Long("INTFMON.RuntimeDataRequestType"), 0);
    EXPECT_EQ(Long("INTFMON.JobExecutionState"), 2);
}

TEST_F(RuntimeData, JobStateThatIgnoresTheProgramsReset) {
    struct Case {
        const char* what;
        bool ignore;
        bool alarm; // an alarm ends the job instead of a stop
    };
    const Case cases[] = {
        {"ignored", true, false},
        {"taken", false, false},
        {"taken in the alarm that ended the job", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m().Reset();
        auto f = m().Faults();
        // With the fault set, the program's write of 0 to the ended state 2 is still answered with
        // w, but the state stays 2.
        f.ignoreJobStateReset = c.ignore;
        m().SetFaults(f);
        Streamer s(this, LongMove());
        ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
        Rounds(s, 5);
        if (c.alarm) {
            m().RaiseAlarm(boardsim::kAlarmEmergency);
            ASSERT_EQ(m().State(), MachineState::Alarm);
        } else {
            ASSERT_EQ(Write("INTFMON.StopJob", 1), "w");
            // After a stop, the machine needs retractMs to return to idle.
            m().Advance(m().Settings().retractMs);
            ASSERT_EQ(m().State(), MachineState::Idle);
        }
        ASSERT_EQ(Long("INTFMON.JobExecutionState"), 2);
        ASSERT_EQ(Write("INTFMON.JobExecutionState", 0), "w");
        const int expected = c.ignore ? 2 : 0;
        EXPECT_EQ(Long("INTFMON.JobExecutionState"), expected);
        // Bits 7 and 8 of monitor word 9 carry the same job state as the symbol.
        EXPECT_EQ(int(Field(Mon(9), 7, 2)), expected);
    }
}

TEST_F(RuntimeData, WindowRequestShowsUntilAcknowledgedOrStopped) {
    struct Case {
        const char* what;
        bool media;
        int windowType;
        int bit;           // of monitor word 45
        bool showsCommand; // "RuntimeDataCmdId" names the window's command
        bool stopClears;   // else the program's 2 clears it
    };
    const Case cases[] = {
        {"message with several inputs", false, 100, 18, true, false},
        {"media with one input", true, 3, 17, true, false},
        {"message without input, job stopped", false, 1, 18, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m().Reset();
        const std::string sym = std::string("INTFMON.User") + (k.media ? "Media" : "Message");
        Streamer s(this, LongMove());
        ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
        Rounds(s, 5);
        // -1 marks the command id as unwritten, so the case without a command can show the window
        // request leaves it alone.
        emu.board().SetValue("INTFMON.RuntimeDataCmdId", -1);
        // The request carries its kind, id 4, the window type, an input count of 3 only for type
        // 100, and command 77.
        m().RaiseWindowRequest({k.media, 4, k.windowType, k.windowType == 100 ? 3 : 0, 77});
        EXPECT_EQ(Field(Mon(45), k.bit, 1), 1u);
        // Bits 17 and 18 add up to 35, so 35 - bit is the bit of the other kind.
        EXPECT_EQ(Field(Mon(45), 35 - k.bit, 1), 0u); // not the other kind
        EXPECT_EQ(Long(sym + "ID"), 4);
        EXPECT_EQ(Long(sym + "WindowType"), k.windowType);
        EXPECT_EQ(Long(sym + "InputArgumentsNum"), k.windowType == 100 ? 3 : 0);
        EXPECT_EQ(Long("INTFMON.RuntimeDataCmdId"), k.showsCommand ? 77 : -1);
        EXPECT_EQ(RequestType(), 0); // not a data request

        ASSERT_EQ(Write(sym + "Request", 1), "w"); // not an acknowledgement
        EXPECT_EQ(Field(Mon(45), k.bit, 1), 1u);
        // Depending on the case, a stop or the program's 2 ends the request: the bit clears, the
        // id reads 0 and nothing stays pending.
        ASSERT_EQ(Write(k.stopClears ? "INTFMON.StopJob" : sym + "Request", k.stopClears ? 1 : 2), "w");
        EXPECT_EQ(Field(Mon(45), k.bit, 1), 0u);
        EXPECT_EQ(Long(sym + "ID"), 0);
        EXPECT_EQ(m().PendingWindowRequest(k.media).id, 0);
        ASSERT_EQ(Write(sym + "Done", 1), "w");
    }
}

// A window command of the stream pauses the job at itself and holds what follows until
// the program has both ended the request ("...Done" 1) and continued the job.
TEST_F(RuntimeData, WindowCommandPausesAndHoldsUntilDoneAndContinued) {
    struct Case {
        const char* what;
        bool media;
        int windowType;
        int inputs;
        bool doneFirst; // else "ResumeJob" comes before "...Done"
    };
    const Case cases[] = {
        {"message, done then continued", false, 2, 0, true},
        {"media with inputs, continued then done", true, 100, 3, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m().Reset();
        m().SetPositions({0, 0, 0, 0, 0, 0});
        const std::string sym = std::string("INTFMON.User") + (k.media ? "Media" : "Message");
        const int bit = k.media ? 17 : 18;
        // Command 2 is the window command with id 9, its type and its input count; command 3 is a
        // rapid move to X 5 mm.
        const std::vector<int32_t> buf =
            Handmade({{k.media ? zccanon::UserMedia : zccanon::UserMessage, {9, k.windowType, k.inputs}},
                      {zccanon::Rapid, {5000, 0, 0, 0, 0, 0}}});
        Streamer s(this, buf);
        ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
        ASSERT_TRUE(RunToCommand(s, 2));
        // Five more rounds after the window command starts let the pause show.
        Rounds(s, 5);
        EXPECT_EQ(m().State(), boardsim::MachineState::Pause);
        EXPECT_EQ(Field(Mon(45), 4, 1), 1u) << "the job can continue";
        EXPECT_EQ(Field(Mon(45), bit, 1), 1u);
        EXPECT_EQ(Long(sym + "ID"), 9);
        EXPECT_EQ(Long(sym + "WindowType"), k.windowType);
        EXPECT_EQ(Long(sym + "InputArgumentsNum"), k.inputs);
        // For window type 100, RuntimeDataCmdId names the window command, id 2.
        if (k.windowType == 100) {
            EXPECT_EQ(Long("INTFMON.RuntimeDataCmdId"), 2);
        }

        // Writing 2 ends the request, but the window still holds the job until both Done and
        // ResumeJob arrive, in either order.
        ASSERT_EQ(Write(sym + "Request", 2), "w");
        EXPECT_EQ(Field(Mon(45), bit, 1), 0u);
        EXPECT_EQ(Long(sym + "ID"), 0);
        EXPECT_TRUE(m().WindowHolds(k.media));
        ASSERT_EQ(Write(k.doneFirst ? sym + "Done" : "INTFMON.ResumeJob", 1), "w");
        Rounds(s, 20);
        EXPECT_EQ(m().Positions()[0], 0) << "held until both";
        ASSERT_EQ(Write(k.doneFirst ? "INTFMON.ResumeJob" : sym + "Done", 1), "w");
        // The second of the two writes releases the hold, and the rapid then runs to 5000.
        EXPECT_FALSE(m().WindowHolds(k.media));
        ASSERT_TRUE(s.RunUntil(3));
        EXPECT_EQ(m().Positions()[0], 5000);
    }
}

TEST_F(RuntimeData, WindowFaultsAndAStopThatEndsTheRequest) {
    const std::vector<int32_t> buf =
        Handmade({{zccanon::UserMessage, {4, 0, 0}}, {zccanon::Rapid, {5000, 0, 0, 0, 0, 0}}});
    Streamer s(this, buf);
    boardsim::MachineFaults f;
    // Two faults: the id reads 0 although the request bit is set, and reads of the window type
    // symbol are refused.
    f.windowIdReadsZero = true;
    f.unreadableWindowSymbol = "INTFMON.UserMessageWindowType";
    m().SetFaults(f);
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    ASSERT_TRUE(RunToCommand(s, 2));
    Rounds(s, 5);
    EXPECT_EQ(Field(Mon(45), 18, 1), 1u);
    EXPECT_EQ(Long("INTFMON.UserMessageID"), 0) << "the bit stays, the id reads 0";
    // Read directly through the protocol, the faulted symbol is refused with ?a.
    EXPECT_EQ(Answer(c.Request(ReadRequest(syms.at("INTFMON.UserMessageWindowType")))), "?a");
    m().SetFaults({});
    // With the faults cleared, the real id 4 and window type 0 read back.
    EXPECT_EQ(Long("INTFMON.UserMessageID"), 4);
    EXPECT_EQ(Long("INTFMON.UserMessageWindowType"), 0);

    // A stop ends the request and the hold.
    ASSERT_EQ(Write("INTFMON.StopJob", 1), "w");
    EXPECT_EQ(Field(Mon(45), 18, 1), 0u);
    EXPECT_FALSE(m().WindowHolds(false));
}
