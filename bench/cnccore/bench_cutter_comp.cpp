// Cutter radius compensation figures: the 1,000,000-line surfacing raster with
// G41 against the same raster without it, and the peak memory of a compile
// with and without compensation at several lengths (the queue holds a few
// commands, so the difference must not grow with the program).

#include "BenchFiles.h"
#include "cnccore.h"
#include "RasterProgram.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Tool 1: diameter 0.1 mm, half the raster's row spacing, so the turns at the
// row ends are inside corners that still meet.
bool InitCompiler() {
    const std::string dir = BenchFolder("cnccore-comp-bench");
    BenchWrite(dir + "/board.par", "");
    BenchWrite(dir + "/board.tol", "Slot\tToolId\tType\tDiameter\tX\tY\tZ\tP1\tP2\tP3\r\n\r\n"
                                   "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
                                   "1\t1\t1\t0.1\t0\t0\t0\t0\t0\t0\r\n");
    return ZelvaneCncCompilerInit((dir + "/board.par").c_str(), (dir + "/board.tol").c_str(), "", "", "",
                                  7) == 0;
}

// The raster, with "G41 D1" after its first line when compensated.
std::string RasterFile(int lines, bool compensated) {
    const std::string path = BenchFolder("cnccore-comp-bench") + "/raster-" + std::to_string(lines) +
                             (compensated ? "-g41" : "") + ".ngc";
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return path;
    }
    std::string text = zcbench::RasterText(lines);
    if (compensated)
        text.insert(text.find('\n') + 1, "G41 D1\n");
    BenchWrite(path, text);
    return path;
}

void CompileRaster(benchmark::State& state, bool compensated) {
    const int lines = static_cast<int>(state.range(0));
    const std::string file = RasterFile(lines, compensated);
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
}

void BM_RasterPlain(benchmark::State& state) {
    CompileRaster(state, false);
}
void BM_RasterG41(benchmark::State& state) {
    CompileRaster(state, true);
}
BENCHMARK(BM_RasterPlain)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_RasterG41)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Peak resident memory (KiB, VmHWM) of a fresh process that compiles the
// raster once: the process's own figure, since resource usage counts what
// the parent had before the exec.
long PeakKib(int lines, bool compensated) {
    const std::string file = RasterFile(lines, compensated);
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return -1;
    self[n] = 0;
    const std::string cmd = std::string("'") + self + "' --peak-child '" + file + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    long kib = -1;
    if (std::fscanf(p, "%ld", &kib) != 1)
        kib = -1;
    return ::pclose(p) == 0 ? kib : -1;
}

// The child: compile, then print its own peak.
int PeakChild(const char* file) {
    if (!InitCompiler() || ZelvaneCncCompilerCompileFromFile(file, 0, 0) != 0)
        return 1;
    FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = -1;
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld", &kib) == 1)
            break;
    if (f)
        std::fclose(f);
    std::printf("%ld\n", kib);
    return kib > 0 ? 0 : 1;
}

// The compensated compile's peak less the plain one's, at each length.
void BM_CompPeakMemory(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    long plain = 0, comp = 0;
    for (auto _ : state) {
        plain = PeakKib(lines, false);
        comp = PeakKib(lines, true);
        if (plain < 0 || comp < 0) {
            state.SkipWithError("compile failed");
            return;
        }
    }
    state.counters["peak_plain_kib"] = static_cast<double>(plain);
    state.counters["peak_g41_kib"] = static_cast<double>(comp);
    state.counters["g41_extra_kib"] = static_cast<double>(comp - plain);
}
BENCHMARK(BM_CompPeakMemory)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--peak-child")
        return PeakChild(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
