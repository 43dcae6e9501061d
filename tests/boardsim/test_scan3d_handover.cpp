// The hand-over of a scan's points (the buffer, the numbered blocks and the
// program's acknowledgement), the end of a scan (last line, "StopJob", a silent
// link, an alarm) and the board's scan faults, through the protocol.

#include "ScanFixture.h"

using namespace bstest;
using boardsim::ScanFaults;
using boardsim::ScanSurface;
using boardsim::SurfaceKind;

namespace {

class ScanHandOver : public ScanBoard {
public:
    void SetUp() override {
        ScanBoard::SetUp();
        ASSERT_TRUE(emu.board().SetParamValue("ScanLaserMeasureCenter", 4000));
        ASSERT_TRUE(emu.board().SetParamValue("ScanLaserMaxVelInScanning", 6000));
        ScanSurface f;
        f.kind = SurfaceKind::Plane;
        f.base = -5000;
        f.centerX = f.centerY = 0;
        f.slopeX = 0.25;
        f.slopeY = 0.5;
        SetSurface(f);
        SetTool({0, 0, 0}, 4);
        HomeAt(0, 0, -1000);
    }
    // A laser mapping of 3 lines of 101 nodes (10 µm apart) at 600 mm/min: one
    // node a millisecond, 303 points.
    ScanStart Laser() {
        ScanStart s;
        s.mode = 2;
        s.originZ = -1000;
        s.sizeX = 1000;
        s.sizeY = 200;
        s.precisionX = 10;
        s.precisionY = 100;
        s.feedScanning = 600;
        s.feedRepositioning = 6000;
        return s;
    }
    // Every point of the scan above in order (the plane z = −5000 + x/4 + y/2).
    static std::vector<ScanPoint> LaserPoints(int lines = 3) {
        std::vector<ScanPoint> p;
        for (int i = 0; i < lines; ++i)
            for (int k = 0; k <= 100; ++k) {
                const int32_t x = 10 * (i % 2 == 0 ? k : 100 - k), y = 100 * i;
                p.push_back({x, y, -5000 + x / 4 + y / 2});
            }
        return p;
    }
};

} // namespace

// A block stays until the program acknowledges its number; the next one holds
// as many queued points as fit (14).
TEST_F(ScanHandOver, NextBlockOnlyAfterTheAcknowledgement) {
    Start(Laser());
    m().Advance(5);
    ScanBlock first = Block();
    ASSERT_EQ(first.number, 1);
    ASSERT_GE(first.count, 1);
    // 100 ms later: 100 more points measured, the block unchanged.
    m().Advance(100);
    ScanBlock still = Block();
    EXPECT_EQ(still.number, 1);
    EXPECT_EQ(still.points, first.points);
    EXPECT_GT(still.acquired, first.count + 90);
    // A wrong number is no acknowledgement.
    EXPECT_EQ(Acknowledge(7), "w");
    EXPECT_EQ(Block().number, 1);
    EXPECT_EQ(Acknowledge(1), "w");
    ScanBlock second = Block();
    EXPECT_EQ(second.number, 2);
    EXPECT_EQ(second.count, 14);
    const std::vector<ScanPoint> all = LaserPoints();
    EXPECT_EQ(second.points,
              std::vector<ScanPoint>(all.begin() + first.count, all.begin() + first.count + 14));
    // The rest arrives whole and in order.
    std::vector<ScanPoint> got = first.points;
    got.insert(got.end(), second.points.begin(), second.points.end());
    EXPECT_EQ(Acknowledge(2), "w");
    const Acquired rest = Acquire(3);
    ASSERT_TRUE(rest.ended);
    EXPECT_EQ(rest.numbers.front(), 3);
    got.insert(got.end(), rest.points.begin(), rest.points.end());
    EXPECT_EQ(got, all);
}

