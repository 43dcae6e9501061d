// One running program per machine and data folder: the lock files in the machine folder
// and in the runtime folder.

#include "osInstanceLock.h"

#include "ZcTestEnv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Restores an environment variable when it goes away.
struct TEnvGuard {
    explicit TEnvGuard(const char* name)
        : Name(name), Old(qgetenv(name)), WasSet(qEnvironmentVariableIsSet(name)) {}
    ~TEnvGuard() {
        if (WasSet)
            qputenv(Name, Old);
        else
            qunsetenv(Name);
    }
    const char* Name;
    QByteArray Old;
    bool WasSet;
};

} // namespace

TEST(InstanceLock, OneHolderPerMachineFolder) {
    const QString mill = zctest::MakeSubDir(QStringLiteral("lock-root/Mill"));
    const QString lathe = zctest::MakeSubDir(QStringLiteral("lock-root/Lathe"));
    const QString otherRoot = zctest::MakeSubDir(QStringLiteral("lock-other-root/Mill"));
    TInstanceLock first(mill);
    ASSERT_EQ(first.TryAcquire(), ilrAcquired);
    EXPECT_EQ(first.TryAcquire(), ilrAcquired) << "asking again keeps the lock";

    TInstanceLock second(mill + QStringLiteral("/")); // the same folder written another way
    EXPECT_EQ(second.TryAcquire(), ilrHeldElsewhere);
    EXPECT_FALSE(second.Held());
    TInstanceLock otherMachine(lathe);
    EXPECT_EQ(otherMachine.TryAcquire(), ilrAcquired);
    TInstanceLock sameMachineOtherDataRoot(otherRoot);
    EXPECT_EQ(sameMachineOtherDataRoot.TryAcquire(), ilrAcquired);

    first.Release();
    EXPECT_EQ(second.TryAcquire(), ilrAcquired);
}

TEST(InstanceLock, ReleasedWithItsOwnerAndTheFileLeftBehindNeverBlocks) {
    const QString machine = zctest::MakeSubDir(QStringLiteral("lock-release"));
    {
        TInstanceLock first(machine);
        ASSERT_EQ(first.TryAcquire(), ilrAcquired);
    }
    EXPECT_TRUE(QFile::exists(TInstanceLock::LockFileName(machine)));
    TInstanceLock again(machine);
    EXPECT_EQ(again.TryAcquire(), ilrAcquired);
    again.Release();

    // Whatever another program left in the file (an old pid, a foreign host) means nothing.
    QFile file(TInstanceLock::LockFileName(machine));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("1\nzelvanecnc\nsome-other-host\n");
    file.close();
    TInstanceLock afterJunk(machine);
    EXPECT_EQ(afterJunk.TryAcquire(), ilrAcquired);
}

TEST(InstanceLock, TheTemporaryFolderPlaysNoPart) {
    const QString machine = zctest::MakeSubDir(QStringLiteral("lock-tmpdir"));
    TEnvGuard tmpdir("TMPDIR");
    qputenv("TMPDIR", zctest::MakeSubDir(QStringLiteral("tmp-a")).toLocal8Bit());
    TInstanceLock first(machine);
    ASSERT_EQ(first.TryAcquire(), ilrAcquired);
    qputenv("TMPDIR", zctest::MakeSubDir(QStringLiteral("tmp-b")).toLocal8Bit());
    TInstanceLock second(machine);
    EXPECT_EQ(second.TryAcquire(), ilrHeldElsewhere);
    EXPECT_TRUE(TInstanceLock::LockFileName(machine).startsWith(machine + QStringLiteral("/")));
}

TEST(InstanceLock, HeldByAnotherProcessUntilItIsKilled) {
    const QString machine = zctest::MakeSubDir(QStringLiteral("lock-killed"));
    const QByteArray name = QFile::encodeName(TInstanceLock::LockFileName(machine));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls here: take the lock, say so, wait to be killed.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(ok, '1');

    TInstanceLock mine(machine);
    EXPECT_EQ(mine.TryAcquire(), ilrHeldElsewhere) << "a living holder blocks";
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(mine.TryAcquire(), ilrAcquired) << "the lock of a killed process is free";
}

// A read-only machine folder (here: its lock file cannot be opened): the runtime
// folder's lock, named after the machine folder, still keeps a second run out.
TEST(InstanceLock, AMachineFolderThatCannotHoldTheFileStillKeepsASecondRunOut) {
    const QString machine = zctest::MakeSubDir(QStringLiteral("lock-read-only"));
    ASSERT_TRUE(QDir().mkpath(TInstanceLock::LockFileName(machine)));
    TInstanceLock first(machine);
    ASSERT_EQ(first.TryAcquire(), ilrAcquired);
    EXPECT_TRUE(first.ErrorText().contains(TInstanceLock::LockFileName(machine)));
    TInstanceLock second(machine + QStringLiteral("/../lock-read-only"));
    EXPECT_EQ(second.TryAcquire(), ilrHeldElsewhere);
    EXPECT_FALSE(second.Held());
    // Another machine has a runtime lock of its own.
    TInstanceLock other(zctest::MakeSubDir(QStringLiteral("lock-other")));
    EXPECT_EQ(other.TryAcquire(), ilrAcquired);
    first.Release();
    EXPECT_EQ(second.TryAcquire(), ilrAcquired);
}

// A run that holds only the machine folder's lock keeps out one that could take only
// the runtime lock, and the other way round: either file held means another run.
TEST(InstanceLock, EitherFileHeldByAnotherRunRefusesTheStart) {
    const QString machine = zctest::MakeSubDir(QStringLiteral("lock-either"));
    for (const bool runtimeFile : {false, true}) {
        SCOPED_TRACE(runtimeFile);
        const QString name =
            runtimeFile ? TInstanceLock::RuntimeLockFileName(machine) : TInstanceLock::LockFileName(machine);
        ASSERT_FALSE(name.isEmpty());
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        TInstanceLock mine(machine);
        EXPECT_EQ(mine.TryAcquire(), ilrHeldElsewhere);
        EXPECT_FALSE(mine.Held()) << "the other file is let go again";
        ::close(fd);
        EXPECT_EQ(mine.TryAcquire(), ilrAcquired);
    }
}

// Neither place can hold a file: that is not another run, and the reason is given.
TEST(InstanceLock, NoPlaceForAFileIsNotTakenForAnotherRun) {
    const QString machine = zctest::MakeSubDir(QStringLiteral("lock-nowhere"));
    ASSERT_TRUE(QDir().mkpath(TInstanceLock::LockFileName(machine)));
    ASSERT_TRUE(QDir().mkpath(TInstanceLock::RuntimeLockFileName(machine)));
    TInstanceLock lock(machine);
    EXPECT_EQ(lock.TryAcquire(), ilrUnavailable);
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(lock.ErrorText().contains(TInstanceLock::LockFileName(machine)));
    EXPECT_TRUE(lock.ErrorText().contains(TInstanceLock::RuntimeLockFileName(machine)));
}
