/*
 * Checks the binary STL writer by reading its output byte by byte and through the STL reader.
 * `Triangles` builds a mesh from a flat list of corners, three per triangle, and `ReadAll` and
 * `NormalAt` give the raw bytes and one facet normal. The binary STL layout sets the offsets: an
 * 80-byte header, a 32-bit triangle count at byte 80, then 50-byte records, each a normal, three
 * corners and a 2-byte attribute. The cases cover several meshes moved by one offset, an empty
 * write, replacing a longer older file, and a failing write into a missing folder.
 */
#include "osGLMeshUtils.h"

#include "osSTLReader.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>

namespace {

// With normals, every triangle gets +Z, so triangle 0 of the output can be compared with a normal
// that was given rather than found from the corners.
TGLMeshObject Triangles(std::initializer_list<QVector3D> Vertices, bool WithNormals) {
    TGLMeshObject mesh;
    mesh.Vertices = Vertices;
    if (WithNormals)
        for (size_t t = 0; t < mesh.TriangleCount(); ++t)
            mesh.FaceNormals.push_back(QVector3D(0, 0, 1));
    return mesh;
}

QByteArray ReadAll(const QString& FileName) {
    QFile f(FileName);
    // A file that cannot be opened gives an empty array, so the size checks fail instead of
    // reading past the data.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The record of triangle `Triangle` starts at 84 + 50 * Triangle, and its normal is its first 12
// bytes; for example, triangle 2 starts at byte 184.
QVector3D NormalAt(const QByteArray& Bytes, int Triangle) {
    float n[3];
    std::memcpy(n, Bytes.constData() + 84 + 50 * Triangle, sizeof n);
    return QVector3D(n[0], n[1], n[2]);
}

TEST(STLWriter, WritesEveryMeshMovedAndReadsBack) {
    const std::vector<TGLMeshObject> meshes = {
        Triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true),
        // No normals given: each is found from the moved vertices.
        Triangles({{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, false),
    };
    const QString file = zctest::MakeSubDir(QStringLiteral("stl_writer")) + QStringLiteral("/m.stl");
    const QVector3D offset(10, -20, 0.5f);
    ASSERT_TRUE(WriteSTLFile(file, meshes, offset));
    const QByteArray bytes = ReadAll(file);
    // The first mesh holds two triangles and the second one, so the file is 84 + 50 * 3 = 234
    // bytes.
    ASSERT_EQ(bytes.size(), 84 + 50 * 3);
    // Binary, and not taken for ASCII by readers that look at the first word.
    EXPECT_FALSE(bytes.startsWith("solid"));
    uint32_t count = 0;
    std::memcpy(&count, bytes.constData() + 80, 4);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(NormalAt(bytes, 0), QVector3D(0, 0, 1));
    // Triangle 2 has the edges (0,0,1) and (0,1,0) from its first corner, and their cross product
    // is (-1,0,0); the offset shifts every corner alike, so it does not change the normal.
    EXPECT_EQ(NormalAt(bytes, 2), QVector3D(-1, 0, 0));

    TGLMeshObject read;
    ASSERT_TRUE(ReadSTLFile(file, read));
    ASSERT_EQ(read.TriangleCount(), 3u);
    // Corners come back in write order, with the meshes one after another and each corner shifted;
    // for example (1,0,0) reads back as (11,-20,0.5).
    size_t k = 0;
    for (const TGLMeshObject& m : meshes)
        for (const QVector3D& v : m.Vertices)
            EXPECT_EQ(read.Corner(k++), v + offset);
}

TEST(STLWriter, EmptyMeshGivesAValidEmptyFile) {
    const QString file = zctest::MakeSubDir(QStringLiteral("stl_writer_empty")) + QStringLiteral("/e.stl");
    ASSERT_TRUE(WriteSTLFile(file, std::vector<TGLMeshObject>{}));
    // With no triangles the file is just the header and a zero count.
    EXPECT_EQ(ReadAll(file).size(), 84);
}

TEST(STLWriter, ReplacesAnOldFileWholeAndFailsWithoutAFolder) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("stl_writer_replace"));
    QString error;
    EXPECT_FALSE(
        WriteSTLFile(dir + QStringLiteral("/none/m.stl"), std::vector<TGLMeshObject>{}, QVector3D(), &error));
    EXPECT_FALSE(error.isEmpty());

    const QString file = dir + QStringLiteral("/m.stl");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The old file is 1000 bytes, longer than the new one, so a size of 134 shows that the
        // whole file was replaced and no old bytes remain at its end.
        f.write(QByteArray(1000, 'x'));
    }
    ASSERT_TRUE(
        WriteSTLFile(file, std::vector<TGLMeshObject>{Triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true)}));
    EXPECT_EQ(ReadAll(file).size(), 84 + 50);
    // No other file is left beside the written one.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("m.stl")});
}

} // namespace
