// A 1,000,000-segment tool path as the view gets it: a raster of 500 feed rows over
// 200 x 100 mm with a colour per node, a rapid between rows (lift, back, plunge) and the
// invisible jumps between the two leaves. Reported: the upload at the hand-over, the bytes
// per segment on the CPU and on the GPU (jumps included), the time of one frame at
// 1920 x 1080 (drawn and finished, without reading it back) with the camera moving and with
// it still while a tool moves, and the turns of the event loop while a new path is drawn in
// slices (the longest, as the window shows it). Run under an X server with OpenGL
// (run-under-xvfb).

#include "osGLCamera.h"
#include "osGLScene.h"
#include "osGLSceneObjects.h"
#include "osGLSceneViewer.h"
#include "ZcRasterPath.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

using zc_bench::BuildRaster;
using zc_bench::Segments;

// The viewer with its frame callable outside the widget's paint cycle.
class TBenchViewer : public TGLSceneViewer {
public:
    void RenderFinished() {
        makeCurrent();
        paintGL();
        glFinish();
        doneCurrent();
    }
};

struct TBenchScene {
    TGLScene Scene;
    TBenchViewer Viewer;
    TGLCamera* Camera = nullptr;
    TGLCube* Tool = nullptr;
    TGLToolPath* Path = nullptr;
    size_t Nodes = 0;
    size_t CpuBytes = 0;

    TBenchScene() {
        auto* target = Scene.Objects()->AddNewChild<TGLDummyCube>(QStringLiteral("CameraTarget"));
        target->SetPosition(100, 50, 0);
        auto* camera = Camera = Scene.Objects()->AddNewChild<TGLCamera>(QStringLiteral("Camera"));
        camera->SetPosition(100, -120, 160);
        camera->SetTargetObject(target);
        camera->SetFocalLength(200); // the view's lens: the raster fills most of the screen
        camera->SetDepthOfView(100000);
        Scene.SetCurrentCamera(camera);
        Tool = Scene.Objects()->AddNewChild<TGLCube>(QStringLiteral("Tool"));
        Tool->SetCubeSize(6, 6, 20);
        Tool->SetPosition(100, 50, 10);
        Viewer.SetScene(&Scene);
        Viewer.setWindowFlag(Qt::FramelessWindowHint);
        Viewer.setGeometry(0, 0, 1920, 1080);
        Viewer.show();
        while (!Viewer.windowHandle() || !Viewer.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        HandOver();
    }

    // The old path leaves the scene; its buffers go with the next frame.
    void RemovePath() {
        if (Path)
            Scene.Objects()->DeleteChild(Path);
        Path = nullptr;
        Viewer.RenderFinished();
    }

    void HandOver() {
        auto lines = BuildRaster();
        Nodes = CpuBytes = 0;
        for (const auto& group : lines->Groups) {
            Nodes += group->Feed.Nodes.Count() + group->Fast.Nodes.Count();
            CpuBytes += group->Feed.Nodes.CapacityBytes() + group->Fast.Nodes.CapacityBytes();
        }
        Path = static_cast<TGLToolPath*>(
            Scene.Objects()->AddChild(std::make_unique<TGLToolPath>(std::move(lines))));
    }
};

// Made after and freed before the application object.
std::unique_ptr<TBenchScene> BenchScene;

TBenchScene& Bench() {
    if (!BenchScene)
        BenchScene = std::make_unique<TBenchScene>();
    return *BenchScene;
}

void BM_ToolPathUpload(benchmark::State& State) {
    TBenchScene& bench = Bench();
    for (auto _ : State) {
        State.PauseTiming();
        bench.RemovePath();
        bench.HandOver();
        State.ResumeTiming();
        bench.Viewer.PrepareBuffers(bench.Path);
        bench.Viewer.makeCurrent();
        bench.Viewer.context()->functions()->glFinish();
        bench.Viewer.doneCurrent();
    }
    State.counters["segments"] = Segments;
    State.counters["nodes"] = double(bench.Nodes);
    State.counters["cpu_bytes_per_segment"] = double(bench.CpuBytes) / Segments;
    State.counters["gpu_bytes_per_segment"] = double(bench.Viewer.BufferBytes(bench.Path)) / Segments;
}

// The camera moves a hair every frame: the whole path is drawn.
void BM_ToolPathFrame1920x1080(benchmark::State& State) {
    TBenchScene& bench = Bench();
    bench.Viewer.PrepareBuffers(bench.Path);
    bench.Viewer.RenderFinished();
    float step = 0.01f;
    for (auto _ : State) {
        State.PauseTiming();
        bench.Camera->SetPosition(bench.Camera->Position() + QVector3D(step, 0, 0));
        step = -step;
        State.ResumeTiming();
        bench.Viewer.RenderFinished();
    }
    State.counters["segments"] = Segments;
    // What of the path the frame drew after the coarser levels of its blocks.
    State.counters["nodes_drawn"] = double(bench.Viewer.LineNodesDrawn());
}

// The camera still, the tool moving: the path comes from its layer.
void BM_ToolPathFrameStillCamera1920x1080(benchmark::State& State) {
    TBenchScene& bench = Bench();
    bench.Viewer.PrepareBuffers(bench.Path);
    bench.Viewer.RenderFinished();
    bench.Viewer.RenderFinished();
    float x = 100;
    for (auto _ : State) {
        State.PauseTiming();
        x = x > 150 ? 50 : x + 1;
        bench.Tool->SetPosition(x, 50, 10);
        State.ResumeTiming();
        bench.Viewer.RenderFinished();
    }
    State.counters["nodes_drawn"] = double(bench.Viewer.LineNodesDrawn());
}

// A new path under a still camera, painted by the event loop as a window shows it: the
// longest turn and the turns until the whole path is shown.
void BM_ToolPathNewPathInSlices(benchmark::State& State) {
    using Clock = std::chrono::steady_clock;
    TBenchScene& bench = Bench();
    bench.Viewer.SetSliceLayer(true);
    double longest = 0;
    int turns = 0;
    for (auto _ : State) {
        State.PauseTiming();
        bench.RemovePath();
        bench.Viewer.update();
        QCoreApplication::processEvents();
        bench.HandOver();
        bench.Viewer.PrepareBuffers(bench.Path);
        State.ResumeTiming();
        bench.Viewer.update();
        turns = 0;
        do {
            const Clock::time_point begin = Clock::now();
            QCoreApplication::processEvents();
            longest =
                std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            ++turns;
        } while (bench.Viewer.LayerPending() || !bench.Viewer.ShowsWholeScene());
    }
    bench.Viewer.SetSliceLayer(false);
    State.counters["longest_turn_ms"] = longest;
    State.counters["turns"] = turns;
}

} // namespace

BENCHMARK(BM_ToolPathUpload)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ToolPathFrame1920x1080)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ToolPathFrameStillCamera1920x1080)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ToolPathNewPathInSlices)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchScene.reset();
    return 0;
}
