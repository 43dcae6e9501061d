// The interpolator driver over a program of one million moves compiled by our
// compiler: the statistics run, then the model-mode tool path into a scene-less tool
// path manager, then the simulator's samples, then the statistics and the samples in one
// run as the analysis makes them beside the tool path. Prints the time, CPU time and page
// faults of each run, the nodes built, the samples and the memory they hold, and the peak
// memory.
// Target: the tool path run under 1 s.
//
//   interpolator_driver_bench [--raster]
//     (--raster: the 1,000,000-line surfacing raster the desktop's open benchmark
//     opens, in place of zig-zag rows of 2 mm moves)

#include "RasterProgram.h"

#include "osCNCCoreLibrary.h"
#include "osCNCInterpolator.h"
#include "osCNCSimulatorManager.h"
#include "osControllerSettings.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProjectManagerTypes.h"
#include "osToolPathManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int Moves = 1000000;
// Zig-zag rows of this many 2 mm moves, 0.1 mm apart.
constexpr int MovesPerRow = 50;

struct TBenchHost : ICNCInterpolatorHost {
    bool IsAxisEnabled(int AxisIndex, int CheckMask) const override {
        return AxisIndex < 3 && (CheckMask & (1 << AxisIndex));
    }
    double GetFixedMinForAxis(QChar) override { return -1e7; }
    double GetFixedMaxForAxis(QChar) override { return 1e7; }
    double GetAxisOriginX(int, const TControllerSettings&) const override { return 0; }
    double GetAxisOriginY(int, const TControllerSettings&) const override { return 0; }
    double GetAxisOriginZ(int, const TControllerSettings&) const override { return 0; }
};

double PeakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double Seconds(std::chrono::steady_clock::time_point From) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - From).count();
}

// The process's CPU seconds and page faults: steadier than the wall clock on a busy
// machine, and fresh memory's faults are a large part of the runs' cost.
struct TCost {
    double Cpu = 0;
    long Faults = 0;
    static TCost Now() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return {double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
                usage.ru_minflt + usage.ru_majflt};
    }
    // "cpu 0.123 s, 4567 faults" since From.
    std::string Since() const {
        const TCost now = Now();
        char text[64];
        std::snprintf(text, sizeof text, "cpu %.3f s, %ld faults", now.Cpu - Cpu, now.Faults - Faults);
        return text;
    }
};

QByteArray Program(bool Raster) {
    if (Raster)
        return QByteArray::fromStdString(zcbench::RasterText(Moves));
    std::string text = "G21 G90 G17 G94\nT1 M6\nG0 X0 Y0 Z5\nG1 Z0 F3000\n";
    text.reserve(size_t(Moves) * 24);
    char line[64];
    for (int i = 0; i < Moves; ++i) {
        const int row = i / MovesPerRow, step = i % MovesPerRow + 1;
        const int x = row % 2 == 0 ? step * 2 : (MovesPerRow - step) * 2;
        std::snprintf(line, sizeof line, "G1 X%d Y%.1f\n", x, row * 0.1 + (step == MovesPerRow ? 0.1 : 0));
        text += line;
    }
    text += "G0 Z5\nM30\n";
    return QByteArray::fromStdString(text);
}

