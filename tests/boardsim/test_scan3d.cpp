// The board side of a 3D scan: its symbols, the start and its refusals, whole
// scans over the synthetic surfaces (nodes, zig-zag order, heights), read and
// acknowledged through the protocol as the program does, on the manual clock.

#include "ScanFixture.h"

using namespace bstest;
using boardsim::ScanSurface;
using boardsim::SurfaceKind;

namespace {

// The nodes of one line: every `step` from 0 while below `size`, and `size` itself.
std::vector<double> LineNodes(double size, double step) {
    std::vector<double> n;
    for (int j = 0; j * step < size; ++j)
        n.push_back(j * step);
    n.push_back(size);
    return n;
}

// The points a scan must give, in the order the board measures them: lines across
// the other axis, odd ones backwards; x, y of the area, z of the surface.
std::vector<ScanPoint> Expected(const ScanSurface& f, int scanAxis, double ax, double ay, double sizeA,
                                double sizeB, double stepA, double stepB, double zMin, double zMax) {
    std::vector<ScanPoint> out;
    const std::vector<double> along = LineNodes(sizeA, stepA);
    for (int i = 0; i * stepB <= sizeB; ++i) {
        for (std::size_t k = 0; k < along.size(); ++k) {
            const double a = along[i % 2 == 0 ? k : along.size() - 1 - k], b = i * stepB;
            const double x = ax + (scanAxis == 0 ? a : b), y = ay + (scanAxis == 0 ? b : a);
            out.push_back({int32_t(std::llround(x)), int32_t(std::llround(y)),
                           int32_t(std::llround(std::clamp(f.Z(x, y), zMin, zMax)))});
        }
    }
    return out;
}

ScanSurface Surface(SurfaceKind kind) {
    ScanSurface f;
    f.kind = kind;
    f.base = -5000;
    f.centerX = 1000;
    f.centerY = 500;
    f.slopeX = 0.3;
    f.slopeY = -0.2;
    f.radius = 4000;
    f.height = 800;
    f.at = 700;
    f.width = 900;
    f.amplitude = 150;
    f.wavelengthX = 1500;
    f.wavelengthY = 1200;
    return f;
}

} // namespace

TEST_F(ScanBoard, PublishesTheScanSymbolsWithTheirTypes) {
    struct Case {
        const char* name;
        int type;  // code of the symbol table
        int extra; // element count of an array
    };
    // clang-format off
    const Case cases[] = {
        {"INTFMON.Scan3DXOrigin", 9, 0},          {"INTFMON.Scan3DYOrigin", 9, 0},
        {"INTFMON.Scan3DZOrigin", 9, 0},          {"INTFMON.Scan3DXSize", 9, 0},
        {"INTFMON.Scan3DYSize", 9, 0},            {"INTFMON.Scan3DZSize", 9, 0},
        {"INTFMON.Scan3DXPrecision", 9, 0},       {"INTFMON.Scan3DYPrecision", 9, 0},
        {"INTFMON.Scan3DLaserVelInScanning", 9, 0}, {"INTFMON.Scan3DLaserVelInRepositioning", 9, 0},
        {"INTFMON.Scan3DMode", 7, 0},             {"INTFMON.StartScan3D", 7, 0},
        {"INTFMON.Scan3DReadBlock", 9, 0},        {"INTFMON.scan3DData", 15, 49},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(syms.count(k.name));
        EXPECT_EQ(syms.at(k.name).type, k.type);
        if (k.extra) {
            EXPECT_EQ(syms.at(k.name).extra, k.extra);
        }
    }
    // The block is the board's: the program only reads it.
    Bytes zeros(4, 0);
    EXPECT_EQ(Answer(c.Request(WriteRequest(syms.at("INTFMON.scan3DData"), zeros, 1, 1))), "?w");
}

