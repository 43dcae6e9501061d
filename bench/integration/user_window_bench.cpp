// The delay from the emulated board raising a user message request to the window on
// screen: the compile thread sees the request on its next pass (every 100 ms), posts it
// to the main thread, and the project manager reads it from the board and shows the
// window. A program of many "M109 ... Q0" runs on the board in process on loopback;
// a watcher thread stamps each request as the board raises it, the main thread stamps
// the window as it shows and continues at once. Offscreen platform.

#include "BenchSupport.h"
#include "osCNCManager.h"
#include "osDialogUtils.h"
#include "osIGCodeEditor.h"
#include "osKavroDataMonitor.h"
#include "osProjectManager.h"
#include "osSysUtils.h"
#include "osTargetKavroAccess.h"
#include "osUserMessageView.h"

#include <benchmark/benchmark.h>
#include <BsServer.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Requests = 20;

void BM_RequestToWindow(benchmark::State& state) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zcbench-XXXXXX"));
    SetDialogAnswerer([](const TDialogRequest&) { return TaskDialogFirstButtonResult; });
    boardsim::ServerConfig config;
    config.host = "127.0.0.1";
    config.port = 0;
    boardsim::Server server(config);
    std::string error;
    if (!server.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    boardsim::MachineSettings s = server.board().machine().Settings();
    s.zeroTime = true;
    server.board().machine().SetSettings(s);
    const QString data = root.path() + QStringLiteral("/data");
    QDir().mkpath(data);
    SetCommandLineArguments(QStringList{QStringLiteral("/user_data_path=") + data});
    auto manager = std::make_unique<TCNCManager>();
    TBenchEditor editor;
    if (!manager->InitAndCheckFolders() || !manager->InitAndCheckModules()) {
        state.SkipWithError("the manager did not start");
        return;
    }
    manager->SetActiveGCodeEditor(&editor);
    manager->FollowBoardConnectionState();
    TTargetKavroAccess* access = manager->TargetKavroAccess();
    int loaded = -1;
    {
        const TBoardLockGuard t(*access);
        t->OnConnectionStateChange = [&](TTargetKavro*, TConnectionState cs) {
            manager->SetConnectionState(cs);
        };
        t->KavroPC()->Device()->SetTCPHost(QStringLiteral("127.0.0.1"));
        t->KavroPC()->Device()->SetTCPPort(server.Port());
        t->SetCachePath(root.path() + QStringLiteral("/cache"));
        t->Connect();
        loaded = t->LoadSymbols(QString(), true);
    }
    access->SetRefreshDataEnabled(true);
    TKavroDataMonitor& monitor = *manager->KavroDataMonitor();
    if (loaded != 0 || !WaitUntil(
                           [&] {
                               return monitor.HasValueBlockA() && monitor.StateMachine() == smIdle &&
                                      manager->ProjectManager()->CompileRuntimeBoardValid();
                           },
                           30000)) {
        state.SkipWithError("the board did not connect");
        return;
    }

    QByteArray text = "G21 G90\n";
    for (int i = 0; i < Requests; ++i)
        text += "M109 P\"Step\" Q0\n";
    text += "M2\n";
    const QString file = root.path() + QStringLiteral("/steps.ngc");
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();

    // The command the board executes (block A word 41): the held window command.
    const auto commandId = [&server] {
        auto v = server.board().Values("INTFMON.MonitorO", 42, 1);
        return v && !v->empty() ? int32_t((*v)[0]) : 0;
    };
    std::mutex lock;
    std::map<int32_t, Clock::time_point> raised; // by command id
    std::vector<std::pair<int32_t, Clock::time_point>> shownAt;
    std::atomic<bool> watching{true};
    // Stamps each request as the board raises it.
    std::thread watcher([&] {
        while (watching) {
            // Raised with the command and held there until the program is done with it.
            if (server.board().machine().WindowHolds(false)) {
                const int32_t id = commandId();
                std::lock_guard g(lock);
                raised.emplace(id, Clock::now());
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<TUserMessageView*>(w);
                v && v->isVisible() && v->result() == 0 && !v->property("seen").toBool()) {
                v->setProperty("seen", true);
                {
                    std::lock_guard g(lock);
                    shownAt.emplace_back(commandId(), Clock::now());
                }
                v->ContinueButton()->click();
            }
    });
    answer.start();

    for (auto _ : state) {
        if (!manager->ProjectFileLoad(file) || !manager->ExecuteProgram()) {
            state.SkipWithError("the program did not start");
            break;
        }
        if (!WaitUntil(
                [&] {
                    std::lock_guard g(lock);
                    return int(shownAt.size()) >= Requests;
                },
                120000) ||
            !WaitUntil([&] { return monitor.StateMachine() == smIdle; }, 30000)) {
            state.SkipWithError("the job did not end");
            break;
        }
    }
    answer.stop();
    watching = false;
    watcher.join();
    // Each window against its command's request.
    std::vector<double> delays;
    for (const auto& [id, shownTime] : shownAt)
        if (auto it = raised.find(id); it != raised.end())
            delays.push_back(std::chrono::duration<double, std::milli>(shownTime - it->second).count());
    state.counters["requests"] = double(raised.size());
    std::sort(delays.begin(), delays.end());
    if (!delays.empty()) {
        state.counters["median_ms"] = delays[delays.size() / 2];
        state.counters["max_ms"] = delays.back();
        state.counters["windows"] = double(delays.size());
    }
    manager->SetActiveGCodeEditor(nullptr);
    manager->DetachActivities(true);
    manager.reset();
    server.Stop();
    SetDialogAnswerer(nullptr);
}
BENCHMARK(BM_RequestToWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
