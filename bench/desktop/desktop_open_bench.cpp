// Opening a 1,000,000-line raster through the desktop's open command, the whole program
// shell up as at a real start (DesktopBenchProgram.h) on the 3D work page, connected to the
// board emulator: the time from the command to the tool path painted by the 3D view, the
// longest stall of the main thread as the API's clients meet it (a thread hands a call over
// to the main thread every 2 ms, as a "get" is served, and notes how long each waited for
// its turn; target <= 50 ms) and as its own timers do (a 2 ms timer on it notes every gap
// between its turns),
// the time of each analysis phase as the busy view names it with the peak resident set
// within it, and the peak resident set of the process against the one before the open.
//
//   desktop_open_bench [--lines=<n>] [--runs=<n>]
//     (default 1000000 lines, 3 opens of the same file; the first is reported apart)

#include "RasterOpenBench.h"

#include "osCarouselView.h"
#include "osCNCSimulatorManager.h"
#include "osGLSceneFrame.h"
#include "osGLSceneViewer.h"
#include "osMainThread.h"
#include "osProjectManager.h"
#include "osToolPathManager.h"
#include "osTransferManager.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point Begin, Clock::time_point End = Clock::now()) {
    return std::chrono::duration<double, std::milli>(End - Begin).count();
}

// Lets VmHWM start again from the present resident set.
void ResetPeak() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

// Counts the paints of a widget.
class TPaintCounter final : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(Watched, Event);
    }
};

struct TGap {
    double Ms = 0;
    QString Before, After;
    double At = 0; // when it began, s of the monotonic clock (as perf and the like stamp)
};

// What the busy view names now, or the manager's last message when it is hidden.
QString PhaseText(TDesktopFrame* Frame) {
    if (TCarouselView* busy = Frame->CarouselView(); busy && busy->isVisible())
        return busy->PhaseLabel()->text();
    return CNCManager->LastCompileErrorMessage();
}

