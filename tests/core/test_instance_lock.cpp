// One running program per machine folder: the lock on the folder itself and on the file
// in it.

#include "osInstanceLock.h"

#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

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

// A machine folder that cannot hold the lock file, as a read-only one (the tests run as
// root, whom permissions do not stop): a folder stands in the file's place.
void BlockTheLockFile(const QString& machine) {
    ASSERT_TRUE(QDir().mkpath(TInstanceLock::LockFileName(machine)));
}

// A runtime folder as the session makes it (Qt takes any other for none).
QByteArray MakeRuntimeFolder(const QString& name) {
    const QString path = zctest::MakeSubDir(name);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path.toLocal8Bit();
}

} // namespace

TEST(InstanceLock, OneHolderPerMachineFolderHoweverItIsNamed) {
    const QString mill = zctest::MakeSubDir(QStringLiteral("lock-root/Mill"));
    const QString lathe = zctest::MakeSubDir(QStringLiteral("lock-root/Lathe"));
    const QString otherRoot = zctest::MakeSubDir(QStringLiteral("lock-other-root/Mill"));
    const QString link = zctest::DataDir() + QStringLiteral("/lock-link");
    ASSERT_TRUE(QFile::link(mill, link));
    TInstanceLock first(mill);
    ASSERT_EQ(first.TryAcquire(), ilrAcquired);
    EXPECT_EQ(first.TryAcquire(), ilrAcquired) << "asking again keeps the lock";
    EXPECT_TRUE(first.ErrorText().isEmpty()) << first.ErrorText().toStdString();

    for (const QString& same : {mill + QStringLiteral("/"), link, mill + QStringLiteral("/../Mill")}) {
        SCOPED_TRACE(same.toStdString());
        TInstanceLock second(same);
        EXPECT_EQ(second.TryAcquire(), ilrHeldElsewhere);
        EXPECT_FALSE(second.Held());
    }
    TInstanceLock otherMachine(lathe);
    EXPECT_EQ(otherMachine.TryAcquire(), ilrAcquired);
    TInstanceLock sameMachineOtherDataRoot(otherRoot);
    EXPECT_EQ(sameMachineOtherDataRoot.TryAcquire(), ilrAcquired);

    first.Release();
    TInstanceLock throughTheLink(link);
    EXPECT_EQ(throughTheLink.TryAcquire(), ilrAcquired);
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

// Two programs may start with different runtime and temporary folders (another session,
// a service): the lock must not depend on them, also where the machine folder cannot
// hold the lock file.
TEST(InstanceLock, NoFolderOfTheEnvironmentPlaysAPart) {
    for (const bool fileBlocked : {false, true}) {
        for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
            SCOPED_TRACE(std::string(variable) + (fileBlocked ? ", no lock file" : ""));
            const QString machine = zctest::MakeSubDir(QStringLiteral("lock-env"));
            if (fileBlocked) {
                ASSERT_NO_FATAL_FAILURE(BlockTheLockFile(machine));
            }
            TEnvGuard guard(variable);
            qputenv(variable, MakeRuntimeFolder(QStringLiteral("env-a")));
            TInstanceLock first(machine);
            ASSERT_EQ(first.TryAcquire(), ilrAcquired);
            EXPECT_EQ(first.ErrorText().contains(TInstanceLock::LockFileName(machine)), fileBlocked);
            for (const bool unset : {false, true}) {
                if (unset)
                    qunsetenv(variable);
                else
                    qputenv(variable, MakeRuntimeFolder(QStringLiteral("env-b")));
                TInstanceLock second(machine);
                EXPECT_EQ(second.TryAcquire(), ilrHeldElsewhere) << (unset ? "unset" : "another folder");
            }
        }
    }
}

// Another process that holds the folder (this version) or only the file (an older
// version) keeps the machine until it is killed.
TEST(InstanceLock, HeldByAnotherProcessUntilItIsKilled) {
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        const QString machine = zctest::MakeSubDir(QStringLiteral("lock-killed"));
        const QByteArray name = QFile::encodeName(folder ? machine : TInstanceLock::LockFileName(machine));
        const int flags = folder ? O_RDONLY | O_DIRECTORY : O_RDWR | O_CREAT;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only async-signal-safe calls here: take the lock, say so, wait to be killed.
            const int fd = ::open(name.constData(), flags | O_CLOEXEC, 0600);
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
        EXPECT_FALSE(mine.Held()) << "what was taken is let go again";
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(mine.TryAcquire(), ilrAcquired) << "the lock of a killed process is free";
    }
}

// No folder to lock: that is not another run, and the reason is given.
TEST(InstanceLock, NoFolderIsNotTakenForAnotherRun) {
    const QString plain = zctest::MakeSubDir(QStringLiteral("lock-nowhere")) + QStringLiteral("/plain");
    zctest::WriteFileBytes(plain, "not a folder");
    for (const QString& machine : {plain, plain + QStringLiteral("-missing")}) {
        SCOPED_TRACE(machine.toStdString());
        TInstanceLock lock(machine);
        EXPECT_EQ(lock.TryAcquire(), ilrUnavailable);
        EXPECT_FALSE(lock.Held());
        EXPECT_TRUE(lock.ErrorText().contains(machine + QStringLiteral(": ")));
        EXPECT_TRUE(lock.ErrorText().contains(TInstanceLock::LockFileName(machine)));
    }
}
