// The machine behind the monitor area, driven with raw requests as the program
// would: monitor words and bits, jobs streamed block by block from a program our
// compiler built, pause block and growing program, job commands, homing, jog and
// the faults of the stream. The machine's clock is stepped by hand.

#include "MachineFixture.h"

#include <cmath>
#include <functional>

using namespace bstest;
using boardsim::Bytes;
using boardsim::MachineState;

namespace {

// The last motion target (X, Y, Z in micrometres) in the first `blocks` blocks.
std::array<int32_t, 3> LastTarget(const std::vector<int32_t>& buf, int blocks) {
    std::array<int32_t, 3> p{};
    // Each block is kWords words. n is capped at the buffer size, so a block count past the end
    // reads the whole buffer.
    std::size_t n = std::min(buf.size(), std::size_t(blocks) * kWords);
    zccanon::Reader r(buf.data(), n);
    zccanon::Command c;
    // The reader stops at n, so commands after the first `blocks` blocks are not seen. Only motion
    // codes update p, and p stays at 0, 0, 0 when there is none.
    while (r.Next(c))
        if (c.code == zccanon::LinearFeed || c.code == zccanon::Rapid || c.code == zccanon::ArcFeed)
            p = {c.args[0], c.args[1], c.args[2]};
    return p;
}

std::string Program() {
    // Enough short moves for several blocks, an arc, then a rapid to the end point.
    std::string p = "G21 G90 G17\nF600\n";
    // X and Y take i mod 7 and i mod 5; for example i = 12 gives G1 X5 Y2. The final rapid ends at
    // X12.5 Y-3 Z2, which the tests read as 12500, -3000 and 2000 micrometres.
    for (int i = 1; i <= 40; ++i)
        p += "G1 X" + std::to_string(i % 7) + " Y" + std::to_string(i % 5) + "\n";
    p += "G1 X10 Y0\nG2 X20 Y0 I5 J0\nG0 X12.5 Y-3 Z2\nM2\n";
    return p;
}

} // namespace

