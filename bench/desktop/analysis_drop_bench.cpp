// A load, an edit or a clear asked while the analysis of a 1,000,000-line raster runs: the
// whole program shell up as at a real start (DesktopBenchProgram.h) on the 3D work page,
// connected to the board emulator, the raster opened through the desktop's open command.
// A first open, left alone, times the analysis' phases as the compile messages name them;
// then each request is asked in each phase, early, halfway and late in it (from its message,
// by its length in the first open), from the main thread's event loop as the open's wait
// turns it:
//   clear  the project manager's Clear (as NEW does);
//   edit   the project manager's SetModified (as the editor does on a change);
//   load   the project manager's Load of another program.
// Reported per request and phase: the time from the request to the analysis dropped (the
// request goes on: a clear or an edit returns, a load has cleared the program before) and
// to the open command's return. The target: every drop within 200 ms.
//
//   analysis_drop_bench [--lines=<n>] [--repeat=<n>]
//     (default 1000000 lines, each case once)

#include "RasterOpenBench.h"

#include "osGLSceneFrame.h"
#include "osProjectManager.h"

#include <QTimer>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point Begin, Clock::time_point End = Clock::now()) {
    return std::chrono::duration<double, std::milli>(End - Begin).count();
}

// The phases of an analysis as their messages name them, in order.
struct TPhaseTime {
    QString Name;
    double BeginMs = 0, Ms = 0; // from the open command
};

bool WaitForPath(TDesktopFrame* Frame) {
    TGLSceneFrame* scene = Frame->GLSceneFrame();
    return zcbench::WaitUntil(
        [&] { return scene->ToolPath() && !CNCManager->InProjectFileLoad() && !CNCManager->InCompiling(); },
        120000);
}

// An open left alone: when each message of the analysis came.
std::vector<TPhaseTime> TimePhases(TDesktopFrame* Frame, const QString& File) {
    std::vector<TPhaseTime> phases;
    QString last;
    Clock::time_point begin;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const QString text = CNCManager->LastCompileErrorMessage();
        if (text == last || !CNCManager->InCompiling())
            return;
        const double now = MsSince(begin);
        if (!phases.empty())
            phases.back().Ms = now - phases.back().BeginMs;
        phases.push_back({text, now, 0});
        last = text;
    });
    probe.start(1);
    begin = Clock::now();
    Frame->ProjectFileLoad(File, true);
    probe.stop();
    if (!phases.empty())
        phases.back().Ms = MsSince(begin) - phases.back().BeginMs;
    WaitForPath(Frame);
    return phases;
}

enum TRequest { rqClear, rqEdit, rqLoad };
const char* const kRequestNames[] = {"clear", "edit", "load"};

struct TDrop {
    bool Asked = false;
    double DroppedMs = -1;  // the request to the analysis dropped (see DropOnce)
    double ReturnedMs = -1; // the request to the open command's return
    QString PhaseAsked;
};

// Opens File and asks Request once the phase Phases[Phase] has run for AfterMs (by its
// message; a phase over sooner has the request asked at once in the next one). The
// request is called from the open's wait (as a request handed to the main thread runs);
// it holds the main thread until the analysis is dropped: a clear and an edit return then
// (a clear once the compiled data are let go too), a load goes on with the next program
// once its clear has been told (OnCompileClear).
TDrop DropOnce(TDesktopFrame* Frame, const QString& File, const QString& Other, TRequest Request,
               const std::vector<TPhaseTime>& Phases, size_t Phase, double AfterMs) {
    // The phase or one after it (a phase may pass between two looks).
    const auto reaches = [&](const QString& Text) {
        for (size_t i = Phase; i < Phases.size(); ++i)
            if (Phases[i].Name == Text)
                return true;
        return false;
    };
    TProjectManager* project = CNCManager->ProjectManager();
    TDrop drop;
    Clock::time_point asked, dropped;
    bool seen = false;
    const TCompileClearEvent cleared = project->OnCompileClear();
    project->SetOnCompileClear([&](TProjectManager* Sender) {
        if (drop.Asked && !seen) {
            seen = true;
            dropped = Clock::now();
        }
        if (cleared)
            cleared(Sender);
    });
    QString current;
    Clock::time_point phaseBegin;
    bool reached = false;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (drop.Asked || !CNCManager->InCompiling())
            return;
        const QString text = CNCManager->LastCompileErrorMessage();
        if (text != current) {
            current = text;
            phaseBegin = Clock::now();
            if (reached || (reaches(text) && text != Phases[Phase].Name))
                AfterMs = 0; // the phase ended before the moment: asked at once
            reached = reached || reaches(text);
        }
        if (!reached || MsSince(phaseBegin) < AfterMs)
            return;
        drop.Asked = true;
        drop.PhaseAsked = text;
        asked = Clock::now();
        switch (Request) {
        case rqClear:
            project->Clear();
            break;
        case rqEdit:
            project->SetModified(true);
            break;
        case rqLoad:
            project->Load(Other);
            break;
        }
        if (Request != rqLoad) {
            seen = true;
            dropped = Clock::now();
        }
    });
    probe.start(1);
    Frame->ProjectFileLoad(File, true);
    const Clock::time_point returned = Clock::now();
    probe.stop();
    project->SetOnCompileClear(cleared);
    if (drop.Asked) {
        drop.DroppedMs = seen ? MsSince(asked, dropped) : -1;
        drop.ReturnedMs = MsSince(asked, returned);
    }
    // What the request left (an empty or another program) is put aside for the next case.
    zcbench::WaitUntil([] { return !CNCManager->InCompiling() && !CNCManager->InProjectFileLoad(); }, 60000);
    if (project->Modified())
        project->Clear();
    return drop;
}

