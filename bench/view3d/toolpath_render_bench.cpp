// A 1,000,000-segment tool path as the view gets it: a raster of feed rows over 200 x 100 mm
// with a colour per node, a rapid at the end of each row (lift, back, plunge), built by the
// tool path manager. Reported: the upload at the hand-over, the bytes per segment on the
// CPU and on the GPU (jumps included), and the time of one frame at 1920 x 1080 (drawn and
// finished, without reading it back). Run under an X server with OpenGL (run-under-xvfb).

#include "osGLSceneViewer.h"
#include "osToolPathManager.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <cmath>
#include <memory>

namespace {

constexpr int Segments = 1'000'000;
constexpr int SegmentsPerRow = 2'000;

// The viewer with its frame callable from outside the widget's paint cycle.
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
    TToolPathManager Manager{nullptr};
    TBenchViewer Viewer;
    size_t Nodes = 0;

    TBenchScene() {
        Manager.SetStartingValues(0, 0, 5);
        Manager.AddTool(1);
        const int rows = Segments / SegmentsPerRow;
        for (int row = 0; row < rows; ++row) {
            const double y = 100.0 * row / rows;
            // The rapid back to the row's start: up, across, down.
            Manager.AddLine(0, y, 5, mvmd_Fast, clNone);
            Manager.AddLine(0, y, -0.5, mvmd_Fast, clNone);
            for (int i = 1; i <= SegmentsPerRow; ++i) {
                const double x = 200.0 * i / SegmentsPerRow;
                const TColor colour = TColor((i * 97 + row * 13) & 0xFFFFFF);
                Manager.AddLine(x, y, -0.5 + 0.2 * std::sin(x * 0.3), mvmd_Feed, colour);
            }
            Manager.AddLine(200, y, 5, mvmd_Fast, clNone);
        }
        const TToolPathLines& lines = Manager.ToolPathGLLines();
        for (const auto& group : lines.Groups)
            Nodes += group->Feed.Nodes.Count() + group->Fast.Nodes.Count();

        Viewer.setWindowFlag(Qt::FramelessWindowHint);
        Viewer.setGeometry(0, 0, 1920, 1080);
        QMatrix4x4 view;
        view.lookAt(QVector3D(100, -120, 160), QVector3D(100, 50, 0), QVector3D(0, 0, 1));
        QMatrix4x4 projection;
        projection.perspective(45, 1920.0f / 1080.0f, 1, 10000);
        Viewer.SetCameraMatrices(view, projection);
        Viewer.show();
        while (!Viewer.windowHandle() || !Viewer.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
    }

    size_t CpuBytes() const {
        size_t bytes = 0;
        for (const auto& group : Manager.ToolPathGLLines().Groups)
            bytes += group->Feed.Nodes.CapacityBytes() + group->Fast.Nodes.CapacityBytes();
        return bytes;
    }
};

TBenchScene& Scene() {
    static TBenchScene scene;
    return scene;
}

void BM_ToolPathUpload(benchmark::State& State) {
    TBenchScene& scene = Scene();
    for (auto _ : State) {
        State.PauseTiming();
        scene.Viewer.SetToolPath(nullptr);
        State.ResumeTiming();
        scene.Viewer.SetToolPath(&scene.Manager.ToolPathGLLines());
        // The upload is done when the driver has the data.
        scene.Viewer.RenderFinished();
    }
    State.counters["segments"] = Segments;
    State.counters["nodes"] = double(scene.Nodes);
    State.counters["cpu_bytes_per_segment"] = double(scene.CpuBytes()) / Segments;
    State.counters["gpu_bytes_per_segment"] = double(scene.Viewer.ToolPathGpuBytes()) / Segments;
}

void BM_ToolPathFrame1920x1080(benchmark::State& State) {
    TBenchScene& scene = Scene();
    scene.Viewer.SetToolPath(&scene.Manager.ToolPathGLLines());
    scene.Viewer.RenderFinished();
    for (auto _ : State)
        scene.Viewer.RenderFinished();
    State.counters["segments"] = Segments;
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
    return 0;
}
