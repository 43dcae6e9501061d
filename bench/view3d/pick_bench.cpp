// Picking a machine part with Shift + Ctrl + left click: the ray cast through every
// visible mesh of the scene, here one part of 1,000,000 triangles (a wavy height field of
// 1000 x 500 cells, two triangles each) filling the view of a 1920 x 1080 viewer. The
// ray hits the part's box, so every triangle is tested. Reported: one click, the pick and
// the picked part's red box included; and the first click after a load, which also makes
// the part's triangle runs.

#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osGLSceneViewer.h"
#include "osVMManager.h"

#include "ZcHeightFieldStl.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

constexpr int CellsX = 1000;
constexpr int CellsY = 500;
constexpr int Triangles = CellsX * CellsY * 2;

float Height(int I, int J) {
    return 4.0f * std::sin(float(I) * 0.05f) * std::cos(float(J) * 0.07f);
}

QString WritePart(const QTemporaryDir& Dir) {
    return WriteHeightFieldStl(Dir, CellsX, CellsY, Height);
}

void BM_PickMachinePart(benchmark::State& State) {
    QTemporaryDir dir;
    const QString part = WritePart(dir);
    auto frame = std::make_unique<TGLSceneFrame>();
    frame->GLSceneViewer()->resize(1920, 1080);
    TVMManager* vm = frame->VMManager();
    if (part.isEmpty() || !vm->PartAdd(mptp_Fixed, part)) {
        State.SkipWithError("the part did not load");
        return;
    }
    frame->ZoomToFit(glzm_ISO_1);
    const Qt::KeyboardModifiers keys = Qt::ShiftModifier | Qt::ControlModifier;
    bool picked = true;
    for (auto _ : State) {
        // Picked, then cleared on empty space, so that every click changes the pick.
        frame->GLSceneViewerMouseDown(Qt::LeftButton, Qt::LeftButton, keys, 960, 540);
        picked = picked && vm->PickedPart() != nullptr;
        State.PauseTiming();
        vm->SetPickedPart(nullptr);
        State.ResumeTiming();
    }
    if (!picked)
        State.SkipWithError("the click missed the part");
    State.counters["triangles"] = Triangles;
}
BENCHMARK(BM_PickMachinePart)->Unit(benchmark::kMillisecond)->Iterations(20);

// The first click after the part loaded: its triangle runs are made on the way.
void BM_FirstPickAfterLoad(benchmark::State& State) {
    QTemporaryDir dir;
    const QString part = WritePart(dir);
    const Qt::KeyboardModifiers keys = Qt::ShiftModifier | Qt::ControlModifier;
    for (auto _ : State) {
        State.PauseTiming();
        auto frame = std::make_unique<TGLSceneFrame>();
        frame->GLSceneViewer()->resize(1920, 1080);
        TVMManager* vm = frame->VMManager();
        if (part.isEmpty() || !vm->PartAdd(mptp_Fixed, part)) {
            State.SkipWithError("the part did not load");
            return;
        }
        frame->ZoomToFit(glzm_ISO_1);
        // The load itself made the runs (its box): a fresh copy of the mesh has none.
        auto* mesh = vm->MachinePartsList().GetParts(mptp_Fixed, 0).Mesh;
        mesh->SetMeshObjects(std::vector<TGLMeshObject>(mesh->MeshObjects()));
        State.ResumeTiming();
        frame->GLSceneViewerMouseDown(Qt::LeftButton, Qt::LeftButton, keys, 960, 540);
        if (!vm->PickedPart())
            State.SkipWithError("the click missed the part");
        State.PauseTiming();
        frame.reset();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPickAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // No window is shown: the viewer only needs its size.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
