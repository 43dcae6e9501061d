// Points a second that a 3D scan takes from the board: the manager as the start routine
// makes it, the emulated board in process on loopback with its real clock, the 3D view's
// scene frame (offscreen) and the scan activity manager, whose acquisition thread takes
// the blocks of 14 points and acknowledges them. Laser surface scans (mode 3, a point
// every 4 ms of travel: 250 a second) with the board's motion sped up by the argument, so
// that it hands over 250 x factor points a second; the bench answers what the program
// took and whether the board's buffer ran full (code 5, "PC is too slow").
//
// Counters: taken_per_s (points in the store over the time from the first to the last
// point), board_per_s (points the board measured over the same time), points, code.

#include "osClock.h"
#include "osCNCManager.h"
#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osGLSceneFrame.h"
#include "osKavroDataMonitor.h"
#include "osScan3DActivityManager.h"
#include "osScan3DManager.h"
#include "osScan3DSceneView.h"
#include "osSysUtils.h"
#include "osTargetKavroAccess.h"

#include <benchmark/benchmark.h>
#include <BsScan3D.h>
#include <BsServer.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

// The manager, the board and the 3D view, made once for the program.
struct Scanner {
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/zcbench-XXXXXX")};
    std::unique_ptr<boardsim::Server> server;
    std::unique_ptr<TCNCManager> manager;
    std::unique_ptr<TGLSceneFrame> frame;
    std::unique_ptr<TScan3DSceneView> view;
    TScan3DActivityManager* activity = nullptr;
    std::string error;

    Scanner() {
        SetDialogAnswerer([](const TDialogRequest&) { return TaskDialogFirstButtonResult; });
        boardsim::ServerConfig config;
        config.host = "127.0.0.1";
        config.port = 0;
        server = std::make_unique<boardsim::Server>(config);
        if (!server->Start(&error))
            return;
        const QString data = root.path() + QStringLiteral("/data");
        QDir().mkpath(data);
        SetCommandLineArguments(QStringList{QStringLiteral("/user_data_path=") + data});
        manager = std::make_unique<TCNCManager>();
        if (!manager->InitAndCheckFolders() || !manager->InitAndCheckModules()) {
            error = "the manager did not start";
            return;
        }
        manager->SetScanPageShown(true);
        // The fastest laser feeds the board allows, so that lines are long and few.
        for (const char* name : {"ScanLaserMaxVelInScanning", "ScanLaserMaxVelInRepositioning"}) {
            server->board().SetParamValue(name, 6000);
            manager->ControllerSettings()->SetValueByName(std::string_view(name), 6000);
        }
        if (!Connect())
            return;
        // Homed, the laser 80 mm above the default surface.
        TKavroDataMonitor& d = *manager->KavroDataMonitor();
        if (!WaitUntil([&] { return d.HasValueBlockA() && d.StateMachine() == smIdle; }, 10000) ||
            !manager->ExecuteHoming(7) ||
            !WaitUntil([&] { return (server->board().machine().HomedMask() & 7) == 7; }, 10000)) {
            error = "homing did not end";
            return;
        }
        server->board().machine().SetPositions({0, 0, 77000, 0, 0, 0});
        boardsim::ScanSetup setup = server->board().machine().GetScanSetup();
        setup.featureInfo1 = boardsim::kLaserFeatureBit;
        server->board().machine().SetScanSetup(setup);
        frame = std::make_unique<TGLSceneFrame>(manager.get());
        activity = manager->Scan3DJob();
        view = std::make_unique<TScan3DSceneView>(TScan3DSceneObjects::FromSceneFrame(*frame));
        activity->SetView(view.get());
        activity->SetFileName(root.path() + QStringLiteral("/scan.stl"));
    }
    ~Scanner() {
        if (activity)
            activity->SetView(nullptr);
        view.reset();
        frame.reset();
        if (manager)
            manager->DetachActivities(true);
        manager.reset();
        if (server)
            server->Stop();
        SetDialogAnswerer(nullptr);
    }

