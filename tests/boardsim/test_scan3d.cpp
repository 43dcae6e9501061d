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

// Mode 3: both ends of every line and a sample every 4 ms of travel at the
// scanning feed between them; never more than the program expects.
TEST_F(ScanBoard, LaserSurfaceSamplesEveryFourMillisecondsOfFeed) {
    struct Case {
        int32_t feed;   // mm/min, as written
        int32_t sizeX;  // along the scan axis
        double spacing; // micrometres between samples: the feed used / 15
    };
    // The feed is held within 15 and "ScanLaserMaxVelInScanning" (3000 here).
    const Case cases[] = {
        {1500, 1000, 100}, {1500, 1050, 100}, {900, 2000, 60}, {10, 300, 1}, {4500, 3000, 200}};
    ASSERT_TRUE(emu.board().SetParamValue("ScanLaserMeasureCenter", 4000));
    ASSERT_TRUE(emu.board().SetParamValue("ScanLaserMaxVelInScanning", 3000));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.feed);
        m().Reset();
        HomeAt(0, 0, -1000);
        ScanSurface f = Surface(SurfaceKind::Ripple);
        SetSurface(f);
        f = ScanConfig().surface;
        ScanStart s;
        s.mode = 3;
        s.originZ = -1000;
        s.sizeX = k.sizeX;
        s.sizeY = 500;
        s.precisionX = 1; // checked, not used along the line
        s.precisionY = 250;
        s.feedScanning = k.feed;
        Start(s);
        ASSERT_EQ(StateByte(), 10);
        const Acquired a = Acquire(5);
        ASSERT_TRUE(a.ended);
        // The nodes of a line: every spacing from 0 while below the end, and the end.
        const std::vector<double> along = LineNodes(k.sizeX, k.spacing);
        ASSERT_EQ(a.points.size(), 3 * along.size());
        for (int line = 0; line < 3; ++line)
            for (std::size_t j = 0; j < along.size(); ++j) {
                const ScanPoint& p = a.points[line * along.size() + j];
                const double x = along[line % 2 == 0 ? j : along.size() - 1 - j], y = 250.0 * line;
                EXPECT_EQ(p.x, std::llround(x));
                EXPECT_EQ(p.y, std::llround(y));
                EXPECT_NEAR(p.z, f.Z(x, y), 0.5 + 1e-9);
            }
        // The program's expectation per line: round(travel time × 250) + 2 at constant feed.
        const double used = std::clamp(k.feed, 15, 3000);
        const double perLine = std::round(k.sizeX / 1000.0 / (used / 60.0) * 250) + 2;
        EXPECT_LE(double(a.points.size()), 3 * perLine);
    }
}

// The probe touches with its tip: the area is the written origin less the tool
// offsets, and the joints carry the offsets. The laser's spot is the joints plus
// its offsets, and block B word 15 shows its reading.
TEST_F(ScanBoard, ToolAndLaserOffsetsPlaceTheArea) {
    ScanSurface flat;
    flat.kind = SurfaceKind::Plane;
    flat.slopeX = flat.slopeY = 0;
    flat.base = -5000;
    SetSurface(flat);
    // Probe: offsets (300, -200, 2000); joints start at the written origin.
    HomeAt(1000, 1000, -1000);
    SetTool({300, -200, 2000}, 4);
    ScanStart s;
    s.mode = 0;
    s.originX = 1000;
    s.originY = 1000;
    s.originZ = -1000;
    s.sizeX = 500;
    s.sizeY = 0;
    s.precisionX = 500;
    Start(s);
    Acquired a = Acquire();
    ASSERT_TRUE(a.ended);
    EXPECT_EQ(a.points, (std::vector<ScanPoint>{{700, 1200, -5000}, {1200, 1200, -5000}}));
    // Back at the top over the last node.
    EXPECT_EQ(m().Positions()[0], 1500);
    EXPECT_EQ(m().Positions()[1], 1000);
    EXPECT_EQ(m().Positions()[2], -1000);

    // Laser: offsets (-400, 600, 500), centre 4000 below the head: head Z = −500.
    ASSERT_TRUE(emu.board().SetParamValue("ScanLaserOffsetX", -400));
    ASSERT_TRUE(emu.board().SetParamValue("ScanLaserOffsetY", 600));
    ASSERT_TRUE(emu.board().SetParamValue("ScanLaserOffsetZ", 500));
    ASSERT_TRUE(emu.board().SetParamValue("ScanLaserMeasureCenter", 4000));
    auto st = ScanConfig();
    st.laserReading = 1234;
    m().SetScanSetup(st);
    EXPECT_EQ(int32_t(Mon(49 + 15)), 1234);
    s.mode = 2;
    s.originX = 1000;
    s.originY = 1000;
    s.sizeX = 2000;
    s.precisionX = 1000;
    s.feedScanning = 600; // 10 µm/ms
    Start(s);
    ASSERT_EQ(StateByte(), 10);
    // The surface lies 4500 below the head: the reading is 500 below the centre.
    m().Advance(50);
    EXPECT_EQ(int32_t(Mon(49 + 15)), -500);
    a = Acquire();
    ASSERT_TRUE(a.ended);
    EXPECT_EQ(a.points,
              (std::vector<ScanPoint>{{600, 1600, -5000}, {1600, 1600, -5000}, {2600, 1600, -5000}}));
    EXPECT_EQ(m().Positions()[0], 3000); // the spot at 2600 less −400
    EXPECT_EQ(int32_t(Mon(49 + 15)), 1234);
}