TEST_F(Machine, MonitorWordsAndBitsFollowTheMachine) {
    boardsim::Identity id = emu.board().GetIdentity();
    id.serialNumber = 123456;
    id.partNumber = 7001;
    id.customizationNumber = 42;
    id.customerCode = 99;
    id.hardwareVersion = "AB12";
    id.firmwareOSChecksum = 0xDEADBEEF;
    id.firmwareOSName = "QNXLIKE12"; // nine characters
    id.firmwareOSVersion = 5;
    id.firmwareOSMajorRelease = 6;
    id.firmwareOSMinorRelease = 7;
    id.pldVersion = 8;
    id.pldMajorRelease = 9;
    id.version = 3;
    id.release = 21;
    emu.board().SetIdentity(id);
    // Homing with mask 0x07 below zeroes the first three axes, which is why X, Y and Z read 0
    // while A and C keep 45000 and -90000.
    m().SetPositions({12345, -6789, 1000, 45000, 0, -90000});
    m().SetRequests({true, true, true, true, 5});
    ASSERT_EQ(Write("INTFMON.StartHoming", 0x07, 1), "w");
    m().Advance(1000);
    ASSERT_EQ(WriteFlag("INTFMON.SpindleCW", true), "w");
    ASSERT_EQ(WriteFlag("INTFMON.Flood", true), "w");
    ASSERT_EQ(WriteFlag("INTFMON.PlasmaTorch", true), "w");
    ASSERT_EQ(WriteFlag("INTFMON.THCDisable", true), "w");
    ASSERT_EQ(Answer(c.Request(WriteRequest(syms.at("INTFMON.AuxOutput"), Bytes{1}, 3, 1))), "w");
    // Bit 30 of output word 2 selects jog mode 1, which shows in bits 24 and 25 of word 43.
    ASSERT_EQ(WriteLongs("INTFMON.MonitorI", 2, {int32_t(1u << 30)}), "w"); // jog mode 1
    m().RaiseWarning();

    struct F {
        const char* what;
        int word; // monitor word: block A 0, B 49, C 98, D 147
        int first, bits;
        uint32_t expected;
    };
    // Negative values are read as 32-bit two's complement, as with joint C. Strings are packed
    // first character in the highest byte: "AB12" becomes 0x41423132. The nine-character OS name
    // puts its first character in the low byte of word 152 and the next eight, four to a word, in
    // words 153 and 154. AUX 3 is bit 2 of word 44.
    const F fields[] = {
        {"TCP X", 0, 0, 32, 0}, // homed: X, Y, Z at 0
        {"joint Z", 5, 0, 32, 0},
        {"joint A", 6, 0, 32, 45000},
        {"joint C", 8, 0, 32, uint32_t(-90000)},
        {"JobExecutionState", 9, 7, 2, 0},
        {"AllAxesHomed", 9, 9, 1, 1},
        {"StartAllowed", 9, 11, 1, 1},
        {"SpindleOverrideIsEnabled", 9, 14, 1, 1},
        {"FastOverrideIsEnabled", 9, 15, 1, 1},
        {"FeedOverrideIsEnabled", 9, 16, 1, 1},
        {"FastOverride", 32, 0, 16, 100},
        {"FeedOverride", 32, 16, 16, 100},
        {"JogOverride", 33, 0, 16, 100},
        {"SpindleOverride", 33, 16, 16, 100},
        {"board state idle", 36, 0, 8, 3},
        {"MacroInputIsRequest", 36, 24, 4, 5},
        {"ThereAreAlarmsInBuffer", 36, 30, 1, 0},
        {"ThereAreWarningsInBuffer", 36, 31, 1, 1},
        {"HomingDone", 43, 12, 6, 7},
        {"ActiveJogMode", 43, 24, 2, 1},
        {"PlasmaTorch", 43, 26, 1, 1},
        {"SpindleCW", 43, 28, 1, 1},
        {"SpindleCCW", 43, 29, 1, 0},
        {"Flood", 43, 30, 1, 1},
        {"Mist", 43, 31, 1, 0},
        {"AuxOutput[3]", 44, 0, 32, 0x4},
        {"SyncroState", 45, 0, 4, 0},
        {"JobContinueIsRequest", 45, 5, 1, 1},
        {"ChangeToolIsRequest", 45, 7, 1, 1},
        {"THCControlDisabledState", 45, 11, 1, 1},
        {"JobStartIsRequest", 45, 19, 1, 1},
        {"ResumeIsRequest", 49 + 17, 30, 1, 1},
        {"CustomerID", 49 + 39, 0, 32, 99},
        {"PlasmaPowerOverride", 98, 0, 16, 100},
        {"ThereAreWarningsHistoryInBuffer", 98 + 11, 1, 1, 1},
        {"CncSerialNumber", 147, 0, 32, 123456},
        {"CncPartNumber", 148, 0, 32, 7001},
        {"CncCustomizationNumber", 149, 0, 32, 42},
        {"CncHardwareVersion", 150, 0, 32, 0x41423132},
        {"CncFirmwareOSChecksum", 151, 0, 32, 0xDEADBEEF},
        {"OS name first character", 152, 0, 8, 'Q'},
        {"CncFirmwareOSMinorRelease", 152, 8, 8, 7},
        {"CncFirmwareOSMajorRelease", 152, 16, 8, 6},
        {"CncFirmwareOSVersion", 152, 24, 8, 5},
        {"OS name 2 to 5", 153, 0, 32, 0x4E584C49}, // N X L I
        {"OS name 6 to 9", 154, 0, 32, 0x4B453132}, // K E 1 2
        {"CncPldMajorRelease", 155, 0, 8, 9},
        {"CncPldVersion", 155, 8, 8, 8},
        {"CncApplicationRelease", 156, 0, 16, 21},
        {"CncApplicationVersion", 156, 16, 16, 3},
        {"CncApplicationInterfaceLevel", 157, 0, 16, 12},
    };
    // All four blocks of 49 words are read in one request, so every field is checked against the
    // same snapshot. Element 1 is word 0.
    const std::vector<uint32_t> all = Longs("INTFMON.MonitorO", 1, 196);
    ASSERT_EQ(all.size(), 196u);
    for (const F& f : fields)
        EXPECT_EQ(Field(all[std::size_t(f.word)], f.first, f.bits), f.expected) << f.what;

    // Alarms and warnings clear with their resets; the history stays until its own.
    m().RaiseAlarm();
    // An alarm moves the state byte to 2 and sets bit 30 of word 36. The two resets bring the
    // state back to 3 and clear bits 30 and 31. Bits 0 and 1 of word 109 are the alarm and warning
    // histories. They read 3 after the resets, 2 once the alarm history is reset, and 0 after
    // both.
    EXPECT_EQ(StateByte(), 2);
    EXPECT_EQ(Field(Mon(36), 30, 1), 1u);
    ASSERT_EQ(Write("INTFMON.ResetAlarms", 1), "w");
    ASSERT_EQ(Write("INTFMON.ResetWarnings", 1), "w");
    EXPECT_EQ(StateByte(), 3);
    EXPECT_EQ(Field(Mon(36), 30, 2), 0u);
    EXPECT_EQ(Field(Mon(98 + 11), 0, 2), 3u);
    ASSERT_EQ(Write("INTFMON.ResetAlarmsHistory", 1), "w");
    EXPECT_EQ(Field(Mon(98 + 11), 0, 2), 2u);
    ASSERT_EQ(Write("INTFMON.ResetWarningsHistory", 1), "w");
    EXPECT_EQ(Field(Mon(98 + 11), 0, 2), 0u);
}

