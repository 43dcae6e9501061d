// A machine part of 2,000,000 copies of one triangle against an ordinary part of as many
// triangles (a terraced height field of 1000 x 1000 cells), side by side:
//   load   the model loaded with the part's sharp edges shown, as the program loads it:
//          "vm.xml", the STL read, the edge search and the mesh put into the model;
//   edges  the edge search alone on the read mesh;
//   drop   a load beside the main thread dropped while it reads or searches (as when the
//          program closes): the time until its reading thread has ended.
// The repeated part should take no longer than the ordinary one.

#include "osGLMeshUtils.h"
#include "osGLScene.h"
#include "osIGLScene.h"
#include "osSTLReader.h"
#include "osVMManager.h"

#include "ZcHeightFieldStl.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace {

constexpr int Triangles = 2'000'000;
constexpr int Cells = 1000; // the ordinary part: Cells x Cells cells, two triangles each

float Height(int I, int J) {
    const float terrace = float(((I / 25) + (J / 25)) % 4) * 4.0f;
    return terrace + 0.5f * std::sin(I * 0.05f) * std::cos(J * 0.07f);
}

QString WriteRepeated(const QTemporaryDir& Dir) {
    QByteArray data(80, '\0');
    const uint32_t count = Triangles;
    data.append(reinterpret_cast<const char*>(&count), 4);
    const float triangle[12] = {0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 10, 0};
    QByteArray one(reinterpret_cast<const char*>(triangle), sizeof triangle);
    one.append(2, '\0');
    data.reserve(84 + qsizetype(count) * 50);
    for (uint32_t t = 0; t < count; ++t)
        data += one;
    const QString name = Dir.filePath(QStringLiteral("repeated.stl"));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return name;
}

// A machine of one fixed part with its edges shown.
QString WriteMachine(const QTemporaryDir& Dir, const QString& Part, const QString& Name) {
    const QByteArray xml = "<?xml version=\"1.0\"?><virtual_machine version=\"1\"><fixed><part file=\"" +
                           QFileInfo(Part).fileName().toUtf8() +
                           "\" edges_visible=\"true\"/></fixed></virtual_machine>";
    const QString name = Dir.filePath(Name);
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
        return QString();
    return name;
}

struct TParts {
    QTemporaryDir Dir;
    QString Ordinary = WriteHeightFieldStl(Dir, Cells, Cells, Height);
    QString Repeated = WriteRepeated(Dir);
    QString OrdinaryMachine = WriteMachine(Dir, Ordinary, QStringLiteral("ordinary.xml"));
    QString RepeatedMachine = WriteMachine(Dir, Repeated, QStringLiteral("repeated.xml"));
};

const TParts& Parts() {
    static const TParts parts;
    return parts;
}

// Argument 0: the ordinary part, 1: the repeated one.
const QString& PartFile(const benchmark::State& State) {
    return State.range(0) ? Parts().Repeated : Parts().Ordinary;
}
const QString& MachineFile(const benchmark::State& State) {
    return State.range(0) ? Parts().RepeatedMachine : Parts().OrdinaryMachine;
}

class TQuietView : public IGLScene {
public:
    void AdjustNearPlaneBias() override {}
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void SetToolPath(std::unique_ptr<TToolPathLines>) override {}
    void ZoomToFit(TGLZoomMode) override {}
};

void BM_LoadMachinePart(benchmark::State& State) {
    const QString machine = MachineFile(State);
    if (machine.isEmpty()) {
        State.SkipWithError("cannot write the part");
        return;
    }
    double edgeNodes = 0;
    for (auto _ : State) {
        TGLScene scene;
        TQuietView view;
        auto vm = std::make_unique<TVMManager>();
        vm->LinkScene(&view, scene.Objects()->AddNewChild<TGLDummyCube>());
        if (!vm->LoadMachine(machine) || vm->MachinePartsList().GetCount(mptp_Fixed) != 1) {
            State.SkipWithError("the machine did not load");
            return;
        }
        edgeNodes = vm->MachinePartsList().GetParts(mptp_Fixed, 0).Mesh->EdgesCount();
        State.PauseTiming();
        vm.reset();
        State.ResumeTiming();
    }
    State.SetLabel(State.range(0) ? "repeated" : "ordinary");
    State.counters["triangles"] = Triangles;
    State.counters["sharp_edges"] = edgeNodes / 2;
}

void BM_SharpEdges(benchmark::State& State) {
    TGLMeshObject mesh;
    if (!ReadSTLFile(PartFile(State), mesh)) {
        State.SkipWithError("the part did not load");
        return;
    }
    std::vector<QVector3D> ends;
    for (auto _ : State)
        if (!FindSharpEdges(mesh, 25, ends)) {
            State.SkipWithError("no edges");
            return;
        }
    State.SetLabel(State.range(0) ? "repeated" : "ordinary");
    State.counters["sharp_edges"] = double(ends.size() / 2);
}

// The time of a whole load in place, once per part.
double LoadSeconds(const benchmark::State& State) {
    static double seconds[2] = {0, 0};
    double& s = seconds[State.range(0) ? 1 : 0];
    if (s == 0) {
        TGLScene scene;
        TQuietView view;
        TVMManager vm;
        vm.LinkScene(&view, scene.Objects()->AddNewChild<TGLDummyCube>());
        const auto start = std::chrono::steady_clock::now();
        vm.LoadMachine(MachineFile(State));
        s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return s;
}

// Argument 1: when the load is dropped, in percent of the part's whole load. Reported: the
// longest wait for the reading thread's end, and in how many of the runs the reading was
// still under way at the drop (it took a step after it).
void BM_DropLoadUnderWay(benchmark::State& State) {
    const QString machine = MachineFile(State);
    const auto delay = std::chrono::duration<double>(LoadSeconds(State) * double(State.range(1)) / 100);
    double longest = 0;
    int underWay = 0;
    for (auto _ : State) {
        State.PauseTiming();
        TGLScene scene;
        TQuietView view;
        auto vm = std::make_unique<TVMManager>();
        vm->LinkScene(&view, scene.Objects()->AddNewChild<TGLDummyCube>());
        std::atomic<bool> dropped = false, stepAfter = false;
        vm->OnLoadStep = [&] {
            if (dropped)
                stepAfter = true;
        };
        vm->LoadMachineBeside(machine);
        std::this_thread::sleep_for(delay);
        const auto start = std::chrono::steady_clock::now();
        State.ResumeTiming();
        dropped = true;
        vm.reset();
        QThreadPool::globalInstance()->waitForDone();
        longest = std::max(longest,
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        underWay += stepAfter ? 1 : 0;
    }
    State.SetLabel(State.range(0) ? "repeated" : "ordinary");
    State.counters["longest_wait_s"] = longest;
    State.counters["under_way"] = underWay;
    State.counters["whole_load_s"] = LoadSeconds(State);
}

} // namespace

BENCHMARK(BM_LoadMachinePart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SharpEdges)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DropLoadUnderWay)
    ->ArgsProduct({{0, 1}, {20, 50, 80}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char** argv) {
    // A load beside the main thread needs the application object (without it, it runs in place).
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
