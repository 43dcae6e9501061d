// Painting a full scope window into an image: six channels of 400 points each (20 s at one
// sample every 50 ms), five bands with their captions, the window 1200 x 600.

#include "osScopePlot.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

namespace {

struct TScope {
    TScopePlot Plot;
    // The image has the same size as the plot, so the whole window is painted.
    QImage Target{1200, 600, QImage::Format_ARGB32_Premultiplied};

    TScope() {
        Plot.resize(1200, 600);
        Plot.SetTitle(QStringLiteral("Monitoring of Plasma Torch Management Signals"));
        // The voltage channel, at 120 ± 2, stays inside band 0, which runs from 118 to 122.
        Plot.SetYRange(0, 200);
        Plot.AddChannel(QStringLiteral("Actual Voltage"), QColor(255, 0, 0));
        Plot.AddChannel(QStringLiteral("Z-Axis Position"), QColor(0, 255, 255));
        // The four extra arguments match the band limits set below: d = 0 gives 35 to 40, and d =
        // 3 gives 5 to 10.
        for (int d = 0; d < 4; ++d)
            Plot.AddChannel(QStringLiteral("Signal %1").arg(d), QColor(128, 255, 128), true, 35 - 10 * d,
                            40 - 10 * d);
        Plot.AddBand(QColor(255, 255, 128), sbfClear);
        for (int d = 0; d < 4; ++d)
            Plot.AddBand(QColor(26, 51, 26), sbfBDiagonal, QStringLiteral("BAND %1").arg(d));
        Plot.SetBand(0, 118, 122);
        for (int d = 0; d < 4; ++d)
            Plot.SetBand(1 + d, 35 - 10 * d, 40 - 10 * d);
        Plot.SetBandCaptionsVisible(true);
        // 25 s of samples: the plot keeps the last 20 s.
        for (int i = 1; i <= 500; ++i) {
            // Sample times run in milliseconds from 50 to 25000.
            const double x = i * 50.0;
            Plot.AddPoint(0, x, 120 + 2 * std::sin(i * 0.3));
            Plot.AddPoint(1, x, 60 + 20 * std::sin(i * 0.05));
            for (int d = 0; d < 4; ++d)
                Plot.AddPoint(2 + d, x, (i / (7 + d)) % 2);
        }
    }
    void Paint() {
        QPainter painter(&Target);
        Plot.Render(painter);
    }
};

TScope* GScope = nullptr;

void BM_ScopeFullWindowPaint(benchmark::State& state) {
    TScope& scope = *GScope;
    // 20 s at 50 ms is 400 points, so up to 402 points are accepted; more than that is reported as
    // an error.
    if (scope.Plot.PointCount(0) > 402)
        state.SkipWithError("the channel kept more than its window");
    for (auto _ : state)
        scope.Paint();
    // Counts 6 × the point count of channel 0, so it relies on every channel holding as many
    // points as channel 0.
    state.SetItemsProcessed(state.iterations() * 6 * scope.Plot.PointCount(0)); // items: points
}
// Five repetitions: the report's median is the figure.
BENCHMARK(BM_ScopeFullWindowPaint)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Built after the QApplication exists, and freed with GScope cleared before the application
    // ends.
    auto scope = std::make_unique<TScope>();
    GScope = scope.get();
    benchmark::RunSpecifiedBenchmarks();
    GScope = nullptr;
    scope.reset();
    benchmark::Shutdown();
    return 0;
}
