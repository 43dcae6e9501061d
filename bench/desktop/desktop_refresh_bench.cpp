// One tick of the desktop's screen refresh (RefreshScreen) on the home page, the whole
// program shell up as at a real start: the main window and its desktop frame on a
// 1920 x 1080 X screen (Xvfb, OpenGL by Mesa), connected to the board emulator in process
// on 127.0.0.1 while it jogs X back and forth, the machine cycle and the polling thread
// running. The process is pinned to two cores, as on the small panel computers. The
// frame's own timer is replaced by one of the bench that times each call; between ticks
// the event loop runs freely (painting, the 3D view's timer, hand-overs).
// Reports the median and the 99th percentile of a tick; the target is p99 <= 10 ms.
//
//   desktop_refresh_bench [--ticks=<n>]   (default 1200 ticks, one minute)

#include "osApplicationDimmer.h"
#include "osCNCManager.h"
#include "osDesktopFrame.h"
#include "osDesktopView.h"
#include "osDialogUtils.h"
#include "osGNUGetTextUtils.h"
#include "osInstallationSettings.h"
#include "osJogManager.h"
#include "osKavroDataMonitor.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFile.h"
#include "osStartup.h"
#include "osSVGImagesRepository.h"
#include "osSysUtils.h"
#include "osUIButtonsManager.h"
#include "osXMLMemento.h"

#include <BsServer.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRefreshIntervalMs = 50;
constexpr int kWarmUpTicks = 40;
// The jog turns round at this interval, so that the axis stays inside its travel.
constexpr int kJogLegMs = 2000;

bool WaitUntil(const std::function<bool()>& Pred, int TimeoutMs) {
    QDeadlineTimer deadline(TimeoutMs);
    while (!Pred()) {
        if (deadline.hasExpired())
            return Pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

// The first two cores this process may use; every thread started later inherits them.
int PinToTwoCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 0;
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    int n = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &pinned);
            ++n;
        }
    return sched_setaffinity(0, sizeof pinned, &pinned) == 0 ? n : 0;
}

double Percentile(std::vector<double> Sorted, double P) {
    if (Sorted.empty())
        return 0;
    const size_t at = std::min(Sorted.size() - 1, size_t(P * double(Sorted.size() - 1) + 0.5));
    return Sorted[at];
}

