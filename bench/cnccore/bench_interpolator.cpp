// Interpolator figures: the model-mode tool path of a 1,000,000-move program
// and the statistics run of a program with one hour of motion. The library
// keeps no per-sample state: memory is the loaded buffer (4 bytes a word).

#include "BenchMachine.h"
#include "CanonWriter.h"
#include "cnccore.h"
#include "cnccore_canon.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using Canon = zctest::CanonWriter;

// A zig-zag raster of short feed moves: `moves` moves of `stepUm` each.
const std::vector<int32_t>& Raster(int moves, int32_t stepUm, int32_t feedMmMin) {
    static std::vector<int32_t> cached;
    static int cachedMoves = -1;
    if (cachedMoves == moves && !cached.empty())
        return cached;
    Canon c;
    c.Add(zccanon::Begin, 0, {1, 7});
    c.Add(zccanon::Feed, 1, {feedMmMin * 1000});
    int32_t x = 0, y = 0;
    for (int i = 0; i < moves; ++i) {
        if (i % 2 == 0)
            x = (i / 2) % 2 == 0 ? stepUm : 0;
        else
            y += 100;
        c.Add(zccanon::LinearFeed, i + 2, {x, y, 0, 0, 0, 0});
    }
    c.Add(zccanon::ProgramEnd, moves + 2, {2});
    cached = c.Take();
    cachedMoves = moves;
    return cached;
}

bool Start(void* h, const std::vector<int32_t>& words, int forceMode) {
    ZelvaneCncSetParam(h, "ForceMotionMode", forceMode);
    ZelvaneCncSetParam(h, "DisableSegmentsSampling", 1);
    ZcAxesData start{};
    ZelvaneCncSetInitialPosition(h, &start);
    if (ZelvaneCncLoadCanonArray(h, words.data(), static_cast<int32_t>(words.size())) != 0)
        return false;
    const int32_t ovr = 1000;
    ZelvaneCncSendCmd(h, 4, &ovr);
    return ZelvaneCncSendCmd(h, 1, nullptr) == 0;
}

void BM_ModelToolPath1M(benchmark::State& state) {
    const auto& words = Raster(1000000, 20000, 2000);
    void* h = zcbench::Machine();
    int64_t points = 0;
    for (auto _ : state) {
        if (!Start(h, words, 0)) {
            state.SkipWithError("load failed");
            break;
        }
        int32_t line, code, r1, r2, r;
        ZcCartesianData tcp;
        double v;
        do {
            r = ZelvaneCncUpdateCartesian(h, 1000, &line, &code, &r1, &r2, &tcp, &v);
            if (r == 1 || r == 0) {
                ++points;
                if (!zccanon::IsUnacknowledged(code))
                    ZelvaneCncSendCmd(h, 5, nullptr);
            }
        } while (r == 1);
        if (r != 0)
            state.SkipWithError("run failed");
    }
    state.counters["points"] =
        benchmark::Counter(static_cast<double>(points), benchmark::Counter::kAvgIterations);
    state.counters["buffer_bytes"] = static_cast<double>(words.size() * 4);
    ZelvaneCncFreeHandle(h);
}
BENCHMARK(BM_ModelToolPath1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StatisticsOneHour(benchmark::State& state) {
    // Pairs of a 20 mm move at 2000 mm/min (0.6 s + 0.133 s to leave and reach
    // square corners, where the moves keep half the acceleration) and a 0.1 mm
    // step (0.04 s): 10400 moves give a little over an hour.
    const auto& words = Raster(10400, 20000, 2000);
    void* h = zcbench::Machine();
    int32_t time = 0;
    int64_t samples = 0;
    for (auto _ : state) {
        if (!Start(h, words, -1)) {
            state.SkipWithError("load failed");
            break;
        }
        if (zcbench::RunToEnd(h, time) != 0)
            state.SkipWithError("run failed");
        samples = time / 4;
    }
    state.counters["program_s"] = time / 1000.0;
    state.counters["samples"] = static_cast<double>(samples);
    ZelvaneCncFreeHandle(h);
}
BENCHMARK(BM_StatisticsOneHour)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
BENCHMARK_MAIN();
