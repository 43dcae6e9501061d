#pragma once
// A binary STL of a height field for the mesh benches: CellsX x CellsY unit cells, two
// triangles each, with zero normals, written into Dir as "part.stl".

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

template <typename HeightFn>
QString WriteHeightFieldStl(const QTemporaryDir& Dir, int CellsX, int CellsY, HeightFn Height) {
    const uint32_t count = uint32_t(CellsX) * uint32_t(CellsY) * 2;
    QByteArray data(80, '\0');
    data.append(reinterpret_cast<const char*>(&count), 4);
    data.reserve(84 + qsizetype(count) * 50);
    const auto vertex = [&](int I, int J) {
        const float v[3] = {float(I), float(J), Height(I, J)};
        return QByteArray(reinterpret_cast<const char*>(v), 12);
    };
    const QByteArray normal(12, '\0'), attribute(2, '\0');
    for (int j = 0; j < CellsY; ++j)
        for (int i = 0; i < CellsX; ++i) {
            data += normal + vertex(i, j) + vertex(i + 1, j) + vertex(i + 1, j + 1) + attribute;
            data += normal + vertex(i, j) + vertex(i + 1, j + 1) + vertex(i, j + 1) + attribute;
        }
    const QString name = Dir.filePath(QStringLiteral("part.stl"));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return name;
}