TEST_F(Machine, CompiledProgramStreamsBlockByBlockAndEndsWhereTheProgramEnds) {
    Streamer s(this, Compile(Program()));
    ASSERT_GE(s.Blocks(), 3);
    auto settings = m().Settings();
    // speedFactor 20 makes the job run faster. logFrom marks the end of the log, so only this
    // job's entries are compared below.
    settings.speedFactor = 20;
    m().SetSettings(settings);
    const uint64_t logFrom = emu.board().LogEnd();

    ASSERT_EQ(Write("INTFMON.JobExecutionState", 0), "w");
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    EXPECT_EQ(StateByte(), 6);
    EXPECT_EQ(Field(Mon(9), 7, 2), 1u);
    ASSERT_TRUE(s.RunUntil(3));

    EXPECT_EQ(Long("IMED.OutputBlockIndex"), s.Blocks());
    EXPECT_EQ(Mon(49), s.crc); // FileCRC in block B
    EXPECT_EQ(Field(Mon(9), 7, 2), 3u);
    EXPECT_EQ(Field(Mon(9), 17, 1), 1u);
    EXPECT_EQ(StateByte(), 3);
    // The syncro states the streamer saw, in the order it saw them.
    EXPECT_EQ(s.syncroSeen, (std::vector<int>{1, 3, 4, 0}));
    // The end point: X12.5 Y-3 Z2.
    EXPECT_EQ(int32_t(Mon(0)), 12500);
    EXPECT_EQ(int32_t(Mon(1)), -3000);
    EXPECT_EQ(int32_t(Mon(2)), 2000);

    // The program's writes in the order of the hand-shake.
    std::vector<std::string> expected = {"IMED.TotalBlocks", "INTFMON.ISOFileCRC", "IMED.SyncroState"};
    for (int k = 1; k <= s.Blocks(); ++k)
        expected.insert(expected.end(), {"IMED.DataBlock", "IMED.DataBlock", "IMED.OutputBlockIndex"});
    std::vector<std::string> writes;
    for (const auto& e : emu.board().LogSince(logFrom))
        if (e.command == "W" && (e.symbol.rfind("IMED.", 0) == 0 || e.symbol == "INTFMON.ISOFileCRC")) {
            EXPECT_TRUE(e.error.empty()) << e.symbol << " " << e.error;
            writes.push_back(e.symbol);
        }
    EXPECT_EQ(writes, expected);
}

