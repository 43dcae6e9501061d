// One tick of the desktop's screen refresh (RefreshScreen), the whole program shell up as at
// a real start (DesktopBenchProgram.h) and connected to the board emulator, in five phases:
//   home      the home page while the board jogs X back and forth;
//   coords    the work coordinates page in EDIT (grid, read-out, jog panel, the 3D view
//             beside) while the board jogs on;
//   work      the work page with the editor and the MDI panel shown, while a job runs;
//   work 3d   the 3D work page with the MDI panel shown, while the job runs on;
//   plasma    the plasma work page with its scope shown, the board a plasma cutter (torch,
//             automatic height control), while the job runs on;
//   simulate  the simulator page playing a program of short feed moves back at x11 (started
//             again whenever it ends), the board connected and idle;
//   scan      the scan page during a laser surface scan of about 100,000 points (100 x 100 mm,
//             lines 0.5 mm apart, a sample every 0.2 mm), the 3D view in front with the live
//             points appended every tick; the emulator runs faster (x5) and every tick from
//             the first point to the end of the acquisition is timed. The figure is void
//             (exit code 2) unless the acquisition took all the board's points.
// The frame's own timer is replaced by one of the bench that times each call; between ticks
// the event loop runs freely (painting, the 3D view's timer, hand-overs).
// Reports the median and the 99th percentile of a tick per phase; the target is p99 <= 10 ms.
// The board settings page is timed on its Overrides section, both input symbols polled.
// For the simulate phase also the analysis of its program and the simulator's own playback
// tick (its 40 ms timer event, every sample it passes included).
//
//   desktop_refresh_bench [--ticks=<n>] [--moves=<n>] [--scan-speed=<x>] [--scan-only]
//                         [--simulate-only] [--plasma-only]
//     (default 600 ticks a phase, half a minute each; 1000000 moves in the simulated program;
//     the scan phase lasts its acquisition, about two minutes at x5; --scan-only,
//     --simulate-only and --plasma-only run that phase alone, the plasma phase after a tick
//     of each phase before it)

#include "DesktopBenchProgram.h"

#include "osCNCSimulatorManager.h"
#include "osConfigRegistration.h"
#include "osControllerSettings.h"
#include "osControllerSettingsFrame.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osJogManager.h"
#include "osPageControllerSettingsFrame.h"
#include "osPageOpenFileFrame.h"
#include "osPageProjectSimulatorFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPageWorkCoordinatesEditFrame.h"
#include "osPanelsRegistration.h"
#include "osProjectManager.h"
#include "osScan3DMainControlsFrame.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRefreshIntervalMs = 50;
constexpr int kWarmUpTicks = 40;
// The jog turns round at this interval, so that the axis stays inside its travel.
constexpr int kJogLegMs = 2000;
// The emulated board's speed in the scan phase: its laser then samples 1,250 points a
// second along a line, which the program's polling rounds take on two busy cores.
constexpr double kScanSpeedFactor = 5;

// A job of a few minutes: a slow zig-zag over 100 mm.
QByteArray LongProgram() {
    QByteArray text = "G21 G90 G17\nG0 X0 Y0 Z5\nF300\n";
    for (int i = 0; i < 200; ++i)
        text += QByteArray("G1 X") + (i % 2 ? "0" : "100") + " Y" + QByteArray::number(i * 0.5) + "\n";
    return text + "M30\n";
}

// Moves short enough that a million of them stay well under the simulator's five hours:
// 0.1 mm at 3000 mm/min, a zig-zag of rows 20 mm long.
QByteArray ShortMovesProgram(int Moves) {
    QByteArray text = "G21 G90 G17\nG0 X0 Y0 Z1\nF3000\n";
    text.reserve(qsizetype(Moves) * 20);
    constexpr int perRow = 200;
    for (int i = 0; i < Moves; ++i) {
        const int row = i / perRow;
        const int step = i % perRow + 1;
        const int x = row % 2 ? perRow - step : step;
        text += "G1 X" + QByteArray::number(x * 0.1, 'f', 1) + " Y" + QByteArray::number(row * 0.1, 'f', 1) +
                "\n";
    }
    return text + "M30\n";
}

