// One tick of the desktop's screen refresh (RefreshScreen), the whole program shell up as at
// a real start (DesktopBenchProgram.h) and connected to the board emulator, in three phases:
//   home      the home page while the board jogs X back and forth;
//   work      the work page with the editor and the MDI panel shown, while a job runs;
//   work 3d   the 3D work page with the MDI panel shown, while the job runs on.
// The frame's own timer is replaced by one of the bench that times each call; between ticks
// the event loop runs freely (painting, the 3D view's timer, hand-overs).
// Reports the median and the 99th percentile of a tick per phase; the target is p99 <= 10 ms.
//
//   desktop_refresh_bench [--ticks=<n>]   (default 600 ticks a phase, half a minute each)

#include "DesktopBenchProgram.h"

#include "osJogManager.h"
#include "osPageOpenFileFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPanelsRegistration.h"
#include "osProjectManager.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRefreshIntervalMs = 50;
constexpr int kWarmUpTicks = 40;
// The jog turns round at this interval, so that the axis stays inside its travel.
constexpr int kJogLegMs = 2000;

// A job of a few minutes: a slow zig-zag over 100 mm.
QByteArray LongProgram() {
    QByteArray text = "G21 G90 G17\nG0 X0 Y0 Z5\nF300\n";
    for (int i = 0; i < 200; ++i)
        text += QByteArray("G1 X") + (i % 2 ? "0" : "100") + " Y" + QByteArray::number(i * 0.5) + "\n";
    return text + "M30\n";
}

struct TPhase {
    const char* Name;
    std::vector<double> Ticks;
    int Matching = 0; // ticks in the board state the phase is about
};

// Times Ticks calls of RefreshScreen on the refresh interval; Matching counts the ticks
// for which InState holds.
void TimeRefresh(TDesktopFrame* Frame, int Ticks, TPhase& Phase, const std::function<bool()>& InState) {
    int tick = 0;
    Phase.Ticks.reserve(size_t(Ticks));
    QTimer refresh;
    refresh.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        const Clock::time_point begin = Clock::now();
        Frame->RefreshScreen();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        if (++tick <= kWarmUpTicks)
            return;
        Phase.Ticks.push_back(ms);
        Phase.Matching += InState();
        if (int(Phase.Ticks.size()) >= Ticks)
            loop.quit();
    });
    refresh.start(kRefreshIntervalMs);
    loop.exec();
    refresh.stop();
}

void Report(TPhase& Phase, const char* What) {
    std::sort(Phase.Ticks.begin(), Phase.Ticks.end());
    double sum = 0;
    for (double t : Phase.Ticks)
        sum += t;
    std::printf("  %-8s %zu ticks, %d %s\n", Phase.Name, Phase.Ticks.size(), Phase.Matching, What);
    std::printf("           p50 %.3f ms   p99 %.3f ms   max %.3f ms   mean %.3f ms   (target p99 <= 10 ms)\n",
                zcbench::Percentile(Phase.Ticks, 0.50), zcbench::Percentile(Phase.Ticks, 0.99),
                Phase.Ticks.empty() ? 0.0 : Phase.Ticks.back(),
                Phase.Ticks.empty() ? 0.0 : sum / double(Phase.Ticks.size()));
}

int RunBench(int Ticks) {
    RegisterOpenFilePage();
    RegisterWorkPages();
    zcbench::TDesktopBenchProgram program("desktop_refresh_bench");
    if (!program.Start())
        return 1;
    TDesktopFrame* frame = program.Frame();
    TKavroDataMonitor& monitor = *CNCManager->KavroDataMonitor();
    // The bench's timer replaces the frame's.
    frame->UpdateTimer()->stop();

    // Home: jog X forward and back while the screen refreshes.
    TPhase home{"home", {}, 0};
    {
        TJogManager& jog = *CNCManager->JogManager();
        bool forward = true;
        jog.SetCommand(jgcmXFw);
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, [&] {
            forward = !forward;
            jog.SetCommand(forward ? jgcmXFw : jgcmXBw);
        });
        turn.start(kJogLegMs);
        TimeRefresh(frame, Ticks, home, [&] { return monitor.StateMachine() == smJog; });
        turn.stop();
        jog.ClearCommand();
        zcbench::WaitUntil([&] { return monitor.StateMachine() == smIdle; }, 10000);
    }

    // The job: loaded, analysed and started on the work page with the MDI panel shown.
    const QString file = program.Folder() + QStringLiteral("/zigzag.ngc");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(LongProgram()) < 0) {
            std::fprintf(stderr, "desktop_refresh_bench: the program was not written\n");
            return 1;
        }
    }
    if (!frame->ProjectFileLoad(file, false)) {
        std::fprintf(stderr, "desktop_refresh_bench: the program did not load\n");
        return 1;
    }
    frame->SetViewMode(vwmd_ProjectWork);
    auto* work = qobject_cast<TPageProjectWorkFrame*>(frame->Page(vwmd_ProjectWork));
    if (!work) {
        std::fprintf(stderr, "desktop_refresh_bench: no work page\n");
        return 1;
    }
    work->ExecuteAction(wpa_ShowMDICommands);
    if (!CNCManager->ExecuteProgram() ||
        !zcbench::WaitUntil([&] { return monitor.StateMachine() == smRun; }, 30000)) {
        std::fprintf(stderr, "desktop_refresh_bench: the job did not start\n");
        return 1;
    }
    const auto running = [&] { return monitor.StateMachine() == smRun; };
    TPhase workPhase{"work", {}, 0};
    TimeRefresh(frame, Ticks, workPhase, running);

    frame->SetViewMode(vwmd_ProjectWork3D);
    if (auto* work3D = qobject_cast<TPageProjectWorkFrame*>(frame->Page(vwmd_ProjectWork3D)))
        work3D->ExecuteAction(wpa_ShowMDICommands);
    TPhase work3DPhase{"work 3d", {}, 0};
    TimeRefresh(frame, Ticks, work3DPhase, running);
    CNCManager->JobStop();

    std::printf("desktop_refresh_bench: RefreshScreen per tick\n");
    Report(home, "while the board jogged");
    Report(workPhase, "while the job ran");
    Report(work3DPhase, "while the job ran");
    program.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    zcbench::RunUnderXvfbWithoutDisplay(argc, argv, ZC_RUN_UNDER_XVFB);
    int ticks = 600;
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
