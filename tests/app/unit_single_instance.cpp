// One running program per machine name.

#include "osStartup.h"

#include "ZcTestEnv.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
// Each test process has its own temporary folder for the locks.
struct TempDirGuard {
    TempDirGuard() {
        old = qgetenv("TMPDIR");
        qputenv("TMPDIR", zctest::MakeSubDir(QStringLiteral("tmp")).toLocal8Bit());
    }
    ~TempDirGuard() { qputenv("TMPDIR", old); }
    QByteArray old;
};
} // namespace

TEST(SingleInstance, SameMachineRefusedOtherMachineAllowed) {
    TempDirGuard tmp;
    TSingleInstanceLock first(QStringLiteral("M"));
    ASSERT_TRUE(first.TryAcquire());
    TSingleInstanceLock second(QStringLiteral("M"));
    EXPECT_FALSE(second.TryAcquire());
    TSingleInstanceLock other(QStringLiteral("N"));
    EXPECT_TRUE(other.TryAcquire());
}

TEST(SingleInstance, ReleasedWithItsOwner) {
    TempDirGuard tmp;
    {
        TSingleInstanceLock first(QStringLiteral("M"));
        ASSERT_TRUE(first.TryAcquire());
    }
    TSingleInstanceLock again(QStringLiteral("M"));
    EXPECT_TRUE(again.TryAcquire());
}

TEST(SingleInstance, NameCarriesTheMachine) {
    TempDirGuard tmp;
    const QString name = TSingleInstanceLock::LockFileName(QStringLiteral("Mill 2"));
    EXPECT_TRUE(name.startsWith(qEnvironmentVariable("TMPDIR"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral("{D6D416DB-67D5-4DF1-B498-09CBE1D5A612}.ZelvaneCNC-1 - Mill 2.lock")))
        << name.toStdString();
    // A machine name cannot reach another folder through the lock name.
    EXPECT_FALSE(TSingleInstanceLock::LockFileName(QStringLiteral("../x")).contains(QStringLiteral("/../")));
}

TEST(SingleInstance, LockOfADeadProcessIsTakenOver) {
    TempDirGuard tmp;
    // The pid of a process that has ended and been reaped.
    QProcess dead;
    dead.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    ASSERT_TRUE(dead.waitForFinished(5000));
    const QByteArray pid = dead.readAllStandardOutput().trimmed();
    ASSERT_FALSE(pid.isEmpty());
    const QString name = TSingleInstanceLock::LockFileName(QStringLiteral("M"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // QLockFile's format: pid, application name, host name.
    file.write(pid + "\nzelvanecnc\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    file.close();

    TSingleInstanceLock lock(QStringLiteral("M"));
    EXPECT_TRUE(lock.TryAcquire());
}