// Times every timer event that drives the simulator's playback: the event during which the
// simulator reported its first update names the timer.
class TTimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* Receiver, QEvent* Event) override {
        if (!Watching || Event->type() != QEvent::Timer)
            return QApplication::notify(Receiver, Event);
        const int64_t updates = Updates;
        const Clock::time_point begin = Clock::now();
        const bool result = QApplication::notify(Receiver, Event);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        if (!PlaybackTimer && Updates != updates)
            PlaybackTimer = Receiver;
        if (Receiver == PlaybackTimer)
            PlaybackTicks.push_back(ms);
        return result;
    }
    bool Watching = false;
    int64_t Updates = 0;
    QObject* PlaybackTimer = nullptr;
    std::vector<double> PlaybackTicks;
};

struct TPhase {
    const char* Name;
    std::vector<double> Ticks;
    int Matching = 0; // ticks in the board state the phase is about
    // The longest time of each refresh step over the phase (where a slow tick goes).
    std::map<std::string, double> StepMax;
    // Each refresh step's time in every tick (where the slow ticks' time goes).
    std::map<std::string, std::vector<double>> StepTimes;
};

// Times Ticks calls of RefreshScreen on the refresh interval, or fewer if Done holds after
// a tick; Matching counts the ticks for which InState holds.
void TimeRefresh(TDesktopFrame* Frame, int Ticks, TPhase& Phase, const std::function<bool()>& InState,
                 const std::function<bool()>& Done = nullptr) {
    int tick = 0;
    Phase.Ticks.reserve(size_t(Ticks));
    QTimer refresh;
    refresh.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    std::string step;
    std::map<std::string, int> stepTick;
    Clock::time_point stepBegin;
    const auto endStep = [&](Clock::time_point Now) {
        if (tick >= kWarmUpTicks && !step.empty()) {
            const double ms = std::chrono::duration<double, std::milli>(Now - stepBegin).count();
            double& worst = Phase.StepMax[step];
            worst = std::max(worst, ms);
            std::vector<double>& times = Phase.StepTimes[step];
            // A step met again in the same tick adds to its time there.
            int& last = stepTick[step];
            if (!times.empty() && last == tick)
                times.back() += ms;
            else
                times.push_back(ms);
            last = tick;
        }
    };
    bool inTick = false;
    Frame->OnRefreshStep = [&](const char* Name) {
        // Refreshes of the program's own (a view switch) are not the bench's ticks.
        if (!inTick)
            return;
        const Clock::time_point now = Clock::now();
        endStep(now);
        step = Name;
        stepBegin = now;
    };
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        const Clock::time_point begin = Clock::now();
        step = "start";
        stepBegin = begin;
        inTick = true;
        Frame->RefreshScreen();
        inTick = false;
        const Clock::time_point end = Clock::now();
        endStep(end);
        const double ms = std::chrono::duration<double, std::milli>(end - begin).count();
        if (++tick > kWarmUpTicks) {
            Phase.Ticks.push_back(ms);
            Phase.Matching += InState();
        }
        if (int(Phase.Ticks.size()) >= Ticks || (Done && Done()))
            loop.quit();
    });
    refresh.start(kRefreshIntervalMs);
    loop.exec();
    refresh.stop();
    Frame->OnRefreshStep = nullptr;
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
    std::vector<std::pair<double, std::string>> steps;
    for (const auto& [name, worst] : Phase.StepMax)
        steps.emplace_back(worst, name);
    std::sort(steps.rbegin(), steps.rend());
    std::printf("           slowest steps:");
    for (size_t i = 0; i < steps.size() && i < 3; ++i)
        std::printf(" %s %.3f ms", steps[i].second.c_str(), steps[i].first);
    std::vector<std::pair<double, std::string>> p99;
    for (auto& [name, times] : Phase.StepTimes) {
        std::sort(times.begin(), times.end());
        p99.emplace_back(zcbench::Percentile(times, 0.99), name);
    }
    std::sort(p99.rbegin(), p99.rend());
    std::printf("\n           steps by p99:");
    for (size_t i = 0; i < p99.size() && i < 4; ++i)
        std::printf(" %s %.3f ms", p99[i].second.c_str(), p99[i].first);
    std::printf("\n");
}

struct TSimulateFigures {
    double AnalysisMs = 0;
    int64_t Samples = 0;
    int Restarts = 0;
    std::vector<double> PlaybackTicks; // the simulator's own 40 ms timer events
};

