// The central manager in-process: folders, creation order with "Files Check", the
// cycle timer and the detach step.

#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"

#include "osCNCManager.h"
#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osInstanceLock.h"
#include "osMessagesManager.h"
#include "osMRUManager.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osStartup.h"
#include "osSysUtils.h"
#include "osTargetKavroAccess.h"
#include "osTCPBin01.h"
#include "osUnitsUtils.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>

#include <BsServer.h>
#include <clocale>
#include <cstdio>

namespace {

// Sets the process-wide command-line arguments that the manager reads, and clears them again on
// scope exit so a later test does not inherit a /user_data_path or /machine. Each test declares it
// before its manager, so the arguments outlive the manager that reads them.
struct ArgsGuard {
    explicit ArgsGuard(const QStringList& args) { SetCommandLineArguments(args); }
    ~ArgsGuard() { SetCommandLineArguments(QStringList()); }
};

// Warnings of the manager's log category while it lives (any thread).
class TManagerWarnings {
public:
    // Only one collector may live at a time: the handler reaches it through the single static
    // pointer, so a nested collector would take over and then null the pointer for the outer one.
    // The previous handler is kept so the destructor can put it back.
    TManagerWarnings() {
        gCurrent = this;
        FPrevious = qInstallMessageHandler(&Handler);
    }
    // The handler is uninstalled before the pointer is cleared, so the handler never runs after
    // the pointer has been nulled.
    ~TManagerWarnings() {
        qInstallMessageHandler(FPrevious);
        gCurrent = nullptr;
    }
    // Returns a copy taken under the lock, because the manager's threads may still append while
    // the test reads.
    QStringList Lines() const {
        QMutexLocker lock(&FLock);
        return FLines;
    }

private:
    // Only warnings of the "zc.manager" category are kept. Every other message is dropped, not
    // passed on to the previous handler, while a collector is installed. The null check on the
    // category guards the QLatin1String comparison.
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && context.category && QLatin1String(context.category) == "zc.manager") {
            QMutexLocker lock(&gCurrent->FLock);
            gCurrent->FLines << text;
        }
    }
    // An inline static gives one definition without a separate out-of-class line.
    static inline TManagerWarnings* gCurrent = nullptr;
    QtMessageHandler FPrevious = nullptr;
    // Mutable so that the const Lines() can lock it.
    mutable QMutex FLock;
    QStringList FLines;
};

// What a power cut or a disk fault may leave in any file: no text, no XML.
const QByteArray kDamaged("damaged\x01\0\x8f", 10);

// The subfolders every machine folder must have. The empty first entry makes the loop check the
// machine folder itself, since MachinePath() + "" is that folder.
const QStringList kMachineFolders = {QString(),
                                     QStringLiteral("backup/"),
                                     QStringLiteral("customize/"),
                                     QStringLiteral("macros/"),
                                     QStringLiteral("media/"),
                                     QStringLiteral("run/"),
                                     QStringLiteral("vm/")};

} // namespace