void MinMedianMax(std::vector<double> V, double& Min, double& Median, double& Max) {
    std::sort(V.begin(), V.end());
    Min = V.empty() ? -1 : V.front();
    Max = V.empty() ? -1 : V.back();
    Median = zcbench::Percentile(V, 0.5);
}

int RunBench(int Lines, int Repeat) {
    zcbench::TDesktopBenchProgram program("analysis_drop_bench");
    const QString file = zcbench::StartWithRaster(program, "analysis_drop_bench", Lines);
    const QString other = file.isEmpty()
                              ? QString()
                              : program.WriteFile(QStringLiteral("other.ngc"), zcbench::RasterText(1000));
    if (other.isEmpty())
        return 1;
    TDesktopFrame* frame = program.Frame();
    const std::vector<TPhaseTime> phases = TimePhases(frame, file);
    std::printf("the analysis left alone:\n");
    for (const TPhaseTime& p : phases)
        std::printf("  %7.1f ms from %7.1f  %s\n", p.Ms, p.BeginMs, qPrintable(p.Name));
    std::fflush(stdout);

    // Early, halfway and late in each phase of the analysis (its last message ends it).
    const double fractions[] = {0.05, 0.5, 0.95};
    std::vector<double> all;
    int missed = 0;
    for (int request = rqClear; request <= rqLoad; ++request) {
        std::printf("%s asked during the analysis: ms to the drop (min / median / max of %d), to the open's "
                    "return (median)\n",
                    kRequestNames[request], Repeat);
        for (size_t phase = 0; phase + 1 < phases.size(); ++phase) {
            const TPhaseTime& p = phases[phase];
            for (double f : fractions) {
                const double at = f * p.Ms;
                std::vector<double> dropped, returned;
                QString asked;
                for (int r = 0; r < Repeat; ++r) {
                    const TDrop d = DropOnce(frame, file, other, TRequest(request), phases, phase, at);
                    if (!d.Asked || d.DroppedMs < 0) {
                        ++missed;
                        continue;
                    }
                    asked = d.PhaseAsked;
                    dropped.push_back(d.DroppedMs);
                    returned.push_back(d.ReturnedMs);
                    all.push_back(d.DroppedMs);
                }
                double mn = 0, md = 0, mx = 0, rmd = 0, unused = 0;
                MinMedianMax(dropped, mn, md, mx);
                MinMedianMax(returned, unused, rmd, unused);
                std::printf("  %6.0f ms (%3.0f%%) into %-40s  %7.1f / %7.1f / %7.1f   return %7.1f   (asked "
                            "in \"%s\")\n",
                            at, f * 100, qPrintable(p.Name), mn, md, mx, rmd, qPrintable(asked));
                std::fflush(stdout);
            }
        }
    }
    double mn = 0, md = 0, mx = 0;
    MinMedianMax(all, mn, md, mx);
    std::printf(
        "every drop: %zu, min %.1f median %.1f max %.1f ms (target <= 200 ms); %d not asked or not seen\n",
        all.size(), mn, md, mx, missed);
    program.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    zcbench::RunUnderXvfbWithoutDisplay(argc, argv, ZC_RUN_UNDER_XVFB);
    int lines = 1000000;
    int repeat = 1;
    for (int i = 1; i < argc; ++i)
        zcbench::IntOption(argv[i], "--lines=", lines) || zcbench::IntOption(argv[i], "--repeat=", repeat);
    const int cores = zcbench::PrepareDesktopBench();
    QApplication app(argc, argv);
    std::printf("analysis_drop_bench: pinned to %d cores\n", cores);
    return RunBench(lines, repeat);
}
