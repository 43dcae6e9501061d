#pragma once
// The whole program shell up as at a real start, for the benchmarks that measure it: the
// main window and its desktop frame on a 1920 x 1080 X screen (Xvfb, OpenGL by Mesa),
// connected by the automatic connection to the board emulator on 127.0.0.1 (in process, or
// as its own program when the process' own cost or the round trips between the two are
// measured), the machine cycle and the
// polling thread running. The process is pinned to two cores, as on the small panel
// computers.

#include "osApplicationDimmer.h"
#include "osCNCManager.h"
#include "osDesktopFrame.h"
#include "osDesktopView.h"
#include "osDialogUtils.h"
#include "osGNUGetTextUtils.h"
#include "osInstallationSettings.h"
#include "osKavroDataMonitor.h"
#include "osMemoryHints.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFile.h"
#include "osStartup.h"
#include "osSVGImagesRepository.h"
#include "osUIButtonsManager.h"
#include "osXMLMemento.h"

#include <BsServer.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace zcbench {

inline bool WaitUntil(const std::function<bool()>& Pred, int TimeoutMs) {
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
inline int PinToTwoCores() {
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

// Takes "<Name><n>" (Name ends with "=") into Value, at least Min; false for another argument.
inline bool IntOption(const char* Arg, const char* Name, int& Value, int Min = 1) {
    const size_t length = std::strlen(Name);
    if (std::strncmp(Arg, Name, length) != 0)
        return false;
    Value = std::max(Min, std::atoi(Arg + length));
    return true;
}

// Pins the bench to two cores (unless Pin is false) and sets the platform its application
// will take; answers how many cores it is pinned to (0: not pinned).
inline int PrepareDesktopBench(bool Pin = true) {
    const int cores = Pin ? PinToTwoCores() : 0;
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_QPA_PLATFORM", "xcb");
    return cores;
}

// Kilobytes of a "Vm..." line of /proc/self/status (VmRSS, VmHWM); -1 when missing.
inline int64_t StatusKb(const char* Field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(Field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

inline double Percentile(const std::vector<double>& Sorted, double P) {
    if (Sorted.empty())
        return 0;
    const size_t at = std::min(Sorted.size() - 1, size_t(P * double(Sorted.size() - 1) + 0.5));
    return Sorted[at];
}

// CPU seconds of every thread of the process by "name (tid)", from /proc.
inline std::map<std::string, double> ThreadTimes() {
    std::map<std::string, double> times;
    const double tick = double(sysconf(_SC_CLK_TCK));
    QDirIterator it(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        QFile stat(dir + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const qsizetype open = line.indexOf('(');
        if (close < 0 || open < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // After the name: state is field 3, utime 14 and stime 15 (1-based in the whole line).
        if (fields.size() < 13)
            continue;
        const double seconds = (fields[11].toDouble() + fields[12].toDouble()) / tick;
        const std::string name = line.mid(open + 1, close - open - 1).toStdString() + " (" +
                                 QFileInfo(dir).fileName().toStdString() + ")";
        times[name] = seconds;
    }
    return times;
}

// Starts the benchmark again under an X server of its own when there is no display;
// returns only when there is one (or the start failed: exits).
inline void RunUnderXvfbWithoutDisplay(int argc, char** argv, const char* RunUnderXvfb) {
    // Its memory as the program's own.
    RunWithHugePageMalloc(argv);
    if (std::getenv("DISPLAY"))
        return;
    std::vector<char*> args;
    args.push_back(const_cast<char*>(RunUnderXvfb));
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(RunUnderXvfb, args.data());
    std::perror("run-under-xvfb");
    std::exit(1);
}

// CPU seconds of another process, from /proc; 0 when it cannot be read.
inline double OtherProcessCpuSeconds(qint64 Pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (Pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() < 13
               ? 0
               : (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// How the emulator runs when it is a program of its own.
struct TBoardProcess {
    QString Program;          // its executable; empty: the emulator in this process
    QStringList Arguments;    // beside the address it listens on
    bool OnAllCores = true;   // false: on the cores of this process, sharing them
    bool ControlPort = false; // opens its control port (ControlPort())
};

// The program against the emulator. Start() answers false with the reason printed.
class TDesktopBenchProgram {
public:
    // BoardProgram: the emulator's executable, run as a process of its own on every
    // core (the board is not the panel's load); empty: the emulator in this process.
    explicit TDesktopBenchProgram(const char* Name, QString BoardProgram = QString()) : FName(Name) {
        FBoardSetup.Program = std::move(BoardProgram);
    }
    TDesktopBenchProgram(const char* Name, TBoardProcess Board)
        : FName(Name), FBoardSetup(std::move(Board)) {}
    ~TDesktopBenchProgram() { Stop(); }

    // Settings adds to the machine's program settings (the board address and the
    // automatic connection are set).
    bool Start(const std::function<void(TProgramSettings&)>& Settings = nullptr) {
        const QString data = FRoot.path() + QStringLiteral("/data");
        QDir().mkpath(data);
        // Nobody answers dialogs here: every one takes its first button.
        SetDialogAnswerer([](const TDialogRequest&) { return TaskDialogFirstButtonResult; });
        int port = 0;
        if (FBoardSetup.Program.isEmpty()) {
            boardsim::ServerConfig config;
            config.host = "127.0.0.1";
            config.port = 0;
            FServer = std::make_unique<boardsim::Server>(config);
            std::string error;
            if (!FServer->Start(&error))
                return Fail("the emulator did not start: " + error);
            port = FServer->Port();
        } else if (!StartBoardProcess(port)) {
            return false;
        }

        SetCommandLineArguments(QStringList{QStringLiteral("/user_data_path=") + data});
        ParseCommandLineSwitches(QCoreApplication::applicationFilePath());
        const QString settingsFile = data + QStringLiteral("/ZelvaneCNCKVD-1/machines/") +
                                     QLatin1String(TCNCManager::DefaultMachineName) + QLatin1Char('/') +
                                     QLatin1String(kProgramSettingsFileName);
        QString errorText;
        bool installed = false;
        const QString installation = FRoot.path() + QStringLiteral("/installation.ini");
        if (!TInstallationSettings::CreateIfMissing(installation, installed, errorText) ||
            !LoadInstallationSettings(installation, errorText))
            return Fail(errorText.toStdString());
        {
            TProgramSettings settings;
            settings.ResourceIP = QStringLiteral("127.0.0.1:%1").arg(port);
            settings.EnableAutoConnection = true;
            if (Settings)
                Settings(settings);
            const IMementoPtr settingsRoot = CreateMemento(QLatin1String(kProgramSettingsRootName));
            QDir().mkpath(QFileInfo(settingsFile).absolutePath());
            if (!settingsRoot || !settings.SaveToMemento(settingsRoot) ||
                !SaveMementoToFile(settingsRoot, settingsFile))
                return Fail("the settings file was not written");
        }

        CNCMainInit();
        FMainInit = true;
        FSvgImages = std::make_unique<TSVGImagesRepository>();
        FRetranslateManager = std::make_unique<TGNURetranslateManager>();
        FButtonsParking = std::make_unique<TUIButtonsManagerPurgatoryManager>();
        FDimmer = std::make_unique<TApplicationDimmer>();
        // As the program's entry does: one cycle for the record the window reads its
        // folders from, and the manager's own steps of the desktop.
        CNCManager->UpdateTimerTick();
        SetDesktopManagerSteps(
            {[] { CNCManager->DetachActivities(false); }, [] { CNCManager->ResetExecutionTime(); }});
        FView = std::make_unique<TDesktopView>(*CNCManager);
        FView->show();
        TDesktopFrame* frame = FView->DesktopFrame();
        if (!frame ||
            !WaitUntil([&] { return FView->isVisible() && frame->UpdateTimer()->isActive(); }, 30000))
            return Fail("the desktop did not show");
        // The automatic connection of the first show runs the connect command (its window
        // in fast mode) against the emulator.
        TKavroDataMonitor& monitor = *CNCManager->KavroDataMonitor();
        if (!WaitUntil(
                [&] {
                    return CNCManager->GetConnectionState() == cncs_Connected && monitor.HasValueBlockA() &&
                           monitor.StateMachine() == smIdle && !QApplication::activeModalWidget();
                },
                60000))
            return Fail("the board did not connect");
        return true;
    }

    void Stop() {
        FView.reset();
        SetDesktopManagerSteps({});
        FDimmer.reset();
        FButtonsParking.reset();
        FRetranslateManager.reset();
        FSvgImages.reset();
        if (FMainInit)
            CNCMainDone();
        FMainInit = false;
        if (FServer)
            FServer->Stop();
        FServer.reset();
        if (FBoard) {
            FBoard->terminate();
            if (!FBoard->waitForFinished(5000))
                FBoard->kill();
            FBoard->waitForFinished(5000);
        }
        FBoard.reset();
        SetDialogAnswerer(nullptr);
    }

    // Writes Text whole to the file Name in the bench's folder; answers its full name, empty
    // (the reason printed) when it could not.
    QString WriteFile(const QString& Name, const std::string& Text) {
        const QString path = FRoot.path() + QLatin1Char('/') + Name;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly) && f.write(Text.data(), qint64(Text.size())) == qint64(Text.size()))
            return path;
        Fail("the file " + Name.toStdString() + " was not written");
        return QString();
    }

    // Shows a page as its command does; false (the reason printed) when it did not show.
    bool ShowPage(TViewMode Mode) {
        TDesktopFrame* frame = Frame();
        if (!frame)
            return false;
        frame->SetViewMode(Mode);
        return frame->ViewMode() == Mode ? true : Fail("the page did not show");
    }

    // The emulator's process id when it runs as its own program, else 0.
    qint64 BoardPid() const { return FBoard ? FBoard->processId() : 0; }
    // The emulator program's control port when it was asked for, else 0.
    int ControlPort() const { return FControlPort; }

    TDesktopFrame* Frame() const { return FView ? FView->DesktopFrame() : nullptr; }
    boardsim::Server& Server() { return *FServer; }
    QString Folder() const { return FRoot.path(); }

private:
    bool Fail(const std::string& Why) {
        std::fprintf(stderr, "%s: %s\n", FName, Why.c_str());
        return false;
    }

    // Starts the emulator program on a free loopback port and reads the ports it took.
    bool StartBoardProcess(int& Port) {
        FBoard = std::make_unique<QProcess>();
        FBoard->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (FBoardSetup.OnAllCores)
            FBoard->setChildProcessModifier([] {
                cpu_set_t all;
                CPU_ZERO(&all);
                for (long cpu = 0; cpu < sysconf(_SC_NPROCESSORS_ONLN) && cpu < CPU_SETSIZE; ++cpu)
                    CPU_SET(int(cpu), &all);
                sched_setaffinity(0, sizeof all, &all);
            });
        QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")};
        if (FBoardSetup.ControlPort)
            arguments << QStringLiteral("--control-port") << QStringLiteral("0");
        FBoard->start(FBoardSetup.Program, arguments + FBoardSetup.Arguments);
        if (!FBoard->waitForStarted(10000))
            return Fail("the emulator program did not start: " + FBoardSetup.Program.toStdString());
        // Its ports, one line each, all printed before it serves.
        auto portAfter = [](const QByteArray& Out, const QByteArray& Prefix) {
            const qsizetype at = Out.indexOf(Prefix);
            const qsizetype end = at < 0 ? -1 : Out.indexOf('\n', at);
            bool ok = false;
            const int port = end < 0 ? 0 : Out.mid(at + Prefix.size(), end - at - Prefix.size()).toInt(&ok);
            return ok ? port : 0;
        };
        const QByteArray boardPrefix = "listening on 127.0.0.1:";
        const QByteArray controlPrefix = "control port on 127.0.0.1:";
        QByteArray out;
        QDeadlineTimer deadline(10000);
        auto complete = [&] {
            return portAfter(out, boardPrefix) > 0 &&
                   (!FBoardSetup.ControlPort || portAfter(out, controlPrefix) > 0);
        };
        while (!complete() && !deadline.hasExpired() &&
               FBoard->waitForReadyRead(int(deadline.remainingTime())))
            out += FBoard->readAllStandardOutput();
        Port = portAfter(out, boardPrefix);
        FControlPort = FBoardSetup.ControlPort ? portAfter(out, controlPrefix) : 0;
        return complete() ? true : Fail("the emulator program said no port: " + out.toStdString());
    }

    const char* FName;
    TBoardProcess FBoardSetup;
    std::unique_ptr<QProcess> FBoard;
    int FControlPort = 0;
    QTemporaryDir FRoot{QDir::tempPath() + QStringLiteral("/zcbench-desktop-XXXXXX")};
    std::unique_ptr<boardsim::Server> FServer;
    bool FMainInit = false;
    std::unique_ptr<TSVGImagesRepository> FSvgImages;
    std::unique_ptr<TGNURetranslateManager> FRetranslateManager;
    std::unique_ptr<TUIButtonsManagerPurgatoryManager> FButtonsParking;
    std::unique_ptr<TApplicationDimmer> FDimmer;
    std::unique_ptr<TDesktopView> FView;
};

} // namespace zcbench