TEST(CentralManager, DefaultFoldersOnAFreshAccount) {
    // A fresh account: the per-user data folder does not exist yet.
    const QString dataHome = zctest::DataDir() + QStringLiteral("/fresh/share");
    // With no /user_data_path argument the expected root below is built from this variable, so the
    // test holds only if the manager's default data location follows XDG_DATA_HOME. The folder
    // does not exist yet, so the manager must create the whole chain.
    qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
    // An empty argument list means no data path and no machine name are given, so the machine name
    // falls back to the default checked below.
    ArgsGuard args({});
    TCNCManager manager;
    ASSERT_TRUE(manager.InitAndCheckPaths());
    const QString root = dataHome + QStringLiteral("/ZelvaneCNCKVD-1/");
    EXPECT_EQ(manager.UserDataPath(), root);
    EXPECT_EQ(manager.Machine(), QStringLiteral("ZelvaneCNC"));
    EXPECT_EQ(manager.MachinePath(), root + QStringLiteral("machines/ZelvaneCNC/"));
    EXPECT_EQ(manager.MachineVmPath(), manager.MachinePath() + QStringLiteral("vm/"));
    EXPECT_EQ(manager.SamplesPath(), root + QStringLiteral("samples"));
    // Each subfolder must exist after InitAndCheckPaths alone, with no module started yet.
    for (const QString& sub : kMachineFolders)
        EXPECT_TRUE(QFileInfo(manager.MachinePath() + sub).isDir()) << sub.toStdString();
    EXPECT_TRUE(QFileInfo(manager.SamplesPath()).isDir());
    // The interface hands out the same folders.
    const ICNCManager* intf = &manager;
    // Calls through the ICNCManager pointer to check that the interface's methods return the same
    // paths as the concrete class.
    EXPECT_EQ(intf->MachineRunPath(), manager.MachineRunPath());
    EXPECT_EQ(intf->MachineCustomizePath(), manager.MachineCustomizePath());
}