int RunBench(int Ticks) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zcbench-desktop-XXXXXX"));
    const QString data = root.path() + QStringLiteral("/data");
    QDir().mkpath(data);
    // Nobody answers dialogs here: every one takes its first button.
    SetDialogAnswerer([](const TDialogRequest&) { return TaskDialogFirstButtonResult; });

    boardsim::ServerConfig config;
    config.host = "127.0.0.1";
    config.port = 0;
    boardsim::Server server(config);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "desktop_refresh_bench: the emulator did not start: %s\n", error.c_str());
        return 1;
    }

    SetCommandLineArguments(QStringList{QStringLiteral("/user_data_path=") + data});
    ParseCommandLineSwitches(QCoreApplication::applicationFilePath());
    const QString settingsFile = data + QStringLiteral("/ZelvaneCNCKVD-1/machines/") +
                                 QLatin1String(TCNCManager::DefaultMachineName) + QLatin1Char('/') +
                                 QLatin1String(kProgramSettingsFileName);
    QString errorText;
    bool installed = false;
    const QString installation = root.path() + QStringLiteral("/installation.ini");
    if (!TInstallationSettings::CreateIfMissing(installation, installed, errorText) ||
        !LoadInstallationSettings(installation, errorText)) {
        std::fprintf(stderr, "desktop_refresh_bench: %s\n", qPrintable(errorText));
        return 1;
    }
    {
        // The machine's settings: the board at the emulator, connected at the first show.
        TProgramSettings settings;
        settings.ResourceIP = QStringLiteral("127.0.0.1:%1").arg(server.Port());
        settings.EnableAutoConnection = true;
        const IMementoPtr settingsRoot = CreateMemento(QLatin1String(kProgramSettingsRootName));
        QDir().mkpath(QFileInfo(settingsFile).absolutePath());
        if (!settingsRoot || !settings.SaveToMemento(settingsRoot) ||
            !SaveMementoToFile(settingsRoot, settingsFile)) {
            std::fprintf(stderr, "desktop_refresh_bench: the settings file was not written\n");
            return 1;
        }
    }

    CNCMainInit();
    auto svgImages = std::make_unique<TSVGImagesRepository>();
    auto retranslateManager = std::make_unique<TGNURetranslateManager>();
    auto buttonsParking = std::make_unique<TUIButtonsManagerPurgatoryManager>();
    auto dimmer = std::make_unique<TApplicationDimmer>();
    auto view = std::make_unique<TDesktopView>();
    view->show();
    TDesktopFrame* frame = view->DesktopFrame();
    if (!frame || !WaitUntil([&] { return view->isVisible() && frame->UpdateTimer()->isActive(); }, 30000)) {
        std::fprintf(stderr, "desktop_refresh_bench: the desktop did not show\n");
        return 1;
    }

    // The automatic connection of the first show runs the connect command (its window in
    // fast mode) against the emulator.
    TKavroDataMonitor& monitor = *CNCManager->KavroDataMonitor();
    if (!WaitUntil(
            [&] {
                return CNCManager->GetConnectionState() == cncs_Connected && monitor.HasValueBlockA() &&
                       monitor.StateMachine() == smIdle && !QApplication::activeModalWidget();
            },
            60000)) {
        std::fprintf(stderr, "desktop_refresh_bench: the board did not connect\n");
        return 1;
    }

    // Jog X forward and back while the screen refreshes.
    TJogManager& jog = *CNCManager->JogManager();
    bool forward = true;
    jog.SetCommand(jgcmXFw);
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        forward = !forward;
        jog.SetCommand(forward ? jgcmXFw : jgcmXBw);
    });
    turn.start(kJogLegMs);

    // The bench's timer replaces the frame's: the same interval, each call timed.
    frame->UpdateTimer()->stop();
    std::vector<double> ticks;
    ticks.reserve(size_t(Ticks));
    int tick = 0;
    int jogging = 0;
    QTimer refresh;
    refresh.setTimerType(Qt::PreciseTimer);
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        const Clock::time_point begin = Clock::now();
        frame->RefreshScreen();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        if (++tick <= kWarmUpTicks)
            return;
        ticks.push_back(ms);
        jogging += monitor.StateMachine() == smJog;
        if (int(ticks.size()) >= Ticks)
            QCoreApplication::quit();
    });
    refresh.start(kRefreshIntervalMs);
    QCoreApplication::exec();
    refresh.stop();
    turn.stop();
    jog.ClearCommand();

    std::sort(ticks.begin(), ticks.end());
    double sum = 0;
    for (double t : ticks)
        sum += t;
    std::printf("desktop_refresh_bench: %zu ticks of RefreshScreen on the home page, %d of them while "
                "the board jogged\n",
                ticks.size(), jogging);
    std::printf("  p50 %.3f ms   p99 %.3f ms   max %.3f ms   mean %.3f ms   (target p99 <= 10 ms)\n",
                Percentile(ticks, 0.50), Percentile(ticks, 0.99), ticks.empty() ? 0.0 : ticks.back(),
                ticks.empty() ? 0.0 : sum / double(ticks.size()));

    view.reset();
    dimmer.reset();
    buttonsParking.reset();
    retranslateManager.reset();
    svgImages.reset();
    CNCMainDone();
    server.Stop();
    SetDialogAnswerer(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Under an X server of our own when there is no display.
    if (!std::getenv("DISPLAY")) {
        std::vector<char*> args;
        args.push_back(const_cast<char*>(ZC_RUN_UNDER_XVFB));
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(ZC_RUN_UNDER_XVFB, args.data());
        std::perror("desktop_refresh_bench: run-under-xvfb");
        return 1;
    }
    int ticks = 1200;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--ticks=", 8) == 0)
            ticks = std::max(1, std::atoi(argv[i] + 8));
    const int cores = PinToTwoCores();
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::printf("desktop_refresh_bench: pinned to %d cores\n", cores);
    return RunBench(ticks);
}
