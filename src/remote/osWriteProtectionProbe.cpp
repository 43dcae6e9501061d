/*
 * Reads the kernel's per-process mount table, finds the mount that holds a folder and judges from
 * its options and type whether files written there survive. ParseMountInfo turns the text into
 * mounts, MountOf picks the innermost and latest one, and Protected checks read-only flags,
 * RAM-backed types and an overlay's upper layer. WriteProtectionProbe combines that verdict with
 * the caller's writability flag, and QueryWriteProtection feeds it the live inputs.
 */
#include "osWriteProtectionProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <unistd.h>

namespace {

struct TMount {
    QString MountPoint;
    QString FsType;
    QByteArrayList MountOptions;
    QByteArrayList SuperOptions;
};

QList<TMount> ParseMountInfo(const QByteArray& Text) {
    QList<TMount> mounts;
    for (const QByteArray& line : Text.split('\n')) {
        const QByteArrayList f = line.simplified().split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super
        const qsizetype dash = f.indexOf("-");
        // Lines without a separator, with fewer than six fields before it, or with nothing in the
        // super-options place are skipped; blank lines fall out here too.
        if (dash < 6 || dash + 3 >= f.size())
            continue;
        TMount m;
        m.MountPoint = DecodeMountInfoPath(f[4]);
        m.MountOptions = f[5].split(',');
        m.FsType = QString::fromUtf8(f.value(dash + 1));
        m.SuperOptions = f.value(dash + 3).split(',');
        mounts.append(m);
    }
    return mounts;
}

// Matches whole path components only: /mnt holds /mnt and /mnt/a but not /mnt2, and the root holds
// every absolute path.
bool Contains(const QString& MountPoint, const QString& Path) {
    if (MountPoint == QLatin1String("/"))
        return Path.startsWith(QLatin1Char('/'));
    return Path == MountPoint || Path.startsWith(MountPoint + QLatin1Char('/'));
}

// The last mount of the longest mount point holding Path (a later mount on the same
// point hides the earlier one).
const TMount* MountOf(const QList<TMount>& Mounts, const QString& Path) {
    const TMount* best = nullptr;
    for (const TMount& m : Mounts)
        if (Contains(m.MountPoint, Path) && (!best || m.MountPoint.size() >= best->MountPoint.size()))
            best = &m;
    return best;
}

QString OptionValue(const QByteArrayList& Options, const QByteArray& Name) {
    for (const QByteArray& o : Options)
        if (o.startsWith(Name + '='))
            return DecodeMountInfoPath(o.mid(Name.size() + 1));
    return {};
}

bool Protected(const QList<TMount>& Mounts, const TMount& M) {
    if (M.MountOptions.contains("ro") || M.SuperOptions.contains("ro"))
        return true;
    if (M.FsType == QLatin1String("tmpfs") || M.FsType == QLatin1String("ramfs"))
        return true;
    if (M.FsType == QLatin1String("overlay")) {
        const QString upper = OptionValue(M.SuperOptions, "upperdir");
        // No upper layer: a read-only overlay.
        if (upper.isEmpty())
            return true;
        // The upper directory is looked up in the same table, so upperdir=/run/upper on a tmpfs
        // mounted at /run counts as protected, while one on a disk-backed mount does not.
        const TMount* u = MountOf(Mounts, upper);
        return u && (u->FsType == QLatin1String("tmpfs") || u->FsType == QLatin1String("ramfs"));
    }
    return false;
}

} // namespace

QString DecodeMountInfoPath(const QByteArray& Field) {
    QByteArray out;
    out.reserve(Field.size());
    for (qsizetype i = 0; i < Field.size(); ++i) {
        const char c = Field[i];
        // An escape is a backslash and three octal digits: "\040" gives 32, a blank, so
        // "/mnt/my\040disk" decodes to "/mnt/my disk"; any other backslash is kept.
        if (c == '\\' && i + 3 < Field.size()) {
            const QByteArray oct = Field.mid(i + 1, 3);
            bool ok = false;
            const int v = oct.toInt(&ok, 8);
            if (ok && v < 256) {
                out.append(static_cast<char>(v));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

TWriteProtectionState WriteProtectionProbe(const std::optional<QByteArray>& MountInfo, const QString& Folder,
                                           bool Writable) {
    TWriteProtectionState s;
    // An unreadable table counts as protected, whatever Writable says.
    if (!MountInfo) {
        s.Status = 2;
        s.CurrentEnabled = s.NextEnabled = true;
        return s;
    }
    const QList<TMount> mounts = ParseMountInfo(*MountInfo);
    const TMount* m = MountOf(mounts, QDir::cleanPath(Folder));
    // No mount holds the folder: only a folder the program cannot write counts as protected.
    if (!m) {
        s.Status = 4;
        s.CurrentEnabled = s.NextEnabled = !Writable;
        return s;
    }
    s.Status = 1;
    // A writable folder is still protected when its mount is; a folder the program cannot write
    // always is.
    s.CurrentEnabled = s.NextEnabled = !Writable || Protected(mounts, *m);
    return s;
}

TWriteProtectionState QueryWriteProtection(const QString& Folder) {
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    std::optional<QByteArray> text;
    if (f.open(QIODevice::ReadOnly))
        text = f.readAll();
    // canonicalFilePath is empty for a path that does not exist, so the cleaned absolute path is
    // used instead.
    QString path = QFileInfo(Folder).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(QDir(Folder).absolutePath());
    const bool writable = ::access(QFile::encodeName(path).constData(), W_OK) == 0;
    return WriteProtectionProbe(text, path, writable);
}
