// Planner figures: the statistics run of a long program through the sliding
// look-ahead, with feed changes that pass in motion and with a million short
// moves. The job time each one plans is reported beside the run time.

#include "BenchMachine.h"
#include "CanonWriter.h"
#include "cnccore.h"
#include "cnccore_canon.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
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

// The 3D surfacing raster of the compile figures, 1,000,000 moves of 0.1 mm at
// 2000 mm/min, as the compiler emits it (micrometres); with pUm and qUm, under
// G64 P Q (its row ends are corners in 3D).
std::vector<int32_t> SurfaceRaster(int32_t pUm, int32_t qUm) {
    Canon c;
    c.Add(zccanon::Begin, 0, {1, 7});
    if (pUm > 0 || qUm > 0)
        c.Add(zccanon::MotionControl, 1, {64, pUm, qUm});
    c.Add(zccanon::Feed, 1, {2000000});
    for (int32_t i = 0; i < 1000000; ++i) {
        const double x = (i % 1000) * 0.1, y = (i / 1000) * 0.1;
        const double z = std::sin(x * 0.2) * std::cos(y * 0.2) * 5.0;
        const double px = (i / 1000) % 2 ? 99.9 - x : x;
        c.Add(zccanon::LinearFeed, i + 2,
              {static_cast<int32_t>(std::lround(px * 1000)), static_cast<int32_t>(std::lround(y * 1000)),
               static_cast<int32_t>(std::lround(z * 1000)), 0, 0, 0});
    }
    c.Add(zccanon::ProgramEnd, 1000002, {2});
    return c.Take();
}

// Path mode words: G61, or G64 with P and Q in micrometres.
void PathMode(Canon& c, int32_t mode, int32_t pUm = 0, int32_t qUm = 0) {
    c.Add(zccanon::MotionControl, 1, {mode, pUm, qUm});
}

// A circle of radius 10 mm at 3000 mm/min from (10, 0) around the origin: one
// G2 arc (stepUm 0) or lines of about stepUm on the 1 um grid.
std::vector<int32_t> Circle(int32_t stepUm, int32_t mode, int32_t pUm, int32_t qUm) {
    Canon c;
    c.Add(zccanon::Begin, 0, {1, 7});
    PathMode(c, mode, pUm, qUm);
    c.Add(zccanon::Feed, 1, {3000000});
    c.Add(zccanon::Rapid, 2, {10000, 0, 0, 0, 0, 0});
    if (stepUm == 0) {
        c.Add(zccanon::ArcFeed, 3, {10000, 0, 0, 0, 0, 0, 0, 0, -1, 17});
    } else {
        const double pi = 3.14159265358979323846;
        const int n = static_cast<int>(std::lround(2 * pi * 10000 / stepUm));
        for (int k = 1; k <= n; ++k) {
            const double t = -2 * pi * k / n;
            c.Add(zccanon::LinearFeed, 2 + k,
                  {static_cast<int32_t>(std::lround(10000 * std::cos(t))),
                   static_cast<int32_t>(std::lround(10000 * std::sin(t))), 0, 0, 0, 0});
        }
    }
    c.Add(zccanon::ProgramEnd, 100000, {2});
    return c.Take();
}

// Corner paths at 6000 mm/min: 100 laps of a 10 mm square, or 1000 teeth of a
// zig-zag 10 mm long and 1 mm apart (about 84 degrees a turn).
std::vector<int32_t> Corners(bool square, int32_t mode) {
    Canon c;
    c.Add(zccanon::Begin, 0, {1, 7});
    PathMode(c, mode);
    c.Add(zccanon::Feed, 1, {6000000});
    int32_t line = 2;
    if (square) {
        for (int lap = 0; lap < 100; ++lap)
            for (const auto& p : {std::array<int32_t, 2>{10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}})
                c.Add(zccanon::LinearFeed, line++, {p[0], p[1], 0, 0, 0, 0});
    } else {
        for (int k = 1; k <= 1000; ++k)
            c.Add(zccanon::LinearFeed, line++, {1000 * k, k % 2 ? 10000 : 0, 0, 0, 0, 0});
    }
    c.Add(zccanon::ProgramEnd, line, {2});
    return c.Take();
}