// The simulator: a program of short feed moves analysed, its page shown, the playback at
// x11 from start to end and again, the board connected and idle.
bool TimeSimulate(zcbench::TDesktopBenchProgram& Program, int Ticks, int Moves, TPhase& Phase,
                  TSimulateFigures& Figures) {
    TDesktopFrame* frame = Program.Frame();
    TKavroDataMonitor& monitor = *CNCManager->KavroDataMonitor();
    const QString movesFile = Program.Folder() + QStringLiteral("/short-moves.ngc");
    {
        QFile f(movesFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(ShortMovesProgram(Moves)) < 0) {
            std::fprintf(stderr, "desktop_refresh_bench: the simulated program was not written\n");
            return false;
        }
    }
    // After a job the board comes to rest before the program may change: the load waits
    // for the machine control to allow it, as the operator's OPEN button does.
    if (!zcbench::WaitUntil([] { return CNCManager->FeatureEnabled(cncf_ProgramModification); }, 30000)) {
        std::fprintf(stderr, "desktop_refresh_bench: the program may not be changed now\n");
        return false;
    }
    const Clock::time_point analysisBegin = Clock::now();
    if (!frame->ProjectFileLoad(movesFile, false)) {
        std::fprintf(stderr, "desktop_refresh_bench: the simulated program did not load\n");
        return false;
    }
    Figures.AnalysisMs = std::chrono::duration<double, std::milli>(Clock::now() - analysisBegin).count();
    TCNCSimulatorManager* sim = CNCManager->SimulatorManager();
    if (!sim || !sim->HasData()) {
        std::fprintf(stderr, "desktop_refresh_bench: the simulated program has no samples (status %d)\n",
                     sim ? int(sim->DataStatus()) : -1);
        return false;
    }
    Figures.Samples = sim->PlotDataCount();
    frame->SetViewMode(vwmd_ProjectSimulate);
    if (!qobject_cast<TPageProjectSimulatorFrame*>(frame->Page(vwmd_ProjectSimulate))) {
        std::fprintf(stderr, "desktop_refresh_bench: no simulator page\n");
        return false;
    }
    auto* timing = static_cast<TTimingApplication*>(QCoreApplication::instance());
    CNCManager->SetOnSimulatorUpdate([timing](TCNCSimulatorManager*, int64_t) { ++timing->Updates; });
    sim->SetSpeedTrack(100);
    sim->ProgramStart();
    timing->Watching = true;
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (sim->State() == csst_Idle) {
            sim->ProgramStart();
            ++Figures.Restarts;
        }
    });
    again.start(kRefreshIntervalMs);
    TimeRefresh(frame, Ticks, Phase, [&] {
        return monitor.StateMachine() == smSimulator && CNCManager->GetConnectionState() == cncs_Connected;
    });
    again.stop();
    timing->Watching = false;
    sim->ProgramStop();
    CNCManager->SetOnSimulatorUpdate(nullptr);
    Figures.PlaybackTicks = std::move(timing->PlaybackTicks);
    zcbench::WaitUntil([&] { return monitor.StateMachine() == smIdle; }, 30000);
    return true;
}

void ReportSimulate(TPhase& Phase, TSimulateFigures& Figures, int Moves) {
    Report(Phase, "while the playback ran, connected");
    std::vector<double>& ticks = Figures.PlaybackTicks;
    std::sort(ticks.begin(), ticks.end());
    std::printf("  simulate program: %d moves, %lld samples (%.1f s of machine time), analysed in %.1f s\n",
                Moves, static_cast<long long>(Figures.Samples), double(Figures.Samples) * 0.004,
                Figures.AnalysisMs / 1000.0);
    std::printf("  playback tick (x11): %zu ticks   p50 %.3f ms   p99 %.3f ms   max %.3f ms   restarts %d\n",
                ticks.size(), zcbench::Percentile(ticks, 0.50), zcbench::Percentile(ticks, 0.99),
                ticks.empty() ? 0.0 : ticks.back(), Figures.Restarts);
}