TEST(CentralManager, MachineFolderThatCannotBeCreatedIsReported) {
    const QString data = zctest::MakeSubDir(QStringLiteral("data"));
    // A file where the machines folder should be.
    QDir().mkpath(data + QStringLiteral("/ZelvaneCNCKVD-1"));
    // A plain file at the machines path makes the folder creation fail, because no directory can
    // be made where a file already stands.
    QFile blocker(data + QStringLiteral("/ZelvaneCNCKVD-1/machines"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ArgsGuard args({QStringLiteral("/user_data_path=") + data});
    zctest::TDialogSeam seam;
    // The seam answers the expected dialog with button 0 and records every request, so the count
    // below also proves there was no second dialog.
    seam.Expect(0, QStringLiteral("Directory creation error"));
    // Built before the manager so warnings from its initialisation are caught. It is also
    // destroyed after the manager, which leaves the handler in place through the manager's
    // teardown.
    TManagerWarnings warnings;
    TCNCManager manager;
    EXPECT_FALSE(manager.InitAndCheckPaths());
    ASSERT_EQ(seam.Asked().size(), 1u);
    // The dialog text is fixed and carries no path. The path appears only in the log line checked
    // next.
    EXPECT_EQ(seam.Asked()[0].Content, QStringLiteral("Impossible to create machine directory"));
    // The developer's log names the step and the folder that the dialog leaves out.
    ASSERT_EQ(warnings.Lines().size(), 1);
    EXPECT_TRUE(warnings.Lines()[0].contains(QStringLiteral("Impossible to create machine directory")));
    EXPECT_TRUE(warnings.Lines()[0].contains(manager.MachinePath())) << warnings.Lines()[0].toStdString();
}

TEST(CentralManager, ModulesRunTheCycleAndDetachSavesTheBoardSettings) {
    const QString data = zctest::MakeSubDir(QStringLiteral("data"));
    // A separate machine name gives this test its own machine folder under the data folder.
    ArgsGuard args({QStringLiteral("/user_data_path=") + data, QStringLiteral("/machine=Mill")});
    zctest::TDialogSeam seam;
    {
        TCNCManager manager;
        ASSERT_TRUE(manager.InitAndCheckPaths());
        // Modules start only after the paths exist, since the module files below live in the
        // machine and backup folders.
        ASSERT_TRUE(manager.InitAndCheckModules());
        // A new machine folder: its files are created without a question, each written
        // with its backup copy.
        EXPECT_TRUE(seam.Asked().empty());
        // Each of the four module files must exist twice: once in the machine folder and once as
        // its copy in the backup folder.
        for (const char* name : {"settings.xml", "zelvanecnc1.ctf", "zelvanecnc1.cpf", "zelvanecnc1.ini"}) {
            EXPECT_TRUE(QFile::exists(manager.MachinePath() + QLatin1String(name))) << name;
            EXPECT_TRUE(QFile::exists(manager.MachineBackupPath() + QLatin1String(name))) << name;
        }
        // Comparing the interface's pointers with the concrete ones checks that both hand out the
        // same objects, not copies.
        const ICNCManager& lower = manager;
        EXPECT_EQ(lower.NGCTools(), manager.NGCTools());
        EXPECT_EQ(lower.NGCParameters(), manager.NGCParameters());
        EXPECT_EQ(manager.NGCTools()->BackupPath(), manager.MachineBackupPath());
        EXPECT_EQ(manager.NGCParameters()->BackupPath(), manager.MachineBackupPath());
        ASSERT_NE(manager.MessagesManager(), nullptr);
        EXPECT_EQ(manager.MessagesManager()->BackupPath(), manager.MachineBackupPath());
        EXPECT_NE(manager.LogManager(), nullptr);

        const QString settingsFile = manager.MachinePath() + QStringLiteral("settings.xml");
        EXPECT_TRUE(QFile::exists(settingsFile));
        ASSERT_NE(manager.ProgramSettings(), nullptr);
        ASSERT_NE(manager.ControllerSettings(), nullptr);
        EXPECT_EQ(manager.ControllerSettings()->BackupPath(), manager.MachineBackupPath());
        ASSERT_NE(manager.MRUManager(), nullptr);
        EXPECT_EQ(manager.MRUManager()->MaxItems(), 8);
        EXPECT_EQ(lower.ProgramSettings(), manager.ProgramSettings());

        // The shown units follow the manager's program settings.
        manager.ProgramSettings()->UnitsMode = unmdINCH;
        // The units provider reads the manager's settings field directly, so a plain assignment
        // changes the reported mode without any notification call.
        EXPECT_EQ(GetCurrentUnitsMode(), unmdINCH);
        manager.ProgramSettings()->UnitsMode = unmdMM;
        EXPECT_EQ(GetCurrentUnitsMode(), unmdMM);

        EXPECT_TRUE(manager.UpdateTimerActive());
        // Waiting for two cycles shows that the timer repeats rather than firing once.
        EXPECT_TRUE(zctest::WaitUntil([&] { return manager.CycleCount() >= 2; }));

        // Detaching saves the board settings; messages, tools and parameters only when
        // asked.
        const QString messagesFile = manager.MachinePath() + QStringLiteral("zelvanecnc1.ini");
        const QStringList otherFiles = {messagesFile,
                                        manager.MachinePath() + QStringLiteral("zelvanecnc1.ctf"),
                                        manager.MachinePath() + QStringLiteral("zelvanecnc1.cpf")};
        // Changing a message makes the file content differ from the defaults, so the reread below
        // proves it was written from the current state.
        manager.MessagesManager()->SetValue(QStringLiteral("en"), QStringLiteral("door"),
                                            QStringLiteral("Door open"));
        // The files are removed first, so their existence after detaching proves that detaching
        // wrote them.
        ASSERT_TRUE(QFile::remove(settingsFile));
        for (const QString& file : otherFiles)
            ASSERT_TRUE(QFile::remove(file));
        // With false, only the board settings file is written back. The other three must stay
        // absent.
        EXPECT_TRUE(manager.DetachActivities(false));
        EXPECT_FALSE(manager.UpdateTimerActive());
        EXPECT_TRUE(QFile::exists(settingsFile));
        for (const QString& file : otherFiles)
            EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
        // Detaching a second time is allowed and, with true, also writes messages, tools and
        // parameters.
        EXPECT_TRUE(manager.DetachActivities(true));
        for (const QString& file : otherFiles)
            EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        TMessagesManager reread;
        ASSERT_TRUE(reread.LoadFromFile(messagesFile));
        EXPECT_EQ(reread.GetValue(QStringLiteral("en"), QStringLiteral("door")), QStringLiteral("Door open"));
        const int64_t cycles = manager.CycleCount();
        // Any queued cycle tick would run here; the unchanged count shows the timer left nothing
        // pending.
        QCoreApplication::processEvents();
        EXPECT_EQ(manager.CycleCount(), cycles);
    }
    // The provider goes with the manager.
    EXPECT_EQ(GetCurrentUnitsMode(), unmdMM);
}

// Damaged files of a machine that had them (main file and copy): the question lists
// them in the fixed order, and any answer but "Continue" leaves them as they are.
TEST(CentralManager, FilesCheckAnswersOtherThanContinueWriteNothing) {
    const QStringList names = {"settings.xml", "zelvanecnc1.ctf", "zelvanecnc1.cpf", "zelvanecnc1.ini"};
    // Two refusals are tried: the second button ("Abort", since the first button result is
    // "Continue") and a dismissed dialog.
    for (int answer : {TaskDialogFirstButtonResult + 1, TaskDialogCancelled}) {
        SCOPED_TRACE(answer);
        const QString data = zctest::MakeSubDir(QStringLiteral("data"));
        ArgsGuard args({QStringLiteral("/user_data_path=") + data});
        QString machinePath;
        {
            // The first start creates all files silently; its manager is destroyed before the
            // files are damaged.
            zctest::TDialogSeam quiet;
            TCNCManager first;
            ASSERT_TRUE(first.InitAndCheckPaths());
            ASSERT_TRUE(first.InitAndCheckModules());
            machinePath = first.MachinePath();
        }
        // The main file and its backup copy are both damaged, so no good copy is left and the
        // manager must ask.
        for (const QString& name : names) {
            zctest::WriteFileBytes(machinePath + name, kDamaged);
            zctest::WriteFileBytes(machinePath + QStringLiteral("backup/") + name, kDamaged);
        }
        zctest::TDialogSeam seam;
        seam.Expect(answer, QStringLiteral("Files Check"));
        TManagerWarnings warnings;
        TCNCManager manager;
        ASSERT_TRUE(manager.InitAndCheckPaths());
        // A refusal fails module start, and the cycle timer is never started.
        EXPECT_FALSE(manager.InitAndCheckModules());
        EXPECT_FALSE(manager.UpdateTimerActive());
        ASSERT_EQ(seam.Asked().size(), 1u);
        const TDialogRequest check = seam.Asked()[0];
        EXPECT_EQ(check.Buttons, (QStringList{QStringLiteral("Continue"), QStringLiteral("Abort")}));
        // The list follows the manager's fixed order (settings, tools, parameters, messages), not
        // the order of names in this test.
        EXPECT_TRUE(check.Content.contains(QStringLiteral(
            " \n\n - Board Settings\n - Tools Library\n - Parameters Library\n - Custom Messages\n\r\n")))
            << check.Content.toStdString();
        // One line lists the four files that failed, one says the start was refused.
        const QStringList lines = warnings.Lines();
        // Exactly two warnings: the first lists every failed file with its full path, the second
        // names the refused check.
        ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
        for (const QString& name : names)
            EXPECT_TRUE(lines[0].contains(manager.MachinePath() + name)) << name.toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral("Files Check")));
        // Neither the main files nor their copies may be touched after a refusal.
        for (const QString& name : names) {
            EXPECT_EQ(zctest::ReadFileBytes(machinePath + name), kDamaged) << name.toStdString();
            EXPECT_EQ(zctest::ReadFileBytes(machinePath + QStringLiteral("backup/") + name), kDamaged);
        }
    }
}

