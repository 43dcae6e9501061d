// A 1,000,000-segment tool path as the view gets it: a raster of 500 feed rows over
// 200 x 100 mm with a colour per node, a rapid between rows (lift, back, plunge) and the
// invisible jumps between the two leaves. Reported: the upload at the hand-over, the bytes
// per segment on the CPU and on the GPU (jumps included), and the time of one frame at
// 1920 x 1080 (drawn and finished, without reading it back). Run under an X server with OpenGL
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
    TGLToolPath* Path = nullptr;
    size_t Nodes = 0;
    size_t CpuBytes = 0;

    TBenchScene() {
        auto* target = Scene.Objects()->AddNewChild<TGLDummyCube>(QStringLiteral("CameraTarget"));
        target->SetPosition(100, 50, 0);
        auto* camera = Scene.Objects()->AddNewChild<TGLCamera>(QStringLiteral("Camera"));
        camera->SetPosition(100, -120, 160);
        camera->SetTargetObject(target);
        camera->SetFocalLength(200); // the view's lens: the raster fills most of the screen
        camera->SetDepthOfView(100000);
        Scene.SetCurrentCamera(camera);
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

void BM_ToolPathFrame1920x1080(benchmark::State& State) {
    TBenchScene& bench = Bench();
    bench.Viewer.PrepareBuffers(bench.Path);
    bench.Viewer.RenderFinished();
    for (auto _ : State)
        bench.Viewer.RenderFinished();
    State.counters["segments"] = Segments;
    // What of the path the frame drew after the coarser levels of its blocks.
    State.counters["nodes_drawn"] = double(bench.Viewer.LineNodesDrawn());
}

} // namespace

BENCHMARK(BM_ToolPathUpload)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ToolPathFrame1920x1080)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchScene.reset();
    return 0;
}
