// Tool-centre control and transform figures: a 100,000-line 5-axis program
// under G43.4 on a linked rotary-table machine (time, buffer bytes per
// programmed move, moves emitted per programmed move), and the 1,000,000-line
// raster plain, rotated (G68) and scaled (G51).

#include "BenchFiles.h"
#include "cnccore.h"
#include "RasterProgram.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

bool InitCompiler(uint32_t mask) {
    const std::string dir = BenchFolder("cnccore-rtcp-bench");
    BenchWrite(dir + "/board.par", "");
    BenchWrite(dir + "/board.tol", "Slot\tToolId\r\n\r\n");
    return ZelvaneCncCompilerInit((dir + "/board.par").c_str(), (dir + "/board.tol").c_str(), "", "", "",
                                  mask) == 0;
}

// A 5-axis pass: the tip walks a smooth surface in rows while the table tilts
// (A) and turns (C). Fine: 0.2 mm steps, a tenth of a degree per move (no
// move needs splitting); coarse: 1 mm steps, up to 1.5 degrees of A and 3 of
// C per move (most moves are split).
std::string RtcpText(int lines, bool coarse) {
    const double step = coarse ? 1.0 : 0.2, aRate = coarse ? 0.05 : 0.02, cRate = coarse ? 3.0 : 0.1;
    std::string text = "G21 G90 G43.4\nG0 X0 Y0 Z5 A0 C0\nG1 F1500\n";
    text.reserve(static_cast<size_t>(lines) * 48);
    char buf[128];
    for (int i = 0; i < lines; ++i) {
        const int row = i / 500, k = i % 500;
        const double x = (row % 2 ? 499 - k : k) * step, y = row * 0.5;
        const double z = std::sin(x * 0.05) * std::cos(y * 0.05) * 5.0;
        const double a = (coarse ? 30 : 20) * std::sin(x * aRate),
                     c = std::fmod(y * 2 + x * cRate / step, 360.0);
        std::snprintf(buf, sizeof buf, "G1 X%.3f Y%.3f Z%.3f A%.3f C%.3f\n", x, y, z, a, c);
        text += buf;
    }
    text += "G49\nM2\n";
    return text;
}

struct Linked {
    void* h = nullptr;
    Linked() {
        h = ZelvaneCncGetHandle();
        ZelvaneCncSetParam(h, "Kinematics:Model", 2);
        for (const char* l : {"X", "Y", "Z", "A", "B", "C"}) {
            ZelvaneCncSetParam(h, (std::string(l) + "MaxVelocity").c_str(), 10000);
            ZelvaneCncSetParam(h, (std::string(l) + "Acceleration").c_str(), 1000000);
        }
        ZelvaneCncSetParam(h, "AAxisOriginZ", -50000);
        ZelvaneCncSetParam(h, "CAxisOriginX", 50000);
        ZelvaneCncSetParam(h, "CAxisOriginY", 25000);
        ZelvaneCncSetParam(h, "Kinematics:RotaryTable:Offset:Z", -10000);
        ZelvaneCncAllParametersSet(h, 4, 2000);
        ZelvaneCncLinkCompilerAndInterpolator(h);
    }
    ~Linked() {
        ZelvaneCncLinkCompilerAndInterpolator(nullptr);
        ZelvaneCncFreeHandle(h);
    }
};

void BM_CompileRtcp(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const bool coarse = state.range(1) != 0;
    const std::string file = BenchFolder("cnccore-rtcp-bench") + "/rtcp.ngc";
    BenchWrite(file, RtcpText(lines, coarse));
    Linked machine;
    ZelvaneCncCompilerSetParameter("feature:enable_rtcp", 1, "1");
    if (!InitCompiler(63)) {
        state.SkipWithError("init failed");
        return;
    }
    int32_t count = 0;
    for (auto _ : state) {
        if (ZelvaneCncCompilerCompileFromFile(file.c_str(), 0, 0) != 0) {
            state.SkipWithError("compile failed");
            break;
        }
        ZelvaneCncCompilerGetCanonCmdBuffer(&count);
    }
    ZelvaneCncCompilerSetParameter("feature:enable_rtcp", 1, "0");
    // LINEAR commands in the buffer: every command starts with its header
    const int32_t* w = ZelvaneCncCompilerGetCanonCmdBuffer(&count);
    long linear = 0;
    for (int32_t i = 0; w && i < count;) {
        if (w[i] == 0) {
            ++i;
            continue;
        }
        const uint32_t header = static_cast<uint32_t>(w[i]);
        linear += (header & 0xffff) == 5;
        i += static_cast<int32_t>(header >> 16);
    }
    state.SetLabel(coarse ? "coarse" : "fine");
    state.counters["bytes_per_move"] = static_cast<double>(count) * 4.0 / lines;
    state.counters["linear_per_move"] = static_cast<double>(linear) / lines;
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompileRtcp)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The raster with a transform in front: 0 none, 1 G68 R30, 2 G51 P2.
void BM_CompileRasterTransformed(benchmark::State& state) {
    const int lines = 1000000;
    const int kind = static_cast<int>(state.range(0));
    const char* prefix[] = {"", "G68 X0 Y0 R30\n", "G51 X0 Y0 Z0 P2\n"};
    const std::string file = BenchFolder("cnccore-rtcp-bench") + "/raster" + std::to_string(kind) + ".ngc";
    BenchWrite(file, prefix[kind] + zcbench::RasterText(lines));
    if (!InitCompiler(7)) {
        state.SkipWithError("init failed");
        return;
    }
    int32_t count = 0;
    for (auto _ : state) {
        if (ZelvaneCncCompilerCompileFromFile(file.c_str(), 0, 0) != 0) {
            state.SkipWithError("compile failed");
            break;
        }
        ZelvaneCncCompilerGetCanonCmdBuffer(&count);
    }
    state.SetLabel(kind == 0 ? "plain" : kind == 1 ? "G68" : "G51");
    state.counters["bytes_per_move"] = static_cast<double>(count) * 4.0 / lines;
    ::unlink(file.c_str());
}
BENCHMARK(BM_CompileRasterTransformed)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
