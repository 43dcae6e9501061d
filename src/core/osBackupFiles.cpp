/*
 * Loads and saves files with an optional copy in a backup folder, restoring from that copy when
 * the main file cannot be read. LoadFileWithBackup and SaveFileWithBackup take read and write
 * callbacks, and the memento variants plug in XML memento files with accepted root names. Damage
 * found on load is logged and queued as notice lines under a mutex until TakeFileNotices collects
 * them.
 */
#include "osBackupFiles.h"

#include "osXMLMemento.h"

#include "osCoreLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <utility>

namespace {

std::mutex gNoticesLock;
QStringList gNotices;

} // namespace

QString BackupFileNameIn(const QString& backupPath, const QString& fileName) {
    // Empty when there is no such folder, no file name, or when the backup would be the file
    // itself; callers read empty as no backup.
    if (backupPath.isEmpty() || !QFileInfo(backupPath).isDir())
        return QString();
    const QString name = QFileInfo(fileName).fileName();
    if (name.isEmpty())
        return QString();
    const QString backup = QDir(backupPath).filePath(name);
    if (QFileInfo(backup).absoluteFilePath() == QFileInfo(fileName).absoluteFilePath())
        return QString();
    return backup;
}

bool LoadFileWithBackup(const QString& fileName, const QString& backupPath, const TFileAction& read,
                        const TFileAction& write) {
    if (fileName.isEmpty())
        return false;
    const QString backup = BackupFileNameIn(backupPath, fileName);
    // A good read refreshes the backup from what was just loaded; a failed backup write is
    // ignored.
    if (read(fileName)) {
        if (!backup.isEmpty())
            write(backup);
        return true;
    }
    if (!backup.isEmpty() && read(backup)) {
        const QString restored = QStringLiteral("restored from %1").arg(backup);
        // A file that exists but failed to read is copied aside before it is overwritten below.
        if (QFileInfo::exists(fileName)) {
            AddFileNotice(KeepDamagedFile(fileName, QStringLiteral("damaged"), restored));
        } else {
            const QString line = fileName + QStringLiteral(": missing, ") + restored;
            qCWarning(lcCore).noquote() << "Files:" << line;
            AddFileNotice(line);
        }
        // The main file is rewritten from the backup's data; true is returned even if that write
        // fails, since the data did load.
        write(fileName);
        return true;
    }
    return false;
}

QStringList TakeFileNotices() {
    std::lock_guard<std::mutex> guard(gNoticesLock);
    // Hands over the queued lines and empties the queue in one locked step.
    return std::exchange(gNotices, QStringList());
}

void AddFileNotice(const QString& line) {
    std::lock_guard<std::mutex> guard(gNoticesLock);
    gNotices << line;
}

QString KeepDamagedCopy(const QString& fileName) {
    const QString copy = fileName + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // QFile::copy does not overwrite, so a copy left from the same second is removed first.
    QFile::remove(copy);
    if (!QFile::copy(fileName, copy)) {
        qCWarning(lcCore).noquote() << "Files: no copy of the damaged" << fileName << "could be kept";
        return QString();
    }
    return copy;
}

QString KeepDamagedFile(const QString& fileName, const QString& fault, const QString& outcome,
                        QString* copy) {
    const QString kept = KeepDamagedCopy(fileName);
    if (copy)
        *copy = kept;
    QString line = fileName + QStringLiteral(": ") + fault;
    if (!kept.isEmpty())
        line += QStringLiteral(" (kept as %1)").arg(kept);
    if (!outcome.isEmpty())
        line += QStringLiteral(", ") + outcome;
    qCWarning(lcCore).noquote() << "Files:" << line;
    return line;
}

bool SaveFileWithBackup(const QString& fileName, const QString& backupPath, const TFileAction& write) {
    // The backup is written only after the main file succeeds, and its failure does not change the
    // result.
    if (fileName.isEmpty() || !write(fileName))
        return false;
    const QString backup = BackupFileNameIn(backupPath, fileName);
    if (!backup.isEmpty())
        write(backup);
    return true;
}

bool ReadMementoFile(const QString& fileName, const QStringList& rootNames, const TMementoAction& load) {
    if (fileName.isEmpty())
        return false;
    const IMementoPtr root = LoadMementoFromFile(fileName);
    // A root not in rootNames is refused like an unreadable file, which sends LoadFileWithBackup
    // to the backup.
    return root && rootNames.contains(root->GetName()) && load(root);
}

bool WriteMementoFile(const QString& fileName, const QString& rootName, const TMementoAction& save) {
    const IMementoPtr root = CreateMemento(rootName);
    return root && save(root) && SaveMementoToFile(root, fileName);
}

bool LoadMementoFileWithBackup(const QString& fileName, const QString& backupPath,
                               const QStringList& rootNames, const TMementoAction& load,
                               const TMementoAction& save) {
    // Guarded because each rewrite, whether of the backup or of a restored main file, takes the
    // first root name.
    if (rootNames.isEmpty())
        return false;
    return LoadFileWithBackup(
        fileName, backupPath, [&](const QString& name) { return ReadMementoFile(name, rootNames, load); },
        [&](const QString& name) { return WriteMementoFile(name, rootNames.first(), save); });
}

bool SaveMementoFileWithBackup(const QString& fileName, const QString& backupPath, const QString& rootName,
                               const TMementoAction& save) {
    return SaveFileWithBackup(fileName, backupPath,
                              [&](const QString& name) { return WriteMementoFile(name, rootName, save); });
}