// A machine folder that an installer filled before the first start (the main settings,
// the model) is still a new machine: its own files are created without a word.
TEST(CentralManager, AMachineWithNoneOfItsFilesYetStartsWithoutANotice) {
    const QString data = zctest::MakeSubDir(QStringLiteral("data"));
    const QString machine = data + QStringLiteral("/ZelvaneCNCKVD-1/machines/ZelvaneCNC/");
    // Minimal installer files that are not among the manager's four module files, so the machine
    // still counts as new.
    zctest::WriteFileBytes(machine + QStringLiteral("zelvanecnc1.xml"), "<zelvane_cnc/>");
    zctest::WriteFileBytes(machine + QStringLiteral("vm/vm.xml"), "<virtual_machine/>");
    ArgsGuard args({QStringLiteral("/user_data_path=") + data});
    zctest::TDialogSeam seam;
    TCNCManager manager;
    ASSERT_TRUE(manager.InitAndCheckPaths());
    ASSERT_TRUE(manager.InitAndCheckModules());
    // gtest evaluates the streamed message only on failure, so Asked()[0] is read only when the
    // list is not empty.
    EXPECT_TRUE(seam.Asked().empty()) << seam.Asked()[0].Content.toStdString();
    EXPECT_TRUE(QFile::exists(machine + QStringLiteral("settings.xml")));
}

