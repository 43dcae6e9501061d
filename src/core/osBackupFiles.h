#pragma once
// The files the manager loads keep a copy in the machine's backup folder: a good main
// file refreshes its copy, a broken one is restored from the copy. Every library that
// keeps such a file goes through here; the XML ones through the memento forms below.

#include "osIMemento.h"

#include <QString>
#include <QStringList>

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

// The files not read as they were since the last call (restored from their copies by
// LoadFileWithBackup, or noted with AddFileNotice), each as "file: what was wrong with
// it", for the one notice the operator gets at start-up.
QStringList TakeFileNotices();
void AddFileNotice(const QString& line);

// Copies a damaged file beside itself as "<name>.damaged-<date>-<time>" before it is
// replaced, so that it can still be looked into; the copy's name, empty when none.
QString KeepDamagedCopy(const QString& fileName);
// Keeps a copy of a damaged file, logs it and answers the line the operator reads about
// it: "<file>: <fault> (kept as <copy>), <outcome>" (no outcome: the line ends at the
// copy). copy, when given, gets the copy's name (empty when none could be made).
QString KeepDamagedFile(const QString& fileName, const QString& fault, const QString& outcome = QString(),
                        QString* copy = nullptr);

// Writes fileName, then the copy; a copy that cannot be written does not fail the save.
bool SaveFileWithBackup(const QString& fileName, const QString& backupPath, const TFileAction& write);

// Reads or fills the root element of an XML memento file.
using TMementoAction = std::function<bool(const IMementoPtr& root)>;

// The file's root handed to load when the file parses and its root has one of
// rootNames (older files may carry another root name than the one written).
bool ReadMementoFile(const QString& fileName, const QStringList& rootNames, const TMementoAction& load);
// A new document whose root rootName is filled by save, written whole as a settings file.
bool WriteMementoFile(const QString& fileName, const QString& rootName, const TMementoAction& save);

// LoadFileWithBackup and SaveFileWithBackup for an XML memento file: rootNames.first()
// is the root written (also when the copy or the main file is written again).
bool LoadMementoFileWithBackup(const QString& fileName, const QString& backupPath,
                               const QStringList& rootNames, const TMementoAction& load,
                               const TMementoAction& save);
bool SaveMementoFileWithBackup(const QString& fileName, const QString& backupPath, const QString& rootName,
                               const TMementoAction& save);
