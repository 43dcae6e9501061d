// The program's entry: command line, catalogs, the application object, the central
// manager, the main window, the event loop, and the stop in reverse order.

#include "osAggButtons.h"
#include "osAPITCPEngineServer.h"
#include "osApplicationDimmer.h"
#include "osAppLog.h"
#include "osClock.h"
#include "osCNCManager.h"
#include "osConfigRegistration.h"
#include "osDesktopFrame.h"
#include "osDesktopView.h"
#include "osDialogUtils.h"
#include "osFileChooserView.h"
#include "osFontStandIns.h"
#include "osGCodeEditor.h"
#include "osGCodeEditorFrame.h"
#include "osGNUGetTextUtils.h"
#include "osInstallationSettings.h"
#include "osIPositionSink.h"
#include "osLogCNCInfoToFile.h"
#include "osMemoryHints.h"
#include "osPageHomeFrame.h"
#include "osPageOpenFileFrame.h"
#include "osPageSaveFileFrame.h"
#include "osPanelsRegistration.h"
#include "osProgramSettings.h"
#include "osStartup.h"
#include "osSVGImagesRepository.h"
#include "osSysUtils.h"
#include "osTaskDialogBox.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"
#include "osUpdateInstaller.h"
#include "osUpdateManager.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <memory>

// Defined here: the program's entry is the folder's one source file.
Q_LOGGING_CATEGORY(lcApp, "zc.app")

namespace {

QByteArray IconNames(const TSVGIconImageCollection& collection) {
    QStringList names;
    for (int i = 0; i < collection.Count(); ++i)
        names << collection.Name(i);
    return names.join(QLatin1Char(' ')).toUtf8();
}

// For the start-up tests: what the UI kit's services hold once the main window is up.
void ReportUIServices() {
    if (const TSVGImagesRepository* images = SVGImagesRepository()) {
        std::fprintf(stderr, "zelvanecnc: icons: %s\n", IconNames(images->SVGImages).constData());
        std::fprintf(stderr, "zelvanecnc: flags: %s\n", IconNames(images->SVGFlagsImages).constData());
    }
    if (const TApplicationDimmer* dimmer = ApplicationDimmer())
        std::fprintf(stderr, "zelvanecnc: dimmer mode: %d\n", static_cast<int>(dimmer->DimmerMode()));
    std::fprintf(stderr, "zelvanecnc: button bar parking: %s\n", UIButtonsPurgatory() ? "yes" : "no");
}

// For the start-up tests: the home page's connect caption and the editor's first line,
// each time they change. Only the first line is read: a timer copying the whole text
// would cost a long program its idle time.
void ReportDesktopChanges(TDesktopView* view) {
    auto* timer = new QTimer(view);
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, view, [view, caption = QString(), line = QString()]() mutable {
        const TDesktopFrame* frame = view->DesktopFrame();
        if (!frame)
            return;
        const TAggButton* button =
            frame->PageHomeFrame() ? frame->PageHomeFrame()->CNConnectButton() : nullptr;
        if (button && button->text() != caption) {
            caption = button->text();
            std::fprintf(stderr, "zelvanecnc: connect button: %s\n", caption.toUtf8().constData());
        }
        const TGCodeEditorFrame* editor = frame->GCodeEditorFrame();
        QString first = editor ? editor->GCodeEditor()->text(0) : QString();
        while (first.endsWith(QLatin1Char('\n')) || first.endsWith(QLatin1Char('\r')))
            first.chop(1);
        if (first != line) {
            line = first;
            std::fprintf(stderr, "zelvanecnc: editor first line: %s\n", line.toUtf8().constData());
        }
    });
    timer->start();
}

// The main window while it is up, and whether the update asked for a restart.
QPointer<QWidget> gMainWindow;
bool gUpdateRestartRequested = false;

// After the update's files were swapped: start the new program and wait for its mark;
// without it the old files go back and the restored program starts.
void RestartAfterUpdate() {
    TUpdateInstaller installer(QCoreApplication::applicationDirPath());
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const TUpdateRestartResult result =
        SuperviseUpdateRestart(installer, ProcessUpdateRestartSeams(program, arguments));
    if (result == uprrRolledBack || result == uprrNotInstalled)
        QProcess::startDetached(program, arguments);
}

} // namespace