// Stopping at every corner with the full acceleration: each move a trapezoid
// from rest to rest within its axes' limits (6000 mm/min, 500 mm/s^2 each).
double StopAtEachCornerSeconds(bool square) {
    auto trapezoid = [](double mm, double v, double a) {
        return mm * a >= v * v ? mm / v + v / a : 2 * std::sqrt(mm / a);
    };
    if (square)
        return 400 * trapezoid(10, 100, 500);
    // 10 mm in Y and 1 mm in X: Y limits both.
    const double len = std::hypot(10.0, 1.0), share = 10 / len;
    return 1000 * trapezoid(len, 100 / share, 500 / share);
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

void BM_SurfaceRaster1M(benchmark::State& state) {
    static const std::vector<int32_t> exact = SurfaceRaster(0, 0), rounded = SurfaceRaster(10, 0),
                                      plain = SurfaceRaster(20, 1);
    StatisticsRun(state, state.range(0) == 0 ? exact : state.range(0) == 10 ? rounded : plain);
    state.counters["moves_per_s"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate);
}
// 0: the exact path; 10: G64 P0.01; 20: a plain G64's P0.02 Q0.001.
BENCHMARK(BM_SurfaceRaster1M)->Arg(0)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);

// The planned time of one statistics run (s), -1 when it fails.
double PlannedSeconds(const std::vector<int32_t>& words) {
    void* h = zcbench::Machine();
    ZcAxesData start{};
    ZelvaneCncSetInitialPosition(h, &start);
    const int32_t ovr = 1000;
    int32_t time = 0;
    const bool ok = ZelvaneCncLoadCanonArray(h, words.data(), static_cast<int32_t>(words.size())) == 0 &&
                    ZelvaneCncSendCmd(h, 4, &ovr) == 0 && ZelvaneCncSendCmd(h, 1, nullptr) == 0 &&
                    zcbench::RunToEnd(h, time) == 0;
    ZelvaneCncFreeHandle(h);
    return ok ? time / 1000.0 : -1;
}

// The circle of lines against the same circle as one arc: lines_s is the
// planned time, ratio its share of the arc's. Arguments: the step, the path
// mode and its P and Q (um); P20 Q1 is what a plain G64 takes.
void BM_CircleOfLines(benchmark::State& state) {
    const int32_t step = static_cast<int32_t>(state.range(0));
    const int32_t mode = static_cast<int32_t>(state.range(1)), p = static_cast<int32_t>(state.range(2));
    const int32_t q = static_cast<int32_t>(state.range(3));
    const std::vector<int32_t> lines = Circle(step, mode, p, q), arc = Circle(0, mode, p, q);
    double linesS = 0, arcS = 0;
    for (auto _ : state) {
        linesS = PlannedSeconds(lines);
        arcS = PlannedSeconds(arc);
    }
    state.counters["lines_s"] = linesS;
    state.counters["arc_s"] = arcS;
    state.counters["ratio"] = linesS / arcS;
}
BENCHMARK(BM_CircleOfLines)
    ->Args({50, 64, 5, 0})
    ->Args({10, 64, 5, 0})
    ->Args({50, 64, 0, 0})
    ->Args({10, 64, 0, 0})
    ->Args({50, 64, 20, 1})
    ->Args({10, 64, 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// G64 against G61 and against stopping at each corner with the full acceleration.
void BM_CornerPaths(benchmark::State& state) {
    const bool square = state.range(0) == 1;
    const std::vector<int32_t> g61 = Corners(square, 61), g64 = Corners(square, 64);
    double g61S = 0, g64S = 0;
    for (auto _ : state) {
        g61S = PlannedSeconds(g61);
        g64S = PlannedSeconds(g64);
    }
    state.counters["g61_s"] = g61S;
    state.counters["g64_s"] = g64S;
    state.counters["stop_bound_s"] = StopAtEachCornerSeconds(square);
    state.counters["g64_over_g61"] = g64S / g61S;
}
BENCHMARK(BM_CornerPaths)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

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
