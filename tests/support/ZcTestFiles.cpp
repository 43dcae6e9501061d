/*
 * Reads answer the kMissingFile marker for a file that cannot be opened. Writes create the parent
 * folders, truncate, and report trouble through gtest's non-fatal ADD_FAILURE, so the test goes on
 * and the name is still returned. BlockSTL assembles binary STL bytes by hand.
 */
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
    // The mkpath result is ignored; a folder that cannot be made shows up as the open failure
    // below.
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

QByteArray BlockSTL() {
    // The extents give 200 x 200 x 40, with the top face at z = 0.
    const float x0 = -100, x1 = 100, y0 = -100, y1 = 100, z0 = -40, z1 = 0;
    const float v[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    // Twelve triangles, two per face of the box, each an index triple into v.
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    // The layout is an 80-byte zero header, a 4-byte triangle count, then 50 bytes per triangle:
    // 12 bytes of normal, 36 of vertices and 2 of attribute. That makes 80 + 4 + 12 × 50 = 684
    // bytes. Values are copied in host byte order, which is STL's little-endian order on a
    // little-endian host.
    QByteArray data(80, '\0');
    const uint32_t count = 12;
    data.append(reinterpret_cast<const char*>(&count), 4);
    for (const auto& f : faces) {
        // Every normal is written as the zero vector.
        const float normal[3] = {0, 0, 0};
        data.append(reinterpret_cast<const char*>(normal), 12);
        for (int i : f)
            data.append(reinterpret_cast<const char*>(v[i]), 12);
        data.append(2, '\0');
    }
    return data;
}

} // namespace zctest