struct TScanFigures {
    int64_t Expected = 0;
    int PointsBefore = 0;
    int PointsAfter = 0; // when the acquisition ended (or the phase, if it had not)
    size_t LivePoints = 0;
    double SpeedFactor = 1;
    double SaveMs = 0;
    bool Stopped = false; // else the scan had ended by itself
    int Error = 0;        // the scan's code when the acquisition ended
    int BoardError = 0;   // the emulated board's own code then
    int64_t Handed = 0;   // points the board handed over in blocks
    int64_t Planned = 0;  // the board's samples: along a line times lines
    bool Valid() const { return !Stopped && Error == 0 && BoardError == 0 && PointsAfter == Planned; }
};

// The scan page during a laser surface scan: the machine homed with the laser over a rippled
// surface within its range, a new scan in laser surface mode entered as the page's edits take
// it, started, the 3D view brought in front; then every tick is timed from the first point
// to the end of the acquisition, and the calculation and saving of the files (in the bench's
// folder) after it.
// The emulator runs SpeedFactor times faster than a board. Its buffer must not fill: the
// program takes one block of points a polling round, so the factor stays within what the
// rounds carry (code 5 otherwise, which makes the figure void).
bool TimeScan(zcbench::TDesktopBenchProgram& Program, double SpeedFactor, TPhase& Phase,
              TScanFigures& Figures) {
    const auto fail = [](const char* Why) {
        std::fprintf(stderr, "desktop_refresh_bench: %s\n", Why);
        return false;
    };
    TDesktopFrame* frame = Program.Frame();
    TKavroDataMonitor& monitor = *CNCManager->KavroDataMonitor();
    boardsim::Board& board = Program.Server().board();
    // clang-format off
    const std::pair<const char*, int32_t> params[] = {
        {"ScanLaserAxis", 0},
        {"ScanLaserOffsetX", 12000},
        {"ScanLaserOffsetY", -8000},
        {"ScanLaserOffsetZ", 3000},
        {"ScanLaserMaxVelInScanning", 6000},
        {"ScanLaserMaxVelInRepositioning", 6000},
    };
    // clang-format on
    for (const auto& [name, value] : params) {
        if (!board.SetParamValue(name, value))
            return fail("a laser parameter was refused");
        CNCManager->ControllerSettings()->SetValueByName(std::string_view(name), value);
    }
    if (!CNCManager->ExecuteHoming(7) ||
        !zcbench::WaitUntil(
            [&] { return (monitor.HomingDone() & 7) == 7 && monitor.StateMachine() == smIdle; }, 30000))
        return fail("the machine did not home");
    board.machine().SetPositions({40000, 30000, 77000, 0, 0, 0});
    boardsim::ScanSetup setup = board.machine().GetScanSetup();
    setup.toolType = 0;
    setup.featureInfo1 = boardsim::kLaserFeatureBit;
    setup.surface.kind = boardsim::SurfaceKind::Ripple;
    setup.surface.centerX = 52000;
    setup.surface.centerY = 22000;
    setup.surface.base = -20000;
    board.machine().SetScanSetup(setup);
    if (!zcbench::WaitUntil(
            [&] { return monitor.JointPosition(2) == 77000 && monitor.StateMachine() == smIdle; }, 10000))
        return fail("the monitor did not show the laser's place");

    frame->SetViewMode(vwmd_ProjectScan3D);
    auto* page = qobject_cast<TPageProjectWorkFrame*>(frame->Page(vwmd_ProjectScan3D));
    TScan3DMainControlsFrame* controls = page ? page->Scan3DMainControlsFrame() : nullptr;
    TScan3DActivityManager* scan = CNCManager->Scan3DJob();
    if (!controls || !scan)
        return fail("no scan page");
    scan->SetFileName(Program.Folder() + QStringLiteral("/scan.stl"));
    // The page's own refreshes until it offers what the operator presses next.
    const auto refreshUntil = [&](const std::function<bool()>& Done, int TimeoutMs) {
        return zcbench::WaitUntil(
            [&] {
                frame->RefreshScreen();
                controls->UpdateActions();
                return Done();
            },
            TimeoutMs);
    };
    const auto press = [&](TScanAction Action) {
        if (!refreshUntil([&] { return controls->Action(Action)->isEnabled(); }, 10000))
            return false;
        controls->Action(Action)->trigger();
        return true;
    };
    if (!press(scac_NewScan) || !press(scac_LaserSurface) || scan->ScanMode() != 3)
        return fail("no laser surface scan could be prepared");
    // clang-format off
    const std::pair<TScanEdit, const char*> entries[] = {
        {sced_SizeX, "100"}, {sced_SizeY, "100"}, {sced_ResolutionY, "0.5"},
        {sced_FeedScanning, "3000"}, {sced_FeedRepositioning, "6000"},
    };
    // clang-format on
    for (const auto& [edit, text] : entries) {
        const std::optional<TScanEntry> entry =
            ScanEditEntry(edit, QLatin1String(text), unmdMM, *scan->ScanManager());
        if (!entry || !CNCManager->SetScanSetting(entry->Setting, entry->Value))
            return fail("a scan entry was refused");
    }
    Figures.SpeedFactor = SpeedFactor;
    boardsim::MachineSettings speed = board.machine().Settings();
    speed.speedFactor = SpeedFactor;
    board.machine().SetSettings(speed);
    if (!press(scac_StartScan))
        return fail(qPrintable(QStringLiteral("the scan could not start: ") +
                               Scan3DErrorText(scan->ScanPhaseError())));
    Figures.Expected = scan->ScanMaxPoints();
    const auto acquiring = [&] {
        const TScanPhase p = scan->ScanPhase();
        return p >= scph_Init && p <= scph_AcquiringRun;
    };
    if (!refreshUntil([&] { return scan->Scan3DAcquiredPoints() > 0; }, 30000))
        return fail(qPrintable(QStringLiteral("the scan took no points: ") +
                               Scan3DErrorText(scan->ScanPhaseError())));
    page->ExecuteAction(wpa_Show3DView);
    if (page->GLSceneFrameClient()->property("Tag").toInt() != 1)
        return fail("the 3D view did not come in front");

    // Lines of 100 mm at 3000 mm/min and back at 6000: about three seconds a line at x1.
    // The phase ends with the acquisition; twice the expected time bounds it.
    const double machineSeconds = 201 * (100.0 / 50.0 + 100.0 / 100.0);
    const int maxTicks = int(2 * machineSeconds / SpeedFactor * 1000 / kRefreshIntervalMs) + 600;
    // The codes are taken when the acquisition ends: the page clears its code later.
    const auto ended = [&] {
        if (acquiring())
            return false;
        Figures.Error = scan->ScanPhaseError();
        const boardsim::ScanStatus board = Program.Server().board().machine().GetScanStatus();
        Figures.BoardError = board.error;
        Figures.Handed = board.publishedPoints;
        Figures.Planned = int64_t(board.lines[0]) * board.lines[1];
        Figures.PointsAfter = scan->Scan3DAcquiredPoints();
        return true;
    };
    Figures.PointsBefore = scan->Scan3DAcquiredPoints();
    TimeRefresh(frame, maxTicks, Phase, acquiring, ended);
    Figures.LivePoints = frame->GLSceneFrame()->ScanPoints()->Points().size();

    // The calculation and the files; a scan that outlasted the bound is stopped first.
    const Clock::time_point saveBegin = Clock::now();
    Figures.Stopped = acquiring();
    if (Figures.Stopped) {
        Figures.PointsAfter = scan->Scan3DAcquiredPoints();
        if (!press(scac_StopScan))
            return fail("the scan could not be stopped");
    }
    if (!refreshUntil([&] { return scan->ScanPhase() == scph_None; }, 600000))
        return fail("the scan did not come to rest");
    Figures.SaveMs = std::chrono::duration<double, std::milli>(Clock::now() - saveBegin).count();
    return true;
}

