// Shared main of every test program: a private temporary HOME, XDG folders and data
// folder per process, the application object the mode needs, then GoogleTest.

#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"

#include "osFontStandIns.h"

#include <gtest/gtest.h>
#if defined(ZC_TEST_WIDGETS)
#include "ZcModalWatchdog.h"

#include <QApplication>
#endif
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {
QString gDataDir;
std::vector<std::function<void()>>& Hooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
} // namespace

namespace zctest {

QString DataDir() {
    return gDataDir;
}

QString MakeSubDir(const QString& name) {
    QString path = gDataDir + QLatin1Char('/') + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

void AddStartupHook(std::function<void()> hook) {
    Hooks().push_back(std::move(hook));
}

int TimeoutFactor() {
    // The sanitizers run the program several times slower; a deadline meant for the
    // plain build stretches alike, so a wait that still fails there is a fault.
#if defined(__SANITIZE_THREAD__)
    return 10;
#elif defined(__SANITIZE_ADDRESS__)
    return 3;
#else
    return 1;
#endif
}

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QDeadlineTimer deadline(qint64(timeoutMs) * TimeoutFactor());
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace zctest

int main(int argc, char** argv) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zctest-XXXXXX"));
    if (!root.isValid())
        return 3;
    gDataDir = root.path() + QStringLiteral("/data");
    const char* sub[][2] = {{"HOME", "home"},
                            {"XDG_CONFIG_HOME", "home/.config"},
                            {"XDG_DATA_HOME", "home/.local/share"},
                            {"XDG_CACHE_HOME", "home/.cache"},
                            {"XDG_RUNTIME_DIR", "runtime"}};
    for (auto& s : sub) {
        QString path = root.path() + QLatin1Char('/') + QLatin1String(s[1]);
        QDir().mkpath(path);
        qputenv(s[0], path.toLocal8Bit());
    }
    QFile::setPermissions(root.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(gDataDir);
    qputenv("ZC_TEST_DATA_DIR", gDataDir.toLocal8Bit());

    ::testing::InitGoogleTest(&argc, argv);

    // The mode comes from the program's build: widgets on the offscreen platform with
    // a 1920x1080 screen, widgets under Xvfb, Qt GUI without widgets on the offscreen
    // platform, or no GUI at all.
#if defined(ZC_TEST_MODE_gui) || defined(ZC_TEST_MODE_guiapp)
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + ZC_OFFSCREEN_CONFIG);
#elif !defined(ZC_TEST_MODE_xvfb)
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    std::unique_ptr<QCoreApplication> app;
#if defined(ZC_TEST_WIDGETS)
    qputenv("ZC_TEST_GUI", "1");
    app = std::make_unique<QApplication>(argc, argv);
#elif defined(ZC_TEST_MODE_guiapp)
    app = std::make_unique<QGuiApplication>(argc, argv);
#else
    app = std::make_unique<QCoreApplication>(argc, argv);
#endif

#if defined(ZC_TEST_WIDGETS) || defined(ZC_TEST_MODE_guiapp)
    // The faces the screens name draw as in the program, whatever else is installed.
    InstallFontStandIns();
#endif

    // No test may leave a dialog unanswered or hang on a modal window; widget programs
    // show real dialogs through the UI kit's window, as the program does.
    zctest::InstallDialogSafetyNet();
#if defined(ZC_TEST_WIDGETS)
    zctest::InstallWidgetSafetyNet();
#endif
    for (auto& hook : Hooks())
        hook();

    int rc = RUN_ALL_TESTS();
    app.reset();
    return rc;
}