// The board drains before it goes idle: the machine stays in the scan state
// after the last line until the last block is acknowledged.
TEST_F(ScanHandOver, StaysInTheScanUntilTheLastBlockIsTaken) {
    Start(Laser());
    m().Advance(2000); // the motion is long over; one block out, the rest queued
    EXPECT_EQ(StateByte(), 10);
    EXPECT_EQ(Block().acquired, 303);
    EXPECT_EQ(Block().number, 1);
    const Acquired a = Acquire(10);
    ASSERT_TRUE(a.ended);
    EXPECT_EQ(a.numbers.front(), 1);
    EXPECT_EQ(a.points, LaserPoints());
    // Full blocks while the queue held enough.
    for (std::size_t i = 1; i + 1 < a.counts.size(); ++i)
        EXPECT_EQ(a.counts[i], 14);
    EXPECT_EQ(Block().error, 0);
}

// A point that finds the buffer full ends the scan with code 5.
TEST_F(ScanHandOver, FullBufferEndsTheScanWithFive) {
    auto st = ScanConfig();
    st.bufferPoints = 40;
    m().SetScanSetup(st);
    Start(Laser());
    for (int i = 0; i < 100 && StateByte() == 10; ++i)
        m().Advance(10);
    EXPECT_EQ(StateByte(), 3);
    const ScanBlock b = Block();
    EXPECT_EQ(b.error, 5);
    EXPECT_EQ(b.number, 1);
    EXPECT_EQ(b.acquired, b.count + 40); // the published block and a full buffer
    // The machine stopped where the point was due, and stays.
    const auto at = m().Positions();
    m().Advance(500);
    EXPECT_EQ(m().Positions(), at);
    EXPECT_EQ(Block().error, 5);
}

// "StopJob" stops the motion at once; the points measured so far are still
// handed over, then the board goes idle. A stop while draining drops the rest.
TEST_F(ScanHandOver, StopJobStopsTheMotionAndDrains) {
    struct Case {
        const char* what;
        bool stopAgain;
    };
    for (const Case& k : {Case{"drained", false}, Case{"stopped again", true}}) {
        SCOPED_TRACE(k.what);
        HomeAt(0, 0, -1000);
        Start(Laser());
        m().Advance(150);
        ASSERT_EQ(Write("INTFMON.StopJob", 1), "w");
        EXPECT_EQ(Long("INTFMON.StopJob"), 0);
        const auto at = m().Positions();
        const int32_t measured = Block().acquired;
        m().Advance(500);
        EXPECT_EQ(m().Positions(), at);
        EXPECT_EQ(Block().acquired, measured);
        EXPECT_EQ(StateByte(), 10);
        if (k.stopAgain) {
            ASSERT_EQ(Write("INTFMON.StopJob", 1), "w");
            EXPECT_EQ(StateByte(), 3);
            EXPECT_EQ(Block().number, 1);
            continue;
        }
        const Acquired a = Acquire(10);
        ASSERT_TRUE(a.ended);
        ASSERT_EQ(int(a.points.size()), measured);
        const std::vector<ScanPoint> all = LaserPoints();
        EXPECT_EQ(a.points, std::vector<ScanPoint>(all.begin(), all.begin() + measured));
        EXPECT_LT(measured, 303);
        EXPECT_EQ(Block().error, 0);
    }
}

// A link silent for its time-out stops the scan as "StopJob" does; still silent,
// the board drops the rest and goes idle.
TEST_F(ScanHandOver, SilentLinkStopsTheScan) {
    const int timeout = m().Settings().linkTimeoutMs;
    ScanStart s = Laser();
    s.feedScanning = 60; // 1 µm/ms: a line takes a second
    Start(s);
    m().Advance(50);
    ASSERT_EQ(Acknowledge(Block().number), "w");
    // No request from here on.
    m().Advance(timeout + 20);
    EXPECT_EQ(m().GetScanStatus().active, true);
    EXPECT_EQ(m().GetScanStatus().stopping, true);
    const int32_t measured = m().GetScanStatus().acquiredPoints;
    EXPECT_LT(measured, 303);
    m().Advance(timeout + 20);
    EXPECT_EQ(m().GetScanStatus().active, false);
    EXPECT_EQ(StateByte(), 3);
    EXPECT_EQ(Block().acquired, measured);
}

TEST_F(ScanHandOver, AnAlarmEndsTheScanAtOnce) {
    Start(Laser());
    m().Advance(50);
    m().RaiseAlarm();
    EXPECT_EQ(StateByte(), 2);
    const auto at = m().Positions();
    m().Advance(200);
    EXPECT_EQ(m().Positions(), at);
    EXPECT_FALSE(m().GetScanStatus().active);
}

