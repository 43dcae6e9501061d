// The compile pipeline end to end: the manager as the start routine makes it, the
// board emulator in process on loopback, our compiler.
//  - ExecuteProgram to the board taking block 1, for 10 lines and for the
//    1,000,000-line raster of the compiler's benchmark: after the load's analysis
//    (the start reuses it) and with a compilation of its own.
//  - The whole first step of that raster at a feed of about one hour of motion (so
//    simulator samples are made): its time and the growth of the peak resident set.
// The board's clock is real, so a started job really runs: every iteration stops
// it before the next.

#include "RasterProgram.h"

#include "BenchSupport.h"
#include "osCNCManager.h"
#include "osCNCSimulatorManager.h"
#include "osDialogUtils.h"
#include "osIGCodeEditor.h"
#include "osKavroDataMonitor.h"
#include "osProjectManager.h"
#include "osSysUtils.h"
#include "osTargetKavroAccess.h"
#include "osTransferManager.h"

#include <benchmark/benchmark.h>
#include <BsServer.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Kilobytes of a "Vm..." line of /proc/self/status.
int64_t StatusKb(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    return -1;
}
// Lets VmHWM start again from the present resident set.
bool ResetPeak() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    return bool(f.flush());
}

// The manager, its data folder and the emulated board, made once for the program.
struct Pipeline {
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/zcbench-XXXXXX")};
    std::unique_ptr<boardsim::Server> server;
    std::unique_ptr<TCNCManager> manager;
    TBenchEditor editor;
    QString programs;
    std::string error;
    int64_t idleRssKb = 0; // connected, nothing loaded
    // The step's messages as they reach the main thread (the phase lines among them).
    std::vector<std::pair<Clock::time_point, QString>> messages;

    Pipeline() {
        // Every dialog (the fresh machine folder's file check) takes its first button.
        SetDialogAnswerer([](const TDialogRequest& r) {
            std::fprintf(stderr, "dialog: %s\n", qPrintable(r.Title));
            return TaskDialogFirstButtonResult;
        });
        boardsim::ServerConfig config;
        config.host = "127.0.0.1";
        config.port = 0;
        server = std::make_unique<boardsim::Server>(config);
        if (!server->Start(&error))
            return;
        const QString data = root.path() + QStringLiteral("/data");
        programs = root.path() + QStringLiteral("/programs/");
        QDir().mkpath(data);
        QDir().mkpath(programs);
        SetCommandLineArguments(QStringList{QStringLiteral("/user_data_path=") + data});
        manager = std::make_unique<TCNCManager>();
        if (!manager->InitAndCheckFolders() || !manager->InitAndCheckModules()) {
            error = "the manager did not start";
            return;
        }
        manager->SetActiveGCodeEditor(&editor);
        manager->SetOnCompileMessage(
            [this](TProjectManager*, int32_t, int32_t, int32_t, const QString&, const QString& text) {
                messages.emplace_back(Clock::now(), text);
            });
        Connect(root.path() + QStringLiteral("/cache"));
    }
    ~Pipeline() {
        if (manager) {
            manager->SetOnCompileMessage(nullptr);
            manager->SetActiveGCodeEditor(nullptr);
        }
        manager.reset();
        if (server)
            server->Stop();
        SetDialogAnswerer(nullptr);
    }

    // As the connect action does it: the state followed, the symbols loaded, polling on.
    void Connect(const QString& cache) {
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
            t->SetCachePath(cache);
            t->Connect();
            loaded = t->LoadSymbols(QString(), true);
        }
        if (loaded != 0 || manager->GetConnectionState() != cncs_Connected) {
            error = "the board did not connect";
            return;
        }
        access->SetRefreshDataEnabled(true);
        if (!Idle())
            error = "the board does not allow a start";
        idleRssKb = StatusKb("VmRSS");
    }
    // Idle, start allowed, and the compile thread at rest.
    bool Idle() {
        TKavroDataMonitor& m = *manager->KavroDataMonitor();
        return WaitUntil(
            [&] {
                const TCompileRuntimeState s = manager->ProjectManager()->CompileRuntimeState();
                return m.HasValueBlockA() && m.HasValueBlockB() && m.StateMachine() == smIdle &&
                       m.StartAllowed() &&
                       server->board().machine().State() == boardsim::MachineState::Idle &&
                       s != crtsFirstStepRunning && s != crtsWaitingForDataRunning;
            },
            30000);
    }
    QString Write(const char* name, const std::string& text) {
        const QString path = programs + QLatin1String(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text.data(), qint64(text.size()));
        return path;
    }
    // Stops a started job and waits until the board and the program are at rest.
    bool StopJob() {
        TKavroDataMonitor& m = *manager->KavroDataMonitor();
        boardsim::Machine& b = server->board().machine();
        // Until the program's monitor sees the run (or the board has ended the job).
        if (!WaitUntil([&] { return m.StateMachine() == smRun || b.State() == boardsim::MachineState::Idle; },
                       10000))
            return false;
        if (b.State() != boardsim::MachineState::Idle && !manager->JobStop())
            return false;
        return Idle();
    }
};

Pipeline* ThePipeline() {
    static Pipeline* p = new Pipeline(); // lives to the end: its threads stop with the process
    return p;
}

const std::string& TenLines() {
    static const std::string text = "G21 G90\nG0 X0 Y0 Z5\nG1 Z0 F500\nG1 X20\nG1 Y15\nG1 X0\nG1 Y0\n"
                                    "G0 Z5\nG0 X0 Y0\nM30\n";
    return text;
}
// About one hour of motion on the default machine (see est_motion_h).
constexpr double RasterFeed = 2000;
// Written once; the text itself is not kept, so the figures hold the program's copies only.
QString RasterFile(Pipeline& p) {
    static const QString path = p.Write("raster.ngc", zcbench::RasterText(1000000, RasterFeed));
    return path;
}