TEST_F(Machine, ZeroTimeModeRunsTheProgramWithoutTimePassing) {
    Streamer s(this, Compile(Program()));
    auto settings = m().Settings();
    settings.zeroTime = true;
    m().SetSettings(settings);
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    ASSERT_TRUE(s.RunUntil(3, 10, 200));
    // Positions are read from the machine itself, in micrometres, with no monitor word in between.
    EXPECT_LE(m().Now(), 200 * 10); // the end hold is the only time that passes
    EXPECT_EQ(m().Positions()[0], 12500);
    EXPECT_EQ(m().Positions()[1], -3000);
    EXPECT_EQ(m().Positions()[2], 2000);
}

TEST_F(Machine, PauseBlockAndGrowingProgramWaitForTheirBlocks) {
    const std::vector<int32_t> program = Compile(Program());
    struct Case {
        const char* what;
        int announced; // block count told at the start
        int pauseBlock;
    };
    // Pause block 2 holds back block 3 after the board has asked for it, so the input index reads
    // 3. An announced count of 2 makes the board stop asking after block 2, so the input index
    // stays 2.
    const Case cases[] = {{"pause block 2", 0, 2}, {"program of 2 blocks that grows", 2, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case restarts from a reset machine, so the second case does not see the first
        // case's stream.
        m().Reset();
        Streamer s(this, program);
        s.announced = k.announced;
        s.pauseBlock = k.pauseBlock;
        ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
        for (int i = 0; i < 400; ++i) {
            s.Step();
            m().Advance(50);
        }
        // Blocks 1 and 2 executed; the board waits for block 3.
        const auto at = LastTarget(program, 2);
        EXPECT_EQ(Long("IMED.OutputBlockIndex"), 2);
        EXPECT_EQ(Long("IMED.InputBlockIndex"), k.pauseBlock ? 3 : 2);
        EXPECT_EQ(Long("INTFMON.JobExecutionState"), 1);
        EXPECT_EQ(Field(Mon(45), 0, 4), 3u);
        EXPECT_EQ(Field(Mon(45), 6, 1), 1u); // waiting for a block
        // Execution stops at the last target of block 2, as LastTarget finds it in the compiled
        // program.
        EXPECT_EQ(int32_t(Mon(0)), at[0]);
        EXPECT_EQ(int32_t(Mon(1)), at[1]);
        // The feed goes on: the pause block lifted, or the count raised.
        s.pauseBlock = 0;
        // The growing program is resumed by writing the full block count to TotalBlocks.
        if (k.announced) {
            s.announced = s.Blocks();
            ASSERT_EQ(Write("IMED.TotalBlocks", s.announced), "w");
        }
        ASSERT_TRUE(s.RunUntil(3));
        EXPECT_EQ(Long("IMED.OutputBlockIndex"), s.Blocks());
        EXPECT_EQ(int32_t(Mon(0)), 12500);
        EXPECT_EQ(int32_t(Mon(1)), -3000);
    }
}

TEST_F(Machine, JobCommandsMoveBetweenRunPauseRetractAndIdle) {
    Streamer s(this, LongMove());
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    for (int i = 0; i < 6; ++i) {
        s.Step();
        m().Advance(50);
    }
    ASSERT_EQ(StateByte(), 6);
    // After six rounds of 50 the job is part way along the long move, neither at its start nor 100
    // mm out.
    const int32_t x1 = int32_t(Mon(0));
    EXPECT_GT(x1, 0);
    EXPECT_LT(x1, 100000);

    ASSERT_EQ(Write("INTFMON.PauseJob", 1), "w");
    EXPECT_EQ(StateByte(), 7);
    EXPECT_EQ(Field(Mon(45), 4, 1), 1u); // JobCanContinue
    const int32_t paused = int32_t(Mon(0));
    m().Advance(500);
    EXPECT_EQ(int32_t(Mon(0)), paused);
    EXPECT_EQ(Long("INTFMON.JobExecutionState"), 1);

    ASSERT_EQ(Write("INTFMON.ResumeJob", 1), "w");
    EXPECT_EQ(StateByte(), 6);
    m().Advance(500); // 600 mm/min: 5 mm in 500 ms
    // 600 mm/min is 10 mm/s, so 500 ms gives exactly 5000 micrometres. The exact match means
    // resuming adds no ramp.
    EXPECT_EQ(int32_t(Mon(0)), paused + 5000);

    ASSERT_EQ(Write("INTFMON.StopJob", 1), "w");
    // A stop moves to state 15 for retractMs, sets JobExecutionState and bits 7 and 8 of word 9 to
    // 2, and clears the syncro field. Only after retractMs is the state back to 3.
    EXPECT_EQ(StateByte(), 15);
    EXPECT_EQ(Long("INTFMON.JobExecutionState"), 2);
    EXPECT_EQ(Field(Mon(9), 7, 2), 2u);
    EXPECT_EQ(Field(Mon(45), 0, 4), 0u);
    m().Advance(m().Settings().retractMs);
    EXPECT_EQ(StateByte(), 3);
    // A stop in idle changes nothing.
    ASSERT_EQ(Write("INTFMON.StopJob", 1), "w");
    EXPECT_EQ(StateByte(), 3);
}

TEST_F(Machine, ProgramStopPausesUntilResumed) {
    Streamer s(this, Compile("G1 X1 F600\nM0\nG1 X2\nM2\n"));
    auto settings = m().Settings();
    settings.zeroTime = true;
    m().SetSettings(settings);
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    for (int i = 0; i < 10; ++i) {
        s.Step();
        m().Advance(10);
    }
    // With zero time, ten rounds reach the M0 after the first move, at X1: the job pauses in state
    // 7 until the resume.
    EXPECT_EQ(StateByte(), 7);
    EXPECT_EQ(int32_t(Mon(0)), 1000);
    ASSERT_EQ(Write("INTFMON.ResumeJob", 1), "w");
    ASSERT_TRUE(s.RunUntil(3, 50, 20));
    EXPECT_EQ(int32_t(Mon(0)), 2000);
}

TEST_F(Machine, HomingHomesTheMaskedAxesAndThenAllowsAStart) {
    auto settings = m().Settings();
    settings.requireHoming = true;
    m().SetSettings(settings);
    m().SetPositions({5000, 6000, 7000, 0, 0, 0});
    EXPECT_EQ(Field(Mon(9), 11, 1), 0u);
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    // With requireHoming set and no axis homed, StartJob is answered "w" but the job does not
    // start: the state stays 3 and no handshake begins.
    EXPECT_EQ(StateByte(), 3); // refused
    EXPECT_EQ(Long("IMED.SyncroState"), 0);

    // Mask 0x03 homes X and Y only, so Z keeps 7000. HomingDone then equals the mask, and neither
    // AllAxesHomed nor StartAllowed is set until Z is homed with 0x04.
    ASSERT_EQ(Write("INTFMON.StartHoming", 0x03, 1), "w");
    EXPECT_EQ(StateByte(), 4);
    m().Advance(settings.homingMs);
    EXPECT_EQ(StateByte(), 3);
    EXPECT_EQ(int32_t(Mon(3)), 0);
    EXPECT_EQ(int32_t(Mon(4)), 0);
    EXPECT_EQ(int32_t(Mon(5)), 7000);
    EXPECT_EQ(Field(Mon(43), 12, 6), 3u);
    EXPECT_EQ(Field(Mon(9), 9, 1), 0u);
    EXPECT_EQ(Field(Mon(9), 11, 1), 0u);

    ASSERT_EQ(Write("INTFMON.StartHoming", 0x04, 1), "w");
    m().Advance(settings.homingMs);
    EXPECT_EQ(Field(Mon(9), 9, 1), 1u);
    EXPECT_EQ(Field(Mon(9), 11, 1), 1u);
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    EXPECT_EQ(StateByte(), 6);
    EXPECT_EQ(Long("IMED.SyncroState"), 1);
}

TEST_F(Machine, JogFromTheOutputArea) {
    struct Case {
        const char* what;
        int bit;          // movement bit of output word 1
        int stopMode;     // 0 full space at release, 1 stop at release
        int32_t distance; // JogDistance
        int32_t interpX;  // interpolated mode 1 with this X distance when not 0
        int holdMs;       // time the bit stays set
        int axis;
        int64_t expectedMove; // micrometres; 1 m/min is 1000 um in 60 ms
    };
    const Case cases[] = {
        {"step Y forward", 3, 0, 100, 0, 1000, 1, 100},
        {"interpolated step X backward", 0, 0, 0, 250, 1000, 0, -250},
        {"continuous Z forward", 5, 0, 0, 0, 600, 2, 10000},
        {"step released early, stop at release", 1, 1, 5000, 0, 120, 0, 2000},
        {"step released early, full space", 1, 0, 5000, 0, 120, 0, 5000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m().SetPositions({0, 0, 0, 0, 0, 0});
        // Words 11 and 12 choose interpolated mode and its X distance. Both are cleared to 0 in
        // cases that do not use it, so one case does not carry into the next.
        ASSERT_EQ(WriteLongs("INTFMON.MonitorI", 11, {k.interpX ? 1 : 0, k.interpX}), "w");
        ASSERT_EQ(WriteLongs("INTFMON.MonitorI", 3, {k.distance}), "w");
        const uint64_t logFrom = emu.board().LogEnd();
        // For example, bit 1 with stop mode 1 gives 0x10000002.
        const int32_t word1 = int32_t((1u << k.bit) | (uint32_t(k.stopMode) << 28));
        ASSERT_EQ(WriteLongs("INTFMON.MonitorI", 2, {word1}), "w");
        EXPECT_EQ(StateByte(), 5);
        m().Advance(k.holdMs);
        // The release keeps the stop-mode bits, so the chosen mode is still in force at the moment
        // of release. The second advance lets the move end.
        ASSERT_EQ(WriteLongs("INTFMON.MonitorI", 2, {int32_t(uint32_t(k.stopMode) << 28)}), "w");
        m().Advance(1000);
        EXPECT_EQ(StateByte(), 3);
        EXPECT_EQ(m().Positions()[std::size_t(k.axis)], k.expectedMove);
        EXPECT_EQ(int32_t(Mon(3 + k.axis)), k.expectedMove);
        // Each write of the output area is logged with its span.
        std::vector<std::pair<int, int>> spans;
        for (const auto& e : emu.board().LogSince(logFrom))
            if (e.command == "W" && e.symbol == "INTFMON.MonitorI")
                spans.emplace_back(e.index, e.count);
        // Only the press and the release come after logFrom, and each writes the single word 2.
        EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{2, 1}, {2, 1}}));
    }
}

