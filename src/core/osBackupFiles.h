#pragma once
// The files the manager loads keep a copy in the machine's backup folder: a good main
// file refreshes its copy, a broken one is restored from the copy.

#include <QString>

#include <functional>

// The copy's name in backupPath; empty when there is no such folder or the copy would
// be the file itself.
QString BackupFileNameIn(const QString& backupPath, const QString& fileName);

using TFileAction = std::function<bool(const QString& fileName)>;

// Reads fileName; on success refreshes the copy from what was read. Otherwise reads
// the copy and, on success, rewrites fileName from it. False when neither reads; the
// caller then loads its defaults.
bool LoadFileWithBackup(const QString& fileName, const QString& backupPath, const TFileAction& read,
                        const TFileAction& write);

// Writes fileName, then the copy; a copy that cannot be written does not fail the save.
bool SaveFileWithBackup(const QString& fileName, const QString& backupPath, const TFileAction& write);
