// The installation step's option that creates a machine's main settings file with the
// program's own writer, as the run script uses it to point a first run at the emulator.

#include "osMRUManager.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFile.h"
#include "osXMLMemento.h"

#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QProcess>

namespace {

// Result of one tool run. ExitCode stays -1 when the tool did not finish within the wait or did
// not exit normally, so such a run matches neither the 0 nor the 2 that the tests expect. Output
// holds the tool's merged output for failure messages.
struct TToolRun {
    int ExitCode = -1;
    QString Output;
};

// Runs the tool at the path the build passes as ZC_INSTALL_SETTINGS_TOOL with the given arguments,
// and waits up to 60000 ms for it to finish.
TToolRun RunTool(const QStringList& Arguments) {
    QProcess tool;
    // With the channels merged, readAll also collects what the tool wrote on standard error, so a
    // failed assertion shows the tool's own complaint.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(ZC_INSTALL_SETTINGS_TOOL), Arguments);
    TToolRun run;
    // exitCode only means something after a normal exit, so a timeout or a crash returns the run
    // with ExitCode -1 and empty output.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = tool.exitCode();
    run.Output = QString::fromUtf8(tool.readAll());
    return run;
}

QString InstallationFile() {
    return zctest::MakeSubDir(QStringLiteral("config")) + QStringLiteral("/installation.ini");
}

} // namespace

TEST(InstallProgramSettings, MissingFileIsWrittenByTheProgramsWriter) {
    const QString file =
        zctest::MakeSubDir(QStringLiteral("data")) + QStringLiteral("/machines/Mill/zelvanecnc1.xml");
    const TToolRun run = RunTool({QStringLiteral("--program-settings=") + file,
                                  QStringLiteral("--board-ip=127.0.0.1:5001"), InstallationFile()});
    // Streaming Output into the message shows the tool's own reason whenever the exit code is not
    // 0.
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();

    const IMementoPtr root = LoadMementoFromFile(file);
    ASSERT_TRUE(root);
    // The root name and the version attribute must be the program's own constants, so that the
    // program's reader takes the file as a current settings file.
    EXPECT_EQ(root->GetName(), QLatin1String(kProgramSettingsRootName));
    QString version;
    EXPECT_TRUE(root->GetString(QStringLiteral("version"), version));
    EXPECT_EQ(version, QLatin1String(kProgramSettingsFileVersion));
    // The desktop writes its own section at the end of the first run.
    EXPECT_FALSE(root->GetChild(QStringLiteral("desktop")));

    TProgramSettings settings;
    ASSERT_TRUE(settings.LoadFromMemento(root));
    EXPECT_EQ(settings.ResourceIP, QStringLiteral("127.0.0.1:5001"));
    // Everything else is the program's default.
    const TProgramSettings defaults;
    // Copying the default address over the loaded one leaves the option's address as the only
    // allowed difference. Both objects are then written out and compared as text, which covers
    // every other setting without listing them.
    settings.ResourceIP = defaults.ResourceIP;
    const IMementoPtr a = CreateMemento(QStringLiteral("a"));
    const IMementoPtr b = CreateMemento(QStringLiteral("a"));
    ASSERT_TRUE(settings.SaveToMemento(a) && defaults.SaveToMemento(b));
    QString textA, textB;
    a->AsPersistable()->SaveToString(textA, 0);
    b->AsPersistable()->SaveToString(textB, 0);
    EXPECT_EQ(textA, textB);

    // An empty recent-files list (its reader answers false for an empty list).
    EXPECT_TRUE(root->GetChild(QStringLiteral("mru")));
    TMRUManager recentFiles;
    // Pushing an entry first shows that loading replaces the list. The empty node written by the
    // tool brings the count down to 0, whatever LoadFromMemento returns.
    recentFiles.Push(QStringLiteral("/tmp/x.ngc"));
    recentFiles.LoadFromMemento(root);
    EXPECT_EQ(recentFiles.Count(), 0);
}

