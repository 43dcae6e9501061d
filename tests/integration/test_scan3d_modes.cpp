// Whole scans in the four modes against the emulated board: the start values as the board
// takes them, every block taken once and in order, the points the settings promise, the
// phases to the end, and the point file and the three mesh files read back against the
// board's surface.

#include "Scan3DFixture.h"

using namespace scantest;

namespace {

struct ModeCase {
    const char* what;
    ScanSettings scan;
    MachineSetup machine;
};

// The surface's kind with its reference point at (x, y).
boardsim::ScanSurface SurfaceAt(boardsim::SurfaceKind kind, double x, double y, double base) {
    boardsim::ScanSurface s;
    s.kind = kind;
    s.centerX = x;
    s.centerY = y;
    s.base = base;
    s.at = x;
    return s;
}

std::vector<ModeCase> ModeCases() {
    std::vector<ModeCase> cases;
    {
        // Probe, lines along X, a tilted plane under the tip (tip = joints less the tool).
        ModeCase c{"mode 0, probe mapping, plane", {}, {}};
        c.scan.mode = 0;
        c.machine.joints = {40000, 30000, 30000};
        c.machine.toolOffsets = {2000, -1000, 50000};
        c.machine.surface = SurfaceAt(boardsim::SurfaceKind::Plane, 41500, 34500, -24000);
        cases.push_back(c);
    }
    {
        // Probe, lines along Y, sizes that leave a remainder, a spherical cap.
        ModeCase c{"mode 1, probe surface, cap, lines along Y", {}, {}};
        c.scan.mode = 1;
        c.scan.sizeX = 6000;
        c.scan.sizeY = 4300;
        c.machine.joints = {-20000, 15000, 10000};
        c.machine.toolOffsets = {-500, 700, 30000};
        c.machine.scanAxis = 1;
        c.machine.surface = SurfaceAt(boardsim::SurfaceKind::Cap, -16500, 16000, -26000);
        cases.push_back(c);
    }
    {
        // Laser (area = joints plus the laser offsets), a ripple of slope 0.4.
        ModeCase c{"mode 2, laser mapping, ripple", {}, {}};
        c.scan.mode = 2;
        c.scan.resolutionX = 400;
        c.scan.resolutionY = 700;
        c.machine.joints = {40000, 30000, 77000};
        c.machine.toolType = 0;
        c.machine.surface = SurfaceAt(boardsim::SurfaceKind::Ripple, 52000, 22000, -20000);
        cases.push_back(c);
    }
    {
        // Laser surface: a sample every 4 ms at the feed (1500 mm/min: 100 um), across a
        // step of slope 0.5 along the lines.
        ModeCase c{"mode 3, laser surface, step", {}, {}};
        c.scan.mode = 3;
        c.scan.sizeY = 6000;
        c.scan.resolutionY = 1000;
        c.machine.joints = {40000, 30000, 77000};
        c.machine.toolType = 0;
        c.machine.surface = SurfaceAt(boardsim::SurfaceKind::Step, 54000, 22000, -21000);
        c.machine.surface.height = 2000;
        cases.push_back(c);
    }
    return cases;
}

bool Laser(int mode) {
    return mode >= 2;
}

// Nodes along the scan axis and lines across it, as the settings promise them.
std::pair<int64_t, int64_t> Nodes(int32_t sizeA, int32_t resA, int32_t sizeB, int32_t resB) {
    return {sizeA / resA + 1 + (sizeA % resA != 0 ? 1 : 0), sizeB / resB + 1};
}

class ScanModesTest : public ScanTest, public ::testing::WithParamInterface<ModeCase> {};

} // namespace

