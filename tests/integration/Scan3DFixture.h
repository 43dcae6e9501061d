#pragma once
// Whole 3D scans as the running program makes them: the central manager with its link,
// data monitor and scan job, the 3D view's scene frame whose scan objects the job draws
// into, against the emulated board on 127.0.0.1. Both clocks are manual: the test moves
// the board's machine and the program's clock, and runs the machine cycle itself (its
// timer stopped) with the scan page shown, every 50 ms of the program's clock: each
// cycle is one tick of the scan.
//
// The board's surface is known, so what comes out is checked against it: the samples of
// the point file, the heights of the mesh's nodes, the three mesh files.

#include "ManagerFixture.h"

#include "osControllerSettings.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osKavroDataMonitor.h"
#include "osMainThread.h"
#include "osScan3DActivityManager.h"
#include "osScan3DManager.h"
#include "osScan3DSceneView.h"
#include "osSTLReader.h"
#include "osThreadTargetKavro.h"
#include "ZcTestFiles.h"

#include <BsScan3D.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Phases by name in the test's messages.
// (Both scan fixtures may meet in one unity source.)
#ifndef ZC_TEST_SCAN_PHASE_PRINT
#define ZC_TEST_SCAN_PHASE_PRINT
inline void PrintTo(TScanPhase p, std::ostream* os) {
    *os << ScanPhaseName(p);
}
#endif

