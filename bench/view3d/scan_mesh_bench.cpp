// The scan's calculation on one core: a finished scan of 1001 x 1001 samples taken zig-zag
// (odd lines backwards) becomes the mesh of 1,000,000 cells as the calculation job makes it
// (zig-zag fix, regrouping by lines, full-spectrum colours, normals, the hand-over into the
// scene's mesh), then the three STL files are written. Reported per run: the time of each
// step, the peak memory the mesh step adds to what the store already holds, and bytes per
// cell of the mesh held by the scene and of that peak; and the point file of the samples.
//
// Usage: scan_mesh_bench [runs]   (default 3)

#include "osGLScene.h"
#include "osGLSceneObjects.h"
#include "osScan3DManager.h"
#include "osScan3DSceneView.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Lines = 1001;   // lines along X, one per Y step
constexpr int Samples = 1001; // samples per line
constexpr int Step = 100;     // micrometres between samples and between lines
constexpr int64_t Cells = int64_t(Lines - 1) * (Samples - 1);

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point From) {
    return std::chrono::duration<double>(Clock::now() - From).count();
}

// A field of /proc/self/status in kB; -1 when missing.
int64_t StatusKb(const char* Field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string key = std::string(Field) + ":";
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    return -1;
}

// Lets VmHWM start again from the present resident set.
bool ResetPeak() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    return bool(f.flush());
}

// The first core this process may use.
bool PinToOneCore() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            return sched_setaffinity(0, sizeof one, &one) == 0;
        }
    return false;
}

// A spherical cap over a gentle ripple, in micrometres.
int32_t Surface(int32_t X, int32_t Y) {
    const double cx = X - 50000.0, cy = Y - 50000.0;
    const double r2 = cx * cx + cy * cy;
    const double cap = std::max(0.0, std::sqrt(std::max(0.0, 80000.0 * 80000.0 - r2)) - 40000.0);
    return int32_t(cap + 500 * std::sin(X * 0.0007) * std::cos(Y * 0.0005));
}

void FillZigZag(TScan3DManager& M) {
    M.ScanMode = 1;
    M.ScanAxis = 0;
    M.ScanSizeX = (Samples - 1) * Step;
    M.ScanSizeY = (Lines - 1) * Step;
    M.ScanSizeZ = 50000;
    M.ScanResolutionX = Step;
    M.ScanResolutionY = Step;
    M.SetScanMeshColorMode(sccm_FullSpectrum);
    TScan3DBlockDataStorage& store = *M.ScanData();
    store.SetCapacity(0, int32_t(2 * int64_t(Lines) * Samples));
    for (int i = 0; i < Lines; ++i)
        for (int k = 0; k < Samples; ++k) {
            const int j = i % 2 == 0 ? k : Samples - 1 - k;
            const int32_t x = j * Step, y = i * Step;
            store.AddData(0, TScan3DBlockData{x, y, Surface(x, y)});
        }
}

size_t MeshBytes(const TGLMeshObject& Mesh) {
    return Mesh.Vertices.capacity() * sizeof(QVector3D) + Mesh.FaceNormals.capacity() * sizeof(QVector3D) +
           Mesh.Colors.capacity() * sizeof(TRGBA);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool pinned = PinToOneCore();
    std::printf("scan mesh: %d x %d samples zig-zag, %lld cells, %s\n", Samples, Lines,
                static_cast<long long>(Cells), pinned ? "one core" : "NOT pinned to one core");
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zcbench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::vector<double> meshTimes, stlTimes;
    for (int run = 1; run <= runs; ++run) {
        TScan3DManager manager;
        Clock::time_point t0 = Clock::now();
        FillZigZag(manager);
        const double fill = Seconds(t0);

        TGLScene scene;
        TScan3DSceneObjects objects;
        objects.Scene = &scene;
        objects.Area = scene.Objects()->AddNewChild<TGLLines>(QStringLiteral("ScanArea"));
        objects.Mesh = scene.Objects()->AddNewChild<TGLFreeForm>(QStringLiteral("ScanMesh"));
        objects.Points = scene.Objects()->AddNewChild<TGLPoints>(QStringLiteral("ScanPoints"));
        TScan3DSceneView view(objects);
        TGLFreeForm* mesh = objects.Mesh;
        const int64_t before = StatusKb("VmRSS");
        const bool peakReset = ResetPeak();

        t0 = Clock::now();
        Clock::time_point t1 = t0;
        const bool straightened = manager.RemoveScanDataZigZagAfterAcquiring();
        const double zigzag = Seconds(t1);
        t1 = Clock::now();
        const bool meshed = manager.CreateMesh(&view, true, scfm_None);
        const double create = Seconds(t1);
        const double total = Seconds(t0);
        const int64_t peak = StatusKb("VmHWM");
        if (!straightened || !meshed || mesh->MeshObjects().size() != 1) {
            std::fprintf(stderr, "the mesh was not built\n");
            return 1;
        }
        const size_t held = MeshBytes(mesh->MeshObjects()[0]);
        meshTimes.push_back(total);

        const QString name = dir.path() + QStringLiteral("/scan.stl");
        const QString points = dir.path() + QStringLiteral("/scan.txt");
        t0 = Clock::now();
        const bool pointsSaved = manager.SaveAcquiredData(points);
        const double pointFile = Seconds(t0);
        const double pointMb = double(QFileInfo(points).size()) / 1e6;
        if (!pointsSaved) {
            std::fprintf(stderr, "the point file was not written\n");
            return 1;
        }
        QFile::remove(points);

        t0 = Clock::now();
        const bool saved = manager.SaveAcquiredMesh(view.MeshObjects(), name);
        const double stl = Seconds(t0);
        if (!saved) {
            std::fprintf(stderr, "the mesh files were not written\n");
            return 1;
        }
        stlTimes.push_back(stl);
        const double fileMb = double(QFileInfo(name).size()) / 1e6;

        std::printf(
            "run %d: store fill %.3f s; mesh %.3f s (zig-zag %.3f s, regroup + mesh + hand-over %.3f s)\n",
            run, fill, total, zigzag, create);
        if (peakReset)
            std::printf(
                "       peak added by the mesh step %.0f MB = %.0f bytes/cell; mesh held %.0f MB = %.0f "
                "bytes/cell\n",
                double(peak - before) / 1024.0, double(peak - before) * 1024.0 / double(Cells),
                double(held) / 1e6, double(held) / double(Cells));
        else
            std::printf("       peak %.0f MB (could not reset); mesh held %.0f MB = %.0f bytes/cell\n",
                        double(peak) / 1024.0, double(held) / 1e6, double(held) / double(Cells));
        std::printf("       point file %.3f s (%.0f MB); three STL files %.3f s (%.0f MB each, %.0f MB/s)\n",
                    pointFile, pointMb, stl, fileMb, 3 * fileMb / stl);
        for (const TScanMeshFile& f : manager.MeshFiles(name))
            QFile::remove(f.FileName);
    }
    std::sort(meshTimes.begin(), meshTimes.end());
    std::sort(stlTimes.begin(), stlTimes.end());
    std::printf("median of %d: mesh %.3f s, three STL files %.3f s\n", runs, meshTimes[meshTimes.size() / 2],
                stlTimes[stlTimes.size() / 2]);
    return 0;
}
