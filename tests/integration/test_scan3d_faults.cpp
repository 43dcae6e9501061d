// Scans that go wrong, one table: the operator's stop, the board's own codes, a board that
// repeats a block or claims more points than a block holds, a link lost in the middle, a
// start value the board does not know, the scan's folder gone before the files are
// written. Whatever happens, the scan runs to its end: what was taken is saved and meshed,
// and a scan without any point ends without the calculation.

#include "Scan3DFixture.h"

#include <cctype>

using namespace scantest;

namespace {

class ScanFaultsTest;

// What a faulty scan leaves.
enum class Taken {
    None,     // no point: no calculation, no file
    Some,     // the points handed over before the fault, saved and meshed
    Expected, // every point the settings promise, saved and meshed
};

struct FaultCase {
    const char* what;
    int8_t mode;
    // Before the configuration (faults of the board, the link).
    std::function<void(ScanFaultsTest&)> before;
    // Mid-scan: once the board has measured this many points, act (null: nothing).
    int32_t atPoints;
    std::function<void(ScanFaultsTest&)> act;
    int32_t code;
    Taken taken;
    bool files; // the point file and the three mesh files written
    // More checks of its own after the scan.
    std::function<void(ScanFaultsTest&)> after;
};

MachineSetup Probe() {
    MachineSetup m;
    m.joints = {40000, 30000, 30000};
    m.toolOffsets = {2000, -1000, 50000};
    m.surface.kind = boardsim::SurfaceKind::Plane;
    m.surface.centerX = 41500;
    m.surface.centerY = 34500;
    m.surface.base = -24000;
    return m;
}

MachineSetup Laser() {
    MachineSetup m;
    m.joints = {40000, 30000, 77000};
    m.toolType = 0;
    m.surface.kind = boardsim::SurfaceKind::Ripple;
    m.surface.centerX = 52000;
    m.surface.centerY = 22000;
    m.surface.base = -20000;
    return m;
}

class ScanFaultsTest : public ScanTest, public ::testing::WithParamInterface<FaultCase> {
public:
    void Run() {
        const FaultCase& c = GetParam();
        ASSERT_NO_FATAL_FAILURE(PrepareMachine(c.mode >= 2 ? Laser() : Probe()));
        if (c.before) {
            ASSERT_NO_FATAL_FAILURE(c.before(*this));
        }
        ScanSettings s;
        s.mode = c.mode;
        ASSERT_NO_FATAL_FAILURE(Configure(s));
        expected = activity->ScanMaxPoints();
        ASSERT_NO_FATAL_FAILURE(Start());
        if (c.act) {
            ASSERT_NO_FATAL_FAILURE(RunScan(50, [&] { return Status().acquiredPoints >= c.atPoints; }));
            ASSERT_LT(Status().acquiredPoints, expected) << "acting after the scan";
            ASSERT_NO_FATAL_FAILURE(c.act(*this));
        }
        ASSERT_NO_FATAL_FAILURE(RunScan(50));
    }

