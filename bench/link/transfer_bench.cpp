// Compiled-program blocks streamed to the emulated board over loopback, with zero
// execution time on the board, so the figure is the transfer's own rate.
// One iteration = one job of 200 blocks from the start to the board's end.

#include "osKavroDataMonitor.h"
#include "osTargetKavroAccess.h"
#include "osTransferManager.h"

#include <BsServer.h>
#include <benchmark/benchmark.h>
#include <cnccore_canon.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

constexpr int Blocks = 200;

// One rapid per block, the last one ending the program.
std::vector<int32_t> Program() {
    using namespace zccanon;
    std::vector<int32_t> words;
    for (int k = 1; k <= Blocks; ++k) {
        const size_t start = words.size();
        words.insert(words.end(), {int32_t(MakeHeader(Rapid, 9)), k, k, k % 50 * 100, k % 7 * 100, 0, 0, 0, 0});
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

struct Setup {
    Setup() {
        boardsim::ServerConfig config;
        config.port = 0;
        server = std::make_unique<boardsim::Server>(config);
        server->Start();
        boardsim::MachineSettings s = server->board().machine().Settings();
        s.zeroTime = true;
        s.endHoldMs = 0;
        server->board().machine().SetSettings(s);
        TTargetKavro* t = access.Lock();
        t->KavroPC()->Device()->SetTCPHost(QStringLiteral("127.0.0.1"));
        t->KavroPC()->Device()->SetTCPPort(server->Port());
        t->SetCachePath(cache.path());
        t->Connect();
        t->LoadSymbols(QString(), true);
        access.Unlock();
        host.access = &access;
        transfer = std::make_unique<TTransferManager>(&host);
    }
    ~Setup() {
        access.SetRefreshDataEnabled(false);
        access.Detach();
        server->Stop();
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
    for (int i = 0; i < int(state.range(0)); ++i)
        s.access.AddSymbol(TKavroDataMonitor::BlockSymbol(TMonitorBlock(i)));
    s.access.SetThreadSlotTime(0);
    s.access.SetKavroModeUpdateTime(500);
    s.access.SetOnRefreshDataDone([&s](void*, TConnectionState c, bool completed) {
        if (c == cncs_Connected && completed)
            s.transfer->TransferToTarget();
    });
    s.access.SetRefreshDataEnabled(true);
    for (auto _ : state) {
        s.transfer->CreateData(trmFull, 0);
        s.StartJob();
        while (s.JobState() != 3)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    s.access.SetOnRefreshDataDone(nullptr);
    state.SetItemsProcessed(state.iterations() * Blocks);
    state.counters["blocks/s"] = benchmark::Counter(double(state.iterations() * Blocks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamFromPolling)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMillisecond);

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
    state.counters["blocks/s"] = benchmark::Counter(double(state.iterations() * Blocks), benchmark::Counter::kIsRate);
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