std::vector<int32_t> Compile(const QString& Folder, bool Raster) {
    const QString par = Folder + QStringLiteral("/board.par"), tol = Folder + QStringLiteral("/board.tol");
    const QString file = Folder + QStringLiteral("/board.ngc");
    TNGCTools tools;
    const int t = tools.Add();
    tools.SetToolID(t, 1);
    tools.SetSlotID(t, 1);
    QFile f(file);
    const QByteArray program = Program(Raster);
    if (!f.open(QIODevice::WriteOnly) || f.write(program) != program.size())
        return {};
    f.close();
    std::vector<int32_t> buffer;
    if (!TNGCParameters().ExportValuesToFile(par) || !tools.ExportValuesToFile(tol, 0, true) ||
        CompilerInit(par, tol, Folder + QLatin1Char('/'), QString(), QString(), 7u) != 0)
        return {};
    auto t0 = std::chrono::steady_clock::now();
    TCost cost = TCost::Now();
    if (CompilerCompileFromFile(file, false, 0) != 0)
        return {};
    std::printf("compile: %.3f s (%s)\n", Seconds(t0), cost.Since().c_str());
    t0 = std::chrono::steady_clock::now();
    cost = TCost::Now();
    if (!CompilerGetCanonCmdBuffer(buffer))
        return {};
    std::printf("copy of the compiled buffer: %.3f s (%s)\n", Seconds(t0), cost.Since().c_str());
    CompilerReleaseCanonCmdBuffer();
    return buffer;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool raster = argc > 1 && std::strcmp(argv[1], "--raster") == 0;
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;

    auto t0 = std::chrono::steady_clock::now();
    const std::vector<int32_t> buffer = Compile(folder.path(), raster);
    if (buffer.empty()) {
        std::fprintf(stderr, "the program did not compile\n");
        return 1;
    }
    std::printf("program written and compiled: %d moves, %zu words, %.3f s, peak %.0f MB\n", Moves,
                buffer.size(), Seconds(t0), PeakResidentMB());

    TBenchHost host;
    TCompileInfoManager info;
    TControllerSettings& s = info.ControllerSettings();
    for (const char* axis : {"X", "Y", "Z"}) {
        s.SetValueByName(std::string(axis) + "MaxVelocity", 10000);
        s.SetValueByName(std::string(axis) + "Acceleration", 2000000);
    }
    // Known post-homing positions: our library refuses a position that is not a number.
    for (auto set : {&TCompileInfoManager::SetHomingPositionX, &TCompileInfoManager::SetHomingPositionY,
                     &TCompileInfoManager::SetHomingPositionZ, &TCompileInfoManager::SetHomingPositionA,
                     &TCompileInfoManager::SetHomingPositionB, &TCompileInfoManager::SetHomingPositionC})
        (info.*set)(0);
    TCNCInterpolator driver(&host);
    if (!driver.InitAxisSettings(info)) {
        std::fprintf(stderr, "axis set-up failed\n");
        return 1;
    }

    const TCNCInterpolator::TStartPosition start{};
    t0 = std::chrono::steady_clock::now();
    TCost cost = TCost::Now();
    if (!driver.CalculateToolPathInfo(buffer, start)) {
        std::fprintf(stderr, "statistics run failed (%d)\n", driver.ErrorCode());
        return 1;
    }
    const double statistics = Seconds(t0);
    driver.UpdateInfoFields(ToolPathInfoField(tpif_TCP) | ToolPathInfoField(tpif_MaxTCPVelocityFastFeed));
    std::printf("statistics run: %.3f s (%s), machine time %.1f min, peak %.0f MB\n", statistics,
                cost.Since().c_str(), driver.Info().WorkEstimatedTime / 60000.0, PeakResidentMB());

    TToolPathManager model(nullptr);
    t0 = std::chrono::steady_clock::now();
    cost = TCost::Now();
    if (!driver.GenerateToolPath(buffer, start, TCNCInterpolator::DefaultFeedOverride, tpmd_ModelTool,
                                 model)) {
        std::fprintf(stderr, "tool path run failed (%d)\n", driver.ErrorCode());
        return 1;
    }
    const double toolPath = Seconds(t0);
    std::printf("tool path run (model, resolution %.2f mm): %.3f s (%s), %d nodes, peak %.0f MB\n",
                driver.ToolPathPreviewResolution, toolPath, cost.Since().c_str(), model.ToolPathVertexCount(),
                PeakResidentMB());

    t0 = std::chrono::steady_clock::now();
    cost = TCost::Now();
    if (!driver.GenerateSimulatorData(buffer, start)) {
        std::fprintf(stderr, "simulator run failed (%d)\n", driver.ErrorCode());
        return 1;
    }
    const double simulator = Seconds(t0);
    const TCNCSimulatorManager& samples = driver.SimulatorManager();
    std::printf(
        "simulator run: %.3f s (%s), %lld samples holding %.1f MB (%.1f bytes a sample), peak %.0f MB\n",
        simulator, cost.Since().c_str(), static_cast<long long>(samples.PlotDataCount()),
        double(samples.BytesAllocated()) / 1e6,
        double(samples.BytesAllocated()) / double(std::max<int64_t>(samples.PlotDataCount(), 1)),
        PeakResidentMB());

    // What the desktop's analysis runs beside the tool path: both in one planning.
    TCNCInterpolator both(&host);
    if (!both.InitAxisSettings(info, false)) {
        std::fprintf(stderr, "axis set-up failed\n");
        return 1;
    }
    t0 = std::chrono::steady_clock::now();
    cost = TCost::Now();
    bool samplesMade = false;
    if (!both.CalculateToolPathInfoWithSamples(buffer, start, std::numeric_limits<int64_t>::max(),
                                               samplesMade) ||
        !samplesMade) {
        std::fprintf(stderr, "statistics run with samples failed (%d)\n", both.ErrorCode());
        return 1;
    }
    std::printf(
        "statistics run with the simulator's samples: %.3f s (%s), machine time %.1f min, %lld samples\n",
        Seconds(t0), cost.Since().c_str(), both.Info().WorkEstimatedTime / 60000.0,
        static_cast<long long>(both.SimulatorManager().PlotDataCount()));
    return 0;
}
