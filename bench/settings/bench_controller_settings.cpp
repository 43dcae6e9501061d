// The board parameter set: by-name reads as the screens do them on every refresh,
// and a full save and load of "settings.xml".

#include "osControllerSettings.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

// Every row name of the current table, as the callers hold them.
std::vector<QString> AllNames() {
    TControllerSettings settings;
    std::vector<QString> names;
    for (int i = 0; i < settings.Count(); ++i)
        names.push_back(QString(settings.GetInfo(i)->Name));
    return names;
}

// Reads every row by its QString name on each iteration; summing the values and passing the sum to
// DoNotOptimize keeps the reads from being optimised away. Items per second counts one item per
// row read.
void BM_GetValueByNameAllRows(benchmark::State& state) {
    TControllerSettings settings;
    // The names are collected before the timing loop, so only the lookups are timed.
    const std::vector<QString> names = AllNames();
    for (auto _ : state) {
        int64_t sum = 0;
        for (const QString& name : names)
            sum += settings.GetValueByName(name);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(BM_GetValueByNameAllRows);

// The same reads through the std::string_view overload. The std::string copies are kept in storage
// for the whole benchmark, because each view points into one of them.
void BM_GetValueByNameAllRowsLiteral(benchmark::State& state) {
    TControllerSettings settings;
    std::vector<std::string> storage;
    for (const QString& name : AllNames())
        storage.push_back(name.toStdString());
    for (auto _ : state) {
        int64_t sum = 0;
        for (const std::string& name : storage)
            sum += settings.GetValueByName(std::string_view(name));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(storage.size()));
}
BENCHMARK(BM_GetValueByNameAllRowsLiteral);

// Reads a single named row per iteration through the any-thread accessor.
void BM_GetValueByNameFromAnyThread(benchmark::State& state) {
    TControllerSettings settings;
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.GetValueByNameFromAnyThread("EnableEV715"));
}
BENCHMARK(BM_GetValueByNameFromAnyThread);

// Gives every value a distinct, non-default number. For example, row 0 gets -5000 and row 200 gets
// 2400; PLC parameter 3 gets about 0.633; advanced parameter 2 gets -1.4.
void Fill(TControllerSettings& settings) {
    for (int i = 0; i < settings.Count(); ++i)
        settings.SetValue(i, i * 37 - 5000);
    for (int i = 0; i < settings.PLCParametersCount(); ++i)
        settings.SetPLCParameters(i, 0.1 * i + 1.0 / 3.0);
    for (int i = 0; i < settings.AdvancedParametersCount(); ++i)
        settings.SetAdvancedParameters(i, -0.7 * i);
}

// Saves the same filled settings to the same file on each iteration. The file lives in a temporary
// directory that is removed when dir goes out of scope.
void BM_SaveSettingsFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/settings.xml");
    TControllerSettings settings;
    Fill(settings);
    for (auto _ : state) {
        if (!settings.SaveToFile(file))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveSettingsFile)->Unit(benchmark::kMicrosecond);

void BM_LoadSettingsFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/settings.xml");
    TControllerSettings written;
    Fill(written);
    // The file is written once by a separate object, so the timed loads read filled values rather
    // than defaults. A failed save skips the benchmark before the timing loop starts.
    if (!written.SaveToFile(file)) {
        state.SkipWithError("save failed");
        return;
    }
    TControllerSettings settings;
    for (auto _ : state) {
        if (!settings.LoadFromFile(file))
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadSettingsFile)->Unit(benchmark::kMicrosecond);

void BM_CRC32(benchmark::State& state) {
    TControllerSettings settings;
    // The checksum is taken over filled values.
    Fill(settings);
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.CRC32());
}
BENCHMARK(BM_CRC32)->Unit(benchmark::kMicrosecond);

void BM_Assign(benchmark::State& state) {
    TControllerSettings source;
    Fill(source);
    TControllerSettings target;
    // Each iteration copies source over the same target.
    for (auto _ : state)
        target.Assign(source);
}
BENCHMARK(BM_Assign)->Unit(benchmark::kMicrosecond);

} // namespace

// The application object is created first and stays alive for every benchmark.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
