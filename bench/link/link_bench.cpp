// Board link figures against the emulated board on loopback: direct symbol reads,
// and the time of one polling round over 4 and over 40 subscribed symbols.

#include "osEtherCATDiagnostics.h"
#include "osTargetKavroAccess.h"

#include <benchmark/benchmark.h>
#include <BsControl.h>
#include <BsServer.h>

#include <algorithm>
#include <chrono>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <string>
#include <thread>

namespace {
struct Board {
    Board() {
        boardsim::ServerConfig config;
        config.port = 0;
        server = std::make_unique<boardsim::Server>(config);
        server->Start();
    }
    ~Board() { server->Stop(); }
    void Connect(TTargetKavro& t) {
        t.KavroPC()->Device()->SetTCPHost(QStringLiteral("127.0.0.1"));
        t.KavroPC()->Device()->SetTCPPort(server->Port());
        t.SetCachePath(cache.path());
        t.Connect();
        t.LoadSymbols(QString(), true);
    }
    std::unique_ptr<boardsim::Server> server;
    QTemporaryDir cache;
};

void BM_SymbolRead(benchmark::State& state) {
    Board board;
    TTargetKavro target;
    board.Connect(target);
    const TSymbolArgs args{QStringLiteral("INTFMON.JobExecutionState")};
    int32_t value = 0;
    for (auto _ : state) {
        if (target.GetValue(jsyt_Simple, value, args) != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SymbolRead)->UseRealTime();

void BM_SymbolRangeRead49(benchmark::State& state) {
    Board board;
    TTargetKavro target;
    board.Connect(target);
    const TSymbolArgs args{QStringLiteral("INTFMON.MonitorO"), 1, 49};
    JZW_LONG_DynArray values;
    for (auto _ : state) {
        if (target.GetValues(jsyt_ArrayRange, values, args) != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SymbolRangeRead49)->UseRealTime();

// One iteration = one completed polling round (the mode, then every symbol once),
// with the settings the program runs with: slot time 0, mode every 500 ms.
void BM_PollingRound(benchmark::State& state) {
    Board board;
    TTargetKavroAccess access;
    board.Connect(TBoardLockGuard(access).Target());
    access.SetThreadSlotTime(0);
    access.SetKavroModeUpdateTime(500);
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i)
        access.AddSymbol(i < 4 ? QStringLiteral("INTFMON.MonitorO[%1, 49]").arg(1 + 49 * i)
                               : QStringLiteral("INTFMON.MonitorO[%1]").arg(i + 1));
    access.SetRefreshDataEnabled(true);
    auto waitRound = [&access] {
        const uint32_t start = access.ValuesUpdateCounter();
        while (access.ValuesUpdateCounter() == start)
            std::this_thread::yield();
    };
    waitRound();
    for (auto _ : state)
        waitRound();
    access.SetRefreshDataEnabled(false);
    access.Detach();
}
BENCHMARK(BM_PollingRound)->Arg(4)->Arg(40)->UseRealTime()->Unit(benchmark::kMillisecond);

// One EtherCAT reading of 32 slaves: the counters and six arrays, all under the board lock
// (nothing else asks for the lock here, so the time of a reading is how long it holds it).
// Target: at most 50 ms.
void BM_EtherCATAcquisition32(benchmark::State& state) {
    Board board;
    TTargetKavroAccess access;
    board.Connect(TBoardLockGuard(access).Target());
    std::string json =
        R"({"cmd":"ethercat","present":true,"netState":8,"activeSlaves":32,"expectedSlaves":32,)"
        R"("slaves":[)";
    for (int i = 0; i < 32; ++i)
        json += (i ? "," : "") + std::string(R"({"status":8,"portsStatus":90,"phyAdd":)") +
                std::to_string(1001 + i) + "}";
    json += "]}";
    const auto q = boardsim::ParseJson(json);
    if (!q || !boardsim::HandleControl(*board.server, *q).Get("ok")->boolean) {
        state.SkipWithError("the emulator refused the slaves");
        return;
    }
    double worst = 0;
    TEtherCATDiagnisticData data;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const bool read = AcquireEtherCATDiagnostics(access, data);
        worst = std::max(
            worst,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        if (!read || data.aSlaveStatus.size() != 32)
            state.SkipWithError("reading failed");
    }
    state.counters["max_ms"] = worst;
    access.Detach();
}
BENCHMARK(BM_EtherCATAcquisition32)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
