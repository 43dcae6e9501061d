// The triangle runs a mesh keeps for ray casts: every triangle in exactly one run inside
// the run's box, and the runs (and so the mesh's box) made again whenever the mesh changes.

#include "osGLSceneObjects.h"

#include <gtest/gtest.h>

namespace {

// Count triangles along X, triangle i spanning x = i .. i + 1 at height Z.
TGLMeshObject Strip(int Count, float Z) {
    TGLMeshObject mesh;
    for (int i = 0; i < Count; ++i)
        mesh.AddTriangle({float(i), 0, Z}, {float(i + 1), 0, Z}, {float(i), 1, Z});
    return mesh;
}

bool Inside(const QVector3D& P, const QVector3D& Min, const QVector3D& Max) {
    return P.x() >= Min.x() && P.y() >= Min.y() && P.z() >= Min.z() && P.x() <= Max.x() && P.y() <= Max.y() &&
           P.z() <= Max.z();
}

} // namespace

TEST(TriangleRuns, EveryTriangleInOneRunWithinItsBox) {
    TGLFreeForm mesh;
    mesh.AddMeshObject(Strip(600, 0));
    mesh.AddMeshObject(Strip(10, 5));
    const TGLTriangleRuns& runs = mesh.TriangleRuns();
    // 256 + 256 + 88 of the first object, 10 of the second.
    ASSERT_EQ(runs.Runs.size(), 4u);
    std::vector<int> seen[2] = {std::vector<int>(600), std::vector<int>(10)};
    for (const TGLTriangleRuns::TRun& run : runs.Runs) {
        EXPECT_LE(run.Count, TGLTriangleRuns::RunLength);
        const TGLMeshObject& object = mesh.MeshObjects()[run.Object];
        for (uint32_t t = run.First; t < run.First + run.Count; ++t) {
            ++seen[run.Object][t];
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(Inside(object.Vertices[t * 3 + k], run.Min, run.Max));
        }
    }
    for (const auto& counts : seen)
        for (int c : counts)
            EXPECT_EQ(c, 1);
    EXPECT_EQ(runs.Runs[2].Count, 88u);
    EXPECT_EQ(runs.Min, QVector3D(0, 0, 0));
    EXPECT_EQ(runs.Max, QVector3D(600, 1, 5));
}

TEST(TriangleRuns, MeshBoxFollowsEveryChangeOfTheMesh) {
    TGLFreeForm mesh;
    QVector3D lo, hi;
    EXPECT_FALSE(mesh.MeshExtents(lo, hi));
    mesh.AddMeshObject(Strip(3, 0));
    ASSERT_TRUE(mesh.MeshExtents(lo, hi));
    EXPECT_EQ(hi, QVector3D(3, 1, 0));
    mesh.SetMeshObjects({Strip(2, -4)});
    ASSERT_TRUE(mesh.MeshExtents(lo, hi));
    EXPECT_EQ(lo, QVector3D(0, 0, -4));
    EXPECT_EQ(hi, QVector3D(2, 1, -4));
    mesh.Clear();
    EXPECT_FALSE(mesh.MeshExtents(lo, hi));
    EXPECT_TRUE(mesh.TriangleRuns().Runs.empty());

    // A generated solid: its parameters are its mesh.
    TGLCube cube;
    cube.SetCubeSize(2, 4, 6);
    ASSERT_TRUE(cube.MeshExtents(lo, hi));
    EXPECT_EQ(hi, QVector3D(1, 2, 3));
    cube.SetCubeSize(10, 4, 6);
    ASSERT_TRUE(cube.MeshExtents(lo, hi));
    EXPECT_EQ(hi, QVector3D(5, 2, 3));
}