TEST_F(Machine, StalledHandshakeNeverAccepts) {
    auto f = m().Faults();
    // Stalled at the first handshake step, the syncro state stays 1 and the board never asks for a
    // block.
    f.stallHandshakeAt = 1;
    m().SetFaults(f);
    Streamer s(this, LongMove());
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    for (int i = 0; i < 20; ++i) {
        s.Step();
        m().Advance(50);
    }
    EXPECT_EQ(Long("IMED.SyncroState"), 1);
    EXPECT_EQ(Long("IMED.InputBlockIndex"), 0);
    EXPECT_EQ(m().BlocksTaken(), 0);
}

TEST_F(Machine, StalledStreamAsksNoFurtherBlock) {
    auto f = m().Faults();
    // Stalled further on, the syncro field reaches 3 but no block index moves.
    f.stallHandshakeAt = 3;
    m().SetFaults(f);
    Streamer s(this, Compile(Program()));
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    for (int i = 0; i < 40; ++i) {
        s.Step();
        m().Advance(50);
    }
    EXPECT_EQ(Field(Mon(45), 0, 4), 3u);
    EXPECT_EQ(Long("IMED.InputBlockIndex"), 0);
    EXPECT_EQ(Long("IMED.OutputBlockIndex"), 0);
}

TEST_F(Machine, OutOfRangeBlockRequestCannotBeConfirmed) {
    Streamer s(this, LongMove()); // one block
    auto f = m().Faults();
    // The board asks for block 2 of a one-block program, so the streamer sends nothing. Block 1
    // written by hand in two spans still cannot be confirmed as index 2.
    f.requestBlockIndex = 2;
    m().SetFaults(f);
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    for (int i = 0; i < 10; ++i) {
        s.Step();
        m().Advance(50);
    }
    EXPECT_EQ(Long("IMED.InputBlockIndex"), 2);
    EXPECT_EQ(Long("IMED.OutputBlockIndex"), 0); // the program sent nothing
    std::vector<int32_t> b = s.Block(1);
    ASSERT_EQ(WriteLongs("IMED.DataBlock", 1, std::vector<int32_t>(b.begin(), b.begin() + 47)), "w");
    ASSERT_EQ(WriteLongs("IMED.DataBlock", 48, std::vector<int32_t>(b.begin() + 47, b.end())), "w");
    EXPECT_EQ(Write("IMED.OutputBlockIndex", 2), "?w");
    EXPECT_EQ(m().BlocksTaken(), 0);
}