// The joints follow the scan at its feeds; the speed factor applies, zero time
// does not.
TEST_F(ScanBoard, JointsFollowAtTheScanFeeds) {
    struct Case {
        const char* what;
        double speedFactor;
        bool zeroTime;
        int32_t xAfter100ms; // laser line at 600 mm/min: 10 µm/ms
        int32_t zAfter50ms;  // probe down at 600 mm/min
    };
    const Case cases[] = {
        {"as set", 1.0, false, 1000, -1500},
        {"twice as fast", 2.0, false, 2000, -2000},
        {"zero time", 1.0, true, 1000, -1500},
    };
    ASSERT_TRUE(emu.board().SetParamValue("ScanLaserMeasureCenter", 4000));
    ASSERT_TRUE(emu.board().SetParamValue("ScanProbeApproachVelocity", 600));
    ScanSurface flat;
    flat.kind = SurfaceKind::Plane;
    flat.slopeX = flat.slopeY = 0;
    flat.base = -3000;
    SetSurface(flat);
    SetTool({0, 0, 0}, 4);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto settings = m().Settings();
        settings.speedFactor = k.speedFactor;
        settings.zeroTime = k.zeroTime;
        m().SetSettings(settings);
        HomeAt(0, 0, -1000);
        ScanStart s;
        s.mode = 2;
        s.originZ = -1000;
        s.sizeX = 5000;
        s.sizeY = 0;
        s.precisionX = 1000;
        s.feedScanning = 600;
        Start(s);
        m().Advance(100);
        EXPECT_EQ(StateByte(), 10);
        EXPECT_EQ(int32_t(Mon(0)), k.xAfter100ms);
        EXPECT_EQ(int32_t(Mon(3)), k.xAfter100ms);
        EXPECT_EQ(int32_t(Mon(22)), int32_t(10 * k.speedFactor * 60)); // 10 µm/ms in mm/min
        ASSERT_TRUE(Acquire().ended);

        // Probe: one node, down from −1000 toward the surface at −3000.
        HomeAt(0, 0, -1000);
        s.mode = 0;
        s.sizeX = 1;
        s.precisionX = 1000;
        Start(s);
        m().Advance(50);
        EXPECT_EQ(int32_t(Mon(2)), k.zAfter50ms);
        EXPECT_EQ(Block().acquired, 0);
        ASSERT_TRUE(Acquire().ended);
    }
}

