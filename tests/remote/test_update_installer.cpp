// Installing in a temporary program folder: a failure mid-way puts every old file back
// byte for byte, a journal caught in the swap is undone at start-up, and the restart
// keeps the old files until the new program confirms (stand-ins through the seams, the
// program clock manual; and a stand-in program started as a real process).

#include "osClock.h"
#include "osUpdateInstaller.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zctest;

namespace {

// Fixture for the installer tests. The program folder starts with two old files. Staging holds
// three new ones, and share/b.txt has no old counterpart, so a rollback must delete a file as well
// as restore the others.
class UpdateInstallerTest : public ::testing::Test {
protected:
    // Order matters here. The old files exist before the installer is built, and PrepareStaging
    // must succeed before any StagedFile path is written; the ASSERT ends SetUp there if it fails.
    void SetUp() override {
        Root = MakeSubDir(QStringLiteral("program"));
        WriteFileBytes(Root + QStringLiteral("/bin/zelvanecnc"), "old program");
        WriteFileBytes(Root + QStringLiteral("/share/a.txt"), "old a");
        Installer = std::make_unique<TUpdateInstaller>(Root);
        QString error;
        ASSERT_TRUE(Installer->PrepareStaging(error)) << qPrintable(error);
        WriteFileBytes(Installer->StagedFile(QStringLiteral("bin/zelvanecnc")), "new program");
        WriteFileBytes(Installer->StagedFile(QStringLiteral("share/a.txt")), "new a");
        WriteFileBytes(Installer->StagedFile(QStringLiteral("share/b.txt")), "new b");
    }
    // Several tests switch the program clock to manual. Going back to the real clock here keeps
    // that setting from reaching later tests, even when an assertion ends a test early.
    void TearDown() override { UseRealClock(); }

    // The only entry flagged true is bin/zelvanecnc, and it is the file the first test expects to
    // be executable after the install.
    QList<TUpdateInstallFile> Files() const {
        return {{QStringLiteral("bin/zelvanecnc"), true},
                {QStringLiteral("share/a.txt"), false},
                {QStringLiteral("share/b.txt"), false}};
    }
    // Checks the state before any install: both old contents, no b.txt and no journal file. A
    // journal left behind after a rollback therefore fails the test too.
    void ExpectOld() const {
        EXPECT_EQ(ReadFileBytes(Root + QStringLiteral("/bin/zelvanecnc")), QByteArray("old program"));
        EXPECT_EQ(ReadFileBytes(Root + QStringLiteral("/share/a.txt")), QByteArray("old a"));
        EXPECT_FALSE(QFile::exists(Root + QStringLiteral("/share/b.txt")));
        EXPECT_FALSE(QFile::exists(Installer->JournalFileName()));
    }
    // Installs and then drops staging, so that afterwards only the program folder, the previous
    // folder and the journal remain.
    void Install() {
        QString error;
        ASSERT_TRUE(Installer->Install(Files(), error)) << qPrintable(error);
        Installer->DropStaging();
    }

