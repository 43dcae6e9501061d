// One tick of the desktop's screen refresh (RefreshScreen) on the home page, the whole
// program shell up as at a real start (DesktopBenchProgram.h), connected to the board
// emulator while it jogs X back and forth. The frame's own timer is replaced by one of the
// bench that times each call; between ticks the event loop runs freely (painting, the 3D
// view's timer, hand-overs).
// Reports the median and the 99th percentile of a tick; the target is p99 <= 10 ms.
//
//   desktop_refresh_bench [--ticks=<n>]   (default 1200 ticks, one minute)

#include "DesktopBenchProgram.h"

#include "osJogManager.h"

#include <QTimer>

#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRefreshIntervalMs = 50;
constexpr int kWarmUpTicks = 40;
// The jog turns round at this interval, so that the axis stays inside its travel.
constexpr int kJogLegMs = 2000;

int RunBench(int Ticks) {
    zcbench::TDesktopBenchProgram program("desktop_refresh_bench");
    if (!program.Start())
        return 1;
    TDesktopFrame* frame = program.Frame();
    TKavroDataMonitor& monitor = *CNCManager->KavroDataMonitor();

    // Jog X forward and back while the screen refreshes.
    TJogManager& jog = *CNCManager->JogManager();
    bool forward = true;
    jog.SetCommand(jgcmXFw);
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        forward = !forward;
        jog.SetCommand(forward ? jgcmXFw : jgcmXBw);
    });
    turn.start(kJogLegMs);

    // The bench's timer replaces the frame's: the same interval, each call timed.
    frame->UpdateTimer()->stop();
    std::vector<double> ticks;
    ticks.reserve(size_t(Ticks));
    int tick = 0;
    int jogging = 0;
    QTimer refresh;
    refresh.setTimerType(Qt::PreciseTimer);
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        const Clock::time_point begin = Clock::now();
        frame->RefreshScreen();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        if (++tick <= kWarmUpTicks)
            return;
        ticks.push_back(ms);
        jogging += monitor.StateMachine() == smJog;
        if (int(ticks.size()) >= Ticks)
            QCoreApplication::quit();
    });
    refresh.start(kRefreshIntervalMs);
    QCoreApplication::exec();
    refresh.stop();
    turn.stop();
    jog.ClearCommand();

    std::sort(ticks.begin(), ticks.end());
    double sum = 0;
    for (double t : ticks)
        sum += t;
    std::printf("desktop_refresh_bench: %zu ticks of RefreshScreen on the home page, %d of them while "
                "the board jogged\n",
                ticks.size(), jogging);
    std::printf("  p50 %.3f ms   p99 %.3f ms   max %.3f ms   mean %.3f ms   (target p99 <= 10 ms)\n",
                zcbench::Percentile(ticks, 0.50), zcbench::Percentile(ticks, 0.99),
                ticks.empty() ? 0.0 : ticks.back(), ticks.empty() ? 0.0 : sum / double(ticks.size()));

    program.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    zcbench::RunUnderXvfbWithoutDisplay(argc, argv, ZC_RUN_UNDER_XVFB);
    int ticks = 1200;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--ticks=", 8) == 0)
            ticks = std::max(1, std::atoi(argv[i] + 8));
    const int cores = zcbench::PinToTwoCores();
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::printf("desktop_refresh_bench: pinned to %d cores\n", cores);
    return RunBench(ticks);
}