// Block B word 9 while scanning: the feed of the move in progress (mm/min), 0 once the
// motion is over and the buffer drains, and 0 at rest.
TEST_F(ScanBoard, TheReferenceFeedIsTheFeedOfTheMoveInProgress) {
    constexpr int kFeedReference = 49 + 9;
    ASSERT_TRUE(emu.board().SetParamValue("ScanLaserMeasureCenter", 4000));
    ASSERT_TRUE(emu.board().SetParamValue("ScanProbeApproachVelocity", 600));
    ASSERT_TRUE(emu.board().SetParamValue("ScanProbeDetachVelocity", 1200));
    ASSERT_TRUE(emu.board().SetParamValue("ScanLaserMaxVelInScanning", 6000));
    ASSERT_TRUE(emu.board().SetParamValue("ScanLaserMaxVelInRepositioning", 6000));
    ScanSurface flat;
    flat.kind = SurfaceKind::Plane;
    flat.slopeX = flat.slopeY = 0;
    flat.base = -3000;
    SetSurface(flat);
    SetTool({0, 0, 0}, 4);
    const double rapid = double(m().Settings().rapidUmPerMin);

    // Laser: 3 mm to the line's start at the repositioning feed (60 ms), then the line.
    HomeAt(-3000, 0, -1000);
    EXPECT_EQ(int32_t(Mon(kFeedReference)), 0);
    ScanStart s;
    s.mode = 2;
    s.originZ = -1000;
    s.sizeX = 5000;
    s.sizeY = 0;
    s.precisionX = 1000;
    s.feedScanning = 600;
    s.feedRepositioning = 3000;
    Start(s);
    m().Advance(20);
    EXPECT_EQ(int32_t(Mon(kFeedReference)), 3000);
    m().Advance(100);
    EXPECT_EQ(int32_t(Mon(kFeedReference)), 600);
    // The line ends (500 ms): the buffer drains, nothing moves.
    m().Advance(1000);
    EXPECT_EQ(StateByte(), 10);
    EXPECT_EQ(int32_t(Mon(kFeedReference)), 0);
    ASSERT_TRUE(Acquire().ended);
    EXPECT_EQ(int32_t(Mon(kFeedReference)), 0);

    // Probe: over to the node at the rapid rate, down at the approach feed (2 mm: 200 ms),
    // up at the detach feed.
    HomeAt(-3000, 0, -1000);
    s.mode = 0;
    s.sizeX = 1;
    Start(s);
    m().Advance(1);
    EXPECT_EQ(int32_t(Mon(kFeedReference)), int32_t(std::llround(rapid / 1000.0)));
    const int64_t overMs = int64_t(std::ceil(3000.0 / (rapid / 60000.0)));
    m().Advance(overMs + 50);
    EXPECT_EQ(int32_t(Mon(kFeedReference)), 600);
    m().Advance(200);
    EXPECT_EQ(int32_t(Mon(kFeedReference)), 1200);
    ASSERT_TRUE(Acquire().ended);
    EXPECT_EQ(int32_t(Mon(kFeedReference)), 0);
}

TEST(ScanSurfaceLimits, EveryKindRisesAtMostOneAlongXAndY) {
    struct Case {
        const char* what;
        ScanSurface in;
    };
    const auto make = [](SurfaceKind kind, auto change) {
        ScanSurface f;
        f.kind = kind;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"plane, slopes 3 and -2",
         make(SurfaceKind::Plane, [](ScanSurface& f) { f.slopeX = 3, f.slopeY = -2; })},
        {"cap, half a sphere",
         make(SurfaceKind::Cap, [](ScanSurface& f) { f.radius = 5000, f.height = 5000; })},
        {"cap, default", ScanSurface{}},
        {"step, a wall", make(SurfaceKind::Step, [](ScanSurface& f) { f.height = 3000, f.width = 0; })},
        {"step, a drop along Y",
         make(SurfaceKind::Step, [](ScanSurface& f) { f.axis = 1, f.height = -3000, f.width = 10; })},
        {"ripple, sharp",
         make(SurfaceKind::Ripple, [](ScanSurface& f) { f.amplitude = 5000, f.wavelengthX = 1000; })},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const ScanSurface f = k.in.Limited();
        double steepest = 0, lowest = 1e18, highest = -1e18;
        for (double x = -20000; x <= 40000; x += 97)
            for (double y = -20000; y <= 40000; y += 389) {
                const double z = f.Z(x, y);
                lowest = std::min(lowest, z);
                highest = std::max(highest, z);
                steepest = std::max({steepest, std::fabs(f.Z(x + 1, y) - z), std::fabs(f.Z(x, y + 1) - z)});
            }
        EXPECT_LE(steepest, 1.0 + 1e-6);
        EXPECT_GT(highest - lowest, 100.0); // still a surface with relief
    }
    // Within the limits nothing changes.
    ScanSurface gentle;
    gentle.kind = SurfaceKind::Plane;
    gentle.slopeX = 0.5;
    gentle.slopeY = -1;
    EXPECT_EQ(gentle.Limited().slopeX, 0.5);
    EXPECT_EQ(gentle.Limited().slopeY, -1);
    EXPECT_EQ(gentle.Limited().Z(12000, 10000), -20000 + 0.5 * 2000);
}
