#include "osInstanceLock.h"

#include "osSysUtils.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TInstanceLock::TInstanceLock(const QString& machinePath) : FFileName(LockFileName(machinePath)) {}

TInstanceLock::~TInstanceLock() {
    Release();
}

QString TInstanceLock::LockFileName(const QString& machinePath) {
    return NormalizeFolderPath(machinePath) + QStringLiteral("zelvanecnc.lock");
}

TInstanceLockResult TInstanceLock::TryAcquire() {
    if (FHandle >= 0)
        return ilrAcquired;
    const QByteArray name = QFile::encodeName(FFileName);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        qWarning().noquote() << "instance lock" << FFileName << "cannot be opened:" << std::strerror(errno);
        return ilrUnavailable;
    }
    // The file stays after the run: removing it would let a third start lock a new file
    // while a second one still holds the old.
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return ilrHeldElsewhere;
        qWarning().noquote() << "instance lock" << FFileName << "cannot be taken:" << std::strerror(error);
        return ilrUnavailable;
    }
    FHandle = fd;
    return ilrAcquired;
}

void TInstanceLock::Release() {
    if (FHandle < 0)
        return;
    ::close(FHandle); // closing the only descriptor releases the flock
    FHandle = -1;
}