    bool Connect() {
        manager->FollowBoardConnectionState();
        TTargetKavroAccess* access = manager->TargetKavroAccess();
        int loaded = -1;
        {
            const TBoardLockGuard t(*access);
            t->OnConnectionStateChange = [this](TTargetKavro*, TConnectionState s) {
                manager->SetConnectionState(s);
            };
            t->KavroPC()->Device()->SetTCPHost(QStringLiteral("127.0.0.1"));
            t->KavroPC()->Device()->SetTCPPort(server->Port());
            t->SetCachePath(root.path() + QStringLiteral("/cache"));
            t->Connect();
            loaded = t->LoadSymbols(QString(), true);
        }
        if (loaded != 0 || manager->GetConnectionState() != cncs_Connected) {
            error = "the board did not connect";
            return false;
        }
        access->SetRefreshDataEnabled(true);
        return true;
    }

    boardsim::Machine& machine() { return server->board().machine(); }

    // The next turn of the machine cycle, which ticks the scan (its page shown).
    void Tick() {
        const int64_t cycles = manager->CycleCount();
        WaitUntil([&] { return manager->CycleCount() > cycles; }, 1000);
    }
};

Scanner* TheScanner() {
    static Scanner* s = new Scanner(); // lives to the end: its threads stop with the process
    return s;
}

struct ScanFigures {
    int64_t taken = 0;
    int64_t measured = 0;
    double seconds = 0;
    int code = 0;
};

// One mode 3 scan of `lines` lines of 40 mm with the board `factor` times faster.
ScanFigures RunScan(Scanner& s, double factor, int lines) {
    ScanFigures f;
    boardsim::MachineSettings ms = s.machine().Settings();
    ms.speedFactor = factor;
    s.machine().SetSettings(ms);
    TScan3DActivityManager& a = *s.activity;
    if (!WaitUntil([&] { return a.CanScanNew(); }, 10000) || !a.ScanNew()) {
        s.error = "no new scan";
        return f;
    }
    a.SetScanMode(3);
    TScan3DManager& m = *a.ScanManager();
    m.ScanSizeX = 40000;
    m.ScanSizeY = (lines - 1) * 1000;
    m.ScanFeedInScanning = 6000;
    m.ScanFeedInRepositioning = 6000;
    a.SetScanResolutionYMemory(1000);
    a.UpdateConfiguration();
    a.EvaluateScanResolutions();
    a.UpdateScanCube();
    a.UpdateScanMaxPoints();
    s.Tick();
    if (!a.CanScanStart() || !a.ScanStart()) {
        s.error = "the scan cannot start: code " + std::to_string(a.ScanPhaseError());
        return f;
    }
    TScan3DBlockDataStorage& store = *m.ScanData();
    Clock::time_point first{}, last{};
    int64_t lastCount = 0;
    const auto limit = Clock::now() + std::chrono::seconds(600);
    while (a.ScanPhase() != scph_None && Clock::now() < limit) {
        // The store is the scan manager's until the calculation copies and clears it.
        if (a.ScanPhase() <= scph_AcquiringRun) {
            const int64_t count = store.Count();
            const auto now = Clock::now();
            if (count > 0 && lastCount == 0)
                first = now;
            if (count != lastCount) {
                last = now;
                lastCount = count;
            }
            f.measured = s.machine().GetScanStatus().acquiredPoints;
        }
        // The machine cycle ticks the scan meanwhile.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    f.taken = lastCount;
    f.seconds = std::chrono::duration<double>(last - first).count();
    f.code = a.ScanPhaseError();
    return f;
}

// Arg: the board's speed factor (250 x factor points a second).
void BM_ScanPointsTaken(benchmark::State& state) {
    Scanner& s = *TheScanner();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const double factor = double(state.range(0));
    // About four seconds of scanning whatever the speed.
    const int lines = int(10 * factor);
    ScanFigures f;
    for (auto _ : state) {
        f = RunScan(s, factor, lines);
        if (!s.error.empty()) {
            state.SkipWithError(s.error.c_str());
            return;
        }
    }
    state.counters["taken_per_s"] = f.seconds > 0 ? double(f.taken) / f.seconds : 0;
    state.counters["board_per_s"] = f.seconds > 0 ? double(f.measured) / f.seconds : 0;
    state.counters["points"] = double(f.taken);
    state.counters["code"] = f.code;
}

} // namespace

BENCHMARK(BM_ScanPointsTaken)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
