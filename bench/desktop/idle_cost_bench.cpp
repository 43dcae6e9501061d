// What the program costs at rest: the whole shell up (DesktopBenchProgram.h), connected to
// the idle board emulator, a 100,000-line program loaded, and nothing changing but the
// clock. The emulator runs as its own program, so that the process measured is the
// program alone. For each page (home, edit, work, work 3d, plasma, simulate, scan) after a
// settling time, over 10 s:
//   - CPU seconds of the process, of its main thread and of its busiest other threads
//     (and, apart, of the emulator's process);
//   - window repaints (update requests the top-level windows took: each one is a flush of
//     the back buffer to the screen) and paint events, by widget class;
//   - the main thread's events: how many and their CPU seconds by event type and receiver
//     class (timers by the class that owns them), to tell which wake-ups cost;
//   - the CPU seconds of each step of the screen refresh (TDesktopFrame::OnRefreshStep);
//   - API round trips of "get" "cnc.info" right after (median and max), one every 50 ms.
// Targets: <= 0.2 CPU-s per 10 s and no window repaint on every page.
//
//   idle_cost_bench [--seconds=<n>] [--lines=<n>] [--no-link-rest]
//   (default 10 s a page, 100000 lines; --no-link-rest: the link polling back to back at
//   rest, as before it rested, for the figure to compare)

#include "DesktopBenchProgram.h"

#include "osAPITCPEngineServer.h"
#include "osIAPITCPEngineServer.h"
#include "osPageOpenFileFrame.h"
#include "osPanelsRegistration.h"
#include "osTargetKavroAccess.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds();

// Counts the repaints: update requests of windows and paint events by the painted class;
// and the main thread's events, outermost only (an event sent while another is handled is
// part of that one's cost).
class TCountingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* Receiver, QEvent* Event) override {
        if (Counting && Depth == 0 && QThread::currentThread() == thread()) {
            ++Depth;
            // Named before: the event may delete its receiver.
            TEventCost& cost = EventCosts[std::to_string(int(Event->type())) + " " + ReceiverName(Receiver)];
            const double begin = ThreadCpuSeconds();
            const bool result = Count(Receiver, Event);
            const double end = ThreadCpuSeconds();
            ++cost.Count;
            cost.Seconds += end - begin;
            EndStep(end);
            --Depth;
            return result;
        }
        if (Counting && QThread::currentThread() == thread()) {
            ++Depth;
            const bool result = Count(Receiver, Event);
            --Depth;
            return result;
        }
        return QApplication::notify(Receiver, Event);
    }
    bool Count(QObject* Receiver, QEvent* Event) {
        // The repaint manager asks its top-level widget to sync (and flush) this way.
        if (Event->type() == QEvent::UpdateRequest &&
            (Receiver->isWindowType() ||
             (Receiver->isWidgetType() && static_cast<QWidget*>(Receiver)->isWindow())))
            ++WindowUpdates;
        else if (Event->type() == QEvent::Paint && Receiver->isWidgetType()) {
            ++Paints;
            ++PaintsByClass[std::string(Receiver->metaObject()->className()) + " " +
                            Receiver->objectName().toStdString()];
        }
        return QApplication::notify(Receiver, Event);
    }
    // The refresh's steps (TDesktopFrame::OnRefreshStep): a step lasts until the next one
    // or the end of the event that ran it.
    void BeginStep(const char* Name) {
        const double now = ThreadCpuSeconds();
        EndStep(now);
        Step = Name;
        StepBegin = now;
    }
    void EndStep(double Now) {
        if (Step)
            StepSeconds[Step] += Now - StepBegin;
        Step = nullptr;
    }
    // A timer by the object that owns it.
    static std::string ReceiverName(const QObject* Receiver) {
        std::string name = Receiver->metaObject()->className();
        if (!Receiver->objectName().isEmpty())
            name += " " + Receiver->objectName().toStdString();
        if (Receiver->inherits("QTimer") && Receiver->parent())
            name += " of " + ReceiverName(Receiver->parent());
        return name;
    }
    struct TEventCost {
        int Count = 0;
        double Seconds = 0;
    };
    bool Counting = false;
    int Depth = 0;
    std::map<std::string, TEventCost> EventCosts;
    int WindowUpdates = 0;
    int Paints = 0;
    std::map<std::string, int> PaintsByClass;
    const char* Step = nullptr;
    double StepBegin = 0;
    std::map<std::string, double> StepSeconds;
};