TEST_F(Machine, BlockNotWrittenWholeIsRefused) {
    Streamer s(this, LongMove());
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    // The streamer is stepped only until it reaches Send, so it announces and accepts but never
    // writes the block.
    for (int i = 0; i < 3; ++i) { // announce and accept, send nothing yet
        if (s.phase != Streamer::Send)
            s.Step();
        m().Advance(50);
    }
    ASSERT_EQ(Long("IMED.InputBlockIndex"), 1);
    std::vector<int32_t> b = s.Block(1);
    // A value of the wrong length for its span, then only the first half.
    Bytes tooShort;
    // 46 longs are 184 bytes, less than the 188 bytes that a span of 47 elements needs, so the
    // write is refused.
    for (int i = 0; i < 46; ++i)
        tooShort.insert(tooShort.end(), {0, 0, 0, 1});
    EXPECT_EQ(Answer(c.Request(WriteRequest(syms.at("IMED.DataBlock"), tooShort, 1, 47))), "?w");
    ASSERT_EQ(WriteLongs("IMED.DataBlock", 1, std::vector<int32_t>(b.begin(), b.begin() + 47)), "w");
    // Half a block cannot be confirmed. Once the second span, from element 48, is written, the
    // same confirm is accepted.
    EXPECT_EQ(Write("IMED.OutputBlockIndex", 1), "?w");
    EXPECT_EQ(m().BlocksTaken(), 0);
    ASSERT_EQ(WriteLongs("IMED.DataBlock", 48, std::vector<int32_t>(b.begin() + 47, b.end())), "w");
    EXPECT_EQ(Write("IMED.OutputBlockIndex", 1), "w");
    EXPECT_EQ(m().BlocksTaken(), 1);
}