// The scan phase's report; false when its figure is void (the scan did not acquire all its
// points while timed).
bool ReportScan(TPhase& Phase, const TScanFigures& Figures) {
    Report(Phase, "while the scan acquired, the 3D view in front");
    std::printf("  scan: %lld points expected (board %lld), %d acquired when timing began, %d when the "
                "acquisition ended (board handed over %lld), %zu live points shown, emulator x%.1f, %s, "
                "calculated and saved in %.1f s, code %d, board code %d\n",
                static_cast<long long>(Figures.Expected), static_cast<long long>(Figures.Planned),
                Figures.PointsBefore, Figures.PointsAfter, static_cast<long long>(Figures.Handed),
                Figures.LivePoints, Figures.SpeedFactor, Figures.Stopped ? "stopped at the bound" : "ended",
                Figures.SaveMs / 1000.0, Figures.Error, Figures.BoardError);
    if (Figures.Valid())
        return true;
    std::printf("  scan: NOT VALID: the acquisition did not take all its points while timed%s\n",
                Figures.BoardError == 5 ? " (the board's buffer filled: lower --scan-speed)" : "");
    return false;
}

int RunBench(int Ticks, int Moves, double ScanSpeed, bool ScanOnly, bool SimulateOnly, bool PlasmaOnly) {
    RegisterOpenFilePage();
    RegisterWorkPages();
    RegisterConfigPages();
    zcbench::TDesktopBenchProgram program("desktop_refresh_bench");
    if (!program.Start())
        return 1;
    TDesktopFrame* frame = program.Frame();
    TKavroDataMonitor& monitor = *CNCManager->KavroDataMonitor();
    // The bench's timer replaces the frame's.
    frame->UpdateTimer()->stop();
    if (ScanOnly) {
        TPhase scanPhase{"scan", {}, 0, {}, {}};
        TScanFigures scanFigures;
        if (!TimeScan(program, ScanSpeed, scanPhase, scanFigures))
            return 1;
        std::printf("desktop_refresh_bench: RefreshScreen per tick\n");
        const bool valid = ReportScan(scanPhase, scanFigures);
        program.Stop();
        return valid ? 0 : 2;
    }
    if (SimulateOnly) {
        TPhase simulatePhase{"simulate", {}, 0, {}, {}};
        TSimulateFigures simulateFigures;
        if (!TimeSimulate(program, Ticks, Moves, simulatePhase, simulateFigures))
            return 1;
        std::printf("desktop_refresh_bench: RefreshScreen per tick\n");
        ReportSimulate(simulatePhase, simulateFigures, Moves);
        program.Stop();
        return 0;
    }

    // With --plasma-only the phases before it are passed through with a tick each.
    const int ticksBefore = PlasmaOnly ? 1 : Ticks;
    // Jogs X forward and back while the screen refreshes.
    const auto timeWhileJogging = [&](TPhase& Phase) {
        TJogManager& jog = *CNCManager->JogManager();
        bool forward = true;
        jog.SetCommand(jgcmXFw);
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, [&] {
            forward = !forward;
            jog.SetCommand(forward ? jgcmXFw : jgcmXBw);
        });
        turn.start(kJogLegMs);
        TimeRefresh(frame, ticksBefore, Phase, [&] { return monitor.StateMachine() == smJog; });
        turn.stop();
        jog.ClearCommand();
        zcbench::WaitUntil([&] { return monitor.StateMachine() == smIdle; }, 10000);
    };
    TPhase home{"home", {}, 0, {}, {}};
    timeWhileJogging(home);

    // The work coordinates page: grid, read-out, jog panel and the 3D view beside.
    frame->SetViewMode(vwmd_WorkCoordinatesEdit);
    auto* coordinates = qobject_cast<TPageWorkCoordinatesEditFrame*>(frame->Page(vwmd_WorkCoordinatesEdit));
    if (!coordinates) {
        std::fprintf(stderr, "desktop_refresh_bench: no work coordinates page\n");
        return 1;
    }
    coordinates->ExecuteAction(wca_Edit);
    TPhase coordinatesPhase{"coords", {}, 0, {}, {}};
    timeWhileJogging(coordinatesPhase);
    frame->SetViewMode(vwmd_Home);

    // The board settings page on Overrides: both input symbols polled and shown live.
    TPhase boardPhase{"board", {}, 0, {}, {}};
    {
        frame->SetViewMode(vwmd_SettingsBoard);
        auto* page = qobject_cast<TPageControllerSettingsFrame*>(frame->Page(vwmd_SettingsBoard));
        TControllerSettingsFrame* editor = page ? page->ControllerSettingsFrame() : nullptr;
        if (!editor || !zcbench::WaitUntil([&] { return !editor->InInit(); }, 10000)) {
            std::fprintf(stderr, "desktop_refresh_bench: the board settings page did not start\n");
            return 1;
        }
        editor->SelectSection(4);
        TimeRefresh(frame, ticksBefore, boardPhase, [&] { return editor->UpdateSymbolsEnabled(); });
        frame->SetViewMode(vwmd_Home);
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
    TPhase workPhase{"work", {}, 0, {}, {}};
    TimeRefresh(frame, ticksBefore, workPhase, running);

    frame->SetViewMode(vwmd_ProjectWork3D);
    if (auto* work3D = qobject_cast<TPageProjectWorkFrame*>(frame->Page(vwmd_ProjectWork3D)))
        work3D->ExecuteAction(wpa_ShowMDICommands);
    TPhase work3DPhase{"work 3d", {}, 0, {}, {}};
    TimeRefresh(frame, ticksBefore, work3DPhase, running);

    // The plasma page: the board becomes a plasma cutter with automatic height control and
    // a voltage input, so the page shows its plasma panel and the scope samples every tick.
    program.Server().board().SetParamValue("PTorchEnabled", 1);
    if (TControllerSettings* board = CNCManager->ControllerSettings()) {
        board->SetValueByName(std::string_view("PTorchEnabled"), 1);
        board->SetValueByName(std::string_view("PTorchHeightControlMode"), 2);
        board->SetValueByName(std::string_view("PTorchVoltageAnalogInputNum"), 1);
        board->SetValueByName(std::string_view("PTorchMaxVoltage"), 2000);
    }
    frame->SetViewMode(vwmd_ProjectWorkPlasma);
    auto* plasma = qobject_cast<TPageProjectWorkFrame*>(frame->Page(vwmd_ProjectWorkPlasma));
    if (!plasma) {
        std::fprintf(stderr, "desktop_refresh_bench: no plasma page\n");
        return 1;
    }
    plasma->UpdateConfiguration();
    plasma->ExecuteAction(wpa_ShowPlasmaScope);
    if (!plasma->PlotVisible()) {
        std::fprintf(stderr, "desktop_refresh_bench: the plasma scope did not open\n");
        return 1;
    }
    TPhase plasmaPhase{"plasma", {}, 0, {}, {}};
    TimeRefresh(frame, Ticks, plasmaPhase, running);
    if (PlasmaOnly) {
        std::printf("desktop_refresh_bench: RefreshScreen per tick\n");
        Report(plasmaPhase, "while the job ran, the scope shown");
        program.Stop();
        return 0;
    }
    CNCManager->JobStop();
    zcbench::WaitUntil([&] { return monitor.StateMachine() == smIdle; }, 30000);

    TPhase simulatePhase{"simulate", {}, 0, {}, {}};
    TSimulateFigures simulateFigures;
    if (!TimeSimulate(program, Ticks, Moves, simulatePhase, simulateFigures))
        return 1;

    TPhase scanPhase{"scan", {}, 0, {}, {}};
    TScanFigures scanFigures;
    if (!TimeScan(program, ScanSpeed, scanPhase, scanFigures))
        return 1;

    std::printf("desktop_refresh_bench: RefreshScreen per tick\n");
    Report(home, "while the board jogged");
    Report(coordinatesPhase, "while the board jogged");
    Report(boardPhase, "with the override inputs subscribed");
    Report(workPhase, "while the job ran");
    Report(work3DPhase, "while the job ran");
    Report(plasmaPhase, "while the job ran, the scope shown");
    ReportSimulate(simulatePhase, simulateFigures, Moves);
    const bool scanValid = ReportScan(scanPhase, scanFigures);
    program.Stop();
    return scanValid ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    zcbench::RunUnderXvfbWithoutDisplay(argc, argv, ZC_RUN_UNDER_XVFB);
    int ticks = 600;
    int moves = 1000000;
    double scanSpeed = kScanSpeedFactor;
    bool scanOnly = false;
    bool simulateOnly = false;
    bool plasmaOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--ticks=", 8) == 0)
            ticks = std::max(1, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--moves=", 8) == 0)
            moves = std::max(1, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--scan-speed=", 13) == 0)
            scanSpeed = std::max(0.1, std::atof(argv[i] + 13));
        else if (std::strcmp(argv[i], "--scan-only") == 0)
            scanOnly = true;
        else if (std::strcmp(argv[i], "--simulate-only") == 0)
            simulateOnly = true;
        else if (std::strcmp(argv[i], "--plasma-only") == 0)
            plasmaOnly = true;
    }
    const int cores = zcbench::PinToTwoCores();
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_QPA_PLATFORM", "xcb");
    TTimingApplication app(argc, argv);
    std::printf("desktop_refresh_bench: pinned to %d cores\n", cores);
    return RunBench(ticks, moves, scanSpeed, scanOnly, simulateOnly, plasmaOnly);
}
