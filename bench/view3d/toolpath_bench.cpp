// 5,000,000 AddLine calls as the interpolator driver makes them (mostly feed samples, a
// rapid move every 1,000 samples, a new tool every 500,000), once with the tools' own
// colours and once with a colour per segment (the feed colouring modes). Reported: the
// nodes built, the address space and the resident
// memory the process gained per node (all of the manager's memory, as the kernel counts it) and the node
// storage's own reservation per node.

#include "osToolPathManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

constexpr int Calls = 5'000'000;

// The process's address space and resident memory in bytes (/proc/self/statm).
struct TMemory {
    double Virtual = 0;
    double Resident = 0;
};

TMemory MemoryInUse() {
    TMemory m;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        unsigned long size = 0, resident = 0;
        if (std::fscanf(f, "%lu %lu", &size, &resident) == 2) {
            const double page = double(sysconf(_SC_PAGESIZE));
            m.Virtual = double(size) * page;
            m.Resident = double(resident) * page;
        }
        std::fclose(f);
    }
    return m;
}

size_t NodeBytes(const TToolPathManager& M) {
    size_t bytes = 0;
    for (int i = 0; i < M.ToolPathInfoCount(); ++i) {
        const TToolPathInfo& info = *M.GetToolPathInfo(i);
        bytes +=
            info.GLLinesChildFast().Nodes.CapacityBytes() + info.GLLinesChildFeed().Nodes.CapacityBytes();
    }
    return bytes;
}

void Build(benchmark::State& State, bool ColourPerSegment) {
    double virtualPerNode = 0, residentPerNode = 0, storagePerNode = 0, nodes = 0;
    for (auto _ : State) {
        State.PauseTiming();
        const TMemory before = MemoryInUse();
        auto manager = std::make_unique<TToolPathManager>(nullptr);
        manager->SetStartingValues(0, 0, 5);
        State.ResumeTiming();
        for (int i = 0; i < Calls; ++i) {
            if (i % 500'000 == 0)
                manager->AddTool(i / 500'000 + 1);
            const double t = i * 0.001;
            const bool fast = i % 1000 == 999;
            const TColor colour = ColourPerSegment ? TColor(i & 0xFFFFFF) : clNone;
            manager->AddLine(100 * std::cos(t), 100 * std::sin(t), fast ? 5.0 : -0.5,
                             fast ? mvmd_Fast : mvmd_Feed, fast ? clNone : colour);
        }
        State.PauseTiming();
        nodes = manager->ToolPathVertexCount();
        const TMemory after = MemoryInUse();
        virtualPerNode = (after.Virtual - before.Virtual) / nodes;
        residentPerNode = (after.Resident - before.Resident) / nodes;
        storagePerNode = double(NodeBytes(*manager)) / nodes;
        benchmark::DoNotOptimize(manager->ToolPathGLLines());
        manager.reset();
        State.ResumeTiming();
    }
    State.counters["nodes"] = nodes;
    State.counters["virtual_bytes_per_node"] = virtualPerNode;
    State.counters["resident_bytes_per_node"] = residentPerNode;
    State.counters["storage_bytes_per_node"] = storagePerNode;
    State.counters["calls_per_s"] =
        benchmark::Counter(double(Calls), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AddLineToolColours(benchmark::State& State) {
    Build(State, false);
}
void BM_AddLineColourPerSegment(benchmark::State& State) {
    Build(State, true);
}

} // namespace

BENCHMARK(BM_AddLineToolColours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddLineColourPerSegment)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
