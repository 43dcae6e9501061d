// The API server with the whole program shell up (DesktopBenchProgram.h): the desktop
// refreshes every 50 ms, the board emulator is connected on loopback. One client on one
// connection asks "get" "cnc.info" (handed over to the main thread) and then
// "enabled.commands" (answered on the connection's thread) as fast as the replies come.
// Reports the requests per second of each and the hand-over latency, from the moment the
// request line is complete to the start of its handler on the main thread (median, p99).
// Targets: at least 1,000 "cnc.info" per second; median latency <= 1 ms.
//
//   remote_api_bench [--requests=<n>]   (default 5000 of each)

#include "DesktopBenchProgram.h"

#include "osAPITCPEngineServer.h"
#include "osAPITCPServerContext.h"
#include "osIAPITCPEngineServer.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct TRun {
    double Seconds = 0;
    int Answered = 0;
};

// Count requests of one line each on the open socket, every reply read before the next
// request goes.
TRun AskMany(QTcpSocket& Socket, const QByteArray& Line, int Count) {
    TRun run;
    const Clock::time_point begin = Clock::now();
    QByteArray pending;
    for (int i = 0; i < Count; ++i) {
        Socket.write(Line);
        if (!Socket.waitForBytesWritten(5000))
            break;
        while (!pending.contains("\r\n")) {
            if (!Socket.bytesAvailable() && !Socket.waitForReadyRead(5000))
                return run;
            pending += Socket.readAll();
        }
        pending.remove(0, pending.indexOf("\r\n") + 2);
        ++run.Answered;
    }
    run.Seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return run;
}

int RunBench(int Requests) {
    std::mutex latencyLock;
    std::vector<double> latencies;
    latencies.reserve(size_t(Requests));
    std::atomic<bool> measuring{false};
    SetAPIHandOverProbe([&](int64_t Nanoseconds) {
        if (!measuring)
            return;
        std::lock_guard<std::mutex> guard(latencyLock);
        latencies.push_back(double(Nanoseconds) / 1e6);
    });
    SetAPITCPEngineServerFactory(CreateAPITCPEngineServerInstance);

    // A loopback port nothing listens on now: the setting takes only a real port.
    int freePort = 0;
    {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0))
            freePort = int(probe.serverPort());
    }
    zcbench::TDesktopBenchProgram program("remote_api_bench");
    if (!program.Start([freePort](TProgramSettings& s) {
            s.APIServerEnabled = true;
            s.APIServerListenPort = freePort;
        }))
        return 1;
    // As the program's entry does once the main window is up.
    CNCManager->APITCPEngineServerStart();
    IAPITCPEngineServer* server = CNCManager->APITCPEngineServer();
    if (!server || !server->Active() || server->Port() <= 0) {
        std::fprintf(stderr, "remote_api_bench: the API server is not listening\n");
        return 1;
    }
    const int port = server->Port();

    TRun info, enabled;
    bool connected = false;
    std::thread client([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        connected = socket.waitForConnected(5000);
        if (connected) {
            AskMany(socket, "{\"get\":\"cnc.info\"}\n", 200); // warm-up
            measuring = true;
            info = AskMany(socket, "{\"get\":\"cnc.info\"}\n", Requests);
            measuring = false;
            enabled = AskMany(socket, "{\"get\":\"enabled.commands\"}\n", Requests);
        }
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    client.join();
    SetAPIHandOverProbe(nullptr);
    if (!connected) {
        std::fprintf(stderr, "remote_api_bench: no connection to the API server\n");
        return 1;
    }

    std::sort(latencies.begin(), latencies.end());
    std::printf("remote_api_bench: one connection, the desktop refreshing, connected to the emulator\n");
    std::printf("  cnc.info          %d answered, %.0f requests/s   (target >= 1000/s)\n", info.Answered,
                info.Seconds > 0 ? info.Answered / info.Seconds : 0.0);
    std::printf("  enabled.commands  %d answered, %.0f requests/s\n", enabled.Answered,
                enabled.Seconds > 0 ? enabled.Answered / enabled.Seconds : 0.0);
    std::printf(
        "  hand-over latency (%zu): median %.3f ms   p99 %.3f ms   max %.3f ms   (target median <= 1 ms)\n",
        latencies.size(), zcbench::Percentile(latencies, 0.50), zcbench::Percentile(latencies, 0.99),
        latencies.empty() ? 0.0 : latencies.back());
    program.Stop();
    SetAPITCPEngineServerFactory(nullptr);
    return info.Answered == Requests && enabled.Answered == Requests ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    zcbench::RunUnderXvfbWithoutDisplay(argc, argv, ZC_RUN_UNDER_XVFB);
    int requests = 5000;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--requests=", 11) == 0)
            requests = std::max(1, std::atoi(argv[i] + 11));
    const int cores = zcbench::PinToTwoCores();
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::printf("remote_api_bench: pinned to %d cores\n", cores);
    return RunBench(requests);
}
