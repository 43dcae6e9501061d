// A machine part of 1,000,000 triangles loaded with its sharp edges shown, as the machine
// model loads a part: the binary STL read, the edge list, the angle marks and the edge
// lines. The part is a terraced height field (1000 x 500 cells, two triangles each): flat
// terraces, steep steps and a gentle wave, so that some folds are sharp and most are not.
// Reported: the whole load through the mesh object, and each step on its own.

#include "osGLMeshUtils.h"
#include "osSTLReader.h"

#include "ZcHeightFieldStl.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int CellsX = 1000;
constexpr int CellsY = 500;
constexpr int Triangles = CellsX * CellsY * 2;

float Height(int I, int J) {
    const float terrace = float(((I / 25) + (J / 25)) % 4) * 4.0f;
    return terrace + 0.5f * std::sin(I * 0.05f) * std::cos(J * 0.07f);
}

QString WritePart(const QTemporaryDir& Dir) {
    return WriteHeightFieldStl(Dir, CellsX, CellsY, Height);
}

struct TPart {
    QTemporaryDir Dir;
    QString FileName;
    TPart() : FileName(WritePart(Dir)) {}
};

const TPart& Part() {
    static const TPart part;
    return part;
}

double Seconds(std::chrono::steady_clock::duration D) {
    return std::chrono::duration<double>(D).count();
}

// The load as the machine model does it: the mesh reads the file, then shows its edges.
void BM_LoadPartWithSharpEdges(benchmark::State& State) {
    const QString name = Part().FileName;
    if (name.isEmpty()) {
        State.SkipWithError("cannot write the part");
        return;
    }
    double edgeNodes = 0;
    for (auto _ : State) {
        auto mesh = std::make_unique<TGLFreeFormSharpEdges>();
        if (!mesh->LoadFromFile(name)) {
            State.SkipWithError("the part did not load");
            return;
        }
        mesh->SetEdgesVisible(true);
        edgeNodes = mesh->EdgesCount();
        State.PauseTiming();
        mesh.reset();
        State.ResumeTiming();
    }
    State.counters["triangles"] = Triangles;
    State.counters["sharp_edges"] = edgeNodes / 2;
}

// The same four steps timed one by one (seconds each).
void BM_LoadPartSteps(benchmark::State& State) {
    const QString name = Part().FileName;
    double read = 0, list = 0, angle = 0, lines = 0, edgeCount = 0;
    for (auto _ : State) {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        TGLMeshObject mesh;
        if (!ReadSTLFile(name, mesh)) {
            State.SkipWithError("the part did not load");
            return;
        }
        const auto t1 = Clock::now();
        TMeshEdgesList edges;
        edges.UpdateList(TMeshSoupView{mesh.Vertices, mesh.FaceNormals, true, mesh.Indices});
        const auto t2 = Clock::now();
        edges.UpdateAngle(25);
        const auto t3 = Clock::now();
        edgeCount = edges.Count();
        TGLLines edgeLines;
        edgeLines.SetMode(lmSegments);
        for (int i = 0; i < edges.Count(); ++i) {
            const TMeshEdgeInfo& e = *edges.GetItems(i);
            if (e.IsSharp) {
                edgeLines.AddNode(mesh.Corner(size_t(e.EdgeA)));
                edgeLines.AddNode(mesh.Corner(size_t(e.EdgeB)));
            }
        }
        const auto t4 = Clock::now();
        read = Seconds(t1 - t0);
        list = Seconds(t2 - t1);
        angle = Seconds(t3 - t2);
        lines = Seconds(t4 - t3);
        benchmark::DoNotOptimize(edgeLines.NodeCount());
    }
    State.counters["edges"] = edgeCount;
    State.counters["read_s"] = read;
    State.counters["edge_list_s"] = list;
    State.counters["angle_marks_s"] = angle;
    State.counters["edge_lines_s"] = lines;
}

} // namespace

BENCHMARK(BM_LoadPartWithSharpEdges)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadPartSteps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
