#include "osInstanceLock.h"

#include "osCoreLog.h"
#include "osSysUtils.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Opens name with flags and flocks it: the handle, or -1 with error set (EWOULDBLOCK:
// held).
int TakeLock(const QString& name, int flags, int& error) {
    error = 0;
    const int fd = ::open(QFile::encodeName(name).constData(), flags | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TInstanceLock::TInstanceLock(const QString& machinePath) : FNames{machinePath, LockFileName(machinePath)} {}

TInstanceLock::~TInstanceLock() {
    Release();
}

QString TInstanceLock::LockFileName(const QString& machinePath) {
    return NormalizeFolderPath(machinePath) + QStringLiteral("zelvanecnc.lock");
}

TInstanceLockResult TInstanceLock::TryAcquire() {
    if (Held())
        return ilrAcquired;
    FErrorText.clear();
    // A folder is opened for reading only: that is all a flock needs. The file stays
    // after the run: removing it would let a third start lock a new file while a second
    // one still holds the old.
    const int flags[2] = {O_RDONLY | O_DIRECTORY, O_RDWR | O_CREAT};
    for (int i = 0; i < 2; ++i) {
        int error = 0;
        FHandles[i] = TakeLock(FNames[i], flags[i], error);
        if (FHandles[i] >= 0)
            continue;
        if (error == EWOULDBLOCK) {
            Release();
            return ilrHeldElsewhere;
        }
        const QString line =
            QStringLiteral("%1: %2").arg(FNames[i], QString::fromLocal8Bit(std::strerror(error)));
        qCWarning(lcCore).noquote() << "Instance lock" << line;
        FErrorText += (FErrorText.isEmpty() ? QString() : QStringLiteral("\n")) + line;
    }
    return Held() ? ilrAcquired : ilrUnavailable;
}

void TInstanceLock::Release() {
    for (int& handle : FHandles) {
        if (handle >= 0)
            ::close(handle); // closing the only descriptor releases the flock
        handle = -1;
    }
}
