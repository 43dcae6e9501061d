// Planner figures: the statistics run of a long program through the sliding
// look-ahead, with feed changes that pass in motion and with a million short
// moves. The job time each one plans is reported beside the run time.

#include "BenchMachine.h"
#include "CanonWriter.h"
#include "cnccore.h"
#include "cnccore_canon.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Canon = zctest::CanonWriter;

// 200 raster lines of 100 mm in 1 mm pieces whose feed alternates 1500 / 1510
// mm/min, 1 mm apart: about 800 s of cutting.
std::vector<int32_t> AlternatingFeedRaster() {
    Canon c;
    c.Add(zccanon::Begin, 0, {1, 7});
    int32_t line = 1;
    for (int row = 0; row < 200; ++row) {
        for (int k = 1; k <= 100; ++k) {
            c.Add(zccanon::Feed, line++, {k % 2 ? 1500000 : 1510000});
            const int32_t x = row % 2 == 0 ? 1000 * k : 100000 - 1000 * k;
            c.Add(zccanon::LinearFeed, line++, {x, 1000 * row, 0, 0, 0, 0});
        }
        c.Add(zccanon::LinearFeed, line++, {row % 2 == 0 ? 100000 : 0, 1000 * (row + 1), 0, 0, 0, 0});
    }
    c.Add(zccanon::ProgramEnd, line, {2});
    return c.Take();
}

// 1,000,000 moves of 0.05 mm at 6000 mm/min, zig-zagging 1 um: the window
// keeps 2000 of them ahead all the way.
std::vector<int32_t> ShortMoves() {
    Canon c;
    c.Add(zccanon::Begin, 0, {1, 7});
    c.Add(zccanon::Feed, 1, {6000000});
    for (int32_t i = 0; i < 1000000; ++i)
        c.Add(zccanon::LinearFeed, i + 2, {50 * (i + 1), i % 2 ? 0 : 1, 0, 0, 0, 0});
    c.Add(zccanon::ProgramEnd, 1000002, {2});
    return c.Take();
}

void StatisticsRun(benchmark::State& state, const std::vector<int32_t>& words) {
    void* h = zcbench::Machine();
    int32_t time = 0;
    for (auto _ : state) {
        ZcAxesData start{};
        ZelvaneCncSetInitialPosition(h, &start);
        const int32_t ovr = 1000;
        if (ZelvaneCncLoadCanonArray(h, words.data(), static_cast<int32_t>(words.size())) != 0 ||
            ZelvaneCncSendCmd(h, 4, &ovr) != 0 || ZelvaneCncSendCmd(h, 1, nullptr) != 0) {
            state.SkipWithError("load failed");
            break;
        }
        if (zcbench::RunToEnd(h, time) != 0)
            state.SkipWithError("run failed");
    }
    state.counters["program_s"] = time / 1000.0;
    state.counters["samples"] = time / 4.0;
    ZelvaneCncFreeHandle(h);
}

void BM_AlternatingFeedRaster(benchmark::State& state) {
    static const std::vector<int32_t> words = AlternatingFeedRaster();
    StatisticsRun(state, words);
}
BENCHMARK(BM_AlternatingFeedRaster)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MillionShortMoves(benchmark::State& state) {
    static const std::vector<int32_t> words = ShortMoves();
    StatisticsRun(state, words);
}
BENCHMARK(BM_MillionShortMoves)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
BENCHMARK_MAIN();
