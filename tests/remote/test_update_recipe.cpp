// The README's recipe for publishing an update, end to end: a key pair from the signing
// tool, the program given that public key (as the build takes it) and the update URL, a
// package whose control file is the README's example, filled in and signed by the tool,
// served on loopback, installed through the wizard's dialog, and the restart into the new
// program, a real process started from the program folder that confirms itself.

#include "osUpdateInstaller.h"
#include "osUpdateManager.h"
#include "osWebUpdateWizardView.h"
#include "UpdateFixture.h"
#include "UpdateSignTool.h"
#include "ZcShippedStyle.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <signal.h>

using namespace zctest;

namespace {

// The README's control file with a version above this program's.
QByteArray ReadmeControlFile(const QString& Version) {
    return QStringLiteral("<?xml version=\"1.0\"?>\n"
                          "<zelvane_update format=\"1\">\n"
                          "  <version number=\"%1\" date=\"2027-03-04\"/>\n"
                          "  <description>What changed</description>\n"
                          "  <file name=\"zelvanecnc\" url=\"files/zelvanecnc\" mandatory=\"1\"/>\n"
                          "</zelvane_update>\n")
        .arg(Version)
        .toUtf8();
}

QString NextMajorVersion() {
    return QStringLiteral("%1.0.0").arg(ProgramVersionText().section(QLatin1Char('.'), 0, 0).toInt() + 1);
}

TWizardPage PageOf(const TWebUpdateWizardView& View) {
    return static_cast<TWizardPage>(View.Pages()->currentIndex());
}

} // namespace

TEST(UpdateRecipe, KeySignServeInstallAndRestartIntoTheNewProgram) {
    // Once: the key pair; the public key goes into the build, the secret one stays out.
    const QString publish = MakeSubDir(QStringLiteral("publish"));
    const QString pub = publish + QStringLiteral("/update.pub"),
                  sec = publish + QStringLiteral("/update.sec");
    QString output;
    ASSERT_EQ(RunUpdateSignTool({QStringLiteral("--make-key"), pub, sec}, &output), 0)
        << output.toStdString();
    const QByteArray key = UpdatePublicKeyFromText(ReadFileBytes(pub));
    ASSERT_EQ(key.size(), 32) << "the key file is what the build takes";

    // The package: the new program (executable, as built) and the README's control file.
    const QString newProgram = publish + QStringLiteral("/files/zelvanecnc");
    ASSERT_TRUE(QDir().mkpath(publish + QStringLiteral("/files")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZC_UPDATE_STANDIN), newProgram));
    ASSERT_TRUE(QFileInfo(newProgram).isExecutable());
    const QString control =
        WriteFileBytes(publish + QStringLiteral("/zelvane.inf"), ReadmeControlFile(NextMajorVersion()));
    ASSERT_EQ(RunUpdateSignTool({sec, control}, &output), 0) << output.toStdString();

    // Published at the update URL.
    THttpFixture http;
    const QString folder = QStringLiteral("/zelvanecnc");
    for (const char* name : {"zelvane.inf", "zelvane.inf.sig", "files/zelvanecnc"})
        http.Put(folder + QLatin1Char('/') + QLatin1String(name),
                 ReadFileBytes(publish + QLatin1Char('/') + QLatin1String(name)));

    // The installed program, built with the key and the URL.
    const QString programFolder = MakeSubDir(QStringLiteral("program"));
    const QString program = programFolder + QStringLiteral("/zelvanecnc");
    WriteFileBytes(program, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto manager = MakeConfiguredUpdateManager(programFolder, http.BaseUrl() + folder);
    manager->Engine().SetPublicKey(key);
    int restarts = 0;
    manager->Engine().SetRestartRequest([&] { ++restarts; });

    // The operator's check for updates: the wizard, page by page, to "Restart".
    QString versionText;
    QStringList lines;
    manager->SetWizardRunner([&](IUpdateEngine& Engine) {
        TWebUpdateWizardView view(Engine);
        view.show();
        // Each page's buttons at a finger's size.
        const auto reached = [&](TWizardPage Page, QPushButton* Button) {
            const bool there = WaitUntil([&] { return PageOf(view) == Page && Button->isEnabled(); }, 20000);
            EXPECT_EQ(SmallButtons(&view), "") << Page;
            return there;
        };
        EXPECT_EQ(SmallButtons(&view), "") << "welcome";
        ASSERT_NO_FATAL_FAILURE(Tap(view.StartButton()));
        ASSERT_TRUE(reached(wzpVersion, view.ControlButton()));
        versionText = view.VersionInfoLabel()->text();
        ASSERT_NO_FATAL_FAILURE(Tap(view.ControlButton()));
        ASSERT_TRUE(reached(wzpFiles, view.FilesButton())) << PageOf(view);
        for (int i = 0; i < view.CheckListBox1()->count(); ++i)
            lines << view.CheckListBox1()->item(i)->text();
        ASSERT_NO_FATAL_FAILURE(Tap(view.FilesButton()));
        ASSERT_TRUE(reached(wzpCompleted, view.RestartButton())) << PageOf(view);
        ASSERT_NO_FATAL_FAILURE(Tap(view.RestartButton()));
    });
    manager->CheckForUpdate(true);
    EXPECT_TRUE(
        versionText.startsWith(QStringLiteral("New version found :\nCurrent version : %1\nNew version : %2")
                                   .arg(ProgramVersionText(), NextMajorVersion())))
        << versionText.toStdString();
    EXPECT_EQ(lines, QStringList{QStringLiteral("Application")});
    ASSERT_EQ(restarts, 1);

    // Installed as published, still a program.
    EXPECT_EQ(ReadFileBytes(program), ReadFileBytes(newProgram));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    TUpdateInstaller installer(programFolder);
    ASSERT_EQ(installer.JournalState(), QStringLiteral("installed"));

    // The restart as the old program makes it after its window closed: the new one is
    // started from the program folder and marks that it runs.
    TUpdateRestartSeams seams =
        ProcessUpdateRestartSeams(program, {programFolder, QStringLiteral("confirms")});
    int64_t started = 0;
    const auto start = seams.Start;
    seams.Start = [&] { return started = start(); };
    EXPECT_EQ(SuperviseUpdateRestart(installer, seams), uprrConfirmed);
    EXPECT_GT(started, 0) << "the installed program could not be started";
    EXPECT_EQ(installer.JournalState(), QStringLiteral("started"));
    EXPECT_FALSE(TakeUpdateRestoredNotice(programFolder));
    if (started > 0)
        seams.Kill(started);
}