// The main thread as a client of the API meets it: a call handed over every 2 ms from a
// thread of its own, each one's wait for the main thread noted with the phase it ran in.
class THandOverProbe {
public:
    explicit THandOverProbe(TDesktopFrame* Frame) : FFrame(Frame), FThread([this] { Run(); }) {}
    ~THandOverProbe() { Stop(); }
    // Longest first.
    std::vector<TGap> Stop() {
        FStop = true;
        // Its last call may wait for this thread.
        ServeMainThreadHandOversUntil([this] { return FEnded.load(); });
        if (FThread.joinable())
            FThread.join();
        std::sort(FWaits.begin(), FWaits.end(), [](const TGap& A, const TGap& B) { return A.Ms > B.Ms; });
        return FWaits;
    }

private:
    void Run() {
        const struct TEnd {
            std::atomic<bool>& Ended;
            ~TEnd() {
                Ended = true;
                WakeMainThreadWaiters();
            }
        } end{FEnded};
        while (!FStop) {
            const Clock::time_point begin = Clock::now();
            QString phase;
            try {
                RunOnMainThread([&] { phase = PhaseText(FFrame); });
            } catch (...) {
                return;
            }
            FWaits.push_back({MsSince(begin), phase, phase,
                              std::chrono::duration<double>(begin.time_since_epoch()).count()});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    TDesktopFrame* FFrame;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FEnded{false};
    std::vector<TGap> FWaits;
    std::thread FThread;
};

struct TOpenRun {
    double TotalMs = 0;          // command to the tool path painted
    double CommandMs = 0;        // the open command's own call
    std::vector<TGap> HandOvers; // the API's view of the main thread, longest first
    std::vector<TGap> Gaps;      // longest first
    struct TPhase {
        QString Name;
        double Ms = 0;
        int64_t PeakKb = 0; // the resident set's peak within the phase
    };
    std::vector<TPhase> Phases;
    int64_t RssBeforeKb = 0, PeakKb = 0; // PeakKb: from the analysis' first phase on
    int64_t CompiledKb = 0;              // the compiled buffer, as the transfer's blocks hold it
    int64_t SimulatorKb = 0;             // the simulator's samples
    int64_t ToolPathKb = 0;              // the tool path's vertices as built (16 bytes each)
    int64_t RssAtAnalysisKb = -1;        // at the analysis' first phase (the program loaded)
    int64_t LoadPeakKb = 0;              // the peak before it
    int Turns = 0;
};

bool OpenOnce(TDesktopFrame* Frame, const QString& File, TOpenRun& Run) {
    TGLSceneFrame* scene = Frame->GLSceneFrame();
    TPaintCounter paints;
    scene->GLSceneViewer()->installEventFilter(&paints);

    Run.RssBeforeKb = zcbench::StatusKb("VmRSS");
    ResetPeak();
    QString phase = QStringLiteral("(command)");
    Clock::time_point phaseBegin = Clock::now();
    Clock::time_point last = phaseBegin;
    std::vector<TGap> gaps;
    // Each phase's peak; the peak starts again at each phase.
    const auto endPhase = [&](Clock::time_point Now) {
        const int64_t peak = zcbench::StatusKb("VmHWM");
        Run.Phases.push_back({phase, MsSince(phaseBegin, Now), peak});
        if (Run.RssAtAnalysisKb >= 0)
            Run.PeakKb = std::max(Run.PeakKb, peak);
        else
            Run.LoadPeakKb = std::max(Run.LoadPeakKb, peak);
        ResetPeak();
    };
    const auto note = [&] {
        const Clock::time_point now = Clock::now();
        const QString text = PhaseText(Frame);
        gaps.push_back({MsSince(last, now), phase, text});
        last = now;
        ++Run.Turns;
        if (text != phase) {
            endPhase(now);
            // The analysis' own growth is measured from its first phase on.
            if (Run.RssAtAnalysisKb < 0 && text == QStringLiteral("Saving g-code file..."))
                Run.RssAtAnalysisKb = zcbench::StatusKb("VmRSS");
            phase = text;
            phaseBegin = now;
        }
    };
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, note);
    probe.start(2);

    THandOverProbe handOvers(Frame);
    const Clock::time_point begin = Clock::now();
    last = begin;
    const bool loaded = Frame->ProjectFileLoad(File, true);
    Run.CommandMs = MsSince(begin);
    note();
    // The path is on screen once the view painted it whole after it got it.
    int paintsAtPath = -1;
    const bool shown = zcbench::WaitUntil(
        [&] {
            if (paintsAtPath < 0 && scene->ToolPath() && !CNCManager->InProjectFileLoad() &&
                !CNCManager->InCompiling())
                paintsAtPath = paints.Paints;
            return paintsAtPath >= 0 && paints.Paints > paintsAtPath &&
                   scene->GLSceneViewer()->ShowsWholeScene();
        },
        120000);
    Run.TotalMs = MsSince(begin);
    note();
    endPhase(Clock::now());
    probe.stop();
    Run.HandOvers = handOvers.Stop();
    Run.HandOvers.resize(std::min<size_t>(Run.HandOvers.size(), 5));
    if (TTransferManager* transfer = CNCManager->ProjectManager()->TransferManager())
        Run.CompiledKb = int64_t(transfer->TotalBlocks()) * TTransferManager::BlockWords * 4 / 1024;
    if (TCNCSimulatorManager* simulator = CNCManager->ProjectManager()->SimulatorManager())
        Run.SimulatorKb = simulator->BytesAllocated() / 1024;
    if (TToolPathManager* path = CNCManager->ProjectManager()->ToolPathManager())
        Run.ToolPathKb = int64_t(path->ToolPathVertexCount()) * int64_t(sizeof(TCNCLinesNode)) / 1024;
    scene->GLSceneViewer()->removeEventFilter(&paints);
    std::sort(gaps.begin(), gaps.end(), [](const TGap& A, const TGap& B) { return A.Ms > B.Ms; });
    gaps.resize(std::min<size_t>(gaps.size(), 5));
    Run.Gaps = std::move(gaps);
    if (!loaded || !shown)
        std::fprintf(stderr, "desktop_open_bench: the open %s\n", loaded ? "showed no tool path" : "failed");
    return loaded && shown;
}

void Report(const char* Title, const TOpenRun& Run) {
    std::printf("  %s: %.0f ms to the tool path on screen (the command returned after %.0f ms)\n", Title,
                Run.TotalMs, Run.CommandMs);
    std::printf("    longest waits of a call handed over to the main thread, as an API get waits (ms; "
                "target <= 50):\n");
    for (const TGap& g : Run.HandOvers)
        std::printf("      %7.1f  in \"%s\" (at %.3f s)\n", g.Ms, qPrintable(g.Before), g.At);
    std::printf("    longest main-thread stalls between its timer's turns (ms), %d turns of the probe:\n",
                Run.Turns);
    for (const TGap& g : Run.Gaps)
        std::printf("      %7.1f  after \"%s\"  before \"%s\"\n", g.Ms, qPrintable(g.Before),
                    qPrintable(g.After));
    std::printf("    phases:\n");
    for (const TOpenRun::TPhase& p : Run.Phases)
        std::printf("      %7.1f ms  peak %5lld MB  %s\n", p.Ms, static_cast<long long>(p.PeakKb / 1024),
                    qPrintable(p.Name.isEmpty() ? QStringLiteral("(none)") : p.Name));
    const int64_t peakKb = std::max(Run.LoadPeakKb, Run.PeakKb);
    std::printf("    resident before %lld MB, peak during the open %lld MB (+%lld MB)\n",
                static_cast<long long>(Run.RssBeforeKb / 1024), static_cast<long long>(peakKb / 1024),
                static_cast<long long>((peakKb - Run.RssBeforeKb) / 1024));
    if (Run.CompiledKb > 0 && Run.RssAtAnalysisKb > 0)
        std::printf("    compiled buffer %.1f MB; the analysis' growth (from \"Saving g-code file...\" on) "
                    "%.1f MB, %.1f times the buffer\n",
                    double(Run.CompiledKb) / 1024, double(Run.PeakKb - Run.RssAtAnalysisKb) / 1024,
                    double(Run.PeakKb - Run.RssAtAnalysisKb) / double(Run.CompiledKb));
    std::printf("    held after it: the simulator's samples %.1f MB, the tool path's vertices %.1f MB\n",
                double(Run.SimulatorKb) / 1024, double(Run.ToolPathKb) / 1024);
}

int RunBench(int Lines, int Runs) {
    zcbench::TDesktopBenchProgram program("desktop_open_bench");
    const QString file = zcbench::StartWithRaster(program, "desktop_open_bench", Lines);
    if (file.isEmpty())
        return 1;
    TDesktopFrame* frame = program.Frame();
    for (int run = 0; run < Runs; ++run) {
        TOpenRun result;
        if (!OpenOnce(frame, file, result))
            return 1;
        const std::string title = "open " + std::to_string(run + 1);
        Report(title.c_str(), result);
        std::fflush(stdout);
        zcbench::WaitUntil([] { return false; }, 500);
    }
    program.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    zcbench::RunUnderXvfbWithoutDisplay(argc, argv, ZC_RUN_UNDER_XVFB);
    int lines = 1000000;
    int runs = 3;
    for (int i = 1; i < argc; ++i)
        zcbench::IntOption(argv[i], "--lines=", lines) || zcbench::IntOption(argv[i], "--runs=", runs);
    const int cores = zcbench::PrepareDesktopBench();
    QApplication app(argc, argv);
    std::printf("desktop_open_bench: pinned to %d cores\n", cores);
    return RunBench(lines, runs);
}
