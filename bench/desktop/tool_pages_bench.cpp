// One tick of the desktop's screen refresh (RefreshScreen) on the tool pages, the whole
// program shell up as at a real start (DesktopBenchProgram.h) and connected to the board
// emulator, while a job streams:
//   atc slots     the ATC page with 24 slots and 9,999 tools, the slots frame shown;
//   atc library   the same page on its LIBRARY view (the 9,999-row grid);
//   parameters    the parameters page on its Protected tab.
// The frame's own timer is replaced by one of the bench that times each call; between ticks
// the event loop runs freely (painting, hand-overs). Reports the median and the 99th
// percentile of a tick and the "page" step's worst; the target is p99 <= 10 ms.
//
//   tool_pages_bench [--ticks=<n>]     (default 600 ticks per page, half a minute each)

#include "DesktopBenchProgram.h"

#include "osConfigRegistration.h"
#include "osControllerSettings.h"
#include "osKavroDataMonitor.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osPageATCManagementFrame.h"
#include "osPageParametersLibraryFrame.h"
#include "osParametersLibraryFrame.h"
#include "osParametersLibraryRules.h"
#include "osToolsLibraryFrame.h"

#include <QEventLoop>
#include <QFile>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRefreshIntervalMs = 50;
constexpr int kWarmUpTicks = 40;
constexpr int kSlots = 24;

// A job of several minutes: a slow zig-zag over 100 mm.
QByteArray LongProgram() {
    QByteArray text = "G21 G90 G17\nG0 X0 Y0 Z5\nF300\n";
    for (int i = 0; i < 200; ++i)
        text += QByteArray("G1 X") + (i % 2 ? "0" : "100") + " Y" + QByteArray::number(i * 0.5) + "\n";
    return text + "M30\n";
}

// Times Ticks refreshes of the shown page; false when the job stopped meanwhile.
bool TimeRefresh(TDesktopFrame* Frame, int Ticks, const char* Name, const std::function<bool()>& Running) {
    std::vector<double> ticks;
    ticks.reserve(size_t(Ticks));
    double pageWorst = 0;
    int tick = 0;
    bool inTick = false, stopped = false;
    std::string step;
    Clock::time_point stepBegin;
    const auto endStep = [&](Clock::time_point Now) {
        if (tick >= kWarmUpTicks && step == "page")
            pageWorst =
                std::max(pageWorst, std::chrono::duration<double, std::milli>(Now - stepBegin).count());
    };
    Frame->OnRefreshStep = [&](const char* Step) {
        if (!inTick)
            return;
        const Clock::time_point now = Clock::now();
        endStep(now);
        step = Step;
        stepBegin = now;
    };
    QTimer refresh;
    refresh.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        const Clock::time_point begin = Clock::now();
        step = "start";
        stepBegin = begin;
        inTick = true;
        Frame->RefreshScreen();
        inTick = false;
        const Clock::time_point end = Clock::now();
        endStep(end);
        if (!Running()) {
            stopped = true;
            loop.quit();
            return;
        }
        if (++tick <= kWarmUpTicks)
            return;
        ticks.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        if (int(ticks.size()) >= Ticks)
            loop.quit();
    });
    refresh.start(kRefreshIntervalMs);
    loop.exec();
    refresh.stop();
    Frame->OnRefreshStep = nullptr;
    std::sort(ticks.begin(), ticks.end());
    std::printf("  %-12s %4zu ticks   p50 %.3f ms   p99 %.3f ms   max %.3f ms   page step worst %.3f ms%s\n",
                Name, ticks.size(), zcbench::Percentile(ticks, 0.50), zcbench::Percentile(ticks, 0.99),
                ticks.empty() ? 0.0 : ticks.back(), pageWorst, stopped ? "   (the job stopped early)" : "");
    return !stopped;
}

int Fail(const char* Why) {
    std::fprintf(stderr, "tool_pages_bench: %s\n", Why);
    return 1;
}

int RunBench(int Ticks) {
    RegisterConfigPages();
    zcbench::TDesktopBenchProgram program("tool_pages_bench");
    if (!program.Start())
        return 1;
    TDesktopFrame* frame = program.Frame();
    frame->UpdateTimer()->stop();

    // A changer of 24 slots and a full tool table, tools 1 to 24 in their slots.
    program.Server().board().SetParamValue("ToolChangeType", 1);
    program.Server().board().SetParamValue("EnableSlotID", 1);
    if (TControllerSettings* board = CNCManager->ControllerSettings()) {
        board->SetValueByName(std::string_view("ToolChangeType"), 1);
        board->SetValueByName(std::string_view("EnableSlotID"), 1);
    }
    CNCManager->NGCParameters()->SetValue(6060, kSlots);
    TNGCTools& tools = *CNCManager->NGCTools();
    while (tools.Count() > 0)
        tools.Delete(0);
    for (int t = 1; t <= TNGCTools::MaxTools; ++t) {
        const int i = tools.Add();
        if (i < 0)
            return Fail("the tool table is full early");
        tools.SetToolID(i, t);
        if (t <= kSlots)
            tools.SetSlotID(i, t);
        tools.SetDiameter(i, 1 + t % 20);
    }

    const QString file = program.Folder() + QStringLiteral("/zigzag.ngc");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(LongProgram()) < 0)
            return Fail("the program was not written");
    }
    if (!frame->ProjectFileLoad(file, false))
        return Fail("the program did not load");

    frame->SetViewMode(vwmd_ATCManagement);
    auto* atc = qobject_cast<TPageATCManagementFrame*>(frame->Page(vwmd_ATCManagement));
    if (!atc)
        return Fail("no ATC page");
    TKavroDataMonitor& monitor = *CNCManager->KavroDataMonitor();
    if (!CNCManager->ExecuteProgram() ||
        !zcbench::WaitUntil([&] { return monitor.StateMachine() == smRun; }, 30000))
        return Fail("the job did not start");
    const auto running = [&] { return monitor.StateMachine() == smRun; };

    std::printf("tool_pages_bench: RefreshScreen per tick while a job streams; %d slots, %d tools\n", kSlots,
                tools.Count());
    bool ok = TimeRefresh(frame, Ticks, "atc slots", running);
    atc->LibraryAction()->trigger();
    if (!atc->ToolsLibraryFrame()->isVisible())
        return Fail("the ATC page's library did not show");
    ok = ok && TimeRefresh(frame, Ticks, "atc library", running);

    frame->SetViewMode(vwmd_ParametersLibraryEdit);
    auto* parameters = qobject_cast<TPageParametersLibraryFrame*>(frame->Page(vwmd_ParametersLibraryEdit));
    if (!parameters)
        return Fail("no parameters page");
    parameters->ParametersLibraryFrame()->Tabs()->setCurrentIndex(ptProtected);
    ok = ok && TimeRefresh(frame, Ticks, "parameters", running);
    std::printf("  (target p99 <= 10 ms per tick)\n");

    CNCManager->JobStop();
    zcbench::WaitUntil([&] { return monitor.StateMachine() == smIdle; }, 30000);
    frame->SetViewMode(vwmd_Home);
    program.Stop();
    return ok ? 0 : 1;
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
    std::printf("tool_pages_bench: pinned to %d cores\n", cores);
    return RunBench(ticks);
}
