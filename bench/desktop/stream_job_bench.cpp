// A job of short linear moves streamed through the running program: the whole shell up
// (DesktopBenchProgram.h), connected to the board emulator, run as a program of its own
// with zero execution time, so the board takes each block as soon as it has it and the
// figure is what the program (compile-runtime thread, transfer, polling thread, machine
// cycle, screens) and the round trips between the two processes deliver. Both share
// the two cores this process is pinned to.
// Timed on the board's clock, from its request log: from the confirmation of the first
// block to that of the last, moves per second and blocks per second; the exchanges each
// block cost, by request; the CPU seconds of the busiest threads and of the emulator
// from the start command to the end. Target: >= 2,000 moves/s.
//
//   stream_job_bench [--moves=<n>] [--runs=<n>] [--page=home|work|work3d]
//   (default 20,000 moves of 0.05 mm, 2 runs, the work page)

#include "DesktopBenchProgram.h"

#include "osPageOpenFileFrame.h"
#include "osPanelsRegistration.h"
#include "osTransferManager.h"

#include <BsJson.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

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

// The emulator's control port: one JSON line out, one back.
class TBoardControl {
public:
    ~TBoardControl() {
        if (FFd >= 0)
            ::close(FFd);
    }
    bool Connect(int Port) {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(Port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return FFd >= 0 && ::connect(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    std::optional<boardsim::Json> Ask(const std::string& Line) {
        const std::string out = Line + "\n";
        if (::send(FFd, out.data(), out.size(), MSG_NOSIGNAL) != ssize_t(out.size()))
            return std::nullopt;
        size_t end;
        while ((end = FIn.find('\n')) == std::string::npos) {
            char buf[65536];
            const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
            if (n <= 0)
                return std::nullopt;
            FIn.append(buf, size_t(n));
        }
        std::optional<boardsim::Json> reply = boardsim::ParseJson(std::string_view(FIn).substr(0, end));
        FIn.erase(0, end + 1);
        const boardsim::Json* ok = reply ? reply->Get("ok") : nullptr;
        return ok && ok->boolean ? reply : std::nullopt;
    }
    double Number(const boardsim::Json& Reply, const char* Key) {
        const boardsim::Json* v = Reply.Get(Key);
        return v && v->IsNumber() ? v->number : 0;
    }

private:
    int FFd = -1;
    std::string FIn;
};

struct TRun {
    double Seconds = 0;
    int Blocks = 0; // confirmed to the board, the first one starting the clock
    int TotalBlocks = 0;
    // Requests between the first confirmation and the last, by command and symbol.
    std::map<std::string, int> Requests;
    std::map<std::string, double> Threads;
    double ProgramCpu = 0;
    double BoardCpu = 0;
    double Wall = 0; // from the start command to the end
    bool Ok = false;
};

// One job from the start command to the board's last block.
TRun RunJob(zcbench::TDesktopBenchProgram& Program, TBoardControl& Board, TTransferManager& Transfer) {
    TRun run;
    const std::optional<boardsim::Json> before = Board.Ask(R"({"cmd":"log","from":1e15})");
    if (!before) {
        std::fprintf(stderr, "stream_job_bench: the emulator's log did not answer\n");
        return run;
    }
    const double logFrom = Board.Number(*before, "next");
    const std::map<std::string, double> threadsBefore = zcbench::ThreadTimes();
    const double boardBefore = zcbench::OtherProcessCpuSeconds(Program.BoardPid());
    QElapsedTimer wall;
    wall.start();
    if (!CNCManager->ExecuteProgram()) {
        std::fprintf(stderr, "stream_job_bench: the job did not start\n");
        return run;
    }
    // The board's state every 50 ms: often enough to see the end, too seldom to cost.
    constexpr int IdleState = 3;
    bool running = false, done = false;
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::optional<boardsim::Json> m = Board.Ask(R"({"cmd":"machine"})");
        if (!m) {
            loop.quit();
            return;
        }
        const bool idle = int(Board.Number(*m, "state")) == IdleState;
        running = running || !idle;
        if (running && idle && Board.Number(*m, "blocksTaken") > 0) {
            done = true;
            loop.quit();
        }
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    watch.start(50);
    loop.exec();
    watch.stop();
    run.Wall = double(wall.elapsed()) / 1000;
    run.BoardCpu = zcbench::OtherProcessCpuSeconds(Program.BoardPid()) - boardBefore;
    for (const auto& [name, seconds] : zcbench::ThreadTimes()) {
        const auto b = threadsBefore.find(name);
        run.Threads[name] = seconds - (b == threadsBefore.end() ? 0 : b->second);
        run.ProgramCpu += run.Threads[name];
    }
    if (!done) {
        std::fprintf(stderr, "stream_job_bench: the job did not end\n");
        return run;
    }

    const std::optional<boardsim::Json> log =
        Board.Ask(R"({"cmd":"log","from":)" + std::to_string(uint64_t(logFrom)) + "}");
    const boardsim::Json* entries = log ? log->Get("log") : nullptr;
    if (!entries || entries->array.empty() || Board.Number(entries->array.front(), "seq") != logFrom) {
        std::fprintf(stderr, "stream_job_bench: the emulator's log does not hold the whole job\n");
        return run;
    }
    auto text = [](const boardsim::Json& E, const char* Key) {
        const boardsim::Json* v = E.Get(Key);
        return v && v->IsString() ? v->string : std::string();
    };
    auto confirms = [&](const boardsim::Json& E) {
        return text(E, "command") == "W" && text(E, "symbol") == "IMED.OutputBlockIndex" &&
               text(E, "error").empty();
    };
    size_t first = entries->array.size(), last = 0;
    for (size_t i = 0; i < entries->array.size(); ++i)
        if (confirms(entries->array[i])) {
            first = std::min(first, i);
            last = i;
            ++run.Blocks;
        }
    if (run.Blocks < 2) {
        std::fprintf(stderr, "stream_job_bench: %d blocks confirmed\n", run.Blocks);
        return run;
    }
    for (size_t i = first + 1; i <= last; ++i) {
        const boardsim::Json& e = entries->array[i];
        const std::string command = text(e, "command");
        std::string key = command.empty() ? std::string("(continuation)") : command + " " + text(e, "symbol");
        if (const double count = Board.Number(e, "count"); count > 0)
            key +=
                "[" + std::to_string(int(Board.Number(e, "index"))) + "," + std::to_string(int(count)) + "]";
        ++run.Requests[key];
    }
    run.Seconds = (Board.Number(entries->array[last], "t") - Board.Number(entries->array[first], "t")) / 1000;
    run.TotalBlocks = Transfer.TotalBlocks();
    zcbench::WaitUntil([] { return CNCManager->KavroDataMonitor()->StateMachine() == smIdle; }, 30000);
    run.Ok = run.Seconds > 0;
    return run;
}

int RunBench(int Moves, int Runs, TViewMode Page) {
    RegisterOpenFilePage();
    RegisterWorkPages();
    zcbench::TBoardProcess board;
    board.Program = QStringLiteral(ZC_BOARD_PROGRAM);
    board.Arguments = {QStringLiteral("--zero-time")};
    board.OnAllCores = false;
    board.ControlPort = true;
    zcbench::TDesktopBenchProgram program("stream_job_bench", board);
    if (!program.Start())
        return 1;
    TBoardControl control;
    if (!control.Connect(program.ControlPort())) {
        std::fprintf(stderr, "stream_job_bench: the emulator's control port did not answer\n");
        return 1;
    }
    TDesktopFrame* frame = program.Frame();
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
    std::printf("stream_job_bench: %d moves of 0.05 mm, the emulator as its own program, zero execution "
                "time\n",
                Moves);
    std::fflush(stdout);
    bool ok = true;
    for (int r = 0; r < Runs && ok; ++r) {
        const TRun run = RunJob(program, control, transfer);
        ok = run.Ok;
        if (!ok)
            break;
        std::vector<std::pair<double, std::string>> threads;
        for (const auto& [name, seconds] : run.Threads)
            threads.emplace_back(seconds, name);
        std::sort(threads.rbegin(), threads.rend());
        // Between the first confirmation and the last the board took Blocks - 1 blocks.
        const double blocksPerSecond = (run.Blocks - 1) / run.Seconds;
        const double movesPerBlock = double(Moves) / std::max(run.Blocks, run.TotalBlocks);
        std::printf("  run %d: %.2f s   %.0f moves/s   %.0f blocks/s (%d of %d blocks)\n", r + 1, run.Seconds,
                    blocksPerSecond * movesPerBlock, blocksPerSecond, run.Blocks, run.TotalBlocks);
        int exchanges = 0;
        for (const auto& [request, n] : run.Requests)
            exchanges += n;
        std::printf("         exchanges per block: %.2f =", double(exchanges) / (run.Blocks - 1));
        for (const auto& [request, n] : run.Requests)
            if (double(n) / (run.Blocks - 1) >= 0.01)
                std::printf(" %.2f %s,", double(n) / (run.Blocks - 1), request.c_str());
        std::printf("\n         CPU-s in %.2f s from the start command: program %.2f, emulator %.2f; busiest "
                    "threads:",
                    run.Wall, run.ProgramCpu, run.BoardCpu);
        for (size_t i = 0; i < threads.size() && i < 4; ++i)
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
    std::printf("stream_job_bench: pinned to %d cores, the emulator with it\n", cores);
    return RunBench(moves, runs, page);
}