TEST_P(ScanModesTest, WholeScanAgainstTheSurface) {
    const ModeCase& c = GetParam();
    const int mode = c.scan.mode;
    const bool laser = Laser(mode);
    ASSERT_NO_FATAL_FAILURE(PrepareMachine(c.machine));
    ASSERT_NO_FATAL_FAILURE(Configure(c.scan));
    const boardsim::ScanSurface surface = Surface();
    TScan3DManager& m = *activity->ScanManager();

    // The resolutions in use: the operator's, except along the lines in mode 3 (the
    // distance of 4 ms at the feed).
    const int32_t resX =
        mode == 3 && c.machine.scanAxis == 0 ? (c.scan.feedScanning + 7) / 15 : c.scan.resolutionX;
    const int32_t resY =
        mode == 3 && c.machine.scanAxis == 1 ? (c.scan.feedScanning + 7) / 15 : c.scan.resolutionY;
    ASSERT_EQ(m.ScanResolutionX, resX);
    ASSERT_EQ(m.ScanResolutionY, resY);
    const bool alongX = c.machine.scanAxis == 0;
    const auto [nodesA, lines] = alongX ? Nodes(c.scan.sizeX, resX, c.scan.sizeY, resY)
                                        : Nodes(c.scan.sizeY, resY, c.scan.sizeX, resX);
    if (mode != 3) {
        EXPECT_EQ(activity->ScanMaxPoints(), nodesA * lines);
    }
    const int64_t expected = activity->ScanMaxPoints();
    ASSERT_GT(expected, 0);

    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(activity->ScanPhase(), scph_AcquiringStart) << Scan3DErrorText(activity->ScanPhaseError());

    // The start values in the table's order, the laser feeds only in the laser modes,
    // the start last.
    const int32_t sizeZ = laser ? activity->ProbeAnalogMeasureSize() : m.ScanSizeZ;
    if (laser) {
        EXPECT_EQ(sizeZ, 70000) << "the laser's measuring range";
    }
    std::vector<std::string> want = {
        "INTFMON.Scan3DXOrigin=" + std::to_string(c.machine.joints[0]),
        "INTFMON.Scan3DYOrigin=" + std::to_string(c.machine.joints[1]),
        "INTFMON.Scan3DZOrigin=" + std::to_string(c.machine.joints[2]),
        "INTFMON.Scan3DXSize=" + std::to_string(c.scan.sizeX),
        "INTFMON.Scan3DYSize=" + std::to_string(c.scan.sizeY),
        "INTFMON.Scan3DZSize=" + std::to_string(sizeZ),
        "INTFMON.Scan3DXPrecision=" + std::to_string(resX),
        "INTFMON.Scan3DYPrecision=" + std::to_string(resY),
    };
    if (laser) {
        want.push_back("INTFMON.Scan3DLaserVelInScanning=" + std::to_string(c.scan.feedScanning));
        want.push_back("INTFMON.Scan3DLaserVelInRepositioning=" + std::to_string(c.scan.feedRepositioning));
    }
    want.push_back("INTFMON.Scan3DMode=" + std::to_string(mode));
    want.push_back("INTFMON.StartScan3D=1");
    std::vector<std::string> symbols;
    for (const std::string& w : want)
        symbols.push_back(w.substr(0, w.find('=')));
    symbols.push_back("INTFMON.Scan3DLaserVelInScanning");
    symbols.push_back("INTFMON.Scan3DLaserVelInRepositioning");
    EXPECT_EQ(WritesSinceStart(symbols), want);
    ASSERT_TRUE(WaitForMonitor([](TKavroDataMonitor& d) { return d.StateMachine() == smScan3D; }));

    ASSERT_NO_FATAL_FAILURE(RunScan());

    // The phases, each in turn, to the end.
    const std::vector<TScanPhase> road = {scph_Init,
                                          scph_AcquiringStart,
                                          scph_AcquiringCheck,
                                          scph_AcquiringRun,
                                          scph_CalculatingStart,
                                          scph_CalculatingInRun,
                                          scph_CalculatingStop,
                                          scph_Done,
                                          scph_None};
    EXPECT_EQ(phases, road);
    EXPECT_EQ(activity->ScanPhaseError(), 0) << Scan3DErrorText(activity->ScanPhaseError());
    EXPECT_TRUE(activity->ScanDone());
    const std::vector<std::string> calculation = {"begin",
                                                  "Finalizing acquired data...",
                                                  "Saving acquired data to file...",
                                                  "Creating mesh data...",
                                                  "Saving mesh to file...",
                                                  "end"};
    EXPECT_EQ(events, calculation);

    // Every block taken once, in order, and acknowledged.
    const boardsim::ScanStatus st = Status();
    EXPECT_FALSE(st.active);
    EXPECT_EQ(st.error, 0);
    std::vector<int32_t> numbers(size_t(std::max(st.blockNum, 0)));
    for (size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = int32_t(i + 1);
    EXPECT_EQ(ReadBlockWrites(), numbers);
    EXPECT_EQ(st.publishedPoints, st.acquiredPoints);
    if (mode == 3) {
        EXPECT_LE(st.acquiredPoints, expected);
        EXPECT_GE(st.acquiredPoints, 2 * lines);
    } else {
        EXPECT_EQ(st.acquiredPoints, expected);
    }

    // The point file: every sample the board measured, on the surface; modes 0 to 2 on
    // the grid's nodes exactly.
    const PointFile points = ReadPointFile(File("scan.txt"));
    ASSERT_TRUE(points.read);
    EXPECT_EQ(int64_t(points.samples.size()), st.acquiredPoints);
    EXPECT_EQ(points.Value("#scan_mode"), mode);
    EXPECT_EQ(points.Value("#scan_axis"), c.machine.scanAxis);
    const int32_t ox = laser ? int32_t(c.machine.joints[0]) + 12000
                             : int32_t(c.machine.joints[0]) - c.machine.toolOffsets[0];
    const int32_t oy =
        laser ? int32_t(c.machine.joints[1]) - 8000 : int32_t(c.machine.joints[1]) - c.machine.toolOffsets[1];
    int offSurface = 0, offGrid = 0;
    for (const Sample& s : points.samples) {
        if (std::abs(s.z - surface.Z(s.x, s.y)) > 1.0 && ++offSurface <= 5) {
            ADD_FAILURE() << "sample (" << s.x << ", " << s.y << ", " << s.z << ") off the surface at "
                          << surface.Z(s.x, s.y);
        }
        const bool inArea = s.x >= ox && s.x <= ox + c.scan.sizeX && s.y >= oy && s.y <= oy + c.scan.sizeY;
        const bool onLine = alongX ? (s.y - oy) % resY == 0 : (s.x - ox) % resX == 0;
        const bool onNode = mode == 3 || (alongX ? ((s.x - ox) % resX == 0 || s.x == ox + c.scan.sizeX)
                                                 : ((s.y - oy) % resY == 0 || s.y == oy + c.scan.sizeY));
        if ((!inArea || !onLine || !onNode) && ++offGrid <= 5) {
            ADD_FAILURE() << "sample (" << s.x << ", " << s.y << ") off the grid";
        }
    }
    // In line order, each line increasing along the scan axis.
    for (size_t i = 1; i < points.samples.size(); ++i) {
        const Sample& a = points.samples[i - 1];
        const Sample& b = points.samples[i];
        const int32_t crossA = alongX ? a.y : a.x, crossB = alongX ? b.y : b.x;
        const int32_t alongA = alongX ? a.x : a.y, alongB = alongX ? b.x : b.y;
        EXPECT_TRUE(crossB > crossA || (crossB == crossA && alongB > alongA)) << "sample " << i;
    }

    // The live points: every sample shown as it came.
    std::vector<Sample> live;
    for (const TCNCLinesNode& n : frame->ScanPoints()->Points())
        live.push_back({int32_t(std::lround(n.X * 1000)), int32_t(std::lround(n.Y * 1000)),
                        int32_t(std::lround(n.Z * 1000))});
    std::vector<Sample> sorted = points.samples;
    std::sort(live.begin(), live.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(live, sorted);

    // The mesh: shown, two triangles per cell; its nodes on the surface, within the
    // rise over one step along the lines where the heights are interpolated (mode 3;
    // modes 0 to 2 measure every node).
    EXPECT_TRUE(frame->ScanMesh()->Visible());
    EXPECT_FALSE(frame->ScanPoints()->Visible());
    const int32_t cellsX = std::max(c.scan.sizeX / resX, 1), cellsY = std::max(c.scan.sizeY / resY, 1);
    const TGLMeshObject mcs = ReadMesh(File("scan.mcs.stl"));
    ASSERT_EQ(mcs.TriangleCount(), size_t(cellsX) * size_t(cellsY) * 2);
    ASSERT_EQ(frame->ScanMesh()->MeshObjects().size(), 1u);
    EXPECT_EQ(frame->ScanMesh()->MeshObjects()[0].TriangleCount(), mcs.TriangleCount());
    const int32_t stepAlong = alongX ? resX : resY;
    int offMesh = 0;
    for (const QVector3D& v : mcs.Vertices) {
        const double x = std::round(double(v.x()) * 1000), y = std::round(double(v.y()) * 1000);
        const double z = double(v.z()) * 1000;
        const bool onGrid = std::fmod(x - ox, resX) == 0 && std::fmod(y - oy, resY) == 0;
        const double tolerance =
            1.01 + (mode == 3 ? RiseWithin(surface, x, y, c.machine.scanAxis, stepAlong + 1) : 0);
        if ((!onGrid || std::abs(z - surface.Z(x, y)) > tolerance) && ++offMesh <= 5) {
            ADD_FAILURE() << "node (" << x << ", " << y << ", " << z << ") surface " << surface.Z(x, y)
                          << " tolerance " << tolerance;
        }
    }

    // The three files: the same mesh in the probe modes; in the laser modes moved by the
    // axis offsets (".wcs") and to the scan origin (the name itself).
    const QByteArray mcsBytes = zctest::ReadFileBytes(File("scan.mcs.stl"));
    if (!laser) {
        EXPECT_EQ(zctest::ReadFileBytes(File("scan.wcs.stl")), mcsBytes);
        EXPECT_EQ(zctest::ReadFileBytes(File("scan.stl")), mcsBytes);
    } else {
        const TGLMeshObject wcs = ReadMesh(File("scan.wcs.stl"));
        const TGLMeshObject origin = ReadMesh(File("scan.stl"));
        ASSERT_EQ(wcs.TriangleCount(), mcs.TriangleCount());
        ASSERT_EQ(origin.TriangleCount(), mcs.TriangleCount());
        const QVector3D axisOffsets(c.machine.axisOffsets[0] / 1000.f, c.machine.axisOffsets[1] / 1000.f,
                                    c.machine.axisOffsets[2] / 1000.f);
        const QVector3D toOrigin(float(c.machine.joints[0] + 12000) / 1000,
                                 float(c.machine.joints[1] - 8000) / 1000,
                                 float(c.machine.joints[2] + 3000 - 100000) / 1000);
        int moved = 0;
        for (size_t i = 0; i < mcs.TriangleCount() * 3; ++i) {
            const bool ok = (wcs.Corner(i) - (mcs.Corner(i) - axisOffsets)).length() < 1e-4f &&
                            (origin.Corner(i) - (mcs.Corner(i) - toOrigin)).length() < 1e-4f;
            if (!ok && ++moved <= 5) {
                ADD_FAILURE() << "vertex " << i << " not moved as its file says";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ScanModesTest, ::testing::ValuesIn(ModeCases()),
                         [](const ::testing::TestParamInfo<ModeCase>& i) {
                             return "Mode" + std::to_string(i.param.scan.mode);
                         });

// The machine control starts a scan only while the board offers its mode. The board takes
// the laser back after the ready step: the scan itself would still start (its verdict is
// the last ready step's), the control refuses the laser modes and starts the probe mode.
TEST_F(ScanTest, TheControlStartsAScanOnlyWhileTheBoardOffersItsMode) {
    MachineSetup machine;
    machine.joints = {40000, 30000, 77000};
    machine.toolOffsets = {0, 0, 30000};
    machine.surface.base = -24000;
    ASSERT_NO_FATAL_FAILURE(PrepareMachine(machine));
    struct Case {
        const char* what;
        int8_t mode;
        bool starts;
    };
    const Case cases[] = {
        {"laser planarity", 2, false},
        {"laser surface", 3, false},
        {"probe surface", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetScanSetup([](boardsim::ScanSetup& s) { s.featureInfo1 = boardsim::kLaserFeatureBit; });
        ASSERT_TRUE(WaitForMonitor([](TKavroDataMonitor& d) { return d.FeatureInfo1() != 0; }));
        ScanSettings scan;
        scan.mode = c.mode;
        ASSERT_NO_FATAL_FAILURE(Configure(scan));
        SetScanSetup([](boardsim::ScanSetup& s) { s.featureInfo1 = 0; });
        ASSERT_TRUE(WaitForMonitor([](TKavroDataMonitor& d) { return d.FeatureInfo1() == 0; }));
        ASSERT_TRUE(activity->CanScanStart());

        EXPECT_EQ(manager->ScanStart(), c.starts);
        EXPECT_EQ(activity->ScanPhase(), c.starts ? scph_Init : scph_Ready);
        // Back to no scan, the started one through its whole road.
        ASSERT_TRUE(manager->ScanStop());
        ASSERT_NO_FATAL_FAILURE(RunScan());
        EXPECT_EQ(activity->ScanPhase(), scph_None);
    }
}