    QString Root;
    std::unique_ptr<TUpdateInstaller> Installer;
};

// After Install the old a.txt sits in PreviousFolder and the journal reads "installed". After
// MarkStarted, RecoverAtStartup has nothing to undo and returns false, and both the previous
// folder and the journal are gone while the new files stay.
TEST_F(UpdateInstallerTest, InstallsAndKeepsTheOldFilesUntilFinished) {
    Install();
    EXPECT_EQ(ReadFileBytes(Root + QStringLiteral("/bin/zelvanecnc")), QByteArray("new program"));
    EXPECT_TRUE(QFileInfo(Root + QStringLiteral("/bin/zelvanecnc")).isExecutable());
    EXPECT_EQ(ReadFileBytes(Root + QStringLiteral("/share/b.txt")), QByteArray("new b"));
    EXPECT_EQ(ReadFileBytes(Installer->PreviousFolder() + QStringLiteral("/share/a.txt")),
              QByteArray("old a"));
    EXPECT_EQ(Installer->JournalState(), QStringLiteral("installed"));
    ASSERT_TRUE(Installer->MarkStarted());
    EXPECT_FALSE(Installer->RecoverAtStartup());
    EXPECT_FALSE(QDir(Installer->PreviousFolder()).exists());
    EXPECT_FALSE(QFile::exists(Installer->JournalFileName()));
    EXPECT_EQ(ReadFileBytes(Root + QStringLiteral("/share/a.txt")), QByteArray("new a"));
}

TEST_F(UpdateInstallerTest, ATargetThatCannotBePlacedRollsBackByteForByte) {
    // The last staged file is gone: its move fails after the first two were made.
    QFile::remove(Installer->StagedFile(QStringLiteral("share/b.txt")));
    QString error;
    // Install must report the failure and name the missing file in error. ExpectOld then proves
    // that the two moves already made were undone.
    EXPECT_FALSE(Installer->Install(Files(), error));
    EXPECT_TRUE(error.contains(QLatin1String("share/b.txt"))) << qPrintable(error);
    ExpectOld();
}

// The journal is forged into the mid-swap state. RecoverAtStartup must then report that it acted
// (true) and leave exactly the old files with no journal.
TEST_F(UpdateInstallerTest, AJournalCaughtMidSwapIsUndoneAtStartup) {
    Install();
    // As if the power went after the first move: the journal still says "swapping".
    const QByteArray journal = ReadFileBytes(Installer->JournalFileName());
    // Only the state word changes, so every other line of the journal is kept as Install wrote it.
    WriteFileBytes(Installer->JournalFileName(), QByteArray(journal).replace("installed", "swapping"));
    QFile::rename(Installer->PreviousFolder() + QStringLiteral("/share/a.txt"),
                  Root + QStringLiteral("/share/a.txt"));
    QFile::remove(Root + QStringLiteral("/share/b.txt"));
    EXPECT_TRUE(Installer->RecoverAtStartup());
    ExpectOld();
}

// Simulates the three restart seams without a real process. It records starts and kills with their
// times on the program clock and plays one of three kinds of new program.
struct TStandIn {
    // Confirms marks started on its first Pause. ExitsAtOnce is already dead at the first Alive.
    // Hangs stays alive without marking until Kill.
    enum TKind { Confirms, ExitsAtOnce, Hangs } Kind;
    // Set by aggregate initialisation in each test. It is dereferenced only by Pause, and only for
    // Confirms.
    TUpdateInstaller* Installer = nullptr;
    int Starts = 0;
    int Kills = 0;
    int64_t StartedAt = 0;
    int64_t KilledAt = 0;
    // This is the value Alive reports. Start sets it and Kill clears it.
    bool Running = false;