namespace scantest {

struct Sample {
    int32_t x = 0, y = 0, z = 0;
    bool operator==(const Sample&) const = default;
    auto operator<=>(const Sample&) const = default;
};

// The point file read back: its "#name=value" header lines and its samples (micrometres
// from the file's millimetres).
struct PointFile {
    bool read = false;
    std::map<std::string, std::string> header;
    std::vector<Sample> samples;
    int64_t Value(const std::string& name) const {
        auto it = header.find(name);
        return it == header.end() ? INT64_MIN : std::stoll(it->second);
    }
};

inline PointFile ReadPointFile(const QString& fileName) {
    PointFile f;
    const QByteArray bytes = zctest::ReadFileBytes(fileName);
    if (bytes == zctest::kMissingFile)
        return f;
    bool data = false;
    for (QByteArray line : bytes.split('\n')) {
        line = line.trimmed();
        if (line == "#scan_acquired_data[") {
            data = true;
            continue;
        }
        if (line.startsWith('#')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                f.header.emplace(line.left(eq).toStdString(), line.mid(eq + 1).toStdString());
            continue;
        }
        if (!data || line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(';');
        if (parts.size() != 3)
            return f;
        Sample s;
        int32_t* out[3] = {&s.x, &s.y, &s.z};
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            *out[i] = int32_t(std::llround(parts[i].trimmed().toDouble(&ok) * 1000));
            if (!ok)
                return f;
        }
        f.samples.push_back(s);
    }
    f.read = data;
    return f;
}

// A mesh file read back (an empty mesh when it cannot be read).
inline TGLMeshObject ReadMesh(const QString& fileName) {
    TGLMeshObject m;
    QString error;
    EXPECT_TRUE(ReadSTLFile(fileName, m, &error)) << fileName.toStdString() << ": " << error.toStdString();
    return m;
}

// How far the surface rises or falls within `step` of (x, y) along the axis (0 X, 1 Y).
inline double RiseWithin(const boardsim::ScanSurface& s, double x, double y, int axis, double step) {
    const double z = s.Z(x, y);
    double rise = 0;
    constexpr int kParts = 64;
    for (int i = -kParts; i <= kParts; ++i) {
        const double d = step * i / kParts;
        rise = std::max(rise, std::abs((axis == 0 ? s.Z(x + d, y) : s.Z(x, y + d)) - z));
    }
    return rise;
}

// One whole scan's settings as the scan page writes them.
struct ScanSettings {
    int8_t mode = 1;
    int32_t sizeX = 7000, sizeY = 7000;
    int32_t resolutionX = 500, resolutionY = 500; // the operator's (mode 3: across the lines only)
    int32_t feedScanning = 1500, feedRepositioning = 3000;
};

// Where the machine stands when the scan is prepared, and the board's scan parameters.
struct MachineSetup {
    std::array<int64_t, 3> joints{40000, 30000, 0};
    std::array<int32_t, 6> axisOffsets{1500, -2500, 700, 0, 0, 0}; // the active origin's
    std::array<int32_t, 3> toolOffsets{0, 0, 0};
    int32_t toolType = boardsim::kProbeToolType;
    int8_t scanAxis = 0; // probe and laser alike
    bool laserFeature = true;
    boardsim::ScanSurface surface;
};

class ScanTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        machine().UseManualClock(true);
        // Touches and moves of a few milliseconds, so that whole scans stay short; laser
        // offsets that move the area and the files.
        const std::pair<const char*, int32_t> params[] = {
            {"ScanProbeApproachVelocity", 60000},
            {"ScanProbeDetachVelocity", 60000},
            {"ScanLaserOffsetX", 12000},
            {"ScanLaserOffsetY", -8000},
            {"ScanLaserOffsetZ", 3000},
            {"ScanLaserMaxVelInScanning", 6000},
            {"ScanLaserMaxVelInRepositioning", 6000},
        };
        for (const auto& [name, value] : params)
            ASSERT_NO_FATAL_FAILURE(SetBoardParam(name, value));
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        // Only Tick runs the cycle from here on; the first one takes up the monitor's blocks.
        manager->SetUpdateTimerEnabled(false);
        manager->UpdateTimerTick();
        manager->SetScanPageShown(true);
        folder = zctest::MakeSubDir(QStringLiteral("scan"));
        frame = std::make_unique<TGLSceneFrame>(manager.get());
        activity = manager->Scan3DJob();
        ASSERT_TRUE(activity);
        view = std::make_unique<TScan3DSceneView>(TScan3DSceneObjects::FromSceneFrame(*frame));
        activity->SetView(view.get());
        activity->SetFileName(folder + QStringLiteral("/scan.stl"));
        activity->SetOnCalculateBegin([this](TScan3DActivityManager*) {
            events.push_back("begin");
            EXPECT_TRUE(IsMainThread());
        });
        activity->SetOnCalculateEnd([this](TScan3DActivityManager*) {
            events.push_back("end");
            EXPECT_TRUE(IsMainThread());
        });
        activity->SetOnCalculateMessage([this](TScan3DActivityManager*, const QString& Msg) {
            events.push_back(Msg.toStdString());
            EXPECT_TRUE(IsMainThread());
        });
    }
    void TearDown() override {
        if (activity) {
            activity->SetView(nullptr);
            activity->SetOnCalculateBegin(nullptr);
            activity->SetOnCalculateEnd(nullptr);
            activity->SetOnCalculateMessage(nullptr);
        }
        view.reset();
        frame.reset();
        if (manager)
            manager->DetachActivities(true);
        ManagerBoardTest::TearDown();
    }

    boardsim::Machine& machine() { return board().machine(); }

    // A board parameter on the board and in the program's copy alike.
    void SetBoardParam(const char* name, int32_t value) {
        ASSERT_TRUE(board().SetParamValue(name, value)) << name;
        manager->ControllerSettings()->SetValueByName(std::string_view(name), value);
    }
    void SetScanSetup(const std::function<void(boardsim::ScanSetup&)>& change) {
        boardsim::ScanSetup s = machine().GetScanSetup();
        change(s);
        machine().SetScanSetup(s);
    }
    void SetFaults(const boardsim::ScanFaults& f) {
        SetScanSetup([&](boardsim::ScanSetup& s) { s.faults = f; });
    }
    boardsim::ScanStatus Status() { return machine().GetScanStatus(); }
    boardsim::ScanSurface Surface() { return machine().GetScanSetup().surface.Limited(); }

    // X, Y and Z homed, the machine where the scan begins, the tool and the surface set,
    // and the program's monitor showing it all.
    void PrepareMachine(const MachineSetup& m) {
        ASSERT_NO_FATAL_FAILURE(SetBoardParam("ScanProbeAxis", m.scanAxis));
        ASSERT_NO_FATAL_FAILURE(SetBoardParam("ScanLaserAxis", m.scanAxis));
        ASSERT_TRUE(WaitForMonitor([](TKavroDataMonitor& d) { return d.StateMachine() == smIdle; }));
        ASSERT_TRUE(manager->ExecuteHoming(7));
        ASSERT_TRUE(zctest::WaitUntil([&] { return CountLog("W", "INTFMON.StartHoming") > 0; }));
        machine().Advance(machine().Settings().homingMs + 10);
        ASSERT_EQ(machine().HomedMask() & 7, 7);
        machine().SetPositions({m.joints[0], m.joints[1], m.joints[2], 0, 0, 0});
        machine().SetActiveOrigin(1, m.axisOffsets);
        SetScanSetup([&](boardsim::ScanSetup& s) {
            s.toolOffsets = m.toolOffsets;
            s.toolType = m.toolType;
            s.surface = m.surface;
            s.featureInfo1 = m.laserFeature ? boardsim::kLaserFeatureBit : 0;
        });
        setup = m;
        ASSERT_TRUE(WaitForMonitor([&](TKavroDataMonitor& d) {
            return d.StateMachine() == smIdle && (d.HomingDone() & 7) == 7 &&
                   d.JointPosition(0) == m.joints[0] && d.ToolOffsetZ() == m.toolOffsets[2] &&
                   d.ActiveToolType() == m.toolType &&
                   ((uint32_t(d.FeatureInfo1()) & boardsim::kLaserFeatureBit) != 0) == m.laserFeature;
        }));
    }
    // Waits for polling rounds until the data monitor shows what pred asks: its blocks are
    // taken up as the cycle takes them, without a cycle (only Tick steps the scan).
    bool WaitForMonitor(const std::function<bool(TKavroDataMonitor&)>& pred) {
        TKavroDataMonitor& d = *manager->KavroDataMonitor();
        return zctest::WaitUntil(
            [&] {
                for (TMonitorBlock block : {mbA, mbB, mbC})
                    d.UpdateBlock(block, 0);
                return d.HasValueBlockA() && d.HasValueBlockB() && pred(d);
            },
            10000);
    }

    // One machine cycle with the scan page shown: the program's clock on by ms, the
    // hand-overs of the workers served, then the cycle, whose last step is one step of the
    // scan. The phase after it is recorded.
    void Tick(int64_t ms = 50) {
        AdvanceManualClock(ms);
        ServeMainThreadHandOvers();
        manager->UpdateTimerTick();
        Note(activity->ScanPhase());
        if (errorSeenAt == 0 && activity->ScanPhaseError() != 0)
            errorSeenAt = MonotonicMilliseconds();
    }
    void Note(TScanPhase p) {
        if (phases.empty() || phases.back() != p)
            phases.push_back(p);
    }

    // The scan page's road to a scan: new, the settings written, ready to start.

    void Configure(const ScanSettings& s) {
        ASSERT_TRUE(activity->CanScanNew());
        ASSERT_TRUE(activity->ScanNew());
        ASSERT_EQ(activity->ScanPhase(), scph_Ready);
        activity->SetScanMode(s.mode);
        ASSERT_EQ(activity->ScanMode(), s.mode);
        TScan3DManager& m = *activity->ScanManager();
        m.ScanSizeX = s.sizeX;
        m.ScanSizeY = s.sizeY;
        m.ScanFeedInScanning = s.feedScanning;
        m.ScanFeedInRepositioning = s.feedRepositioning;
        activity->SetScanResolutionXMemory(s.resolutionX);
        activity->SetScanResolutionYMemory(s.resolutionY);
        settings = s;
        // As the page does after every edit and every refresh: the scan axis in use (a
        // board parameter) is only taken by the refresh's tick.
        for (int refresh = 0; refresh < 2; ++refresh) {
            activity->UpdateConfiguration();
            activity->EvaluateScanResolutions();
            activity->UpdateScanCube();
            activity->UpdateScanMaxPoints();
            Tick();
        }
        ASSERT_EQ(activity->ScanPhaseError(), 0) << Scan3DErrorText(activity->ScanPhaseError());
        ASSERT_TRUE(activity->CanScanStart());
    }

    // Starts the configured scan: the start values go out in the start step.
    void Start() {
        logFrom = board().LogEnd();
        phases.clear();
        errorSeenAt = 0;
        ASSERT_TRUE(activity->ScanStart());
        Note(activity->ScanPhase());
        Tick();
    }

    // The board's machine on by ms, then until the program has taken every point the board
    // has to hand over (unless acknowledgements are ignored) and the data monitor has seen
    // the machine as it is now.
    void RunBoard(int64_t ms) {
        machine().Advance(ms);
        if (!machine().GetScanSetup().faults.ignoreAcknowledgements) {
            ASSERT_TRUE(WaitForDrain());
        }
        ASSERT_TRUE(WaitForRounds(2));
    }
    // The last block published is acknowledged and nothing waits for the next one (a
    // board that claims more points than a block holds publishes only full blocks).
    bool WaitForDrain() {
        const bool fullBlocksOnly = machine().GetScanSetup().faults.claimedPoints > 0;
        return zctest::WaitUntil(
            [&] {
                const boardsim::ScanStatus st = Status();
                const std::optional<double> taken = board().Value(boardsim::kScanReadBlockSymbol);
                return taken && int32_t(*taken) == st.blockNum &&
                       (st.queued == 0 || (fullBlocksOnly && st.queued < boardsim::kScanBlockPoints));
            },
            10000);
    }

    // The scan from its start tick to its end: the board runs in steps of stepMs while it
    // scans, the page ticks after each step, until the phase is back to scph_None (or
    // until `until` holds). The program's clock goes on 50 ms a tick.
    void RunScan(int64_t stepMs = 100, const std::function<bool()>& until = nullptr) {
        for (int i = 0; i < 20000; ++i) {
            if (until && until())
                return;
            if (activity->ScanPhase() == scph_None)
                return;
            if (machine().State() == boardsim::MachineState::Scan3D) {
                ASSERT_NO_FATAL_FAILURE(RunBoard(stepMs));
            } else {
                // The monitor follows, and the workers (the calculation) run meanwhile.
                WaitForPolling();
            }
            Tick();
        }
        FAIL() << "the scan did not end; phase " << ScanPhaseName(activity->ScanPhase());
    }

    // A polling round (connected) or two passes of the polling loop (the link down).
    void WaitForPolling() {
        if (manager->GetConnectionState() == cncs_Connected) {
            WaitForRounds(1);
            return;
        }
        const uint64_t passes = access()->Thread()->Passes();
        zctest::WaitUntil([&] { return access()->Thread()->Passes() >= passes + 2; }, 10000);
    }

    // Every accepted write of these symbols since the start, as "symbol=value".
    std::vector<std::string> WritesSinceStart(const std::vector<std::string>& symbols) {
        std::vector<std::string> out;
        for (const boardsim::LogEntry& e : board().LogSince(logFrom))
            if (e.command == "W" && e.error.empty() && !e.values.empty() &&
                std::find(symbols.begin(), symbols.end(), e.symbol) != symbols.end())
                out.push_back(e.symbol + "=" + std::to_string(int64_t(e.values[0])));
        return out;
    }
    std::vector<int32_t> ReadBlockWrites() {
        std::vector<int32_t> out;
        for (const boardsim::LogEntry& e : board().LogSince(logFrom))
            if (e.command == "W" && e.error.empty() && e.symbol == boardsim::kScanReadBlockSymbol &&
                !e.values.empty())
                out.push_back(int32_t(e.values[0]));
        return out;
    }

    QString File(const char* name) const { return folder + QLatin1Char('/') + QLatin1String(name); }

    std::unique_ptr<TGLSceneFrame> frame;
    std::unique_ptr<TScan3DSceneView> view;
    TScan3DActivityManager* activity = nullptr;
    QString folder;
    MachineSetup setup;
    ScanSettings settings;
    uint64_t logFrom = 0;
    std::vector<TScanPhase> phases;
    // The program's clock at the first step that showed an error; 0 until then.
    int64_t errorSeenAt = 0;
    std::vector<std::string> events;
};

} // namespace scantest
