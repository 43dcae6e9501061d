#include "ZcTestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zctest {

QByteArray ReadFileBytes(const QString& fileName) {
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : kMissingFile;
}

QString ReadFileText(const QString& fileName) {
    return QString::fromUtf8(ReadFileBytes(fileName));
}

QString WriteFileBytes(const QString& fileName, const QByteArray& data) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << fileName.toStdString();
    else if (f.write(data) != data.size())
        ADD_FAILURE() << "short write of " << fileName.toStdString();
    return fileName;
}

QString WriteFileText(const QString& fileName, const QString& text) {
    return WriteFileBytes(fileName, text.toUtf8());
}

} // namespace zctest