TEST_F(ScanBoard, RefusesAStartWithItsCodeAndStaysIdle) {
    struct Case {
        const char* what;
        ScanStart start;
        int scanAxisParam = 0;
        bool laserFeature = true;
        bool probeNotReady = false;
        int code;
    };
    const auto with = [](auto change) {
        ScanStart s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"mode 4", with([](ScanStart& s) { s.mode = 4; }), 0, true, false, 6},
        {"mode -1", with([](ScanStart& s) { s.mode = -1; }), 0, true, false, 6},
        {"laser without the feature", with([](ScanStart& s) { s.mode = 2; }), 0, false, false, 7},
        {"laser surface without the feature", with([](ScanStart& s) { s.mode = 3; }), 0, false, false, 7},
        {"X precision 0", with([](ScanStart& s) { s.precisionX = 0; }), 0, true, false, 1},
        {"X precision -5, Y 0: X first", with([](ScanStart& s) { s.precisionX = -5, s.precisionY = 0; }), 0,
         true, false, 1},
        {"Y precision 0", with([](ScanStart& s) { s.precisionY = 0; }), 0, true, false, 2},
        {"no extent along X", with([](ScanStart& s) { s.sizeX = 0; }), 0, true, false, 3},
        {"no extent along Y, the scan axis", with([](ScanStart& s) { s.sizeY = 0; }), 1, true, false, 3},
        {"a negative size across", with([](ScanStart& s) { s.sizeY = -1; }), 0, true, false, 3},
        {"scan axis 2", ScanStart{}, 2, true, false, 3},
        {"probe not ready", ScanStart{}, 0, true, true, 4},
        {"probe not ready: the mode comes first", with([](ScanStart& s) { s.mode = 5; }), 0, true, true, 6},
    };
    Home();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(emu.board().SetParamValue("ScanProbeAxis", k.scanAxisParam));
        ASSERT_TRUE(emu.board().SetParamValue("ScanLaserAxis", k.scanAxisParam));
        auto st = ScanConfig();
        st.featureInfo1 = k.laserFeature ? 0x100 : 0;
        st.faults.probeNotReady = k.probeNotReady;
        m().SetScanSetup(st);
        Start(k.start);
        m().Advance(100);
        EXPECT_EQ(StateByte(), 3);
        EXPECT_EQ(Long("INTFMON.StartScan3D"), 0);
        const ScanBlock b = Block();
        EXPECT_EQ(b.error, k.code);
        EXPECT_EQ(b.number, 0);
        EXPECT_EQ(b.totalMoves, 0);
    }
    // The same board starts once nothing is wrong, and the code is gone.
    ASSERT_TRUE(emu.board().SetParamValue("ScanProbeAxis", 0));
    auto st = ScanConfig();
    st.faults = {};
    m().SetScanSetup(st);
    Start(ScanStart{});
    EXPECT_EQ(StateByte(), 10);
    EXPECT_EQ(Block().error, 0);
}

TEST_F(ScanBoard, IgnoresAStartUnlessIdleAndHomed) {
    // Not homed: nothing happens, no code either.
    Start(ScanStart{});
    EXPECT_EQ(StateByte(), 3);
    EXPECT_EQ(Long("INTFMON.StartScan3D"), 0);
    EXPECT_EQ(Block().error, 0);
    EXPECT_EQ(Block().totalMoves, 0);
    // Homed on two axes only.
    ASSERT_EQ(Write("INTFMON.StartHoming", 0x03, 1), "w");
    m().Advance(1000);
    Start(ScanStart{});
    EXPECT_EQ(StateByte(), 3);
    // Homed, but a job runs.
    Home();
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    ASSERT_EQ(StateByte(), 6);
    Start(ScanStart{});
    EXPECT_EQ(StateByte(), 6);
    EXPECT_EQ(Block().totalMoves, 0);
}