int main(int argc, char** argv) {
    // Before anything is allocated: the run goes on in the new process.
    RunWithHugePageMalloc(argv);
    const int64_t startTime = MonotonicMilliseconds();

    // The switches are read from the arguments as given, before Qt takes its own out.
    SetCommandLineArguments(argc, argv);
    // Screens are measured in device pixels: a scaled full-HD monitor stays 1920 x 1080.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelvanecnc"));
    QApplication::setApplicationVersion(QStringLiteral(ZC_PROGRAM_VERSION));
    // Before the first window (a dialog of the start may be one): the faces the screens
    // name draw with their installed stand-ins, whatever else the computer has. The start
    // routine names them in the log.
    InstallFontStandIns();
    // Dialogs show as windows from here on (the first may be the installation error).
    InstallTaskDialogPresenter();
    InstallFileChooserPresenters();

    // A waiting catalog replaces the old one before any catalog is opened.
    SwapTranslationCatalogs(DefaultLocaleFolder());
    SetTranslationLocaleFolder(DefaultLocaleFolder());
    ParseCommandLineSwitches(QCoreApplication::applicationFilePath());
    InstallDialogAnswersFromEnvironment();
    // "/log_cnc_info_file": the desktop makes the position log through this factory.
    SetPositionSinkFactory(CreateLogCNCInfoToFile);
    // An update caught in the middle of its swap (power cut) is undone before anything runs.
    TUpdateInstaller(QCoreApplication::applicationDirPath()).RecoverAtStartup();
    // The desktop makes the update manager through this factory; the default source is the
    // build's (empty unless the build names one) or "update.xml" beside the program.
    SetUpdateManagerFactory([]() -> std::unique_ptr<IUpdateManager> {
        auto manager =
            MakeConfiguredUpdateManager(QCoreApplication::applicationDirPath(), BuiltInUpdateUrl());
        manager->Engine().SetRestartRequest([] {
            gUpdateRestartRequested = true;
            // The main window writes its files as at exit; the loop ends after the wizard.
            QTimer::singleShot(0, [] {
                if (gMainWindow)
                    gMainWindow->close();
                QCoreApplication::exit(0);
            });
        });
        return manager;
    });

    // No factory password may ever be empty: without a valid installation file the
    // program does not start.
    QString errorText;
    if (!LoadInstallationSettings(TInstallationSettings::DefaultFileName(), errorText)) {
        ShowErrorMessage(ZTr("Installation settings error"), ZTr("Press OK button to quit application"),
                         errorText, QString());
        return StartupFailedExitCode;
    }

    // The manager makes its API server through this factory (it cannot include src/remote).
    SetAPITCPEngineServerFactory(CreateAPITCPEngineServerInstance);

    // The desktop frame's program editor becomes the manager's text store; the frame
    // follows the board connection and opens a ".ngc" argument once the loop runs.
    CNCMainInit();
    if (!CNCManager)
        return StartupFailedExitCode;
    // The main window reads the machine's folders from the cycle's record: one cycle
    // makes it before the window does.
    CNCManager->UpdateTimerTick();
    // What the desktop asks of the manager beyond the machine control.
    SetDesktopManagerSteps(
        {[] { CNCManager->DetachActivities(false); }, [] { CNCManager->ResetExecutionTime(); }});

    // The UI kit's services live from before the main form to after it, and go before the
    // application object.
    auto svgImages = std::make_unique<TSVGImagesRepository>();
    auto retranslateManager = std::make_unique<TGNURetranslateManager>();
    // Where pages park the button bars they replace.
    auto buttonsParking = std::make_unique<TUIButtonsManagerPurgatoryManager>();
    auto dimmer = std::make_unique<TApplicationDimmer>();

    // The desktop reads its pages from the view registry when it is made.
    RegisterOpenFilePage();
    RegisterSaveFilePage();
    RegisterWorkPages();
    RegisterConfigPages();

    int exitCode = 0;
    {
        auto view = std::make_unique<TDesktopView>(*CNCManager);
        // With the settings the window just read: the manager takes the port and the
        // command groups from them; a port in use shows its own message.
        if (const TProgramSettings* settings = CNCManager->ProgramSettings();
            settings && settings->APIServerEnabled)
            CNCManager->APITCPEngineServerStart();
        InstallTerminationSignalHandler(view.get(), [w = view.get()] {
            w->close();
            // exit, not quit: quit asks every window first, and a modal window that is
            // busy (the connect window) would cancel the end.
            QCoreApplication::exit(0);
        });
        if (view->MonitorFound())
            view->show();
        gMainWindow = view.get();
        QTimer::singleShot(0, [] {
            // A new version marks that it has shown; a restored one says so once.
            TUpdateInstaller installer(QCoreApplication::applicationDirPath());
            if (installer.MarkStarted())
                installer.Finish();
            if (TakeUpdateRestoredNotice(installer.ProgramFolder()))
                ShowCustomMessage(ZTr("Check for Updates"), ZTr("Press OK button to continue"),
                                  ZTr(UpdateRestoredNoticeText()), QString(), {ZTr("OK")}, tiNotUsed);
        });
        // The user's switch reports the start-up time and nothing else; the start-up
        // tests' own one also follows the window's services and changes.
        const bool reportForTests = qEnvironmentVariableIsSet("ZC_TEST_REPORT_UI");
        if (reportForTests)
            ReportDesktopChanges(view.get());
        if (reportForTests || qEnvironmentVariableIsSet("ZC_REPORT_STARTUP_TIME")) {
            QTimer::singleShot(0, [startTime, reportForTests] {
                if (reportForTests)
                    ReportUIServices();
                std::fprintf(stderr, "zelvanecnc: first event loop turn after %lld ms\n",
                             static_cast<long long>(MonotonicMilliseconds() - startTime));
            });
        }
        exitCode = app.exec();
        // The main window goes first: it writes its settings and frees the desktop frame,
        // which detaches the manager.
    }
    SetDesktopManagerSteps({});
    SetUpdateManagerFactory(nullptr);
    CNCMainDone();
    dimmer.reset();
    buttonsParking.reset();
    retranslateManager.reset();
    svgImages.reset();
    // The single-instance lock lasts until the process ends, but the restarted program
    // takes it while this one still supervises.
    if (gUpdateRestartRequested) {
        ReleaseInstanceLock();
        RestartAfterUpdate();
    }
    return exitCode;
}
