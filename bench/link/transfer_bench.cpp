// Compiled-program blocks streamed to the emulated board over loopback, with zero
// execution time on the board, so the figure is the transfer's own rate.
// One iteration = one job from the start to the board's end: 200 blocks of one
// rapid each, or a program of short linear moves compiled by our compiler.

#include "osKavroDataMonitor.h"
#include "osTargetKavroAccess.h"
#include "osTransferManager.h"

#include <benchmark/benchmark.h>
#include <BsServer.h>
#include <cnccore.h>
#include <cnccore_canon.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QFile>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr int Blocks = 200;

// One rapid per block, the last one ending the program.
std::vector<int32_t> Program() {
    using namespace zccanon;
    std::vector<int32_t> words;
    for (int k = 1; k <= Blocks; ++k) {
        const size_t start = words.size();
        words.insert(words.end(),
                     {int32_t(MakeHeader(Rapid, 9)), k, k, k % 50 * 100, k % 7 * 100, 0, 0, 0, 0});
        if (k == Blocks) {
            words.insert(words.end(), {int32_t(MakeHeader(ProgramEnd, 4)), k + 1, k + 1, 2});
            break;
        }
        words.resize(start + TTransferManager::BlockWords, 0);
    }
    return words;
}

struct Host : ITransferManagerHost {
    TConnectionState TransferConnectionState() const override { return cncs_Connected; }
    TTargetKavroAccess* TransferTargetKavroAccess() const override { return access; }
    bool TransferGetCanonCmdBuffer(std::vector<int32_t>& Buffer) override {
        Buffer = words;
        return true;
    }
    TTargetKavroAccess* access = nullptr;
    std::vector<int32_t> words = Program();
};

constexpr int Moves = 4000;

// Moves of 0.05 mm along X, back and forth, compiled by our compiler: the shape of a
// finely tessellated surface. Empty when the compile fails.
std::vector<int32_t> CompiledMoves(const QString& folder) {
    QByteArray text = "G21 G90 G1 F6000\n";
    char line[64];
    for (int i = 1; i <= Moves; ++i) {
        const int step = (i - 1) % 400 + 1; // 20 mm out, 20 mm back
        const double x = ((i - 1) / 400 % 2 ? 400 - step : step) * 0.05;
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f\n", x, (i - 1) / 400 * 0.05);
        text += line;
    }
    text += "M2\n";
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const QString par = folder + QStringLiteral("/board.par"), tol = folder + QStringLiteral("/board.tol"),
                  ngc = folder + QStringLiteral("/moves.ngc");
    if (!write(par, QByteArray()) || !write(tol, "Slot\tToolId\r\n\r\n") || !write(ngc, text))
        return {};
    if (ZelvaneCncCompilerInit(par.toLocal8Bit().constData(), tol.toLocal8Bit().constData(), "", "", "", 7) !=
            0 ||
        ZelvaneCncCompilerCompileFromFile(ngc.toLocal8Bit().constData(), 0, 0) != 0)
        return {};
    int32_t count = 0;
    const int32_t* w = ZelvaneCncCompilerGetCanonCmdBuffer(&count);
    return w ? std::vector<int32_t>(w, w + count) : std::vector<int32_t>();
}

struct Setup {
    Setup() {
        boardsim::ServerConfig config;
        config.port = 0;
        server = std::make_unique<boardsim::Server>(config);
        server->Start();
        // The emulator's request log is for tests; kept short, its growth costs nothing here.
        server->board().SetLogLimit(1000);
        boardsim::MachineSettings s = server->board().machine().Settings();
        s.zeroTime = true;
        s.endHoldMs = 0;
        server->board().machine().SetSettings(s);
        {
            const TBoardLockGuard t(access);
            t->KavroPC()->Device()->SetTCPHost(QStringLiteral("127.0.0.1"));
            t->KavroPC()->Device()->SetTCPPort(server->Port());
            t->SetCachePath(cache.path());
            t->Connect();
            t->LoadSymbols(QString(), true);
        }
        host.access = &access;
        transfer = std::make_unique<TTransferManager>(&host);
    }
    ~Setup() {
        access.SetRefreshDataEnabled(false);
        access.Detach();
        server->Stop();
    }
    // The program's own hand-off: one transfer step after every completed polling
    // round, with the monitor blocks A to C subscribed as the desktop has them.
    void StreamFromPolling(int monitorBlocks) {
        for (int i = 0; i < monitorBlocks; ++i)
            access.AddSymbol(TKavroDataMonitor::BlockSymbol(TMonitorBlock(i)));
        access.SetThreadSlotTime(0);
        access.SetKavroModeUpdateTime(500);
        access.SetOnRefreshDataDone([this](void*, TConnectionState c, bool completed) {
            if (c == cncs_Connected && completed)
                transfer->TransferToTarget();
        });
        access.SetRefreshDataEnabled(true);
    }
    void RunJob() {
        transfer->CreateData(trmFull, 0);
        StartJob();
        while (JobState() != 3)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    int32_t JobState() {
        auto v = server->board().Values("INTFMON.JobExecutionState");
        return v && !v->empty() ? int32_t((*v)[0]) : -1;
    }
    void StartJob() {
        access.WriteValue(0, QStringLiteral("INTFMON.JobExecutionState"), 1);
        access.WriteValue(1, QStringLiteral("INTFMON.StartJob"), 1);
    }

    std::unique_ptr<boardsim::Server> server;
    QTemporaryDir cache;
    TTargetKavroAccess access;
    Host host;
    std::unique_ptr<TTransferManager> transfer;
};

// As the program runs it: one step after every completed polling round. Arg: the
// monitor blocks subscribed (1: block A only; 3: A, B and C as the desktop has them).
void BM_StreamFromPolling(benchmark::State& state) {
    Setup s;
    s.StreamFromPolling(int(state.range(0)));
    for (auto _ : state)
        s.RunJob();
    s.access.SetOnRefreshDataDone(nullptr);
    state.SetItemsProcessed(state.iterations() * Blocks);
    state.counters["blocks/s"] =
        benchmark::Counter(double(state.iterations() * Blocks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamFromPolling)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Linear moves of 0.05 mm per second through the polling hand-off (blocks A to C).
void BM_StreamCompiledMoves(benchmark::State& state) {
    Setup s;
    s.host.words = CompiledMoves(s.cache.path());
    if (s.host.words.empty()) {
        state.SkipWithError("the program did not compile");
        return;
    }
    s.StreamFromPolling(3);
    for (auto _ : state)
        s.RunJob();
    s.access.SetOnRefreshDataDone(nullptr);
    state.SetItemsProcessed(state.iterations() * Moves);
    state.counters["blocks"] = double(s.transfer->TotalBlocks());
    state.counters["moves/s"] =
        benchmark::Counter(double(state.iterations() * Moves), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamCompiledMoves)->UseRealTime()->Unit(benchmark::kMillisecond);

// The step alone: called back to back, the polling thread only keeping block A fresh.
void BM_StreamBackToBack(benchmark::State& state) {
    Setup s;
    s.access.AddSymbol(TKavroDataMonitor::BlockSymbol(mbA));
    s.access.SetThreadSlotTime(0);
    s.access.SetKavroModeUpdateTime(500);
    s.access.SetRefreshDataEnabled(true);
    for (auto _ : state) {
        s.transfer->CreateData(trmFull, 0);
        s.StartJob();
        while (s.JobState() != 3)
            s.transfer->TransferToTarget();
    }
    state.SetItemsProcessed(state.iterations() * Blocks);
    state.counters["blocks/s"] =
        benchmark::Counter(double(state.iterations() * Blocks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamBackToBack)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