TEST(InstallProgramSettings, AnExistingFileIsLeftAlone) {
    const QString file = zctest::WriteFileText(zctest::MakeSubDir(QStringLiteral("machine")) +
                                                   QStringLiteral("/zelvanecnc1.xml"),
                                               QStringLiteral("<?xml version=\"1.0\"?>\n<zelvane_cnc/>\n"));
    // A byte-for-byte comparison catches even a rewrite with equal content. The expected exit code
    // of 0 shows that an existing file is not an error.
    const QByteArray before = zctest::ReadFileBytes(file);
    const TToolRun run = RunTool({QStringLiteral("--program-settings=") + file,
                                  QStringLiteral("--board-ip=127.0.0.1:5001"), InstallationFile()});
    EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    EXPECT_EQ(zctest::ReadFileBytes(file), before);
}

TEST(InstallProgramSettings, WithoutAnAddressTheBoardStaysAtTheDefault) {
    const QString file = zctest::MakeSubDir(QStringLiteral("machine")) + QStringLiteral("/zelvanecnc1.xml");
    // Without --board-ip the tool still writes the file, and the address in it is the one a fresh
    // TProgramSettings holds.
    const TToolRun run = RunTool({QStringLiteral("--program-settings=") + file, InstallationFile()});
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    TProgramSettings settings;
    ASSERT_TRUE(settings.LoadFromMemento(LoadMementoFromFile(file)));
    EXPECT_EQ(settings.ResourceIP, TProgramSettings().ResourceIP);
}

// The machine scripts/run sets up is jogged from the work pages' jog panel.
TEST(InstallProgramSettings, JogWithKeyboardOffersTheJogPanel) {
    const QString file = zctest::MakeSubDir(QStringLiteral("jog")) + QStringLiteral("/zelvanecnc1.xml");
    const TToolRun run =
        RunTool({QStringLiteral("--program-settings=") + file, QStringLiteral("--board-ip=127.0.0.1:5001"),
                 QStringLiteral("--jog-with-keyboard"), InstallationFile()});
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    TProgramSettings settings;
    ASSERT_TRUE(settings.LoadFromMemento(LoadMementoFromFile(file)));
    EXPECT_TRUE(settings.EnableJogWithKeyboard);
    EXPECT_EQ(settings.ResourceIP, QStringLiteral("127.0.0.1:5001"));
    // This shows that the true value read from the file came from the option and not from the
    // default.
    EXPECT_FALSE(TProgramSettings().EnableJogWithKeyboard) << "only the option turns it on";
}

// A refused command line writes nothing, not even the installation file.
TEST(InstallProgramSettings, BadCommandLinesAreRefused) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("refused"));
    const QString file = folder + QStringLiteral("/zelvanecnc1.xml");
    const QString settingsOption = QStringLiteral("--program-settings=") + file;
    // The first six cases break the address: a host name, a missing, zero, too large or signed
    // port, and a three-part address. The last three have no settings path, have an empty one, or
    // pass the jog option alone.
    const QStringList cases[] = {
        {settingsOption, QStringLiteral("--board-ip=localhost:5001")},
        {settingsOption, QStringLiteral("--board-ip=127.0.0.1:")},
        {settingsOption, QStringLiteral("--board-ip=127.0.0.1:0")},
        {settingsOption, QStringLiteral("--board-ip=127.0.0.1:65536")},
        {settingsOption, QStringLiteral("--board-ip=127.0.0.1:+50")},
        {settingsOption, QStringLiteral("--board-ip=127.0.1:5001")},
        {QStringLiteral("--board-ip=127.0.0.1:5001")},
        {QStringLiteral("--program-settings=")},
        {QStringLiteral("--jog-with-keyboard")},
    };
    for (const QStringList& c : cases) {
        SCOPED_TRACE(c.join(QLatin1Char(' ')).toStdString());
        // The installation file lies in the same folder as the settings file, so each case can
        // check that neither file was created.
        const QString installation = folder + QStringLiteral("/installation.ini");
        const TToolRun run = RunTool(c + QStringList{installation});
        // Exit code 2 marks a refused command line, as distinct from 0 for a normal run and -1 for
        // a run that did not finish.
        EXPECT_EQ(run.ExitCode, 2) << run.Output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_FALSE(QFileInfo::exists(installation));
    }
}
