// What a large scene costs the 3D view at 1920 x 1080 (run under an X server with OpenGL:
// tests/support/run-under-xvfb):
//   part   a machine of one part of 3,000,000 triangles loaded and its first frame drawn:
//          the time and the memory it adds (resident and peak) against a machine without
//          parts; targets <= 3 s and <= 250 MB; then the same part read beside the main
//          thread: the time until it is on screen and the main thread's longest stall;
//   orbit  the camera turned around its target, a frame drawn and finished each step, with
//          the 1,000,000-segment tool path shown and with an empty scene: the median frame
//          time of each and their ratio.
//
//   scene_cost_bench [--triangles=<n>] [--frames=<n>]

#include "osGLCamera.h"
#include "osGLSceneFrame.h"
#include "osGLSceneViewer.h"
#include "osVMManager.h"
#include "ZcRasterPath.h"

#include <QApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A sphere of about Triangles triangles, radius R, as a binary STL file.
bool WriteSphereSTL(const QString& FileName, int Triangles, float R) {
    const int stacks = std::max(2, int(std::sqrt(double(Triangles) / 4)));
    const int slices = std::max(3, Triangles / (2 * stacks));
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray header(80, '\0');
    const uint32_t count = uint32_t(2 * stacks * slices);
    header.append(reinterpret_cast<const char*>(&count), 4);
    file.write(header);
    auto at = [&](int Stack, int Slice) {
        const float lat = std::numbers::pi_v<float> * (float(Stack) / float(stacks) - 0.5f);
        const float lon = 2 * std::numbers::pi_v<float> * float(Slice % slices) / float(slices);
        return R * QVector3D(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
    };
    QByteArray row;
    auto add = [&](const QVector3D& A, const QVector3D& B, const QVector3D& C) {
        const float normal[3] = {0, 0, 0};
        row.append(reinterpret_cast<const char*>(normal), 12);
        for (const QVector3D* p : {&A, &B, &C}) {
            const float xyz[3] = {p->x(), p->y(), p->z()};
            row.append(reinterpret_cast<const char*>(xyz), 12);
        }
        row.append(2, '\0');
    };
    for (int i = 0; i < stacks; ++i) {
        row.clear();
        for (int j = 0; j < slices; ++j) {
            add(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            add(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
        file.write(row);
    }
    return true;
}

QString WriteMachine(const QString& Folder, const QString& Part) {
    QByteArray xml = "<?xml version=\"1.0\"?><virtual_machine version=\"1\"><fixed>";
    if (!Part.isEmpty())
        xml += "<part file=\"" + Part.toUtf8() + "\" edges_visible=\"false\"/>";
    xml += "</fixed></virtual_machine>";
    const QString name = Folder + (Part.isEmpty() ? QStringLiteral("/empty.xml") : QStringLiteral("/vm.xml"));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(xml);
    return name;
}

// Resident and peak resident memory of the process in MB.
void Memory(double& Resident, double& Peak) {
    Resident = Peak = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto kb = [&] { return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024; };
        if (line.startsWith("VmRSS:"))
            Resident = kb();
        else if (line.startsWith("VmHWM:"))
            Peak = kb();
    }
}

// A paint of the viewer (the frame's update cycle first), finished on the GPU.
void Frame(TGLSceneFrame& Scene) {
    TGLSceneViewer* viewer = Scene.GLSceneViewer();
    viewer->repaint();
    viewer->makeCurrent();
    viewer->context()->functions()->glFinish();
    viewer->doneCurrent();
}

double MedianOrbitFrameMs(TGLSceneFrame& Scene, int Frames) {
    std::vector<double> ms;
    for (int i = 0; i < Frames; ++i) {
        Scene.Camera()->MoveAroundTarget(0, 360.0f / float(Frames));
        const Clock::time_point begin = Clock::now();
        Frame(Scene);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

int Run(int Triangles, int Frames) {
    QTemporaryDir folder;
    if (!WriteSphereSTL(folder.path() + QStringLiteral("/part.stl"), Triangles, 200) ||
        WriteMachine(folder.path(), QString()).isEmpty()) {
        std::fprintf(stderr, "scene_cost_bench: the machine files were not written\n");
        return 1;
    }
    const QString machine = WriteMachine(folder.path(), QStringLiteral("part.stl"));
    TGLSceneFrame scene;
    scene.setWindowFlag(Qt::FramelessWindowHint);
    scene.setGeometry(0, 0, 1920, 1080);
    scene.show();
    while (!scene.windowHandle() || !scene.windowHandle()->isExposed() || !scene.GLSceneViewer()->isValid())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    scene.CameraTarget()->SetPosition(100, 50, 0);
    scene.Camera()->SetPosition(100, -420, 460);
    scene.Camera()->SetUp(QVector3D(0, 0, 1));

    // The machine without parts first: what the part adds is the difference.
    Clock::time_point begin = Clock::now();
    scene.LoadMachine(folder.path() + QStringLiteral("/empty.xml"));
    Frame(scene);
    const double emptyMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    double resident0 = 0, peak0 = 0;
    Memory(resident0, peak0);
    const double emptyOrbit = MedianOrbitFrameMs(scene, Frames);

    // In phases: the load (read and scene built), the first frame (upload and draw), and a
    // second frame (draw alone), each with the memory after it.
    begin = Clock::now();
    scene.LoadMachine(machine);
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    double residentLoad = 0, peakLoad = 0;
    Memory(residentLoad, peakLoad);
    Frame(scene);
    const double partMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    double resident1 = 0, peak1 = 0;
    Memory(resident1, peak1);
    Clock::time_point second = Clock::now();
    Frame(scene);
    const double secondMs = std::chrono::duration<double, std::milli>(Clock::now() - second).count();
    double resident2 = 0, peak2 = 0;
    Memory(resident2, peak2);
    // What of that the heap only holds, freed: given back, the rest is what lives.
    malloc_trim(0);
    double residentTrimmed = 0, peakTrimmed = 0;
    Memory(residentTrimmed, peakTrimmed);
    size_t triangles = 0;
    for (const auto& part : scene.VMManager()->MachinePartsList().Parts(0))
        if (part->Mesh)
            for (const TGLMeshObject& m : part->Mesh->MeshObjects())
                triangles += m.TriangleCount();
    std::printf("scene_cost_bench: 1920 x 1080\n");
    std::printf("  part   %zu triangles: adds %.2f s (without parts %.2f s), resident +%.0f MB, peak +%.0f MB"
                "   (targets <= 3 s, <= 250 MB)\n",
                triangles, (partMs - emptyMs) / 1000, emptyMs / 1000, resident1 - resident0, peak1 - peak0);
    std::printf("  part   phases: load %.2f s (resident +%.0f MB, peak +%.0f MB), first frame %.2f s"
                " (resident +%.0f MB), next frame %.2f s (resident +%.0f MB, peak +%.0f MB)\n",
                loadMs / 1000, residentLoad - resident0, peakLoad - peak0, (partMs - loadMs) / 1000,
                resident1 - resident0, secondMs / 1000, resident2 - resident0, peak2 - peak0);
    std::printf("  part   resident +%.0f MB once the heap gave back what was freed (malloc_trim)\n",
                residentTrimmed - resident0);
    const double partOrbit = MedianOrbitFrameMs(scene, Frames);
    std::printf("  part   orbit frame %.1f ms\n", partOrbit);

    // The same part read beside the main thread, as the start does it: the time until it
    // is on screen and the longest the main thread's event loop stood still meanwhile.
    scene.LoadMachine(folder.path() + QStringLiteral("/empty.xml"));
    Frame(scene);
    bool done = false;
    double longestGapMs = 0;
    Clock::time_point lastTick = Clock::now();
    QTimer probe;
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longestGapMs =
            std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - lastTick).count());
        lastTick = now;
    });
    begin = Clock::now();
    lastTick = begin;
    probe.start();
    scene.LoadMachineBeside(machine, [&](TVMManager*, bool) { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Frame(scene);
    probe.stop();
    const double besideMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    std::printf(
        "  part   read beside the main thread: on screen after %.2f s, longest main-thread stall %.0f ms\n",
        besideMs / 1000, longestGapMs);

    // The orbit with the tool path, no machine.
    scene.LoadMachine(folder.path() + QStringLiteral("/empty.xml"));
    scene.SetToolPath(zc_bench::BuildRaster());
    QCoreApplication::processEvents();
    Frame(scene);
    const double pathOrbit = MedianOrbitFrameMs(scene, Frames);
    std::printf(
        "  orbit  empty scene %.1f ms, %d-segment path %.1f ms a frame: ratio %.1f (nodes drawn in the"
        " last frame %zu)\n",
        emptyOrbit, zc_bench::Segments, pathOrbit, emptyOrbit > 0 ? pathOrbit / emptyOrbit : 0.0,
        scene.GLSceneViewer()->LineNodesDrawn());
    return triangles > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    int triangles = 3'000'000;
    int frames = 36;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--triangles=", 12) == 0)
            triangles = std::max(8, std::atoi(argv[i] + 12));
        else if (std::strncmp(argv[i], "--frames=", 9) == 0)
            frames = std::max(3, std::atoi(argv[i] + 9));
    }
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    return Run(triangles, frames);
}
