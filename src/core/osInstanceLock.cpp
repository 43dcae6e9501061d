#include "osInstanceLock.h"

#include "osCoreLog.h"
#include "osSysUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Opens and flocks one file: the handle, or -1 with error set (EWOULDBLOCK: held).
int TakeFile(const QString& fileName, int& error) {
    error = 0;
    if (fileName.isEmpty()) {
        error = ENOENT;
        return -1;
    }
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // The file stays after the run: removing it would let a third start lock a new file
    // while a second one still holds the old.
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

TInstanceLock::TInstanceLock(const QString& machinePath)
    : FFileNames{LockFileName(machinePath), RuntimeLockFileName(machinePath)} {}

TInstanceLock::~TInstanceLock() {
    Release();
}

QString TInstanceLock::LockFileName(const QString& machinePath) {
    return NormalizeFolderPath(machinePath) + QStringLiteral("zelvanecnc.lock");
}

QString TInstanceLock::RuntimeLockFileName(const QString& machinePath) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return QString();
    // One name for one folder however it is written.
    const QFileInfo folder(machinePath);
    QString real = folder.canonicalFilePath();
    if (real.isEmpty())
        real = QDir::cleanPath(folder.absoluteFilePath());
    const QByteArray key =
        QCryptographicHash::hash(real.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return NormalizeFolderPath(runtime) + QStringLiteral("zelvanecnc-") + QString::fromLatin1(key) +
           QStringLiteral(".lock");
}

TInstanceLockResult TInstanceLock::TryAcquire() {
    if (Held())
        return ilrAcquired;
    FErrorText.clear();
    bool heldElsewhere = false;
    for (int i = 0; i < 2; ++i) {
        int error = 0;
        FHandles[i] = TakeFile(FFileNames[i], error);
        if (FHandles[i] >= 0)
            continue;
        if (error == EWOULDBLOCK) {
            heldElsewhere = true;
            break;
        }
        const QString line = QStringLiteral("%1: %2").arg(
            FFileNames[i].isEmpty() ? QStringLiteral("no runtime folder") : FFileNames[i],
            QString::fromLocal8Bit(std::strerror(error)));
        qCWarning(lcCore).noquote() << "Instance lock" << line;
        FErrorText += (FErrorText.isEmpty() ? QString() : QStringLiteral("\n")) + line;
    }
    if (heldElsewhere) {
        Release();
        return ilrHeldElsewhere;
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
