// The program started as a child process: folders and files, single instance, the
// refused starts, the monitor check and the "Files Check" choice.

#include "AppProcess.h"
#include "ZcTestEnv.h"

#include "osControllerSettings.h"
#include "osIMemento.h"
#include "osInstallationSettings.h"
#include "osInstanceLock.h"
#include "osXMLMemento.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <signal.h>

using namespace zctest;

namespace {

// Answers for the dialogs a start may show, as "title=button" pairs split by ';': the "Files
// Check" question about damaged files and the board settings notice a new machine gets.
const QString kDefaultAnswers = QStringLiteral("Files Check=Continue;CNC Board Settings=OK");

// The trailing slash lets callers append file names directly: data root "/t/data" and machine "M"
// give "/t/data/ZelvaneCNCKVD-1/machines/M/".
QString MachineFolder(const QString& dataRoot, const QString& machine) {
    return dataRoot + QStringLiteral("/ZelvaneCNCKVD-1/machines/") + machine + QLatin1Char('/');
}

// The two switches every start here passes; a test appends extra switches to this list with "+".
QStringList Args(const QString& dataRoot, const QString& machine) {
    return {QStringLiteral("/user_data_path=") + dataRoot, QStringLiteral("/machine=") + machine};
}

// The main settings file as the program writes it.
void ExpectMainSettingsFile(const QString& machineFolder) {
    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
    // after a missing file with this failure recorded.
    IMementoPtr root = LoadMementoFromFile(machineFolder + QStringLiteral("zelvanecnc1.xml"));
    ASSERT_TRUE(root) << "zelvanecnc1.xml missing or unreadable";
    EXPECT_EQ(root->GetName(), QStringLiteral("zelvane_cnc"));
    QString version;
    EXPECT_TRUE(root->GetString(QStringLiteral("version"), version));
    EXPECT_EQ(version, QStringLiteral("1.0.1"));
    QStringList children;
    for (const IMementoPtr& child : root->GetChildren()) {
        // The parsed tree also holds the text between elements as children named with '#', so only
        // real elements enter the order check below.
        if (!child->GetName().startsWith(QLatin1Char('#'))) // text between elements
            children << child->GetName();
    }
    // The three top elements must appear exactly in this order, with nothing else between them.
    EXPECT_EQ(children, (QStringList{QStringLiteral("program_settings"), QStringLiteral("mru"),
                                     QStringLiteral("desktop")}));
    // The raw bytes are checked for the XML declaration, which the parsed tree does not show.
    EXPECT_TRUE(ReadFileBytes(machineFolder + QStringLiteral("zelvanecnc1.xml")).startsWith("<?xml"));
}

void ExpectBoardSettingsFile(const QString& fileName) {
    // Only that the file parses as board settings is checked, not its values.
    TControllerSettings settings;
    EXPECT_TRUE(settings.ReadSettingsFile(fileName)) << fileName.toStdString();
}

// A runtime folder as the session makes it (Qt takes any other for none).
QString MakeRuntimeFolder(const QString& name) {
    // The permissions are set to owner read, write and execute only, which is the form the comment
    // above refers to.
    const QString path = MakeSubDir(name);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// The main settings file is missing while the program runs and appears only after the orderly end,
// so a start that dies early leaves no main file behind.
TEST(ProgramStart, EmptyFolderCreatesTreeRunsAndStopsInOrderOnSigterm) {
    const QString data = MakeSubDir(QStringLiteral("data"));
    const QString machine = MachineFolder(data, QStringLiteral("M"));
    {
        // The inner scope ends this process object before the main settings file is inspected.
        TAppProcess app;
        app.Start(Args(data, QStringLiteral("M")), kDefaultAnswers);
        ASSERT_TRUE(app.WaitReady()) << app.Output().toStdString();
        // A new machine: its files are created without a question.
        EXPECT_EQ(app.DialogTitles(), (QStringList{QStringLiteral("CNC Board Settings")}));

        // The empty name checks the machine folder itself, the others its subfolders.
        for (const char* sub : {"", "backup", "customize", "macros", "media", "run", "vm"})
            EXPECT_TRUE(QFileInfo(machine + QLatin1String(sub)).isDir()) << sub;
        EXPECT_TRUE(QFileInfo(data + QStringLiteral("/ZelvaneCNCKVD-1/samples")).isDir());
        // The board settings are written at "Continue", the main settings at the end.
        ExpectBoardSettingsFile(machine + QStringLiteral("settings.xml"));
        ExpectBoardSettingsFile(machine + QStringLiteral("backup/settings.xml"));
        for (const char* name : {"zelvanecnc1.ini", "zelvanecnc1.ctf", "zelvanecnc1.cpf"}) {
            EXPECT_TRUE(QFile::exists(machine + QLatin1String(name))) << name;
            EXPECT_TRUE(QFile::exists(machine + QStringLiteral("backup/") + QLatin1String(name))) << name;
        }
        // Checked while the program still runs: the main settings file is written only at
        // shut-down, so it must not exist yet.
        EXPECT_FALSE(QFile::exists(machine + QStringLiteral("zelvanecnc1.xml")));

        EXPECT_EQ(app.Terminate(), 0) << app.Output().toStdString();
        // Informational only; the start-up time is printed, never asserted.
        std::printf("start-up to the first event loop turn: %d ms\n", app.StartupMilliseconds());
    }
    ExpectMainSettingsFile(machine);
    ExpectBoardSettingsFile(machine + QStringLiteral("settings.xml"));

    // The files written are read again without any question; SIGINT ends it as well.
    TAppProcess again;
    // No answers are given, so the second start must show no dialog at all.
    again.Start(Args(data, QStringLiteral("M")), QString());
    ASSERT_TRUE(again.WaitReady()) << again.Output().toStdString();
    EXPECT_TRUE(again.Dialogs().empty()) << again.DialogTitles().join(',').toStdString();
    // It runs itself again with the allocator's huge pages asked for (the same process).
    QFile environment(QStringLiteral("/proc/%1/environ").arg(again.ProcessId()));
    ASSERT_TRUE(environment.open(QIODevice::ReadOnly));
    const QList<QByteArray> variables = environment.readAll().split('\0');
    const auto tunables = std::find_if(variables.begin(), variables.end(),
                                       [](const QByteArray& v) { return v.startsWith("GLIBC_TUNABLES="); });
    ASSERT_NE(tunables, variables.end());
    EXPECT_TRUE(tunables->contains("glibc.malloc.hugetlb=1")) << tunables->toStdString();
    // Exit code 0 after SIGINT means the orderly end ran, which the main settings check after it
    // confirms.
    EXPECT_EQ(again.SignalAndWait(SIGINT), 0) << again.Output().toStdString();
    ExpectMainSettingsFile(machine);
}

TEST(ProgramStart, SecondInstanceOfTheSameMachineIsRefusedAnotherMachineRuns) {
    const QString data = MakeSubDir(QStringLiteral("data"));
    TAppProcess first;
    first.Start(Args(data, QStringLiteral("M")), kDefaultAnswers);
    ASSERT_TRUE(first.WaitReady()) << first.Output().toStdString();
    // Snapshot of the running first instance's files, keyed by name relative to the machine
    // folder, to prove the refused start changed none of them.
    const auto before = SnapshotFiles(MachineFolder(data, QStringLiteral("M")));

    TAppProcess second;
    second.Start(Args(data, QStringLiteral("M")), QString());
    // A refused start ends with exit code 1 after its single dialog.
    EXPECT_EQ(second.WaitExit(), 1) << second.Output().toStdString();
    const auto dialogs = second.Dialogs();
    ASSERT_EQ(dialogs.size(), 1u) << second.DialogTitles().join(',').toStdString();
    EXPECT_EQ(dialogs[0].Title, QStringLiteral("Application already running"));
    EXPECT_EQ(dialogs[0].Content, QStringLiteral("Instance of this application is already running !"));
    // The refused instance ran no shut-down step: the main files are untouched.
    const auto after = SnapshotFiles(MachineFolder(data, QStringLiteral("M")));
    EXPECT_EQ(after.at(QStringLiteral("settings.xml")), before.at(QStringLiteral("settings.xml")));
    // The first instance still runs, so the main file must still be absent; the refused one must
    // not have written it either.
    EXPECT_EQ(after.count(QStringLiteral("zelvanecnc1.xml")), 0u);

    // A different machine under the same data root is not blocked: the single-instance rule is per
    // machine folder.
    TAppProcess other;
    other.Start(Args(data, QStringLiteral("N")), kDefaultAnswers);
    EXPECT_TRUE(other.WaitReady()) << other.Output().toStdString();
    EXPECT_EQ(other.Terminate(), 0);
    EXPECT_EQ(first.Terminate(), 0);
}

TEST(ProgramStart, LockOfAKilledInstanceIsTakenOver) {
    const QString data = MakeSubDir(QStringLiteral("data"));
    {
        // This instance is killed, so none of its shut-down steps run and its lock is left as it
        // was.
        TAppProcess crashed;
        crashed.Start(Args(data, QStringLiteral("M")), kDefaultAnswers);
        ASSERT_TRUE(crashed.WaitReady()) << crashed.Output().toStdString();
        EXPECT_EQ(crashed.SignalAndWait(SIGKILL), -1000); // no orderly end
    }
    TAppProcess next;
    next.Start(Args(data, QStringLiteral("M")), kDefaultAnswers);
    ASSERT_TRUE(next.WaitReady()) << next.Output().toStdString();
    // Only the board settings notice appears, and no "Application already running", so the
    // leftover lock did not block this start.
    EXPECT_EQ(next.DialogTitles(), QStringList{QStringLiteral("CNC Board Settings")});
    EXPECT_EQ(next.Terminate(), 0);
}

// A machine folder that cannot hold the lock file (read-only): the lock on the folder
// itself still keeps a second program off the machine, whatever runtime folder each
// program was given (another session, a service, none at all).
TEST(ProgramStart, AMachineFolderWithoutALockFileStillAllowsOneInstanceOnly) {
    const QString data = MakeSubDir(QStringLiteral("data"));
    const QString machine = MachineFolder(data, QStringLiteral("M"));
    {
        TAppProcess setup;
        setup.Start(Args(data, QStringLiteral("M")), kDefaultAnswers);
        ASSERT_TRUE(setup.WaitReady()) << setup.Output().toStdString();
        ASSERT_EQ(setup.Terminate(), 0);
    }
    // A folder of the lock file's name takes its place, so the lock file can neither be created
    // nor opened as a file.
    const QString lockFile = TInstanceLock::LockFileName(machine);
    ASSERT_TRUE(QFile::remove(lockFile));
    ASSERT_TRUE(QDir().mkpath(lockFile));

    TAppProcess first;
    // The first instance gets its own runtime folder; the seconds below get none or a different
    // one.
    first.SetEnvironment(QStringLiteral("XDG_RUNTIME_DIR"),
                         MakeRuntimeFolder(QStringLiteral("runtime-first")));
    first.Start(Args(data, QStringLiteral("M")), QString());
    ASSERT_TRUE(first.WaitReady()) << first.Output().toStdString();
    // The empty string is the "none at all" case of the comment above, the new folder the "another
    // session" case.
    for (const QString& runtime : {QString(), MakeRuntimeFolder(QStringLiteral("runtime-second"))}) {
        SCOPED_TRACE(runtime.isEmpty() ? "no runtime folder" : "another runtime folder");
        TAppProcess second;
        second.SetEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        second.Start(Args(data, QStringLiteral("M")), QString());
        // Both variants are refused with exit code 1 and the single "Application already running"
        // dialog.
        EXPECT_EQ(second.WaitExit(), 1) << second.Output().toStdString();
        EXPECT_EQ(second.DialogTitles(), QStringList{QStringLiteral("Application already running")});
    }
    EXPECT_EQ(first.Terminate(), 0);
}

// A stop by signal while the settings cannot be written (a read-only folder, a full
// disk): whoever sent it (a service manager) is not kept waiting for an operator's OK;
// the failures go to the log and stderr, and every dialog is left to the screen as in a
// run nobody watches.
TEST(ProgramStart, AStopBySignalNeverWaitsForTheOperator) {
    const QString data = MakeSubDir(QStringLiteral("data"));
    const QString machine = MachineFolder(data, QStringLiteral("M"));
    {
        TAppProcess setup;
        setup.Start(Args(data, QStringLiteral("M")), kDefaultAnswers);
        ASSERT_TRUE(setup.WaitReady()) << setup.Output().toStdString();
        ASSERT_EQ(setup.Terminate(), 0);
    }
    // The two files the orderly end writes; each round below replaces both with folders to make
    // their writing fail.
    const QStringList files = {machine + QStringLiteral("zelvanecnc1.xml"),
                               machine + QStringLiteral("settings.xml")};
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        TAppProcess app;
        // With this variable set to "show", the output must carry the "not shown: the program is
        // stopping" note checked at the end of each round.
        app.SetEnvironment(QStringLiteral("ZC_TEST_DIALOG_OTHERS"), QStringLiteral("show"));
        app.Start(Args(data, QStringLiteral("M")), QString());
        ASSERT_TRUE(app.WaitReady()) << app.Output().toStdString();
        // Neither settings file can be replaced now: a folder stands in its place.
        std::map<QString, QByteArray> before;
        for (const QString& file : files) {
            before[file] = ReadFileBytes(file);
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QDir().mkpath(file));
        }
        // Exit code 0 within 20 seconds although both writes fail: the stop completes instead of
        // waiting on a dialog.
        EXPECT_EQ(app.SignalAndWait(signal, 20000), 0) << app.Output().toStdString();
        // One "Settings not saved" dialog per failed file, two in all.
        EXPECT_EQ(app.DialogTitles(),
                  (QStringList{QStringLiteral("Settings not saved"), QStringLiteral("Settings not saved")}));
        for (const QString& file : files) {
            EXPECT_TRUE(app.Output().contains(QStringLiteral("writing %1 failed").arg(file)))
                << app.Output().toStdString();
            // The folder is removed and the old bytes written back, so the next round and the data
            // root start as before.
            ASSERT_TRUE(QDir().rmdir(file));
            WriteFileBytes(file, before[file]);
        }
        EXPECT_TRUE(app.Output().contains(QStringLiteral("(not shown: the program is stopping)")));
    }
}

