// Compiler figures: a 1,000,000-line 3D surfacing raster, the canonical bytes
// per linear move, and the delay from an abort request to the return.

#include "cnccore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string Folder() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/cnccore-bench-XXXXXX";
        const char* d = ::mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

void Write(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

bool InitCompiler() {
    const std::string dir = Folder();
    Write(dir + "/board.par", "");
    Write(dir + "/board.tol", "Slot\tToolId\r\n\r\n");
    return ZelvaneCncCompilerInit((dir + "/board.par").c_str(), (dir + "/board.tol").c_str(), "", "", "",
                                  7) == 0;
}

const std::string& RasterFile(int lines) {
    static std::string path;
    if (!path.empty())
        return path;
    path = Folder() + "/raster.ngc";
    std::string text = "G21 G90 G1 F2000\n";
    text.reserve(static_cast<size_t>(lines) * 32);
    char buf[96];
    for (int i = 0; i < lines; ++i) {
        const double x = (i % 1000) * 0.1, y = (i / 1000) * 0.1;
        const double z = std::sin(x * 0.2) * std::cos(y * 0.2) * 5.0;
        std::snprintf(buf, sizeof buf, "G1 X%.3f Y%.3f Z%.3f\n", (i / 1000) % 2 ? 99.9 - x : x, y, z);
        text += buf;
    }
    text += "M2\n";
    Write(path, text);
    return path;
}

void BM_CompileRaster(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string& file = RasterFile(lines);
    if (!InitCompiler()) {
        state.SkipWithError("init failed");
        return;
    }
    int32_t count = 0;
    for (auto _ : state) {
        if (ZelvaneCncCompilerCompileFromFile(file.c_str(), 0, 0) != 0) {
            state.SkipWithError("compile failed");
            return;
        }
        ZelvaneCncCompilerGetCanonCmdBuffer(&count);
    }
    state.counters["bytes_per_move"] = static_cast<double>(count) * 4.0 / lines;
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompileRaster)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AbortLatency(benchmark::State& state) {
    const std::string file = Folder() + "/endless.ngc";
    Write(file, "#1 = 0\nWHILE [1] DO1\n#1 = #1 + 1\nEND1\n");
    if (!InitCompiler()) {
        state.SkipWithError("init failed");
        return;
    }
    for (auto _ : state) {
        auto done = std::async(std::launch::async,
                               [&] { return ZelvaneCncCompilerCompileFromFile(file.c_str(), 0, 0); });
        // let it run into the loop
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto t0 = std::chrono::steady_clock::now();
        ZelvaneCncCompilerAbortCompilation();
        const int result = done.get();
        const auto t1 = std::chrono::steady_clock::now();
        if (result != 2) {
            state.SkipWithError("not aborted");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_AbortLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