    int64_t expected = 0;
    // Set by the acts that need them.
    size_t stopWritesBefore = 0;
    int64_t lostAt = 0;
    int64_t left = 0;
};

// The tick at which the acquisition gave up, on the program's clock.
void TickUntilLeavingAcquisition(ScanFaultsTest& t) {
    while (t.activity->ScanPhase() == scph_AcquiringRun && MonotonicMilliseconds() < t.lostAt + 20000)
        t.Tick();
    t.left = MonotonicMilliseconds();
}

std::vector<FaultCase> FaultCases() {
    std::vector<FaultCase> cases;
    cases.push_back({"operator's stop mid-scan", 1, nullptr, 60,
                     [](ScanFaultsTest& t) {
                         t.stopWritesBefore = t.Written("INTFMON.StopJob").size();
                         const TScanPhase phase = t.activity->ScanPhase();
                         ASSERT_EQ(t.machine().State(), boardsim::MachineState::Scan3D);
                         // Through the machine control, which never refuses a stop.
                         ASSERT_TRUE(t.manager->ScanStop());
                         // Written at once; the phases go on.
                         EXPECT_EQ(t.Written("INTFMON.StopJob"),
                                   std::vector<int32_t>(t.stopWritesBefore + 1, 1));
                         EXPECT_EQ(t.activity->ScanPhase(), phase);
                     },
                     0, Taken::Some, true, nullptr});
    cases.push_back({"stop before the first point", 3, nullptr, 0,
                     [](ScanFaultsTest& t) { ASSERT_TRUE(t.activity->ScanStop()); }, 0, Taken::None, false,
                     nullptr});
    cases.push_back({"board code 4, probe not ready", 0,
                     [](ScanFaultsTest& t) {
                         boardsim::ScanFaults f;
                         f.probeNotReady = true;
                         t.SetFaults(f);
                     },
                     0, nullptr, 4, Taken::None, false, nullptr});
    cases.push_back({"board code 5, buffer full", 2,
                     [](ScanFaultsTest& t) {
                         t.SetScanSetup([](boardsim::ScanSetup& s) { s.bufferPoints = 40; });
                         boardsim::ScanFaults f;
                         f.ignoreAcknowledgements = true;
                         t.SetFaults(f);
                     },
                     0, nullptr, 5, Taken::Some, true,
                     [](ScanFaultsTest& t) {
                         // Block 1 stays; the program takes it once.
                         EXPECT_EQ(t.ReadBlockWrites(), std::vector<int32_t>{1});
                     }});
    cases.push_back({"board code 8, collision at move 30", 1,
                     [](ScanFaultsTest& t) {
                         boardsim::ScanFaults f;
                         f.collisionAtMove = 30;
                         t.SetFaults(f);
                     },
                     0, nullptr, 8, Taken::Some, true, nullptr});
    cases.push_back({"a block published twice is taken once", 0,
                     [](ScanFaultsTest& t) {
                         boardsim::ScanFaults f;
                         f.repeatBlock = 3;
                         t.SetFaults(f);
                     },
                     0, nullptr, 0, Taken::Expected, true, nullptr});
    cases.push_back({"20 claimed points are read as 14", 2,
                     [](ScanFaultsTest& t) {
                         boardsim::ScanFaults f;
                         f.claimedPoints = 20;
                         t.SetFaults(f);
                     },
                     0, nullptr, 0, Taken::Expected, true, nullptr});
    cases.push_back({"link lost mid-scan", 1, nullptr, 60,
                     [](ScanFaultsTest& t) {
                         ASSERT_NO_FATAL_FAILURE(
                             t.RunScan(50, [&] { return t.activity->ScanPhase() == scph_AcquiringRun; }));
                         // The board drops the program and takes no connection again.
                         t.server->RefuseConnections(600000);
                         t.board().UpdateFaults([](boardsim::Faults& f) { f.resetConnection = true; });
                         ASSERT_TRUE(zctest::WaitUntil(
                             [&] { return t.manager->GetConnectionState() != cncs_Connected; }, 10000));
                         t.lostAt = MonotonicMilliseconds();
                         // The board hears nothing more: after its link time-out it stops,
                         // and after another one drops what it could not hand over.
                         t.machine().Advance(2 * t.machine().Settings().linkTimeoutMs + 100);
                         EXPECT_EQ(t.machine().State(), boardsim::MachineState::Idle);
                         EXPECT_FALSE(t.Status().active);
                         TickUntilLeavingAcquisition(t);
                     },
                     1000, Taken::Some, true,
                     [](ScanFaultsTest& t) {
                         // 5 s on the program's clock after the last tick that saw the link.
                         EXPECT_GE(t.left - t.lostAt, TScan3DActivityManager::LinkLostTimeoutMs - 50);
                         EXPECT_LE(t.left - t.lostAt, TScan3DActivityManager::LinkLostTimeoutMs + 50);
                     }});
    cases.push_back(
        {"a start value the board does not know", 3,
         [](ScanFaultsTest& t) {
             t.DisconnectBoard();
             t.board().UpdateFaults(
                 [](boardsim::Faults& f) { f.missingSymbols.insert("INTFMON.Scan3DYPrecision"); });
             ASSERT_NO_FATAL_FAILURE(t.ReconnectBoard());
         },
         0, nullptr, 100, Taken::None, false,
         [](ScanFaultsTest& t) {
             // Written up to the unknown one; never started; the job stopped.
             EXPECT_EQ(t.WritesSinceStart({"INTFMON.Scan3DXOrigin", "INTFMON.Scan3DXPrecision",
                                           "INTFMON.Scan3DLaserVelInScanning", "INTFMON.Scan3DMode",
                                           "INTFMON.StartScan3D", "INTFMON.StopJob"}),
                       (std::vector<std::string>{"INTFMON.Scan3DXOrigin=40000",
                                                 "INTFMON.Scan3DXPrecision=100", "INTFMON.StopJob=1"}));
             EXPECT_EQ(t.phases,
                       (std::vector<TScanPhase>{scph_Init, scph_CalculatingStart, scph_Done, scph_None}));
         }});
    cases.push_back({"the folder removed after the start", 1, nullptr, 30,
                     [](ScanFaultsTest& t) { ASSERT_TRUE(QDir(t.folder).removeRecursively()); }, 106,
                     Taken::Expected, false,
                     [](ScanFaultsTest& t) {
                         // The mesh is built and shown all the same.
                         EXPECT_TRUE(t.frame->ScanMesh()->Visible());
                         ASSERT_EQ(t.frame->ScanMesh()->MeshObjects().size(), 1u);
                         EXPECT_EQ(t.frame->ScanMesh()->MeshObjects()[0].TriangleCount(),
                                   size_t(14 * 14 * 2));
                     }});
    return cases;
}

} // namespace