// Later starts: a damaged file without a good copy is asked about; a file gone with its
// copy is created and told in one notice; a damaged file with a good copy is restored
// from it, kept aside and told in the same way.
TEST(CentralManager, OnlyTheFailedFileIsListedAndRewritten) {
    const QString data = zctest::MakeSubDir(QStringLiteral("data"));
    ArgsGuard args({QStringLiteral("/user_data_path=") + data});
    QString machinePath;
    {
        zctest::TDialogSeam seam;
        TCNCManager manager;
        ASSERT_TRUE(manager.InitAndCheckPaths());
        ASSERT_TRUE(manager.InitAndCheckModules());
        machinePath = manager.MachinePath();
    }
    // Three kinds of damage, each tried on each of the four files below: twelve rounds in all.
    enum TDamage { Damaged, Gone, DamagedWithGoodCopy };
    // Each file is paired with the line that the "Files Check" question uses for it.
    const struct {
        const char* File;
        const char* Line;
    } files[] = {
        {"zelvanecnc1.ini", " - Custom Messages\n"},
        {"zelvanecnc1.ctf", " - Tools Library\n"},
        {"zelvanecnc1.cpf", " - Parameters Library\n"},
        {"settings.xml", " - Board Settings\n"},
    };
    for (TDamage damage : {Damaged, Gone, DamagedWithGoodCopy}) {
        for (const auto& c : files) {
            SCOPED_TRACE(std::string(c.File) + " damage " + std::to_string(int(damage)));
            const QString file = machinePath + QLatin1String(c.File);
            const QString backup = machinePath + QStringLiteral("backup/") + QLatin1String(c.File);
            // Clearing the machine folder each round keeps damaged files and kept-aside copies
            // from earlier rounds out of the counts below.
            QDir(machinePath).removeRecursively(); // nothing left of earlier rounds
            {
                // A fresh silent start rebuilds every file and its backup before this round's
                // damage.
                zctest::TDialogSeam quiet;
                TCNCManager manager;
                ASSERT_TRUE(manager.InitAndCheckPaths());
                ASSERT_TRUE(manager.InitAndCheckModules());
            }
            // Read before the damage, so the DamagedWithGoodCopy case can prove the backup was
            // left as it was.
            const QByteArray goodCopy = zctest::ReadFileBytes(backup);
            switch (damage) {
            case Damaged:
                zctest::WriteFileBytes(file, kDamaged);
                zctest::WriteFileBytes(backup, kDamaged);
                break;
            case Gone:
                ASSERT_TRUE(QFile::remove(file));
                ASSERT_TRUE(QFile::remove(backup));
                break;
            // Only the main file is damaged, so a good copy remains to restore from.
            case DamagedWithGoodCopy:
                zctest::WriteFileBytes(file, kDamaged);
                break;
            }
            zctest::TDialogSeam seam;
            // No good copy gives the "Files Check" question; a restore or re-creation gives only
            // the "Machine Files" notice. The first button answers both.
            if (damage == Damaged)
                seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Files Check"));
            else
                seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Machine Files"));
            TCNCManager manager;
            ASSERT_TRUE(manager.InitAndCheckPaths());
            ASSERT_TRUE(manager.InitAndCheckModules());
            ASSERT_EQ(seam.Asked().size(), 1u);
            const QString content = seam.Asked()[0].Content;
            if (damage == Damaged) {
                // One " - " means only the one failed file is listed, even though all four were
                // checked.
                EXPECT_EQ(content.count(QStringLiteral(" - ")), 1);
                EXPECT_TRUE(content.contains(QLatin1String(c.Line))) << content.toStdString();
            } else {
                // The notice names the file and what was wrong with it.
                EXPECT_EQ(content.count(QStringLiteral(" - ")), 1) << content.toStdString();
                EXPECT_TRUE(content.contains(file)) << content.toStdString();
                EXPECT_TRUE(
                    content.contains(damage == Gone ? QStringLiteral("missing") : QStringLiteral("damaged")))
                    << content.toStdString();
            }
            // In every case the main file ends up rewritten, either from defaults or from the good
            // copy.
            EXPECT_NE(zctest::ReadFileBytes(file), kDamaged);
            EXPECT_TRUE(QFile::exists(backup));
            // A kept-aside file is named after the original plus ".damaged-" and a suffix, hence
            // the wildcard pattern.
            const QStringList kept =
                QDir(machinePath)
                    .entryList({QLatin1String(c.File) + QStringLiteral(".damaged-*")}, QDir::Files);
            // Only a restore from a good copy keeps the damaged file; the other cases leave
            // nothing aside.
            EXPECT_EQ(kept.size(), damage == DamagedWithGoodCopy ? 1 : 0);
            if (damage == DamagedWithGoodCopy) {
                // The good copy is read, never written over from the damaged file.
                EXPECT_EQ(zctest::ReadFileBytes(backup), goodCopy);
                EXPECT_EQ(zctest::ReadFileBytes(machinePath + kept.value(0)), kDamaged);
            }
        }
    }
}

