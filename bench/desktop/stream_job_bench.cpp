// A job of short linear moves streamed through the running program: the whole shell up
// (DesktopBenchProgram.h), connected to the board emulator with zero execution time, so
// the board takes each block as soon as it has it and the figure is what the program
// (compile-runtime thread, transfer, polling thread, machine cycle, screens) delivers.
// Measured from the board's first block to its last: moves per second and blocks per
// second, and the CPU seconds of the busiest threads meanwhile. Target: >= 2,000 moves/s
// (the link's own figure: bench/link/transfer_bench, BM_StreamCompiledMoves).
//
//   stream_job_bench [--moves=<n>] [--runs=<n>] [--page=home|work|work3d]
//   (default 20,000 moves of 0.05 mm, 2 runs, the work page)

#include "DesktopBenchProgram.h"

#include "osPageOpenFileFrame.h"
#include "osPanelsRegistration.h"
#include "osTransferManager.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Moves of 0.05 mm along X, out and back 20 mm per row, one row of 0.05 mm in Y between:
// a finely tessellated surface.
QByteArray ShortMoves(int Moves) {
    QByteArray text = "G21 G90 G17\nG0 X0 Y0 Z1\nG1 F2000\n";
    text.reserve(qsizetype(Moves) * 24);
    char line[64];
    for (int i = 1; i <= Moves; ++i) {
        const int step = (i - 1) % 400 + 1;
        const double x = ((i - 1) / 400 % 2 ? 400 - step : step) * 0.05;
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f\n", x, (i - 1) / 400 * 0.05);
        text += line;
    }
    return text + "M30\n";
}

struct TRun {
    double Seconds = 0;
    int Blocks = 0; // taken by the board, the first one starting the clock
    int TotalBlocks = 0;
    std::map<std::string, double> Threads;
    bool Ok = false;
};

// One job from the start command to the board's last block.
TRun RunJob(boardsim::Server& Server, TTransferManager& Transfer) {
    TRun run;
    TKavroDataMonitor& monitor = *CNCManager->KavroDataMonitor();
    boardsim::Machine& machine = Server.board().machine();
    if (!CNCManager->ExecuteProgram()) {
        std::fprintf(
            stderr,
            "stream_job_bench: the job did not start (start allowed %d, board state %d, alarms %zu)\n",
            int(monitor.StartAllowed()), int(machine.State()),
            machine.List(boardsim::AlarmList::Alarms).size());
        return run;
    }
    // The board's count, looked at every millisecond on the main thread, which otherwise
    // serves its event loop as the program does (screens, hand-overs). The job ends when
    // the board is idle again.
    Clock::time_point first{}, last{};
    std::map<std::string, double> threadsAtFirst, threadsAtLast;
    int taken = 0;
    bool running = false, done = false;
    QEventLoop loop;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The board starts its count again when the job starts.
        const bool idle = machine.State() == boardsim::MachineState::Idle;
        running = running || !idle;
        const int now = running ? machine.BlocksTaken() : 0;
        if (now > taken) {
            last = Clock::now();
            threadsAtLast = zcbench::ThreadTimes();
            if (taken == 0) {
                first = last;
                threadsAtFirst = threadsAtLast;
            }
            taken = now;
        }
        if (taken > 0 && idle) {
            done = true;
            loop.quit();
        }
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    watch.start(1);
    loop.exec();
    watch.stop();
    if (!done || taken < 2) {
        std::fprintf(stderr, "stream_job_bench: the job did not end (%d blocks taken)\n", taken);
        return run;
    }
    for (const auto& [name, seconds] : threadsAtLast) {
        const auto before = threadsAtFirst.find(name);
        run.Threads[name] = seconds - (before == threadsAtFirst.end() ? 0 : before->second);
    }
    run.Seconds = std::chrono::duration<double>(last - first).count();
    run.Blocks = taken;
    run.TotalBlocks = Transfer.TotalBlocks();
    zcbench::WaitUntil([&] { return monitor.StateMachine() == smIdle; }, 30000);
    run.Ok = true;
    return run;
}

int RunBench(int Moves, int Runs, TViewMode Page) {
    RegisterOpenFilePage();
    RegisterWorkPages();
    zcbench::TDesktopBenchProgram program("stream_job_bench");
    if (!program.Start())
        return 1;
    TDesktopFrame* frame = program.Frame();
    // The emulator's request log is for tests; kept short, its growth costs nothing here.
    program.Server().board().SetLogLimit(1000);
    boardsim::MachineSettings settings = program.Server().board().machine().Settings();
    settings.zeroTime = true;
    program.Server().board().machine().SetSettings(settings);

    const QString file = program.Folder() + QStringLiteral("/moves.ngc");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(ShortMoves(Moves)) < 0) {
            std::fprintf(stderr, "stream_job_bench: the program was not written\n");
            return 1;
        }
    }
    if (!frame->ProjectFileLoad(file, false) ||
        !zcbench::WaitUntil([] { return !CNCManager->InCompiling(); }, 120000)) {
        std::fprintf(stderr, "stream_job_bench: the program did not load\n");
        return 1;
    }
    frame->SetViewMode(Page);
    zcbench::WaitUntil([] { return false; }, 2000);

    TTransferManager& transfer = *CNCManager->TransferManager();
    std::printf("stream_job_bench: %d moves of 0.05 mm, zero execution time on the board\n", Moves);
    std::fflush(stdout);
    bool ok = true;
    for (int r = 0; r < Runs && ok; ++r) {
        const TRun run = RunJob(program.Server(), transfer);
        ok = run.Ok;
        if (!ok)
            break;
        std::vector<std::pair<double, std::string>> threads;
        for (const auto& [name, seconds] : run.Threads)
            threads.emplace_back(seconds, name);
        std::sort(threads.rbegin(), threads.rend());
        // Between the first block and the last the board took Blocks - 1 of them.
        const double blocksPerSecond = (run.Blocks - 1) / run.Seconds;
        const double movesPerBlock = double(Moves) / std::max(run.Blocks, run.TotalBlocks);
        std::printf("  run %d: %.2f s   %.0f moves/s   %.0f blocks/s (%d of %d blocks taken)\n", r + 1,
                    run.Seconds, blocksPerSecond * movesPerBlock, blocksPerSecond, run.Blocks,
                    run.TotalBlocks);
        std::printf("         CPU-s of the busiest threads:");
        for (size_t i = 0; i < threads.size() && i < 5; ++i)
            std::printf(" %s %.2f", threads[i].second.c_str(), threads[i].first);
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("  (target >= 2,000 moves/s)\n");
    frame->SetViewMode(vwmd_Home);
    program.Stop();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    zcbench::RunUnderXvfbWithoutDisplay(argc, argv, ZC_RUN_UNDER_XVFB);
    int moves = 20000;
    int runs = 2;
    TViewMode page = vwmd_ProjectWork;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--moves=", 8) == 0)
            moves = std::max(1, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strcmp(argv[i], "--page=home") == 0)
            page = vwmd_Home;
        else if (std::strcmp(argv[i], "--page=work3d") == 0)
            page = vwmd_ProjectWork3D;
    }
    const int cores = zcbench::PinToTwoCores();
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::printf("stream_job_bench: pinned to %d cores\n", cores);
    return RunBench(moves, runs, page);
}