// Whole scans, every surface, probe and laser: each point at its node, at the
// surface's height, in zig-zag order, handed over in blocks numbered from 1.
TEST_F(ScanBoard, ScansTheSurfaceNodeByNodeInZigZag) {
    struct Case {
        const char* what;
        int mode;
        int scanAxis;
        SurfaceKind kind;
        int32_t sizeX, sizeY, precisionX, precisionY;
        int32_t sizeZ = 30000; // probe: how far down the touch may go
        int32_t range = 3000;  // laser: the reading within ±range of its centre
    };
    // clang-format off
    const Case cases[] = {
        {"probe mapping, plane, X",        0, 0, SurfaceKind::Plane,  2000, 1000, 500, 500},
        {"probe surface, cap, X, rest",    1, 0, SurfaceKind::Cap,    2100, 1000, 500, 400},
        {"probe surface, step, Y",         1, 1, SurfaceKind::Step,   1500, 2000, 300, 250},
        {"probe surface, ripple, X",       1, 0, SurfaceKind::Ripple, 1800, 600,  200, 300},
        {"laser mapping, plane, X",        2, 0, SurfaceKind::Plane,  2000, 1000, 500, 500},
        {"laser mapping, cap, Y, rest",    2, 1, SurfaceKind::Cap,    1000, 2300, 400, 500},
        {"laser mapping, ripple, X",       2, 0, SurfaceKind::Ripple, 1800, 600,  100, 300},
        {"one line",                       1, 0, SurfaceKind::Cap,    1000, 0,    250, 500},
        {"probe, the plane below its reach", 0, 0, SurfaceKind::Plane, 2000, 1000, 250, 250, 4200},
        {"laser, the plane out of range",    2, 0, SurfaceKind::Plane, 2000, 1000, 250, 250, 0, 300},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m().Reset();
        HomeAt(1000, 2000, -1000);
        ASSERT_TRUE(emu.board().SetParamValue(k.mode < 2 ? "ScanProbeAxis" : "ScanLaserAxis", k.scanAxis));
        // The laser head at Z −1 mm reads 4 mm below it at its centre.
        ASSERT_TRUE(emu.board().SetParamValue("ScanLaserMeasureCenter", 4000));
        ASSERT_TRUE(emu.board().SetParamValue("ScanLaserMeasureAtLower", -k.range));
        ASSERT_TRUE(emu.board().SetParamValue("ScanLaserMeasureAtUpper", k.range));
        SetSurface(Surface(k.kind));
        SetTool({0, 0, 0}, 4);
        ScanStart s;
        s.mode = k.mode;
        s.originX = -200;
        s.originY = 100;
        s.originZ = -1000;
        s.sizeX = k.sizeX;
        s.sizeY = k.sizeY;
        s.sizeZ = k.sizeZ;
        s.precisionX = k.precisionX;
        s.precisionY = k.precisionY;
        Start(s);
        ASSERT_EQ(StateByte(), 10);
        const ScanSurface f = ScanConfig().surface;
        const int32_t sizeA = k.scanAxis == 0 ? k.sizeX : k.sizeY,
                      sizeB = k.scanAxis == 0 ? k.sizeY : k.sizeX;
        const int32_t precA = k.scanAxis == 0 ? k.precisionX : k.precisionY,
                      precB = k.scanAxis == 0 ? k.precisionY : k.precisionX;
        const double zMin = k.mode < 2 ? -1000 - k.sizeZ : -5000 - k.range;
        const double zMax = k.mode < 2 ? -1000 : -5000 + k.range;
        const std::vector<ScanPoint> want =
            Expected(f, k.scanAxis, s.originX, s.originY, sizeA, sizeB, precA, precB, zMin, zMax);
        // Modes 0 to 2: exactly nA × nB.
        const int32_t nA = sizeA / precA + 1 + (sizeA % precA ? 1 : 0), nB = sizeB / precB + 1;
        ASSERT_EQ(int(want.size()), nA * nB);
        EXPECT_EQ(Block().totalMoves, k.mode < 2 ? nA * nB : nB);

        const Acquired a = Acquire();
        ASSERT_TRUE(a.ended);
        EXPECT_EQ(StateByte(), 3);
        EXPECT_EQ(a.points, want);
        for (std::size_t i = 0; i < a.numbers.size(); ++i) {
            EXPECT_EQ(a.numbers[i], int32_t(i + 1));
            EXPECT_GE(a.counts[i], 1);
            EXPECT_LE(a.counts[i], 14);
        }
        const ScanBlock end = Block();
        EXPECT_EQ(end.error, 0);
        EXPECT_EQ(end.acquired, nA * nB);
        EXPECT_EQ(end.move, end.totalMoves);
    }
}