    TUpdateRestartSeams Seams() {
        TUpdateRestartSeams s;
        // Start always returns the pid 4242. Alive expects that same pid back, which checks that
        // the supervisor passes on what Start returned.
        s.Start = [this] {
            ++Starts;
            Running = Kind != ExitsAtOnce;
            StartedAt = MonotonicMilliseconds();
            return int64_t(4242);
        };
        s.Alive = [this](int64_t Pid) {
            EXPECT_EQ(Pid, 4242);
            return Running;
        };
        // Records the time of the kill on the program clock. The hang test measures the limit as
        // KilledAt minus StartedAt.
        s.Kill = [this](int64_t) {
            ++Kills;
            KilledAt = MonotonicMilliseconds();
            Running = false;
        };
        // Each pause moves the manual clock 250 ms, so the supervisor's limit can pass without any
        // real waiting.
        s.Pause = [this] {
            // The stand-in marks on its first show; the hanging one never does.
            if (Kind == Confirms)
                Installer->MarkStarted();
            AdvanceManualClock(250);
        };
        return s;
    }
};

TEST_F(UpdateInstallerTest, RestartConfirmedKeepsTheNewFiles) {
    UseManualClock();
    Install();
    TStandIn standIn{TStandIn::Confirms, Installer.get()};
    EXPECT_EQ(SuperviseUpdateRestart(*Installer, standIn.Seams()), uprrConfirmed);
    EXPECT_EQ(standIn.Starts, 1);
    EXPECT_EQ(standIn.Kills, 0);
    EXPECT_EQ(ReadFileBytes(Root + QStringLiteral("/bin/zelvanecnc")), QByteArray("new program"));
    EXPECT_FALSE(TakeUpdateRestoredNotice(Root));
}

// A program that exits at once is seen as ended, not killed. The old files come back, and the
// restored notice can be taken only once.
TEST_F(UpdateInstallerTest, RestartThatEndsAtOnceRestoresTheOldFiles) {
    UseManualClock();
    Install();
    TStandIn standIn{TStandIn::ExitsAtOnce, Installer.get()};
    EXPECT_EQ(SuperviseUpdateRestart(*Installer, standIn.Seams()), uprrRolledBack);
    EXPECT_EQ(standIn.Kills, 0);
    ExpectOld();
    EXPECT_TRUE(TakeUpdateRestoredNotice(Root));
    EXPECT_FALSE(TakeUpdateRestoredNotice(Root)); // once
}

// The clock moves in 250 ms pauses, so with a 60000 ms limit the kill lands between 60000 and
// 60250 ms after the start.
TEST_F(UpdateInstallerTest, RestartThatHangsIsEndedAfterTheLimitAndRestored) {
    UseManualClock();
    Install();
    TStandIn standIn{TStandIn::Hangs, Installer.get()};
    EXPECT_EQ(SuperviseUpdateRestart(*Installer, standIn.Seams(), 60000), uprrRolledBack);
    EXPECT_EQ(standIn.Kills, 1);
    EXPECT_GE(standIn.KilledAt - standIn.StartedAt, 60000);
    EXPECT_LT(standIn.KilledAt - standIn.StartedAt, 60000 + 250 + 1);
    ExpectOld();
    EXPECT_TRUE(TakeUpdateRestoredNotice(Root));
}

// Without Install there is no "installed" journal, so the supervisor returns uprrNotInstalled and
// never calls Start.
TEST_F(UpdateInstallerTest, NoInstalledJournalIsAPlainRestart) {
    TStandIn standIn{TStandIn::Confirms, Installer.get()};
    EXPECT_EQ(SuperviseUpdateRestart(*Installer, standIn.Seams()), uprrNotInstalled);
    EXPECT_EQ(standIn.Starts, 0);
}

// The real seams: the stand-in program started detached, looked at by its process id and
// ended by signals, on the real clock.
class UpdateRestartProcessTest : public UpdateInstallerTest,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(UpdateRestartProcessTest, NewProgramConfirmsEndsOrHangs) {
    const QString mode = QLatin1String(GetParam());
    Install();
    TUpdateRestartSeams seams = ProcessUpdateRestartSeams(QStringLiteral(ZC_UPDATE_STANDIN), {Root, mode});
    int64_t pid = 0;
    int kills = 0;
    const auto start = seams.Start;
    // These wrappers capture the pid and count kills, while still calling the real seams.
    seams.Start = [&] { return pid = start(); };
    const auto kill = seams.Kill;
    seams.Kill = [&](int64_t Pid) {
        ++kills;
        kill(Pid);
    };
    // The 2000 ms limit is scaled by TimeoutFactor.
    const int64_t limit = 2000 * TimeoutFactor();
    const TUpdateRestartResult result = SuperviseUpdateRestart(*Installer, seams, limit);
    ASSERT_GT(pid, 0);
    if (mode == QLatin1String("confirms")) {
        EXPECT_EQ(result, uprrConfirmed);
        EXPECT_EQ(ReadFileBytes(Root + QStringLiteral("/bin/zelvanecnc")), QByteArray("new program"));
        EXPECT_EQ(Installer->JournalState(), QStringLiteral("started"));
        // The new program runs on; the old one would exit here.
        EXPECT_TRUE(seams.Alive(pid));
        // The test ends the confirming process itself through the unwrapped kill, so kills stays 0
        // and the process does not outlive the test.
        kill(pid);
        EXPECT_FALSE(TakeUpdateRestoredNotice(Root));
    } else {
        EXPECT_EQ(result, uprrRolledBack);
        ExpectOld();
        EXPECT_TRUE(TakeUpdateRestoredNotice(Root));
        // One that ended by itself is seen ended, not waited out; one that hangs is ended.
        EXPECT_EQ(kills, mode == QLatin1String("hangs") ? 1 : 0);
    }
    // In every mode the process is gone by the end of the test.
    EXPECT_FALSE(seams.Alive(pid));
}

// Each mode string becomes one instance of the process test.
INSTANTIATE_TEST_SUITE_P(Modes, UpdateRestartProcessTest, ::testing::Values("confirms", "exits", "hangs"));

} // namespace
