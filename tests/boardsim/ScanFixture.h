#pragma once
// The program's side of a 3D scan against the emulator: start values written and
// the scan block read and acknowledged through the protocol, on the manual clock.

#include "MachineFixture.h"

#include <BsScan3D.h>

#include <cmath>
#include <vector>

namespace bstest {

struct ScanPoint {
    int32_t x = 0, y = 0, z = 0;
    bool operator==(const ScanPoint&) const = default;
};

// The start values of a scan, as the program writes them.
struct ScanStart {
    int32_t originX = 0, originY = 0, originZ = 0;
    int32_t sizeX = 2000, sizeY = 1000, sizeZ = 30000;
    int32_t precisionX = 500, precisionY = 500;
    int32_t feedScanning = 1500, feedRepositioning = 3000; // laser modes only
    int mode = 1;
};

// One block as the program decodes it.
struct ScanBlock {
    int32_t totalMoves = 0, move = 0, acquired = 0;
    int error = 0;
    int32_t number = 0;
    int count = 0;
    std::vector<ScanPoint> points; // the first min(count, 14)
};

class ScanBoard : public Machine {
public:
    void SetUp() override {
        Machine::SetUp();
        // Touches of a few milliseconds, so that whole scans stay short.
        ASSERT_TRUE(emu.board().SetParamValue("ScanProbeApproachVelocity", 60000));
        ASSERT_TRUE(emu.board().SetParamValue("ScanProbeDetachVelocity", 60000));
        // A board with the laser feature.
        auto st = m().GetScanSetup();
        st.featureInfo1 = boardsim::kLaserFeatureBit;
        m().SetScanSetup(st);
    }

    void Home() {
        ASSERT_EQ(Write("INTFMON.StartHoming", 0x07, 1), "w");
        m().Advance(m().Settings().homingMs + 10);
        ASSERT_EQ(m().HomedMask() & 7, 7);
    }
    // The machine at these joints (micrometres), homed.
    void HomeAt(int32_t x, int32_t y, int32_t z) {
        Home();
        m().SetPositions({x, y, z, 0, 0, 0});
    }

    // The program's writes, in its order; "StartScan3D" last.
    void Start(const ScanStart& s) {
        ASSERT_EQ(Write("INTFMON.Scan3DXOrigin", s.originX), "w");
        ASSERT_EQ(Write("INTFMON.Scan3DYOrigin", s.originY), "w");
        ASSERT_EQ(Write("INTFMON.Scan3DZOrigin", s.originZ), "w");
        ASSERT_EQ(Write("INTFMON.Scan3DXSize", s.sizeX), "w");
        ASSERT_EQ(Write("INTFMON.Scan3DYSize", s.sizeY), "w");
        ASSERT_EQ(Write("INTFMON.Scan3DZSize", s.sizeZ), "w");
        ASSERT_EQ(Write("INTFMON.Scan3DXPrecision", s.precisionX), "w");
        ASSERT_EQ(Write("INTFMON.Scan3DYPrecision", s.precisionY), "w");
        if (s.mode >= 2) {
            ASSERT_EQ(Write("INTFMON.Scan3DLaserVelInScanning", s.feedScanning), "w");
            ASSERT_EQ(Write("INTFMON.Scan3DLaserVelInRepositioning", s.feedRepositioning), "w");
        }
        ASSERT_EQ(Write("INTFMON.Scan3DMode", s.mode, 1), "w");
        ASSERT_EQ(Write("INTFMON.StartScan3D", 1, 1), "w");
    }

    ScanBlock Block() {
        ScanBlock b;
        const std::vector<uint32_t> w = Longs("INTFMON.scan3DData", 1, 49);
        EXPECT_EQ(w.size(), 49u);
        if (w.size() != 49)
            return b;
        b.totalMoves = int32_t(w[0]);
        b.move = int32_t(w[1]);
        b.acquired = int32_t(w[2]);
        b.error = int(int8_t(w[3] & 0xFF));
        b.number = int32_t(w[4]);
        b.count = int(int8_t(w[5] & 0xFF));
        for (int i = 0; i < std::clamp(b.count, 0, 14); ++i)
            b.points.push_back({int32_t(w[6 + 3 * i]), int32_t(w[7 + 3 * i]), int32_t(w[8 + 3 * i])});
        return b;
    }
    std::string Acknowledge(int32_t number) { return Write("INTFMON.Scan3DReadBlock", number); }

    // The program's acquisition: each new block taken once and acknowledged, `ms`
    // of machine time a round, until the machine leaves the scan state.
    struct Acquired {
        std::vector<ScanPoint> points;
        std::vector<int32_t> numbers; // block numbers taken, in order
        std::vector<int> counts;      // their counts as published
        bool ended = false;           // the machine left the scan state
        int64_t ms = 0;               // machine time it took
    };
    Acquired Acquire(int ms = 10, int rounds = 200000) {
        Acquired a;
        int32_t last = 0;
        const int64_t t0 = m().Now();
        for (int i = 0; i < rounds; ++i) {
            const ScanBlock b = Block();
            if (b.number != last) {
                last = b.number;
                a.numbers.push_back(b.number);
                a.counts.push_back(b.count);
                a.points.insert(a.points.end(), b.points.begin(), b.points.end());
                EXPECT_EQ(Acknowledge(b.number), "w");
            }
            if (StateByte() != 10) {
                a.ended = true;
                break;
            }
            m().Advance(ms);
        }
        a.ms = m().Now() - t0;
        return a;
    }

    boardsim::ScanSetup ScanConfig() { return m().GetScanSetup(); }
    void SetSurface(const boardsim::ScanSurface& s) {
        auto st = ScanConfig();
        st.surface = s;
        m().SetScanSetup(st);
    }
    void SetFaults(const boardsim::ScanFaults& f) {
        auto st = ScanConfig();
        st.faults = f;
        m().SetScanSetup(st);
    }
    void SetTool(std::array<int32_t, 3> offsets, int32_t type) {
        auto st = ScanConfig();
        st.toolOffsets = offsets;
        st.toolType = type;
        m().SetScanSetup(st);
    }
};

} // namespace bstest
