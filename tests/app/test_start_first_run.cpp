// A newcomer's first run: the machine that the run script prepares starts without a
// word, and the start-up time switch only reports the time.

#include "AppProcess.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

using namespace zctest;

namespace {

// The run script's preparation of the user's data, on this test's own HOME and XDG folders.
void PrepareAsTheRunScriptDoes(const QString& machine) {
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(ZC_SOURCE_DIR "/scripts/lib/prepare-machine"),
                  QStringLiteral(ZC_INSTALL_SETTINGS_TOOL), machine, QStringLiteral("127.0.0.1:5001")});
    ASSERT_TRUE(script.waitForFinished(60000));
    ASSERT_EQ(script.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(script.exitCode(), 0) << script.readAll().toStdString();
}

} // namespace

TEST(FirstRun, TheMachineTheRunScriptPreparesStartsWithoutADialog) {
    ASSERT_NO_FATAL_FAILURE(PrepareAsTheRunScriptDoes(QStringLiteral("ZelvaneCNC")));
    const QString machine =
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/ZelvaneCNCKVD-1/machines/ZelvaneCNC/");
    ASSERT_TRUE(QFile::exists(machine + QStringLiteral("zelvanecnc1.xml")));

    TAppProcess app;
    // Nothing is answered: any dialog of the first start would be cancelled and listed.
    app.Start({}, QString());
    ASSERT_TRUE(app.WaitReady()) << app.Output().toStdString();
    EXPECT_EQ(app.Terminate(), 0) << app.Output().toStdString();
    EXPECT_TRUE(app.DialogTitles().isEmpty()) << app.Dialogs()[0].Content.toStdString();
    EXPECT_TRUE(QFile::exists(machine + QStringLiteral("settings.xml")));
}

TEST(FirstRun, TheStartUpTimeSwitchReportsTheTimeAndNothingElse) {
    const QString programs = MakeSubDir(QStringLiteral("programs"));
    WriteFileBytes(programs + QStringLiteral("/part.ngc"), "(first line)\nG0 X10\nM30\n");
    TAppProcess app;
    app.SetEnvironment(QStringLiteral("ZC_TEST_REPORT_UI"), QString());
    app.SetEnvironment(QStringLiteral("ZC_REPORT_STARTUP_TIME"), QStringLiteral("1"));
    app.Start({QStringLiteral("/user_data_path=") + MakeSubDir(QStringLiteral("data")),
               programs + QStringLiteral("/part.ngc")},
              QStringLiteral("Files Check=Continue;CNC Board Settings=OK"));
    ASSERT_TRUE(app.WaitReady()) << app.Output().toStdString();
    EXPECT_GE(app.StartupMilliseconds(), 0);
    EXPECT_EQ(app.Terminate(), 0) << app.Output().toStdString();
    // No report of the window's services, and no watch of the home page or the editor.
    for (const char* report : {"icons:", "dimmer mode:", "connect button:", "editor first line:"})
        EXPECT_FALSE(app.Output().contains(QLatin1String(report))) << report << "\n"
                                                                   << app.Output().toStdString();
}

TEST(FirstRun, EachMissingFaceIsLoggedOnceWithItsStandIn) {
    TAppProcess app;
    app.Start({QStringLiteral("/user_data_path=") + MakeSubDir(QStringLiteral("data"))},
              QStringLiteral("Files Check=Continue;CNC Board Settings=OK"));
    ASSERT_TRUE(app.WaitReady()) << app.Output().toStdString();
    EXPECT_EQ(app.Terminate(), 0) << app.Output().toStdString();
    // The read-outs' face is in no Debian package: its stand-in is named, once.
    const QString output = app.Output();
    EXPECT_EQ(output.count(QStringLiteral("Fonts: \"Klartext Mono\" is not installed; \"")), 1)
        << output.toStdString();
}
