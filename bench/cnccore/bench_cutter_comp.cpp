// Cutter radius compensation figures: the 1,000,000-line surfacing raster with
// G41 against the same raster without it, and the peak memory of a compile
// with and without compensation at several lengths (the queue holds a few
// commands, so the difference must not grow with the program).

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

std::string Folder() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/cnccore-comp-bench-XXXXXX";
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

// Tool 1: diameter 0.1 mm, half the raster's row spacing, so the turns at the
// row ends are inside corners that still meet.
bool InitCompiler() {
    const std::string dir = Folder();
    Write(dir + "/board.par", "");
    Write(dir + "/board.tol", "Slot\tToolId\tType\tDiameter\tX\tY\tZ\tP1\tP2\tP3\r\n\r\n"
                              "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
                              "1\t1\t1\t0.1\t0\t0\t0\t0\t0\t0\r\n");
    return ZelvaneCncCompilerInit((dir + "/board.par").c_str(), (dir + "/board.tol").c_str(), "", "", "",
                                  7) == 0;
}

// The raster, with "G41 D1" after its first line when compensated.
std::string RasterFile(int lines, bool compensated) {
    const std::string path =
        Folder() + "/raster-" + std::to_string(lines) + (compensated ? "-g41" : "") + ".ngc";
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return path;
    }
    std::string text = zcbench::RasterText(lines);
    if (compensated)
        text.insert(text.find('\n') + 1, "G41 D1\n");
    Write(path, text);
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

// Peak resident memory (KiB) of a child process that compiles the raster once.
long PeakKib(int lines, bool compensated) {
    const std::string file = RasterFile(lines, compensated);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = InitCompiler() && ZelvaneCncCompilerCompileFromFile(file.c_str(), 0, 0) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    struct rusage ru {};
    if (pid < 0 || ::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return ru.ru_maxrss;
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

BENCHMARK_MAIN();
