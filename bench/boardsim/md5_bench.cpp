// The board's MD5 over image sizes the firmware download sends.

#include "BsMd5.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_Md5(benchmark::State& state) {
    std::vector<uint8_t> data(std::size_t(state.range(0)));
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 13);
    for (auto _ : state)
        benchmark::DoNotOptimize(boardsim::Md5(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5)->Arg(4096)->Arg(1 << 20);

} // namespace
BENCHMARK_MAIN();
