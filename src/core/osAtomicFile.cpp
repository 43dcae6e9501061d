#include "osAtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TAtomicFile::TAtomicFile(const QString& fileName, TLinkRule links) : FFileName(fileName), FLinks(links) {}

TAtomicFile::~TAtomicFile() {
    Cancel();
}

bool TAtomicFile::Fail(const QString& what, int error) {
    if (!FFailed) {
        FFailed = true;
        FErrorText = QStringLiteral("%1 \"%2\"").arg(what, FFileName);
        if (error != 0)
            FErrorText += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    }
    return false;
}

bool TAtomicFile::Open() {
    Cancel();
    FFailed = false;
    FErrorText.clear();
    if (FFileName.isEmpty())
        return Fail(QStringLiteral("no file name:"), 0);
    struct stat old {};
    if (FLinks == TLinkRule::Refuse) {
        // Checked again right before the write. The rename below replaces a link put
        // there after this check instead of writing through it.
        FTarget = QFile::encodeName(FFileName);
        if (::lstat(FTarget.constData(), &old) == 0 && S_ISLNK(old.st_mode))
            return Fail(QStringLiteral("the name has become a link:"), 0);
    } else {
        // A link is followed: the file it names is replaced, the link stays.
        const QFileInfo info(FFileName);
        const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : FFileName;
        FTarget = QFile::encodeName(target);
    }

    old = {};
    mode_t mode = 0666; // less the umask, as for any new file
    if (::stat(FTarget.constData(), &old) == 0) {
        // Only a plain file is replaced: a rename over a device or a folder would
        // destroy it or fail half-way.
        if (!S_ISREG(old.st_mode))
            return Fail(QStringLiteral("not a regular file:"), 0);
        mode = old.st_mode & 07777;
    }
    // The temporary name is the file's own with a suffix, unless that would pass the
    // longest name a folder takes: a file named to that length is still written.
    const qsizetype slash = FTarget.lastIndexOf('/');
    const QByteArray folder = FTarget.left(slash + 1);
    const QByteArray base = FTarget.mid(slash + 1);
    for (int attempt = 0; attempt < 100 && FHandle < 0; ++attempt) {
        const QByteArray suffix =
            ".tmp" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(attempt);
        FTemporary = base.size() + suffix.size() <= NAME_MAX ? FTarget + suffix : folder + ".zc" + suffix;
        FHandle = ::open(FTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (FHandle < 0 && errno != EEXIST)
            break;
    }
    if (FHandle < 0) {
        const int error = errno;
        FTemporary.clear();
        return Fail(QStringLiteral("cannot create a file beside"), error);
    }
    // open() applies the umask; an existing file keeps its own permissions.
    if (old.st_mode != 0)
        ::fchmod(FHandle, mode);
    return true;
}

bool TAtomicFile::Write(const char* data, qint64 size) {
    if (FFailed)
        return false;
    if (FHandle < 0)
        return Fail(QStringLiteral("not open:"), 0);
    while (size > 0) {
        const ssize_t written = ::write(FHandle, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Fail(QStringLiteral("cannot write"), errno);
        }
        if (written == 0)
            return Fail(QStringLiteral("cannot write"), ENOSPC);
        data += written;
        size -= written;
    }
    return true;
}

bool TAtomicFile::Commit() {
    if (FFailed) {
        Cancel();
        return false;
    }
    if (FHandle < 0)
        return Fail(QStringLiteral("not open:"), 0);
    // A file system may report a full disk only when the data reach it.
    if (::fsync(FHandle) != 0 && errno != EINVAL && errno != EROFS) {
        Fail(QStringLiteral("cannot write"), errno);
        Cancel();
        return false;
    }
    const int handle = FHandle;
    FHandle = -1;
    if (::close(handle) != 0) {
        Fail(QStringLiteral("cannot close"), errno);
        Cancel();
        return false;
    }
    if (::rename(FTemporary.constData(), FTarget.constData()) != 0) {
        Fail(QStringLiteral("cannot replace"), errno);
        Cancel();
        return false;
    }
    FTemporary.clear();
    return true;
}

void TAtomicFile::Cancel() {
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
    }
    if (!FTemporary.isEmpty()) {
        ::unlink(FTemporary.constData());
        FTemporary.clear();
    }
}

bool WriteFileAtomic(const QString& fileName, const QByteArray& data, QString* errorText, TLinkRule links) {
    TAtomicFile file(fileName, links);
    if (file.Open() && file.Write(data) && file.Commit())
        return true;
    if (errorText)
        *errorText = file.ErrorText();
    return false;
}