TEST_P(ScanFaultsTest, EndsWithItsCodeAndWhatWasTaken) {
    const FaultCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Run());
    if (c.after) {
        ASSERT_NO_FATAL_FAILURE(c.after(*this));
    }

    EXPECT_EQ(activity->ScanPhase(), scph_None);
    EXPECT_TRUE(activity->ScanDone());
    EXPECT_EQ(activity->ScanPhaseError(), c.code) << Scan3DErrorText(activity->ScanPhaseError());
    if (c.code != 0 && c.code != 1000) {
        // Shown for 10 s from when it was set, never longer (however many steps the
        // scan's end took after it).
        ASSERT_GT(errorSeenAt, 0);
        EXPECT_GT(activity->ScanPhaseErrorTimer(), errorSeenAt);
        EXPECT_LE(activity->ScanPhaseErrorTimer(), errorSeenAt + TScan3DActivityManager::ErrorShowMs);
    }
    // The board is at rest and its scan over.
    EXPECT_FALSE(Status().active);
    EXPECT_NE(machine().State(), boardsim::MachineState::Scan3D);

    const PointFile points = ReadPointFile(File("scan.txt"));
    const size_t live = frame->ScanPoints()->Points().size();
    if (c.taken == Taken::None) {
        EXPECT_TRUE(events.empty()) << events.size() << " calculation events";
        EXPECT_EQ(live, 0u);
        EXPECT_FALSE(points.read);
        EXPECT_FALSE(QFileInfo::exists(File("scan.stl")));
        // Shown once the scan is done, but empty.
        EXPECT_TRUE(frame->ScanMesh()->MeshObjects().empty());
        return;
    }
    // What was taken is calculated: saved (unless it cannot be) and meshed.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events.front(), "begin");
    EXPECT_EQ(events.back(), "end");
    EXPECT_TRUE(frame->ScanMesh()->Visible());
    const boardsim::ScanStatus st = Status();
    if (c.taken == Taken::Expected) {
        EXPECT_EQ(int64_t(live), expected);
    } else {
        EXPECT_LT(int64_t(live), expected);
    }
    if (c.code == 1000) { // the block published as the link went may never have been read
        EXPECT_LE(int64_t(live), st.publishedPoints);
    } else {
        EXPECT_EQ(int64_t(live), st.publishedPoints);
    }
    EXPECT_GT(live, 0u);
    if (!c.files) {
        EXPECT_FALSE(points.read);
        EXPECT_FALSE(QFileInfo::exists(File("scan.mcs.stl")));
        EXPECT_FALSE(QFileInfo::exists(File("scan.stl")));
        return;
    }
    ASSERT_TRUE(points.read);
    EXPECT_EQ(points.samples.size(), live);
    const boardsim::ScanSurface surface = Surface();
    for (const Sample& s : points.samples)
        ASSERT_LE(std::abs(s.z - surface.Z(s.x, s.y)), 1.0) << s.x << ", " << s.y << ", " << s.z;
    for (const char* name : {"scan.mcs.stl", "scan.wcs.stl", "scan.stl"})
        EXPECT_GT(ReadMesh(File(name)).Vertices.size(), 0u) << name;
}

INSTANTIATE_TEST_SUITE_P(Faults, ScanFaultsTest, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& i) {
                             std::string name;
                             for (const char* p = i.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });
