// Compiler figures: a 1,000,000-line 3D surfacing raster, the canonical bytes
// per linear move, and the delay from an abort request to the return.

#include "BenchFiles.h"
#include "cnccore.h"
#include "RasterProgram.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Writes an empty parameter file and a tool table holding only its header into the shared folder,
// then initializes the compiler with them; true when it answers 0.
bool InitCompiler() {
    const std::string dir = BenchFolder("cnccore-bench");
    BenchWrite(dir + "/board.par", "");
    BenchWrite(dir + "/board.tol", "Slot\tToolId\r\n\r\n");
    return ZelvaneCncCompilerInit((dir + "/board.par").c_str(), (dir + "/board.tol").c_str(), "", "", "",
                                  7) == 0;
}

// Written on the first call only: later calls return that path whatever lines they pass.
const std::string& RasterFile(int lines) {
    static std::string path;
    if (!path.empty())
        return path;
    path = BenchFolder("cnccore-bench") + "/raster.ngc";
    BenchWrite(path, zcbench::RasterText(lines));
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
        // Only the count from the last iteration feeds the counters below.
        ZelvaneCncCompilerGetCanonCmdBuffer(&count);
    }
    // Words of 4 bytes over the line count: 3,000,000 words for 1,000,000 lines give 12.
    state.counters["bytes_per_move"] = static_cast<double>(count) * 4.0 / lines;
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
// One compile per repetition, five repetitions, and only their aggregates reported.
BENCHMARK(BM_CompileRaster)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same raster through zelvanecnc-compile as a whole process, with the
// listing (written to /dev/null) and without it.
void BM_ToolRaster(benchmark::State& state) {
    const bool withListing = state.range(0) != 0;
    const std::string& file = RasterFile(1000000);
    std::vector<std::string> args = {ZC_COMPILE_TOOL, "--no-tables", "--axes", "7"};
    if (!withListing)
        args.emplace_back("--no-listing");
    args.push_back(file);
    std::vector<char*> argv;
    // argv points into the strings in args, which stay alive across every spawn.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    double cpuMs = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The tool's standard output goes to /dev/null, so the listing is written but nothing is
        // kept.
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, ZC_COMPILE_TOOL, &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        int status = 0;
        struct rusage ru {};
        // wait4 reaps the child and gathers the resource usage of that process alone; a failed
        // spawn, a signal or a nonzero exit skips the run.
        if (rc != 0 || ::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the tool failed");
            return;
        }
        // the process's own CPU time: steadier than the wall clock on a busy machine
        cpuMs += (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
                 (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    }
    // Summed user and system time, averaged over iterations: 2 s 500000 us of user time plus
    // 100000 us of system time adds 2600 ms.
    state.counters["tool_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.SetLabel(withListing ? "with listing" : "no listing");
}
BENCHMARK(BM_ToolRaster)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_AbortLatency(benchmark::State& state) {
    const std::string file = BenchFolder("cnccore-bench") + "/endless.ngc";
    BenchWrite(file, "#1 = 0\nWHILE [1] DO1\n#1 = #1 + 1\nEND1\n");
    if (!InitCompiler()) {
        state.SkipWithError("init failed");
        return;
    }
    for (auto _ : state) {
        // The compile runs on its own thread so this one can abort it.
        auto done = std::async(std::launch::async,
                               [&] { return ZelvaneCncCompilerCompileFromFile(file.c_str(), 0, 0); });
        // let it run into the loop
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Timing covers only the abort call and the wait for the compile to return, which must
        // answer 2.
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

// One compile step of a running job: a 100,000-line program with a probe every
// 1000 lines, 99 answers handed back, stopping at the last request.
void BM_ReplayStep(benchmark::State& state) {
    // Every 1000th line becomes a probe and a rapid retract, so 100 probes in all.
    const std::string file = BenchFolder("cnccore-bench") + "/probing.ngc";
    std::string text = "G21 G90 G1 F2000\n";
    char buf[96];
    for (int i = 0; i < 100000; ++i) {
        if (i % 1000 == 999)
            text += "G38.2 Z-5 F100\nG0 Z5\n";
        else {
            std::snprintf(buf, sizeof buf, "G1 X%.3f Y%.3f\n", (i % 100) * 0.5, (i / 100) * 0.5);
            text += buf;
        }
    }
    text += "M2\n";
    BenchWrite(file, text);
    // The first compile runs with external data handling off, only to collect the probe ids.
    ZelvaneCncCompilerSetParameter("enable_external_data_handling", 1, "0");
    if (!InitCompiler() || ZelvaneCncCompilerCompileFromFile(file.c_str(), 0, 0) != 0) {
        state.SkipWithError("first compile failed");
        return;
    }
    // the probe ids from the full compile
    int32_t count = 0;
    const int32_t* w = ZelvaneCncCompilerGetCanonCmdBuffer(&count);
    std::vector<int32_t> probes;
    // Walks the buffer in 94-word blocks: a zero word ends the block's records and jumps to the
    // next block (i 130 goes to 188); otherwise the low 16 bits are the code, with 32 marking a
    // probe whose id follows, and the high 16 bits are the record's length.
    for (int32_t i = 0; i < count;) {
        if (w[i] == 0) {
            i = (i / 94 + 1) * 94;
            continue;
        }
        if ((w[i] & 0xFFFF) == 32)
            probes.push_back(w[i + 1]);
        i += static_cast<int32_t>(static_cast<uint32_t>(w[i]) >> 16);
    }
    ZelvaneCncCompilerSetParameter("enable_external_data_handling", 1, "1");
    // Both the 100 probes and a fresh initialization with the handling on are needed before
    // timing.
    if (probes.size() != 100 || !InitCompiler()) {
        state.SkipWithError("set-up failed");
        return;
    }
    // Only the first four values are set and the rest are zero; every probe but the last gets this
    // answer, so the compile runs up to the last one and answers 100.
    const double answer[20] = {1, 0, 0, -5};
    for (size_t k = 0; k + 1 < probes.size(); ++k)
        ZelvaneCncCompilerAddRuntimeDataInfo(probes[k], 24, answer);
    for (auto _ : state) {
        if (ZelvaneCncCompilerCompileFromFile(file.c_str(), 0, 0) != 100) {
            state.SkipWithError("no stop at the last request");
            return;
        }
    }
    // Turned back off so later benchmarks compile without it.
    ZelvaneCncCompilerSetParameter("enable_external_data_handling", 1, "0");
}
BENCHMARK(BM_ReplayStep)->Unit(benchmark::kMillisecond)->Iterations(5);

// A restart from the middle of the raster: the silent part costs what a compile does.
void BM_RestartFromId(benchmark::State& state) {
    const std::string& file = RasterFile(1000000);
    // Set before InitCompiler and reset after the loop.
    ZelvaneCncCompilerSetParameter("forced_first_cmd_id", 7, "500000");
    if (!InitCompiler()) {
        state.SkipWithError("init failed");
        return;
    }
    for (auto _ : state) {
        if (ZelvaneCncCompilerCompileFromFile(file.c_str(), 0, 0) != 0) {
            state.SkipWithError("compile failed");
            // break, not return, so the reset below still runs.
            break;
        }
    }
    ZelvaneCncCompilerSetParameter("forced_first_cmd_id", 7, "0");
}
BENCHMARK(BM_RestartFromId)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