// A raster program of Lines lines: rows of short feed moves.
QByteArray RasterProgram(int Lines) {
    QByteArray text = "G21 G90 G17\nG0 X0 Y0 Z1\nF2000\n";
    text.reserve(qsizetype(Lines) * 22);
    constexpr int perRow = 500;
    for (int i = 0; i < Lines; ++i) {
        const int row = i / perRow;
        const int step = i % perRow + 1;
        const int x = row % 2 ? perRow - step : step;
        text += "G1 X" + QByteArray::number(x * 0.2, 'f', 1) + " Y" + QByteArray::number(row * 0.2, 'f', 1) +
                "\n";
    }
    return text + "M30\n";
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Times the main thread went to sleep waiting (each one a wake-up after it): its
// voluntary context switches, from /proc; -1 when they cannot be read.
long MainThreadWaits() {
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(getpid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
    return -1;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct TRoundTrips {
    double Median = 0;
    double Max = 0;
    int Answered = 0;
};

// Count requests of "cnc.info", one every 50 ms, each reply read before the next goes.
TRoundTrips AskSlowly(int Port, int Count) {
    TRoundTrips result;
    std::vector<double> ms;
    std::atomic<bool> done{false};
    std::thread client([&] {
        const struct TDone {
            std::atomic<bool>& Flag;
            ~TDone() { Flag = true; }
        } setDone{done};
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(Port));
        if (!socket.waitForConnected(5000))
            return;
        QByteArray pending;
        for (int i = 0; i < Count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const Clock::time_point begin = Clock::now();
            socket.write("{\"get\":\"cnc.info\"}\n");
            if (!socket.waitForBytesWritten(5000))
                return;
            while (!pending.contains("\r\n")) {
                if (!socket.bytesAvailable() && !socket.waitForReadyRead(5000))
                    return;
                pending += socket.readAll();
            }
            pending.remove(0, pending.indexOf("\r\n") + 2);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        }
    });
    // The main thread answers the hand-overs meanwhile.
    while (!done)
        zcbench::WaitUntil([&] { return done.load(); }, 1000);
    client.join();
    std::sort(ms.begin(), ms.end());
    result.Answered = int(ms.size());
    result.Median = zcbench::Percentile(ms, 0.5);
    result.Max = ms.empty() ? 0 : ms.back();
    return result;
}

void RunEvents(int Ms) {
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int RunBench(TCountingApplication& App, int Seconds, int Lines, bool LinkRest) {
    RegisterOpenFilePage();
    RegisterWorkPages();
    SetAPITCPEngineServerFactory(CreateAPITCPEngineServerInstance);
    int freePort = 0;
    {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0))
            freePort = int(probe.serverPort());
    }
    zcbench::TDesktopBenchProgram program("idle_cost_bench", QStringLiteral(ZC_BOARD_PROGRAM));
    if (!program.Start([freePort](TProgramSettings& s) {
            s.APIServerEnabled = true;
            s.APIServerListenPort = freePort;
        }))
        return 1;
    if (!LinkRest)
        CNCManager->TargetKavroAccess()->SetRestTime(0);
    CNCManager->APITCPEngineServerStart();
    IAPITCPEngineServer* server = CNCManager->APITCPEngineServer();
    if (!server || !server->Active() || server->Port() <= 0) {
        std::fprintf(stderr, "idle_cost_bench: the API server is not listening\n");
        return 1;
    }
    TDesktopFrame* frame = program.Frame();

    const QString file = program.Folder() + QStringLiteral("/raster.ngc");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(RasterProgram(Lines)) < 0) {
            std::fprintf(stderr, "idle_cost_bench: the program was not written\n");
            return 1;
        }
    }
    if (!frame->ProjectFileLoad(file, false) ||
        !zcbench::WaitUntil([] { return !CNCManager->InCompiling(); }, 120000)) {
        std::fprintf(stderr, "idle_cost_bench: the program did not load\n");
        return 1;
    }

    std::printf("idle_cost_bench: %d-line program loaded, connected to the idle emulator%s\n", Lines,
                LinkRest ? "" : " (the link without its rest)");
    struct TPage {
        const char* Name;
        TViewMode View;
    };
    const TPage pages[] = {{"home", vwmd_Home},
                           {"edit", vwmd_ProjectEdit},
                           {"work", vwmd_ProjectWork},
                           {"work 3d", vwmd_ProjectWork3D},
                           {"plasma", vwmd_ProjectWorkPlasma},
                           {"simulate", vwmd_ProjectSimulate},
                           {"scan", vwmd_ProjectScan3D}};
    for (const TPage& page : pages) {
        frame->SetViewMode(page.View);
        if (frame->ViewMode() != page.View) {
            std::fprintf(stderr, "idle_cost_bench: the %s page did not show\n", page.Name);
            return 1;
        }
        // Settling: the first show of a page, its 3D view and the tool path upload.
        RunEvents(3000);
        const std::map<std::string, double> threadsBefore = zcbench::ThreadTimes();
        const double cpuBefore = ProcessCpuSeconds();
        const double mainBefore = ThreadCpuSeconds();
        const long waitsBefore = MainThreadWaits();
        const double boardBefore = zcbench::OtherProcessCpuSeconds(program.BoardPid());
        App.WindowUpdates = 0;
        App.Paints = 0;
        App.PaintsByClass.clear();
        App.EventCosts.clear();
        App.StepSeconds.clear();
        frame->OnRefreshStep = [&App](const char* Name) {
            if (App.Counting)
                App.BeginStep(Name);
        };
        App.Counting = true;
        RunEvents(Seconds * 1000);
        App.Counting = false;
        frame->OnRefreshStep = nullptr;
        const double scale = 10.0 / Seconds;
        const double cpu = (ProcessCpuSeconds() - cpuBefore) * scale;
        const double mainCpu = (ThreadCpuSeconds() - mainBefore) * scale;
        const long waits = MainThreadWaits() - waitsBefore;
        const double boardCpu = (zcbench::OtherProcessCpuSeconds(program.BoardPid()) - boardBefore) * scale;
        const std::map<std::string, double> threadsAfter = zcbench::ThreadTimes();
        std::vector<std::pair<double, std::string>> threads;
        for (const auto& [name, seconds] : threadsAfter) {
            const auto before = threadsBefore.find(name);
            threads.emplace_back((seconds - (before == threadsBefore.end() ? 0 : before->second)) * scale,
                                 name);
        }
        std::sort(threads.rbegin(), threads.rend());
        std::vector<std::pair<int, std::string>> painted;
        for (const auto& [name, count] : App.PaintsByClass)
            painted.emplace_back(count, name);
        std::sort(painted.rbegin(), painted.rend());
        const TRoundTrips trips = AskSlowly(server->Port(), 40);

        std::printf("  %-8s CPU %.2f s per 10 s (main thread %.2f)   window repaints %d   paint events %d"
                    "   API round trip median %.1f ms max %.1f ms (%d)\n",
                    page.Name, cpu, mainCpu, int(App.WindowUpdates * scale), int(App.Paints * scale),
                    trips.Median, trips.Max, trips.Answered);
        std::printf("           the emulator's process (not counted above): %.2f CPU-s per 10 s\n", boardCpu);
        std::printf("           threads:");
        for (size_t i = 0; i < threads.size() && i < 4; ++i)
            std::printf(" %s %.2f", threads[i].second.c_str(), threads[i].first);
        std::printf("\n           painted:");
        for (size_t i = 0; i < painted.size() && i < 6; ++i)
            std::printf(" %s %d", painted[i].second.c_str(), int(painted[i].first * scale));
        std::vector<std::pair<double, std::string>> events;
        int eventCount = 0;
        double eventSeconds = 0;
        for (const auto& [name, cost] : App.EventCosts) {
            events.emplace_back(cost.Seconds, name + " x" + std::to_string(int(cost.Count * scale)));
            eventCount += cost.Count;
            eventSeconds += cost.Seconds;
        }
        std::sort(events.rbegin(), events.rend());
        std::printf(
            "\n           main-thread wake-ups %d; events %d, %.3f CPU-s (type receiver xcount CPU-s):",
            int(double(waits) * scale), int(eventCount * scale), eventSeconds * scale);
        for (size_t i = 0; i < events.size() && i < 8; ++i)
            std::printf("\n             %s %.3f", events[i].second.c_str(), events[i].first * scale);
        std::vector<std::pair<double, std::string>> steps;
        for (const auto& [name, seconds] : App.StepSeconds)
            steps.emplace_back(seconds, name);
        std::sort(steps.rbegin(), steps.rend());
        std::printf("\n           refresh steps (CPU-s):");
        for (size_t i = 0; i < steps.size() && i < 6; ++i)
            std::printf(" %s %.3f", steps[i].second.c_str(), steps[i].first * scale);
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("  targets: <= 0.2 CPU-s per 10 s, 0 window repaints\n");
    program.Stop();
    SetAPITCPEngineServerFactory(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    zcbench::RunUnderXvfbWithoutDisplay(argc, argv, ZC_RUN_UNDER_XVFB);
    int seconds = 10;
    int lines = 100000;
    bool linkRest = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::max(1, std::atoi(argv[i] + 10));
        else if (std::strcmp(argv[i], "--no-link-rest") == 0)
            linkRest = false;
        else if (std::strncmp(argv[i], "--lines=", 8) == 0)
            lines = std::max(1, std::atoi(argv[i] + 8));
    }
    const int cores = zcbench::PinToTwoCores();
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_QPA_PLATFORM", "xcb");
    TCountingApplication app(argc, argv);
    std::printf("idle_cost_bench: pinned to %d cores\n", cores);
    return RunBench(app, seconds, lines, linkRest);
}
