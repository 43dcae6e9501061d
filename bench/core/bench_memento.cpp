// Load and save of a settings-like document of about 10 MB: many elements with
// typed attributes, some texts needing character references.

#include "osXMLMemento.h"

#include <benchmark/benchmark.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

// kElements is the number of tool children in the document and the item count per iteration of the
// read-back benchmark.
constexpr int kElements = 48000;

// BuildDocument makes a root holding a version and one ngc_tools child. That child has kElements
// tool children, each with nine attributes covering integer, cardinal, double, boolean, colour,
// date-time and string.
IMementoPtr BuildDocument() {
    IMementoPtr root = CreateMemento(QStringLiteral("program_settings"));
    root->PutInteger(QStringLiteral("version"), 10);
    IMementoPtr tools = root->CreateChild(QStringLiteral("ngc_tools"));
    for (int i = 0; i < kElements; ++i) {
        IMementoPtr tool = tools->CreateChild(QStringLiteral("tool"));
        tool->PutInteger(QStringLiteral("id"), i);
        // 4000000000 + i runs up to 4000047999, above the signed 32-bit maximum but below
        // 4294967295, so every flags value needs the unsigned range.
        tool->PutCardinal(QStringLiteral("flags"), 4000000000u + uint32_t(i));
        // 1.0/3.0 has no short decimal form, so no diameter is a round number; i=0 gives 0.333…,
        // i=8 gives 1.333….
        tool->PutDouble(QStringLiteral("diameter"), 0.125 * i + 1.0 / 3.0);
        tool->PutDouble(QStringLiteral("length"), 42.5 + i);
        tool->PutDouble(QStringLiteral("wear"),
                        i % 7 == 0 ? std::numeric_limits<double>::quiet_NaN() : 0.001 * i);
        tool->PutBoolean(QStringLiteral("enabled"), i % 2 == 0);
        // i stays below 2^24 (47999 < 16777216), so the top byte stays 0xFF for all colours.
        tool->PutColor(QStringLiteral("color"), TColor(0xFF000000u | uint32_t(i)));
        // The value grows by 1/1440 per element, so 48000 elements span about 33.3 units above
        // 45000.
        tool->PutDateTime(QStringLiteral("changed"), 45000.0 + i / 1440.0);
        tool->PutString(QStringLiteral("name"), QStringLiteral("Fr\u00E4ser %1\tD=%2 mm").arg(i).arg(i % 20));
    }
    return root;
}

// The function-local static is built once, on the first call, and shared by the save, load and
// read benchmarks. Whichever benchmark calls it first pays the build, which is why the save
// benchmark calls it before its loop.
const IMementoPtr& Document() {
    static const IMementoPtr doc = BuildDocument();
    return doc;
}

void BM_MementoBuild(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildDocument());
}
BENCHMARK(BM_MementoBuild)->Unit(benchmark::kMillisecond);

void BM_MementoSaveToFile(benchmark::State& state) {
    // The temporary directory and its file are removed when dir leaves scope; each iteration
    // overwrites the same file.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/settings.xml");
    const bool scrambled = state.range(0) != 0;
    Document(); // built outside the timed loop
    for (auto _ : state) {
        if (!Document()->AsPersistable()->SaveToFile(path, 1, scrambled))
            state.SkipWithError("save failed");
    }
    // Bytes processed takes the size of the file on disk after the last save, times the iteration
    // count.
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_MementoSaveToFile)->Arg(0)->Arg(1)->ArgName("scrambled")->Unit(benchmark::kMillisecond);

void BM_MementoLoadFromFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/settings.xml");
    const bool scrambled = state.range(0) != 0;
    // The file is written once before the loop, so only loading is timed, for the same scrambled
    // variant the save benchmark uses.
    if (!Document()->AsPersistable()->SaveToFile(path, 1, scrambled)) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        IMementoPtr m = LoadMementoFromFile(path);
        if (!m)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_MementoLoadFromFile)->Arg(0)->Arg(1)->ArgName("scrambled")->Unit(benchmark::kMillisecond);

// Every typed attribute of every element read back, as a settings loader does.
void BM_MementoReadAll(benchmark::State& state) {
    // The attributes are read from the in-memory static document, not from a file, so no parsing
    // is timed here.
    const IMementoPtr tools = Document()->GetChild(QStringLiteral("ngc_tools"));
    for (auto _ : state) {
        double sum = 0;
        for (const IMementoPtr& tool : tools->GetChildren(QStringLiteral("tool"))) {
            int32_t id = 0;
            uint32_t flags = 0;
            double d = 0;
            bool enabled = false;
            TColor color = 0;
            QString name;
            tool->GetInteger(QStringLiteral("id"), id);
            tool->GetCardinal(QStringLiteral("flags"), flags);
            tool->GetDouble(QStringLiteral("diameter"), d);
            tool->GetBoolean(QStringLiteral("enabled"), enabled);
            tool->GetColor(QStringLiteral("color"), color);
            tool->GetString(QStringLiteral("name"), name);
            // id, diameter and name length feed the sum passed to DoNotOptimize; flags, enabled
            // and colour are read but not summed.
            sum += id + d + name.size();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_MementoReadAll)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
