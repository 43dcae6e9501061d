#pragma once
// Whole-file reads and writes for tests that prepare or inspect files on disk.

#include <QByteArray>
#include <QString>

namespace zctest {

// What ReadFileBytes answers for a file it cannot read, so that a missing file
// never equals an expected empty one.
inline const QByteArray kMissingFile("<missing>");

// The file's bytes; kMissingFile when it cannot be read.
QByteArray ReadFileBytes(const QString& fileName);
QString ReadFileText(const QString& fileName); // UTF-8

// Replaces the file (creating its folder); a failed write fails the test.
// Answers fileName, so that a prepared file can be passed on at once.
QString WriteFileBytes(const QString& fileName, const QByteArray& data);
QString WriteFileText(const QString& fileName, const QString& text); // UTF-8

// A block of 200 x 200 x 40 mm around the machine origin, as a binary STL.
QByteArray BlockSTL();

} // namespace zctest
