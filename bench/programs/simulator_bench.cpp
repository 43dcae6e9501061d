// The simulator's sample store at its five-hour limit (one sample per 4 ms, 4.5
// million samples): the time to add them, the memory held per hour of samples and
// the largest single allocation while adding (it must stay within one chunk), and
// random reads of samples per second. Each has a baseline on plain memory of the same
// size (first touch of fresh pages; random 140-byte copies), which on a virtual
// machine costs most of the time.

#include "osCNCSimulatorManager.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

// The largest block asked of operator new since the last reset.
std::atomic<size_t> LargestAllocation{0};

void NoteAllocation(size_t Bytes) {
    size_t seen = LargestAllocation.load(std::memory_order_relaxed);
    while (Bytes > seen && !LargestAllocation.compare_exchange_weak(seen, Bytes, std::memory_order_relaxed)) {
    }
}

} // namespace

void* operator new(size_t Bytes) {
    NoteAllocation(Bytes);
    if (void* p = std::malloc(Bytes ? Bytes : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t Bytes) {
    return operator new(Bytes);
}
void* operator new(size_t Bytes, const std::nothrow_t&) noexcept {
    NoteAllocation(Bytes);
    return std::malloc(Bytes ? Bytes : 1);
}
void* operator new[](size_t Bytes, const std::nothrow_t& Tag) noexcept {
    return operator new(Bytes, Tag);
}
void operator delete(void* Block) noexcept {
    std::free(Block);
}
void operator delete[](void* Block) noexcept {
    std::free(Block);
}
void operator delete(void* Block, size_t) noexcept {
    std::free(Block);
}
void operator delete[](void* Block, size_t) noexcept {
    std::free(Block);
}

namespace {

constexpr int64_t SamplesPerHour = 3600 * 1000 / TCNCSimulatorManager::SampleMilliseconds;
constexpr int64_t Hours = 5;
constexpr int64_t Samples = SamplesPerHour * Hours; // 4.5 million

// Resident memory of the process, bytes.
int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

bool AddSample(TCNCSimulatorManager& Sim, int64_t I) {
    const double x = double(I % 100000) * 0.01;
    TCNCAxesData position, zero;
    position.Init(x, x + 1, x + 2, 0, 0, 0);
    TCNCCartesianData tcp;
    tcp.Init(x, x + 1, x + 2);
    return Sim.Add(int32_t(I / 250), 1, 0, 0, 0, 1, position, zero, position, zero, tcp, 1000.4, 1200.0);
}

void BM_SimulatorAddFiveHours(benchmark::State& State) {
    int64_t held = 0, resident = 0;
    size_t largest = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto sim = std::make_unique<TCNCSimulatorManager>();
        const int64_t residentBefore = ResidentBytes();
        LargestAllocation = 0;
        State.ResumeTiming();
        for (int64_t i = 0; i < Samples; ++i)
            if (!AddSample(*sim, i)) {
                State.SkipWithError("Add refused a sample");
                return;
            }
        State.PauseTiming();
        largest = LargestAllocation.load();
        held = sim->BytesAllocated();
        resident = ResidentBytes() - residentBefore;
        sim.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * Samples);
    State.counters["held_MB_per_hour"] = double(held) / 1e6 / Hours;
    State.counters["resident_MB_per_hour"] = double(resident) / 1e6 / Hours;
    State.counters["largest_alloc_MB"] = double(largest) / 1e6;
    State.counters["chunk_MB"] = double(TCNCSimulatorSampleStore::DefaultChunkBytes) / 1e6;
    if (largest > size_t(TCNCSimulatorSampleStore::DefaultChunkBytes))
        State.SkipWithError("an allocation above one chunk");
}
BENCHMARK(BM_SimulatorAddFiveHours)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SimulatorRandomRead(benchmark::State& State) {
    static const std::unique_ptr<TCNCSimulatorManager> sim = [] {
        auto s = std::make_unique<TCNCSimulatorManager>();
        for (int64_t i = 0; i < Samples; ++i)
            AddSample(*s, i);
        return s;
    }();
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int64_t> index(0, Samples - 1);
    for (auto _ : State)
        benchmark::DoNotOptimize(sim->GetAxesInfoFromIndex(index(random)));
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_SimulatorRandomRead);

// Fresh chunks of the same number and size, written once.
void BM_BaselineFirstTouch(benchmark::State& State) {
    const int64_t chunks = (Samples * 140 + TCNCSimulatorSampleStore::DefaultChunkBytes - 1) /
                           TCNCSimulatorSampleStore::DefaultChunkBytes;
    for (auto _ : State) {
        std::vector<std::unique_ptr<uint8_t[]>> blocks;
        for (int64_t i = 0; i < chunks; ++i) {
            blocks.emplace_back(new uint8_t[size_t(TCNCSimulatorSampleStore::DefaultChunkBytes)]);
            std::memset(blocks.back().get(), 1, size_t(TCNCSimulatorSampleStore::DefaultChunkBytes));
        }
        benchmark::DoNotOptimize(blocks.back().get());
    }
}
BENCHMARK(BM_BaselineFirstTouch)->Unit(benchmark::kMillisecond)->Iterations(3);

// Random 140-byte copies out of one block of five hours of samples.
void BM_BaselineRandomCopy(benchmark::State& State) {
    static const std::unique_ptr<uint8_t[]> block = [] {
        auto b = std::make_unique<uint8_t[]>(size_t(Samples * 140));
        std::memset(b.get(), 1, size_t(Samples * 140));
        return b;
    }();
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int64_t> index(0, Samples - 1);
    TCNCSimulatorAxesInfo info;
    for (auto _ : State) {
        std::memcpy(info.Data.data(), block.get() + index(random) * 140, 140);
        benchmark::DoNotOptimize(info);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_BaselineRandomCopy);

} // namespace

BENCHMARK_MAIN();