double ProcessCpuMs() {
    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// ExecuteProgram to block 1. Arg 0: 10 lines or the raster; arg 1: 1 after the load's
// analysis, 0 with a compilation of its own (loaded without analysis).
void BM_ExecuteToFirstBlock(benchmark::State& state) {
    Pipeline& p = *ThePipeline();
    if (!p.error.empty()) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    const bool raster = state.range(0) != 0, analysed = state.range(1) != 0;
    const QString file = raster ? RasterFile(p) : p.Write("ten.ngc", TenLines());
    TProjectManager& pm = *p.manager->ProjectManager();
    boardsim::Machine& board = p.server->board().machine();
    double returnMs = 0;
    for (auto _ : state) {
        if (analysed) {
            if (!p.manager->ProjectFileLoad(file)) {
                state.SkipWithError("the load failed");
                return;
            }
        } else {
            pm.Load(file);
        }
        const auto t0 = Clock::now();
        if (!p.manager->ExecuteProgram()) {
            state.SkipWithError("ExecuteProgram failed");
            return;
        }
        const auto t1 = Clock::now();
        if (!WaitUntil([&] { return board.BlocksTaken() >= 1; }, 30000)) {
            state.SkipWithError("block 1 was not taken");
            return;
        }
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        returnMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        if (!p.StopJob()) {
            state.SkipWithError("the job did not stop");
            return;
        }
    }
    state.counters["execute_return_ms"] = benchmark::Counter(returnMs, benchmark::Counter::kAvgIterations);
    state.SetLabel(std::string(raster ? "raster 1,000,000" : "10 lines") +
                   (analysed ? ", analysis reused" : ", own compile"));
}
BENCHMARK(BM_ExecuteToFirstBlock)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The raster's whole first step (compile, transfer data, start points, statistics,
// tool path, simulator samples) as the load's analysis runs it; arg 1: as a start
// with its own compilation runs it, to block 1. Peak memory: VmHWM less the resident
// set of the connected program with nothing loaded; the peak is reset before each call.
void BM_RasterFirstStep(benchmark::State& state) {
    Pipeline& p = *ThePipeline();
    if (!p.error.empty()) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    const bool execute = state.range(0) != 0;
    const QString file = RasterFile(p);
    TProjectManager& pm = *p.manager->ProjectManager();
    boardsim::Machine& board = p.server->board().machine();
    double growthMb = 0, hwmMb = 0, cpuMs = 0;
    for (auto _ : state) {
        if (execute)
            pm.Load(file);
        if (!ResetPeak()) {
            state.SkipWithError("cannot reset the peak (/proc/self/clear_refs)");
            return;
        }
        const int64_t base = StatusKb("VmRSS");
        p.messages.clear();
        const double cpu0 = ProcessCpuMs();
        const auto t0 = Clock::now();
        const bool ok = execute ? p.manager->ExecuteProgram() &&
                                      WaitUntil([&] { return board.BlocksTaken() >= 1; }, 30000)
                                : p.manager->ProjectFileLoad(file);
        const auto t1 = Clock::now();
        cpuMs += ProcessCpuMs() - cpu0;
        if (!ok || pm.CompileRuntimeState() == crtsError) {
            state.SkipWithError("the step failed");
            return;
        }
        const int64_t hwm = StatusKb("VmHWM");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        growthMb = std::max(growthMb, double(hwm - p.idleRssKb) / 1024.0);
        hwmMb = std::max(hwmMb, double(hwm) / 1024.0);
        // The phases: from each message to the next, the last to the end.
        std::fprintf(stderr, "%s: rss before %.0f MB, peak %.0f MB, idle %.0f MB\n",
                     execute ? "execute" : "analysis", base / 1024.0, hwm / 1024.0, p.idleRssKb / 1024.0);
        for (size_t k = 0; k < p.messages.size(); ++k) {
            const auto end = k + 1 < p.messages.size() ? p.messages[k + 1].first : t1;
            std::fprintf(stderr, "  %7.0f ms  %s\n",
                         std::chrono::duration<double, std::milli>(end - p.messages[k].first).count(),
                         qPrintable(p.messages[k].second));
        }
        if (execute && !p.StopJob()) {
            state.SkipWithError("the job did not stop");
            return;
        }
    }
    state.counters["peak_over_idle_MB"] = growthMb;
    state.counters["process_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_MB"] = hwmMb;
    state.counters["est_motion_h"] = double(pm.ToolPathInfo().WorkEstimatedTime) / 3600000.0;
    state.counters["samples"] = double(pm.SimulatorManager()->PlotDataCount());
    state.counters["samples_MB"] = double(pm.SimulatorManager()->BytesAllocated()) / (1 << 20);
    // One copy of the canonical buffer (the transfer's whole-program copy, read after the step).
    state.counters["canon_MB"] =
        double(pm.TransferManager()->DataFull().size() * sizeof(int32_t)) / (1 << 20);
    state.SetLabel(execute ? "ExecuteProgram to block 1" : "ProjectFileLoad (analysis)");
}
BENCHMARK(BM_RasterFirstStep)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // A private HOME and XDG folders: the program's own settings stay out of the user's.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zcbench-home-XXXXXX"));
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(var, home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The manager's threads and the board server end with the process.
    std::fflush(stdout);
    std::_Exit(0);
}