TEST(CentralManager, BoardAccessIsPreparedAndDetachingDisconnectsTheBoard) {
    boardsim::ServerConfig config;
    config.host = "127.0.0.1";
    // Port 0 lets the system choose a free port; board.Port() reports the chosen one to the device
    // below.
    config.port = 0;
    boardsim::Server board(config);
    std::string error;
    ASSERT_TRUE(board.Start(&error)) << error;

    const QString data = zctest::MakeSubDir(QStringLiteral("data"));
    ArgsGuard args({QStringLiteral("/user_data_path=") + data});
    zctest::TDialogSeam seam;
    TCNCManager manager;
    ASSERT_TRUE(manager.InitAndCheckPaths());
    ASSERT_TRUE(manager.InitAndCheckModules());

    TTargetKavroAccess* access = manager.TargetKavroAccess();
    ASSERT_NE(access, nullptr);
    // The prepared access starts with keep-alive off, a zero thread slot time and a 500 mode
    // update time.
    EXPECT_FALSE(access->KeepAliveEnabled());
    EXPECT_EQ(access->ThreadSlotTime(), 0);
    EXPECT_EQ(access->KavroModeUpdateTime(), 500u);
    EXPECT_EQ(manager.GetConnectionState(), cncs_Disconnected);
    {
        {
            // The guard holds the board lock while the target is used directly. Its scope ends
            // before the manager's own calls below.
            TBoardLockGuard target(*access);
            EXPECT_EQ(target->CachePath(), manager.MachineRunPath());
            // Nothing connects by itself.
            EXPECT_EQ(target->ConnectionState(), cncs_Disconnected);
            target->KavroPC()->Device()->SetTCPHost(QStringLiteral("127.0.0.1"));
            target->KavroPC()->Device()->SetTCPPort(board.Port());
            target->Connect();
            EXPECT_EQ(target->ConnectionState(), cncs_Connected) << target->ErrorMessage().toStdString();
        }
    }
    // The manager's connection state is set separately from the target's, and the cast checks that
    // the interface reports the same value.
    manager.SetConnectionState(cncs_Connected);
    EXPECT_EQ(static_cast<const ICNCManager&>(manager).GetConnectionState(), cncs_Connected);

    const QString settingsFile = manager.MachinePath() + QStringLiteral("settings.xml");
    const QString messagesFile = manager.MachinePath() + QStringLiteral("zelvanecnc1.ini");
    // Both files are removed so that detaching without saving everything can be seen to write only
    // the settings file.
    ASSERT_TRUE(QFile::remove(settingsFile));
    ASSERT_TRUE(QFile::remove(messagesFile));
    EXPECT_TRUE(manager.DetachActivities(false));
    // Detaching disconnects the board and turns off data refresh, in addition to saving.
    EXPECT_EQ(access->ConnectionState(), cncs_Disconnected);
    EXPECT_FALSE(access->RefreshDataEnabled());
    EXPECT_TRUE(QFile::exists(settingsFile));
    EXPECT_FALSE(QFile::exists(messagesFile));
    // The emulator is stopped only after detaching, so the disconnect happens against a server
    // that is still running.
    board.Stop();
}