TEST_F(Machine, DroppedLinkStopsTheJobAfterTheTimeOut) {
    Streamer s(this, LongMove());
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    for (int i = 0; i < 6; ++i) {
        s.Step();
        m().Advance(50);
    }
    ASSERT_EQ(m().State(), MachineState::Run);
    // With the link closed, the job runs until linkTimeoutMs has passed: 100 before it the job
    // still runs, 100 after it has stopped. After retractMs it is idle. On reconnect it shows the
    // same state as a stop, JobExecutionState 2 and syncro 0.
    c.Close();
    const int timeout = m().Settings().linkTimeoutMs;
    m().Advance(timeout - 100);
    EXPECT_EQ(m().State(), MachineState::Run);
    m().Advance(200);
    EXPECT_NE(m().State(), MachineState::Run);
    m().Advance(m().Settings().retractMs);
    EXPECT_EQ(m().State(), MachineState::Idle);
    ASSERT_TRUE(c.Connect(emu.port()));
    EXPECT_EQ(Long("INTFMON.JobExecutionState"), 2);
    EXPECT_EQ(Long("IMED.SyncroState"), 0);
}

TEST_F(Machine, ArcFollowsItsCircle) {
    // Clockwise half circle from (0, 0) to (20, 0) about (10, 0): through (10, 10).
    Streamer s(this, Compile("G1 X0 Y0 F600\nG2 X20 Y0 I10 J0\nM2\n"));
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    double highest = -1;
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        s.Step();
        m().Advance(50);
        const auto p = m().Positions();
        // Only points strictly between the arc's ends are checked. There, the distance from the
        // centre (10000, 0) must stay within 2 micrometres of the radius, and a clockwise arc from
        // (0, 0) to (20, 0) keeps Y at 0 or above.
        if (p[0] > 0 && p[0] < 20000) {
            const double r = std::hypot(double(p[0] - 10000), double(p[1]));
            EXPECT_NEAR(r, 10000, 2) << p[0] << " " << p[1];
            EXPECT_GE(p[1], 0);
            highest = std::max(highest, double(p[1]));
        }
        ended = Long("INTFMON.JobExecutionState") == 3;
    }
    ASSERT_TRUE(ended);
    EXPECT_GT(highest, 9900); // 50 ms at 10 mm/s is 0.5 mm of arc
    EXPECT_EQ(m().Positions()[0], 20000);
    EXPECT_EQ(m().Positions()[1], 0);
}

