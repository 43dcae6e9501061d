#include "osBackupFiles.h"

#include <QDir>
#include <QFileInfo>

QString BackupFileNameIn(const QString& backupPath, const QString& fileName) {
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
    if (read(fileName)) {
        if (!backup.isEmpty())
            write(backup);
        return true;
    }
    if (!backup.isEmpty() && read(backup)) {
        write(fileName);
        return true;
    }
    return false;
}

bool SaveFileWithBackup(const QString& fileName, const QString& backupPath, const TFileAction& write) {
    if (fileName.isEmpty() || !write(fileName))
        return false;
    const QString backup = BackupFileNameIn(backupPath, fileName);
    if (!backup.isEmpty())
        write(backup);
    return true;
}