// The faults of the board, one table: what the program sees of each.
TEST_F(ScanHandOver, FaultsAsTheProgramSeesThem) {
    struct Case {
        const char* what;
        ScanFaults faults;
        int mode;
        int error;        // word 3 at the end
        int32_t lastMove; // word 1 at the end (0: not checked)
        bool allPoints;   // every point arrives, once, in order
        int claimed;      // word 5 of full blocks (0: their true count)
        bool repeatSeen;  // a block number read twice in a row
    };
    const auto faults = [](auto change) {
        ScanFaults f;
        change(f);
        return f;
    };
    // clang-format off
    const Case cases[] = {
        {"probe not ready",     faults([](ScanFaults& f) { f.probeNotReady = true; }),          1, 4, 0, false, 0, false},
        {"probe not ready, laser", faults([](ScanFaults& f) { f.probeNotReady = true; }),       2, 0, 0, true,  0, false},
        {"collision, probe",    faults([](ScanFaults& f) { f.collisionAtMove = 5; }),           1, 8, 5, false, 0, false},
        {"collision, laser",    faults([](ScanFaults& f) { f.collisionAtMove = 2; }),           2, 8, 2, false, 0, false},
        {"acks ignored",        faults([](ScanFaults& f) { f.ignoreAcknowledgements = true; }), 2, 5, 0, false, 0, false},
        {"block 3 twice",       faults([](ScanFaults& f) { f.repeatBlock = 3; }),               2, 0, 0, true,  0, true},
        {"20 points claimed",   faults([](ScanFaults& f) { f.claimedPoints = 20; }),            2, 0, 0, true,  20, false},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m().Reset();
        HomeAt(0, 0, -1000);
        auto st = ScanConfig();
        st.faults = k.faults;
        st.bufferPoints = 100;
        m().SetScanSetup(st);
        ScanStart s = Laser();
        s.mode = k.mode;
        if (k.mode < 2) { // 3 × 3 touches
            s.sizeX = 1000;
            s.precisionX = 500;
        }
        Start(s);
        // The program's loop, with every read of the block recorded.
        std::vector<int32_t> seen;
        std::vector<ScanPoint> got;
        std::vector<int> counts;
        int32_t last = 0;
        for (int i = 0; i < 5000 && StateByte() == 10; ++i) {
            const ScanBlock b = Block();
            seen.push_back(b.number);
            if (b.number != last) {
                last = b.number;
                counts.push_back(b.count);
                got.insert(got.end(), b.points.begin(), b.points.end());
                if (b.number != 0) {
                    ASSERT_EQ(Acknowledge(b.number), "w");
                }
            }
            m().Advance(7);
        }
        EXPECT_EQ(StateByte(), 3);
        const ScanBlock end = Block();
        EXPECT_EQ(end.error, k.error);
        if (k.lastMove != 0) {
            EXPECT_EQ(end.move, k.lastMove);
            EXPECT_EQ(m().GetScanStatus().totalMoves, k.mode < 2 ? 9 : 3);
        }
        if (k.allPoints) {
            EXPECT_EQ(got, LaserPoints());
        } else if (k.error != 4) {
            EXPECT_LT(got.size(), 303u);
        }
        if (k.error == 4) {
            EXPECT_TRUE(got.empty());
            EXPECT_EQ(end.totalMoves, 0);
        }
        if (k.claimed != 0) {
            ASSERT_GE(counts.size(), 2u);
            for (std::size_t i = 0; i + 1 < counts.size(); ++i)
                EXPECT_EQ(counts[i], k.claimed);
            EXPECT_EQ(counts.back(), 303 % 14); // the last short block tells the truth
        }
        bool repeat = false;
        for (std::size_t i = 1; i < seen.size(); ++i)
            repeat = repeat || (seen[i] != 0 && seen[i] == seen[i - 1]);
        if (k.repeatSeen) {
            // Block 3 showed in two reads in a row although it was acknowledged at once.
            EXPECT_TRUE(repeat);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 3), 2);
        }
    }
}
