// One tick of the desktop's screen refresh (RefreshScreen) with the board monitor page on
// "User Inputs", the whole program shell up as at a real start (DesktopBenchProgram.h) and
// connected to the board emulator, while the emulator toggles sixteen inputs every tick.
// The frame's own timer is replaced by one of the bench that times each call; between ticks
// the event loop runs freely (the grid's painting, hand-overs).
// Reports the median and the 99th percentile of a tick and the "page" step's worst; the
// target is p99 <= 10 ms. Also how many grid cells the refreshes repainted.
//
//   board_monitor_bench [--ticks=<n>]     (default 600 ticks, half a minute)

#include "DesktopBenchProgram.h"

#include "osConfigRegistration.h"
#include "osControllerMonitorFrame.h"
#include "osPageControllerMonitorFrame.h"

#include <BsControl.h>

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRefreshIntervalMs = 50;
constexpr int kWarmUpTicks = 40;
constexpr int kToggledInputs = 16;

// Inputs 1 to 16 of the board all on or all off.
std::string InputsControl(bool On) {
    std::string json = R"({"cmd":"runtime","inputs":{)";
    for (int i = 0; i < kToggledInputs; ++i)
        json += (i ? "," : "") + ("\"" + std::to_string(i) + "\":") + (On ? "1" : "0");
    return json + "}}";
}

int RunBench(int Ticks) {
    RegisterConfigPages();
    zcbench::TDesktopBenchProgram program("board_monitor_bench");
    if (!program.Start())
        return 1;
    TDesktopFrame* frame = program.Frame();
    frame->UpdateTimer()->stop();
    frame->SetViewMode(vwmd_MonitorBoard);
    auto* page = qobject_cast<TPageControllerMonitorFrame*>(frame->Page(vwmd_MonitorBoard));
    if (!page) {
        std::fprintf(stderr, "board_monitor_bench: no monitor page\n");
        return 1;
    }
    TControllerMonitorFrame* monitor = page->ControllerMonitorFrame();
    monitor->SelectSection(1);
    TControllerMonitorGridModel& inputs = *monitor->GridModel(cmgk_Inputs);
    const bool held = zcbench::WaitUntil(
        [&] {
            frame->RefreshScreen();
            return inputs.HasArrays();
        },
        10000);
    if (!held) {
        std::fprintf(stderr, "board_monitor_bench: the inputs never came\n");
        return 1;
    }
    const std::optional<boardsim::Json> on = boardsim::ParseJson(InputsControl(true)),
                                        off = boardsim::ParseJson(InputsControl(false));

    std::vector<double> ticks;
    ticks.reserve(size_t(Ticks));
    double pageWorst = 0;
    int tick = 0, lit = 0;
    const int64_t cellsBefore = inputs.RepaintedCells();
    bool inTick = false;
    std::string step;
    Clock::time_point stepBegin;
    const auto endStep = [&](Clock::time_point Now) {
        if (tick >= kWarmUpTicks && step == "page")
            pageWorst =
                std::max(pageWorst, std::chrono::duration<double, std::milli>(Now - stepBegin).count());
    };
    frame->OnRefreshStep = [&](const char* Name) {
        if (!inTick)
            return;
        const Clock::time_point now = Clock::now();
        endStep(now);
        step = Name;
        stepBegin = now;
    };
    QTimer refresh;
    refresh.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        // The board moves between ticks: the polling thread reads it meanwhile.
        boardsim::HandleControl(program.Server(), tick % 2 ? *off : *on);
        const Clock::time_point begin = Clock::now();
        step = "start";
        stepBegin = begin;
        inTick = true;
        frame->RefreshScreen();
        inTick = false;
        const Clock::time_point end = Clock::now();
        endStep(end);
        if (++tick <= kWarmUpTicks)
            return;
        ticks.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        lit += inputs.data(inputs.index(0, TControllerMonitorGridModel::ciState), cmgr_LedLit).toBool();
        if (int(ticks.size()) >= Ticks)
            loop.quit();
    });
    refresh.start(kRefreshIntervalMs);
    loop.exec();
    refresh.stop();
    frame->OnRefreshStep = nullptr;

    std::sort(ticks.begin(), ticks.end());
    std::printf(
        "board_monitor_bench: RefreshScreen per tick, monitor on \"User Inputs\", %d inputs toggled\n",
        kToggledInputs);
    std::printf("  %zu ticks, input 1 lit in %d of them\n", ticks.size(), lit);
    std::printf(
        "  p50 %.3f ms   p99 %.3f ms   max %.3f ms   (target p99 <= 10 ms); page step worst %.3f ms\n",
        zcbench::Percentile(ticks, 0.50), zcbench::Percentile(ticks, 0.99), ticks.back(), pageWorst);
    std::printf("  grid cells repainted: %lld (%.1f per tick; a full grid is %d)\n",
                static_cast<long long>(inputs.RepaintedCells() - cellsBefore),
                double(inputs.RepaintedCells() - cellsBefore) / double(tick),
                inputs.rowCount() * inputs.columnCount());
    frame->SetViewMode(vwmd_Home);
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
    std::printf("board_monitor_bench: pinned to %d cores\n", cores);
    return RunBench(ticks);
}
