/*
 * Finds this user's configuration folder and writes private files whole, through a temporary file
 * beside the target that is synced and then renamed over it.
 */
#include "osSettingsPaths.h"

#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString GetUserConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/zelvanecnc");
}

bool WritePrivateFileAtomic(const QString& fileName, const QByteArray& data) {
    const QByteArray target = QFile::encodeName(fileName);
    const QByteArray temp = target + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    // The mode passed to open applies only when open creates the file, so a temporary left by an
    // earlier failed run is set to owner-only here.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    qsizetype done = 0;
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        // A short write advances done and loops; a zero or negative return ends the loop as a
        // failure.
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // The rename replaces the target in one step, so it holds either its old or its complete new
    // content; on any failure the temporary is removed.
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}
