#include "osBackupFiles.h"

#include "osXMLMemento.h"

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

bool ReadMementoFile(const QString& fileName, const QStringList& rootNames, const TMementoAction& load) {
    if (fileName.isEmpty())
        return false;
    const IMementoPtr root = LoadMementoFromFile(fileName);
    return root && rootNames.contains(root->GetName()) && load(root);
}

bool WriteMementoFile(const QString& fileName, const QString& rootName, const TMementoAction& save) {
    const IMementoPtr root = CreateMemento(rootName);
    return root && save(root) && SaveMementoToFile(root, fileName);
}

bool LoadMementoFileWithBackup(const QString& fileName, const QString& backupPath,
                               const QStringList& rootNames, const TMementoAction& load,
                               const TMementoAction& save) {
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