TEST(ProgramStart, MissingDataRootEndsWithItsMessageAndCreatesNothing) {
    const QString data = MakeSubDir(QStringLiteral("data"));
    // A data root below the scratch folder that does not exist; the program must neither use nor
    // create it.
    const QString missing = data + QStringLiteral("/not-there");
    TAppProcess app;
    app.Start(Args(missing, QStringLiteral("M")), kDefaultAnswers);
    EXPECT_EQ(app.WaitExit(), 1) << app.Output().toStdString();
    const auto dialogs = app.Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Title, QStringLiteral("Directory finding error"));
    EXPECT_EQ(dialogs[0].Content, QStringLiteral("Could not find user documents folder location"));
    EXPECT_FALSE(QFileInfo::exists(missing));
    // Nothing at all is created under the scratch folder, nor a program folder in the data home.
    EXPECT_TRUE(SnapshotFiles(data).empty());
    EXPECT_FALSE(
        QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/ZelvaneCNCKVD-1")));
}

TEST(ProgramStart, NoFullHDMonitorShowsItsMessageAndEndsInOrder) {
    // Screen is the virtual display passed as the third Start argument, as width x height x depth;
    // empty keeps the default. Extra holds switches added to the usual two.
    const struct {
        const char* Name;
        QString Screen;
        QStringList Extra;
    } cases[] = {
        {"a 1280 x 1024 screen", QStringLiteral("1280x1024x24"), {}},
        {"the requested monitor does not exist", QString(), {QStringLiteral("/use_monitor=1")}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The pre-increment gives "data1", "data2", so every case starts from its own empty
        // folder.
        const QString data = MakeSubDir(QStringLiteral("data%1").arg(++run));
        const QString machine = MachineFolder(data, QStringLiteral("M"));
        // Held by pointer so the one retry below can replace the process object with a fresh one.
        auto app = std::make_unique<TAppProcess>();
        app->Start(Args(data, QStringLiteral("M")) + c.Extra, kDefaultAnswers, c.Screen);
        int code = app->WaitExit();
        // A retry happens at most once and only for this virtual server error; any other non-zero
        // exit fails the case.
        if (code != 0 && app->Output().contains(QStringLiteral("xvfb-run: error"))) {
            // Two virtual servers started at once may pick the same display: once more.
            app = std::make_unique<TAppProcess>();
            app->Start(Args(data, QStringLiteral("M")) + c.Extra, kDefaultAnswers, c.Screen);
            code = app->WaitExit();
        }
        EXPECT_EQ(code, 0) << app->Output().toStdString();
        // The monitor message comes first, then the new machine's notice; with exit code 0 and
        // both settings files written, the run ended in order rather than aborting.
        EXPECT_EQ(app->DialogTitles(),
                  (QStringList{QStringLiteral("Important Message"), QStringLiteral("CNC Board Settings")}));
        const auto dialogs = app->Dialogs();
        ASSERT_EQ(dialogs.size(), 2u);
        EXPECT_EQ(
            dialogs[0].Content,
            QStringLiteral("This application is made to work with a FullHD monitor in Landscape mode ONLY!"));
        ExpectMainSettingsFile(machine);
        ExpectBoardSettingsFile(machine + QStringLiteral("settings.xml"));
    }
}

TEST(ProgramStart, FilesCheckAbortKeepsEveryFileContinueWritesDefaults) {
    // "broken" is cut off inside an element, so it does not parse; "foreignMain" parses but has a
    // root other than "zelvane_cnc".
    const QByteArray broken = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<controller_settings_root><broken";
    const QByteArray foreignMain = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings/>\n";
    const struct {
        const char* Name;
        bool WithBackup;
        const char* Answer;
    } cases[] = {
        {"broken backup, Abort", true, "Abort"},
        {"no backup, Abort", false, "Abort"},
        {"broken backup, Continue", true, "Continue"},
        {"no backup, Continue", false, "Continue"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString data = MakeSubDir(QStringLiteral("data%1").arg(++run));
        const QString machine = MachineFolder(data, QStringLiteral("M"));
        WriteFileBytes(machine + QStringLiteral("settings.xml"), broken);
        if (c.WithBackup)
            WriteFileBytes(machine + QStringLiteral("backup/settings.xml"), broken);
        WriteFileBytes(machine + QStringLiteral("zelvanecnc1.xml"), foreignMain);
        // The whole data root is captured to prove that Abort changes nothing except the log.
        const auto before = SnapshotFiles(data);

        TAppProcess app;
        app.Start(Args(data, QStringLiteral("M")), QStringLiteral("Files Check=") + QLatin1String(c.Answer) +
                                                       QStringLiteral(";CNC Board Settings=OK"));
        if (QLatin1String(c.Answer) == QLatin1String("Abort")) {
            // Abort ends the start with exit code 1 after the single "Files Check" question.
            EXPECT_EQ(app.WaitExit(), 1) << app.Output().toStdString();
            EXPECT_EQ(app.DialogTitles(), QStringList{QStringLiteral("Files Check")});
            // The log of what happened is the one file the abort leaves.
            auto after = SnapshotFiles(data);
            const QString log = QStringLiteral("ZelvaneCNCKVD-1/machines/M/log/zelvanecnc.log");
            // erase returns 1 only if the log was there, so the abort must have written it.
            EXPECT_EQ(after.erase(log), 1u);
            EXPECT_EQ(after, before);
        } else {
            ASSERT_TRUE(app.WaitReady()) << app.Output().toStdString();
            // The files that were never there are created and told of once.
            EXPECT_EQ(app.DialogTitles(),
                      (QStringList{QStringLiteral("Files Check"), QStringLiteral("Machine Files"),
                                   QStringLiteral("CNC Board Settings")}));
            const auto dialogs = app.Dialogs();
            ASSERT_EQ(dialogs.size(), 3u);
            // The question lists exactly one " - " item, the board settings, in both the
            // broken-backup and the missing-backup case.
            EXPECT_EQ(dialogs[0].Content.count(QStringLiteral(" - ")), 1) << dialogs[0].Content.toStdString();
            EXPECT_TRUE(dialogs[0].Content.contains(QStringLiteral(" - Board Settings")));
            // The foreign program settings file is kept aside.
            EXPECT_EQ(QDir(machine).entryList({QStringLiteral("zelvanecnc1.xml.damaged-*")}).size(), 1);
            ExpectBoardSettingsFile(machine + QStringLiteral("settings.xml"));
            ExpectBoardSettingsFile(machine + QStringLiteral("backup/settings.xml"));
            EXPECT_EQ(app.Terminate(), 0);
            // After the orderly end the main file is a proper one again, replacing the foreign
            // content set aside at start.
            ExpectMainSettingsFile(machine);
        }
    }
}

TEST(ProgramStart, MissingOrInvalidInstallationSettingsEndTheStart) {
    const struct {
        const char* Name;
        QByteArray Content; // empty: no file
    } cases[] = {
        {"missing", QByteArray()},
        {"no factory passwords", "[access_levels]\nl2_password=\n"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString data = MakeSubDir(QStringLiteral("data%1").arg(++run));
        TAppProcess app;
        const QString file = TInstallationSettings::DefaultFileName();
        // The file must exist before each case; a failed removal stops the test.
        ASSERT_TRUE(QFile::remove(file));
        if (!c.Content.isEmpty())
            WriteFileBytes(file, c.Content);
        app.Start(Args(data, QStringLiteral("M")), kDefaultAnswers);
        EXPECT_EQ(app.WaitExit(), 1) << app.Output().toStdString();
        const auto dialogs = app.Dialogs();
        ASSERT_EQ(dialogs.size(), 1u);
        // A single error dialog whose text names the installation file's path.
        EXPECT_EQ(dialogs[0].Kind, QStringLiteral("error"));
        EXPECT_TRUE(dialogs[0].Content.contains(file)) << dialogs[0].Content.toStdString();
        // The start ends before writing anything under the data root.
        EXPECT_TRUE(SnapshotFiles(data).empty());
    }
}