TEST_F(Machine, EveryMoveOutsideAJobChangesTheRunInvalidationCounter) {
    struct Case {
        const char* what;
        std::function<void()> move;
        bool changes;
    };
    const Case cases[] = {
        {"a jog step",
         [this] {
             ASSERT_EQ(WriteLongs("INTFMON.MonitorI", 3, {500}), "w");
             ASSERT_EQ(WriteLongs("INTFMON.MonitorI", 2, {int32_t(1u << 1)}), "w"); // X+
             m().Advance(1000);
             ASSERT_EQ(WriteLongs("INTFMON.MonitorI", 2, {0}), "w");
             m().Advance(100);
         },
         true},
        {"homing",
         [this] {
             ASSERT_EQ(Write("INTFMON.StartHoming", 0x07, 1), "w");
             m().Advance(m().Settings().homingMs + 100);
         },
         true},
        {"a job",
         [this] {
             Streamer s(this, LongMove());
             ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
             ASSERT_TRUE(s.RunUntil(3));
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m().Reset();
        m().SetPositions({1000, 0, 0, 0, 0, 0});
        // Bits 4 to 6 of word 9 hold the counter, and the test asks only whether it changed.
        const uint32_t before = Field(Mon(9), 4, 3);
        // An ASSERT inside a lambda returns only from the lambda, so ASSERT_NO_FATAL_FAILURE is
        // what ends the case when a move's step fails.
        ASSERT_NO_FATAL_FAILURE(k.move());
        EXPECT_EQ(m().State(), MachineState::Idle);
        EXPECT_NE(m().Positions()[0], 1000) << "the axes moved";
        EXPECT_EQ(Field(Mon(9), 4, 3) != before, k.changes);
    }
}
