#pragma once
// Small STL meshes written by the tests themselves: triangles as plain numbers, written as a
// binary or an ASCII file.

#include "osSTLReader.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

namespace zc_test {

struct TTriangle {
    QVector3D A, B, C;
};

// The bytes of a binary STL file; Count overrides the triangle count written in it.
inline QByteArray BinarySTL(const std::vector<TTriangle>& Triangles, int64_t Count = -1,
                            const char* Header = "zc test mesh") {
    QByteArray data(80, '\0');
    std::memcpy(data.data(), Header, std::min<size_t>(std::strlen(Header), 80));
    const uint32_t count = Count < 0 ? uint32_t(Triangles.size()) : uint32_t(Count);
    data.append(reinterpret_cast<const char*>(&count), 4);
    for (const TTriangle& t : Triangles) {
        const float normal[3] = {0, 0, 0}; // many writers leave it zero
        data.append(reinterpret_cast<const char*>(normal), 12);
        data.append(reinterpret_cast<const char*>(&t.A), 12);
        data.append(reinterpret_cast<const char*>(&t.B), 12);
        data.append(reinterpret_cast<const char*>(&t.C), 12);
        data.append(2, '\0');
    }
    return data;
}

inline QByteArray ASCIISTL(const std::vector<TTriangle>& Triangles) {
    QByteArray text = "solid zc\n";
    const auto vertex = [&](const QVector3D& V) {
        text += "      vertex " + QByteArray::number(V.x(), 'g', 9) + ' ' +
                QByteArray::number(V.y(), 'g', 9) + ' ' + QByteArray::number(V.z(), 'g', 9) + '\n';
    };
    for (const TTriangle& t : Triangles) {
        text += "  facet normal 0 0 0\n    outer loop\n";
        vertex(t.A);
        vertex(t.B);
        vertex(t.C);
        text += "    endloop\n  endfacet\n";
    }
    text += "endsolid zc\n";
    return text;
}

inline bool WriteFile(const QString& FileName, const QByteArray& Data) {
    QFile file(FileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Data) == Data.size();
}

// An axis-aligned box from Min to Max, twelve triangles facing outwards.
inline std::vector<TTriangle> Box(QVector3D Min, QVector3D Max) {
    const auto p = [&](int I) {
        return QVector3D(I & 1 ? Max.x() : Min.x(), I & 2 ? Max.y() : Min.y(), I & 4 ? Max.z() : Min.z());
    };
    // Each face as four corners counter-clockwise seen from outside.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<TTriangle> triangles;
    for (const auto& f : faces) {
        triangles.push_back({p(f[0]), p(f[1]), p(f[2])});
        triangles.push_back({p(f[0]), p(f[2]), p(f[3])});
    }
    return triangles;
}

} // namespace zc_test
