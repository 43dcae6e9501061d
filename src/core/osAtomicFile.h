#pragma once
// Every file the program writes is written whole to a temporary file beside it and
// renamed over the old one, so a power cut never leaves half a file.

#include <QByteArray>
#include <QString>

// Writes data as the whole content of fileName. False (and the old file untouched)
// on any failure; errorText gets the reason when given.
bool WriteFileAtomic(const QString& fileName, const QByteArray& data, QString* errorText = nullptr);