TEST(CentralManager, OpenGLIsAvailableUnderTheTestDisplay) {
    // Static, so no manager instance is needed.
    EXPECT_TRUE(TCNCManager::OpenGLAvailable());
}

TEST(StartRoutine, ManagerLockAndNumberFormatThenStopInReverse) {
    // A user locale with a decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The C locale is switched as well, but that depends on the locale being installed, so its
    // check is conditional.
    const bool germanC = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // TMPDIR points at a test folder, so anything the start routine puts in the temporary folder
    // stays inside the test's folder.
    qputenv("TMPDIR", zctest::MakeSubDir(QStringLiteral("tmp")).toLocal8Bit());
    const QString data = zctest::MakeSubDir(QStringLiteral("data"));
    ArgsGuard args({QStringLiteral("/user_data_path=") + data, QStringLiteral("/machine=Lathe")});
    zctest::TDialogSeam seam;

    // The start routine creates the global CNCManager and starts its cycle. It should also reset
    // number formatting to a decimal point, which the checks below test.
    CNCMainInit();
    ASSERT_NE(CNCManager, nullptr);
    EXPECT_EQ(CNCManager->Machine(), QStringLiteral("Lathe"));
    EXPECT_TRUE(CNCManager->UpdateTimerActive());
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    EXPECT_EQ(QLocale().toString(1.5, 'f', 1), QStringLiteral("1.5"));
    if (germanC) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        // snprintf follows the C numeric locale, so "1.5" shows the start routine reset it despite
        // the German setting above.
        EXPECT_STREQ(text, "1.5");
    }
    const QString machinePath = CNCManager->MachinePath();
    {
        // A second lock object in the same process on the same machine folder is refused while the
        // start routine holds the lock.
        TInstanceLock second(machinePath);
        EXPECT_EQ(second.TryAcquire(), ilrHeldElsewhere);
    }

    // The stop routine undoes the start in reverse order and clears the global pointer.
    EXPECT_TRUE(CNCMainDone());
    EXPECT_EQ(CNCManager, nullptr);
    // Whatever the process still waits for after the stop routine, no second run starts
    // beside it: the lock goes with the process (or for an update's restart).
    TInstanceLock again(machinePath);
    // The instance lock outlives the stop routine and is released only by the explicit call below.
    EXPECT_EQ(again.TryAcquire(), ilrHeldElsewhere);
    ReleaseInstanceLock();
    // Once released, the same machine folder can be locked again.
    EXPECT_EQ(again.TryAcquire(), ilrAcquired);
}
