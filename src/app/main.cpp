// The program's entry: command line, catalogs, the application object, the central
// manager, the main window, the event loop, and the stop in reverse order.

#include "osAppLog.h"
#include "osClock.h"
#include "osCNCManager.h"
#include "osDesktopView.h"
#include "osDialogUtils.h"
#include "osInstallationSettings.h"
#include "osStartup.h"
#include "osSysUtils.h"
#include "osTranslate.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

// Defined here: the program's entry is the folder's one source file.
Q_LOGGING_CATEGORY(lcApp, "zc.app")

int main(int argc, char** argv) {
    const int64_t startTime = MonotonicMilliseconds();

    // The switches are read from the arguments as given, before Qt takes its own out.
    SetCommandLineArguments(argc, argv);
    // Screens are measured in device pixels: a scaled full-HD monitor stays 1920 x 1080.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelvanecnc"));
    QApplication::setApplicationVersion(QStringLiteral(ZC_PROGRAM_VERSION));

    // A waiting catalog replaces the old one before any catalog is opened.
    SwapTranslationCatalogs(DefaultLocaleFolder());
    SetTranslationLocaleFolder(DefaultLocaleFolder());
    ParseCommandLineSwitches(QCoreApplication::applicationFilePath());
    InstallDialogAnswersFromEnvironment();

    // No factory password may ever be empty: without a valid installation file the
    // program does not start.
    QString errorText;
    if (!LoadInstallationSettings(TInstallationSettings::DefaultFileName(), errorText)) {
        ShowErrorMessage(ZTr("Installation settings error"), ZTr("Press OK button to quit application"),
                         errorText, QString());
        return StartupFailedExitCode;
    }

    CNCMainInit();
    // Until the desktop follows the board connection itself.
    CNCManager->FollowBoardConnectionState();

    int exitCode = 0;
    {
        auto view = std::make_unique<TDesktopView>();
        InstallTerminationSignalHandler(view.get(), [w = view.get()] {
            w->close();
            QCoreApplication::quit();
        });
        if (view->MonitorFound())
            view->show();
        if (qEnvironmentVariableIsSet("ZC_REPORT_STARTUP_TIME")) {
            QTimer::singleShot(0, [startTime] {
                std::fprintf(stderr, "zelvanecnc: first event loop turn after %lld ms\n",
                             static_cast<long long>(MonotonicMilliseconds() - startTime));
            });
        }
        exitCode = app.exec();
        // The main window goes first: it writes its settings and detaches the manager.
    }
    CNCMainDone();
    return exitCode;
}
