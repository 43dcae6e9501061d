// One cycle of the 3D view at 1920 x 1080: new positions from the host, the placement by a
// rotary table model (tool, work side, ten machine parts in six sections), and the frame
// drawn with a 1,000,000-segment tool path on the turned table, finished on the GPU.
// The frame is driven as the program drives it: a paint of the viewer runs the frame's
// update cycle first. Run under an X server with OpenGL (run-under-xvfb).

#include "osGLCamera.h"
#include "osGLSceneFrame.h"
#include "osGLSceneViewer.h"
#include "osVMManager.h"
#include "ZcRasterPath.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <QVector3D>
#include <QWindow>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr int PartTriangles = 20'000;

// A sphere of about PartTriangles triangles, radius R, centred at C, as binary STL bytes.
QByteArray SphereSTL(const QVector3D& C, float R) {
    const int stacks = 100, slices = PartTriangles / (2 * stacks);
    QByteArray data(80, '\0');
    const uint32_t count = uint32_t(2 * stacks * slices);
    data.append(reinterpret_cast<const char*>(&count), 4);
    auto at = [&](int Stack, int Slice) {
        const float lat = std::numbers::pi_v<float> * (float(Stack) / stacks - 0.5f);
        const float lon = 2 * std::numbers::pi_v<float> * float(Slice) / slices;
        return C + R * QVector3D(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
    };
    auto add = [&](const QVector3D& A, const QVector3D& B, const QVector3D& D) {
        const float normal[3] = {0, 0, 0};
        data.append(reinterpret_cast<const char*>(normal), 12);
        for (const QVector3D* p : {&A, &B, &D})
            data.append(reinterpret_cast<const char*>(p), 12);
        data.append(2, '\0');
    };
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            add(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            add(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
    return data;
}

// Ten parts: two fixed, two on each linear axis, one on the table's master and slave.
QString WriteMachine(const QString& Folder) {
    const char* sections[] = {"fixed", "axis_x", "axis_y", "axis_z", "master", "slave"};
    const int parts[] = {2, 2, 2, 2, 1, 1};
    QByteArray xml = "<?xml version=\"1.0\"?><virtual_machine version=\"1\">";
    int index = 0;
    for (int s = 0; s < 6; ++s) {
        const QByteArray section(sections[s]);
        xml += "<" + section + (section == "master" ? " slave_of=\"xy\">" : ">");
        for (int p = 0; p < parts[s]; ++p, ++index) {
            const QString name = QStringLiteral("part%1.stl").arg(index);
            QFile file(Folder + QLatin1Char('/') + name);
            if (!file.open(QIODevice::WriteOnly))
                return QString();
            file.write(SphereSTL(QVector3D(float(index % 5) * 60 - 20, float(index / 5) * 80 - 40, -60), 25));
            xml += "<part file=\"" + name.toUtf8() + "\"/>";
        }
        xml += "</" + section + ">";
    }
    xml += "</virtual_machine>";
    QFile file(Folder + QStringLiteral("/vm.xml"));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(xml);
    return file.fileName();
}

struct TBenchFrame {
    QTemporaryDir Folder;
    TGLSceneFrame Frame;
    TGLSceneAxesPositions Positions;
    TGLSceneToolInfo Tool;

    TBenchFrame() {
        Frame.SetOnUpdatePositionsAndToolInfo(
            [this](QObject*, TGLSceneAxesPositions& P, TGLSceneToolInfo& T) {
                P = Positions;
                T = Tool;
            });
        Frame.setWindowFlag(Qt::FramelessWindowHint);
        Frame.setGeometry(0, 0, 1920, 1080);
        Frame.show();
        while (!Frame.windowHandle() || !Frame.windowHandle()->isExposed() ||
               !Frame.GLSceneViewer()->isValid())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Frame.LoadMachine(WriteMachine(Folder.path()));
        TGLSceneKinematicsInfo k;
        k.Model = gskm_RotaryTableAC;
        k.AAxisType = gsat_RotaryTable;
        k.CAxisType = gsat_RotaryTable;
        k.D = QVector4D(0, 0, 10, 0);
        Frame.SetKinematicsInfo(k);
        Frame.SetToolPath(zc_bench::BuildRaster());
        Positions.ToolVisible = true;
        Tool.Info.ToolType = ngctty_FlatEndMill;
        Tool.Info.Diameter = 10;
        Tool.Info.OffsetZ = 50;
        Frame.CameraTarget()->SetPosition(100, 50, 0);
        Frame.Camera()->SetPosition(100, -220, 260);
        Frame.Camera()->SetUp(QVector3D(0, 0, 1));
        Cycle();
    }

    // A paint of the viewer: the frame's update cycle, then the frame, finished.
    void Cycle() {
        TGLSceneViewer* viewer = Frame.GLSceneViewer();
        viewer->repaint();
        viewer->makeCurrent();
        viewer->context()->functions()->glFinish();
        viewer->doneCurrent();
    }
};

// Made after and freed before the application object.
std::unique_ptr<TBenchFrame> BenchFrame;

void BM_PositionUpdateAndFrame1920x1080(benchmark::State& State) {
    if (!BenchFrame)
        BenchFrame = std::make_unique<TBenchFrame>();
    TBenchFrame& bench = *BenchFrame;
    const int32_t before = bench.Frame.OnUpdatePositionsAndToolInfoDone();
    int step = 0;
    for (auto _ : State) {
        ++step;
        bench.Positions.X = 100 + step % 50;
        bench.Positions.Y = 50 - step % 30;
        bench.Positions.Z = 10 + step % 7;
        bench.Positions.A = step % 45;
        bench.Positions.C = step * 3 % 360;
        bench.Cycle();
    }
    // Every cycle applied a change (none skipped as unchanged).
    State.counters["updates_applied"] = double(bench.Frame.OnUpdatePositionsAndToolInfoDone() - before);
    State.counters["segments"] = zc_bench::Segments;
    size_t parts = 0;
    for (int s = 0; s < MachineSectionCount; ++s)
        parts += bench.Frame.VMManager()->MachinePartsList().Parts(s).size();
    State.counters["machine_parts"] = double(parts);
}

// The placement alone (no frame): what the cycle costs before the drawing.
void BM_PositionUpdateOnly(benchmark::State& State) {
    if (!BenchFrame)
        BenchFrame = std::make_unique<TBenchFrame>();
    TBenchFrame& bench = *BenchFrame;
    const int32_t before = bench.Frame.OnUpdatePositionsAndToolInfoDone();
    int step = 0;
    for (auto _ : State) {
        ++step;
        bench.Positions.X = 100 + step % 50;
        bench.Positions.A = step % 45;
        bench.Positions.C = step * 3 % 360;
        bench.Frame.UpdatePositions(false);
    }
    State.counters["updates_applied"] = double(bench.Frame.OnUpdatePositionsAndToolInfoDone() - before);
}

} // namespace

BENCHMARK(BM_PositionUpdateOnly)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_PositionUpdateAndFrame1920x1080)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchFrame.reset();
    return 0;
}
