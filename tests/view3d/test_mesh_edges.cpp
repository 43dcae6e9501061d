/*
 * Tests for finding a mesh's edges and marking the sharp ones. TMeshEdgesList.UpdateList builds
 * one entry per distinct edge from a view of positions, normals (per face or per vertex) and
 * optional indices. Each entry records the start vertex of every triangle side lying on that edge.
 * UpdateAngle then marks an edge sharp when it is a border, or when any two of its normals fold by
 * at least the angle. Positions match by their exact bytes, as also checked for TPositionIndexer
 * and IndexSoup. TGLFreeFormSharpEdges draws the sharp edges as a child line object, searching
 * only while the edges are shown, and FindSharpEdges can be stopped through a callback.
 */
#include "osGLMeshUtils.h"
#include "osSTLReader.h"
#include "ZcSTLFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <set>

namespace {

using zc_test::TTriangle;

// Makes a non-indexed soup: three vertices of its own per triangle, plus that triangle's face
// normal.
TGLMeshObject Soup(const std::vector<TTriangle>& Triangles) {
    TGLMeshObject soup;
    for (const TTriangle& t : Triangles)
        soup.AddTriangle(t.A, t.B, t.C, TriangleNormal(t.A, t.B, t.C, QVector3D()));
    return soup;
}

// The same triangles as the STL reader gives them: shared positions, no normals.
TGLMeshObject Indexed(const std::vector<TTriangle>& Triangles) {
    // Round trip through binary STL, so the reader merges equal positions and returns an indexed
    // mesh; an empty list may come back non-indexed.
    const QByteArray data = zc_test::BinarySTL(Triangles);
    TGLMeshObject mesh;
    EXPECT_TRUE(ReadSTLData(data.constData(), size_t(data.size()), mesh));
    EXPECT_TRUE(mesh.Indexed() || Triangles.empty());
    return mesh;
}

TMeshSoupView View(const TGLMeshObject& S) {
    // The view takes face normals, one per triangle, and the mesh's indices, which are empty for a
    // soup.
    return TMeshSoupView{S.Vertices, S.FaceNormals, true, S.Indices};
}

// Two triangles sharing the edge (0,0,0)-(1,0,0): the first in z = 0, the second folded up
// about the shared edge by FoldDegrees.
std::vector<TTriangle> Hinge(double FoldDegrees) {
    // The first triangle's normal is (0,0,1), and the second's works out to (0, sin a, cos a), so
    // the angle between the normals equals the fold: at 30 degrees their dot product is cos 30 ≈
    // 0.866.
    const double a = FoldDegrees * std::numbers::pi / 180;
    return {
        {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}},
        {{1, 0, 0}, {0, 0, 0}, {0.5f, float(-std::cos(a)), float(std::sin(a))}},
    };
}

std::vector<int> SharpFlags(TMeshEdgesList& List) {
    // One flag per edge, in list order.
    std::vector<int> flags;
    for (int i = 0; i < List.Count(); ++i)
        flags.push_back(List.GetItems(i)->IsSharp ? 1 : 0);
    return flags;
}

TEST(MeshEdges, OneTriangleHasThreeBorderEdgesInVisitOrder) {
    // One triangle: each of its three sides is a border, so all are sharp whatever the angle.
    const TGLMeshObject s = Soup({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    TMeshEdgesList list;
    ASSERT_TRUE(list.UpdateList(View(s)));
    ASSERT_TRUE(list.UpdateAngle(25));
    ASSERT_EQ(list.Count(), 3);
    // Capacity equals the count right after UpdateList.
    EXPECT_EQ(list.Capacity(), 3);
    // Sides are listed in the order they are visited, 0-1, 1-2, 2-0, and each has one normal: the
    // index of its start vertex.
    const int ends[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (int i = 0; i < 3; ++i) {
        const PMeshEdgeInfo e = list.GetItems(i);
        EXPECT_TRUE(e->IsSharp);
        EXPECT_EQ(e->EdgeA, ends[i][0]);
        EXPECT_EQ(e->EdgeB, ends[i][1]);
        ASSERT_EQ(list.Normals(*e).size(), 1u);
        EXPECT_EQ(list.Normals(*e)[0], ends[i][0]);
    }
    // Indices outside 0..Count-1 give nullptr, not an error.
    EXPECT_EQ(list.GetItems(3), nullptr);
    EXPECT_EQ(list.GetItems(-1), nullptr);
}

TEST(MeshEdges, SharedEdgeIsSharpFromTheFoldAngleOn) {
    struct TCase {
        double Fold;
        float Angle;
        bool SharedSharp;
    };
    // clang-format off
    const TCase cases[] = {
        {0, 25, false}, {0, 0, true},              // flat: only an angle of 0 marks it
        {30, 25, true}, {30, 40, false},
        {90, 89, true}, {90, 91, false},
        {180, 179, true},                          // folded flat back onto itself
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "fold " << c.Fold << " angle " << c.Angle);
        const TGLMeshObject s = Soup(Hinge(c.Fold));
        TMeshEdgesList list;
        ASSERT_TRUE(list.UpdateList(View(s)));
        ASSERT_TRUE(list.UpdateAngle(c.Angle));
        // Edges in visit order: the shared one first (found again from the second
        // triangle, where it runs the other way), then the four borders.
        ASSERT_EQ(list.Count(), 5);
        const PMeshEdgeInfo shared = list.GetItems(0);
        EXPECT_EQ(shared->EdgeA, 0);
        EXPECT_EQ(shared->EdgeB, 1);
        // The shared edge lists the start vertex of each side lying on it, one per triangle.
        const std::span<const int32_t> starts = list.Normals(*shared);
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0], 0);
        EXPECT_EQ(starts[1], 3); // the second triangle's side from (1,0,0)
        // Borders are always sharp; only the shared edge depends on the fold and the angle.
        EXPECT_EQ(SharpFlags(list), (std::vector<int>{c.SharedSharp, 1, 1, 1, 1}));
    }
}

TEST(MeshEdges, AnEdgeOfThreeTrianglesComparesEveryPair) {
    // Three pages of a book on the spine (0,0,0)-(1,0,0): two in one plane (0 and 180
    // degrees about the spine), the third standing at 90.
    std::vector<TTriangle> pages = Hinge(0);
    // The standing page's normal is (0,-1,0), at 90 degrees to the two flat pages, whose normals
    // are both (0,0,1) and so fold by 0.
    pages.push_back({{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 1}});
    const TGLMeshObject s = Soup(pages);
    TMeshEdgesList list;
    ASSERT_TRUE(list.UpdateList(View(s)));
    const PMeshEdgeInfo spine = list.GetItems(0);
    EXPECT_EQ(list.Normals(*spine).size(), 3u);
    // Three sides on the spine, one from each triangle, each at its triangle's first vertex: 0, 3
    // and 6.
    EXPECT_EQ(std::vector<int32_t>(list.Normals(*spine).begin(), list.Normals(*spine).end()),
              (std::vector<int32_t>{0, 3, 6}));
    ASSERT_TRUE(list.UpdateAngle(25));
    EXPECT_TRUE(spine->IsSharp) << "the standing page folds against both others";
    ASSERT_TRUE(list.UpdateAngle(95));
    EXPECT_FALSE(spine->IsSharp) << "no pair folds by 95 degrees";
    // Capacity 0 drops every edge.
    list.SetCapacity(0);
    EXPECT_EQ(list.Count(), 0);
}

TEST(MeshEdges, ClosedBoxMarksItsTwelveEdgesAndNotItsDiagonals) {
    const TGLMeshObject s = Soup(zc_test::Box({-1, -2, -3}, {4, 5, 6}));
    TMeshEdgesList list;
    ASSERT_TRUE(list.UpdateList(View(s)));
    // Twelve box edges plus the six face diagonals, one per face, make 18; a closed box has two
    // triangles on every edge.
    ASSERT_EQ(list.Count(), 18);
    ASSERT_TRUE(list.UpdateAngle(25));
    int sharp = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const PMeshEdgeInfo e = list.GetItems(i);
        EXPECT_EQ(list.Normals(*e).size(), 2u) << "a closed surface has no border";
        sharp += e->IsSharp;
    }
    // The diagonals lie between coplanar triangles (fold 0), so only the 12 box edges fold by 90
    // degrees and are sharp.
    EXPECT_EQ(sharp, 12);
    ASSERT_TRUE(list.UpdateAngle(95)); // no fold of a box reaches 95 degrees
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_FALSE(list.GetItems(i)->IsSharp);
}

TEST(MeshEdges, EdgesMatchByTheExactCoordinateBytes) {
    // The second triangle's copy of the shared edge starts at -0.0 instead of 0.0: other
    // bytes, so another edge, and both copies are borders.
    std::vector<TTriangle> t = Hinge(0);
    // 0.0 and -0.0 compare equal as floats but differ in their sign bit, so edges keyed on bytes
    // see two different positions.
    t[1].B = {-0.0f, 0, 0};
    const TGLMeshObject s = Soup(t);
    TMeshEdgesList list;
    ASSERT_TRUE(list.UpdateList(View(s)));
    ASSERT_TRUE(list.UpdateAngle(25));
    // No side matches another, so each triangle keeps its own three edges: 6 in all, every one a
    // border.
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(SharpFlags(list), (std::vector<int>{1, 1, 1, 1, 1, 1}));
}

TEST(MeshEdges, AnIndexedMeshHasTheEdgesOfItsSoup) {
    std::vector<TTriangle> pages = Hinge(0);
    pages.push_back({{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 1}});
    std::vector<TTriangle> minusZero = Hinge(0);
    minusZero[1].B = {-0.0f, 0, 0};
    // A triangle without area beside the fold: its plane has no normal, so its sides are
    // sharp.
    std::vector<TTriangle> sliver = Hinge(30);
    // The added triangle has three collinear points on the fold's hinge.
    sliver.push_back({{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}});
    struct TCase {
        const char* Name;
        std::vector<TTriangle> Triangles;
        float Angle;
    };
    const TCase cases[] = {
        {"flat hinge", Hinge(0), 25},
        {"folded hinge", Hinge(30), 25},
        {"folded, wider angle", Hinge(30), 40},
        {"three pages", pages, 25},
        {"box", zc_test::Box({-1, -2, -3}, {4, 5, 6}), 25},
        {"minus zero", minusZero, 25},
        {"sliver", sliver, 25},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TGLMeshObject soup = Soup(c.Triangles), indexed = Indexed(c.Triangles);
        // The indexed mesh shares positions, so it must have fewer vertices than the soup;
        // otherwise the comparison would test nothing new.
        ASSERT_LT(indexed.Vertices.size(), soup.Vertices.size());
        TMeshEdgesList soupEdges, indexedEdges;
        ASSERT_TRUE(soupEdges.UpdateList(View(soup)));
        ASSERT_TRUE(indexedEdges.UpdateList(View(indexed)));
        ASSERT_TRUE(soupEdges.UpdateAngle(c.Angle));
        ASSERT_TRUE(indexedEdges.UpdateAngle(c.Angle));
        // Count, order, ends, flags and start vertices must all agree, so indexing changes nothing
        // in the result.
        ASSERT_EQ(indexedEdges.Count(), soupEdges.Count());
        for (int i = 0; i < soupEdges.Count(); ++i) {
            SCOPED_TRACE(i);
            const TMeshEdgeInfo& a = *soupEdges.GetItems(i);
            const TMeshEdgeInfo& b = *indexedEdges.GetItems(i);
            EXPECT_EQ(b.EdgeA, a.EdgeA);
            EXPECT_EQ(b.EdgeB, a.EdgeB);
            EXPECT_EQ(b.IsSharp, a.IsSharp);
            const std::span<const int32_t> na = soupEdges.Normals(a), nb = indexedEdges.Normals(b);
            EXPECT_EQ(std::vector<int32_t>(nb.begin(), nb.end()), std::vector<int32_t>(na.begin(), na.end()));
        }
    }
    // An index past the positions is no mesh.
    TGLMeshObject broken = Indexed(Hinge(0));
    // An index equal to the number of positions is one past the last; UpdateList has to refuse the
    // view.
    broken.Indices[4] = uint32_t(broken.Vertices.size());
    TMeshEdgesList list;
    EXPECT_FALSE(list.UpdateList(View(broken)));
}

TEST(PositionIndexer, EveryCornerNamesTheFirstPositionOfItsBytes) {
    // Corners drawn from a pool with many repeats, 0 and -0 apart, across several growths
    // of the table and of the positions; added one by one and in batches of sizes around
    // the indexer's look-ahead.
    std::mt19937 random(44);
    // A fixed seed keeps the corners the same on every run.
    std::uniform_int_distribution<int> coordinate(-40, 40);
    std::vector<QVector3D> corners;
    for (int i = 0; i < 150000; ++i)
        corners.emplace_back(float(coordinate(random)), float(coordinate(random) % 3),
                             float(coordinate(random)));
    // Corners 7 and 8 are 0 and -0 on x: equal as floats, yet they must get separate positions.
    corners[7] = QVector3D(0, 0, 0);
    corners[8] = QVector3D(-0.0f, 0, 0);
    std::map<std::array<uint32_t, 3>, uint32_t> first;
    std::vector<uint32_t> expected;
    std::vector<QVector3D> expectedPositions;
    for (const QVector3D& c : corners) {
        std::array<uint32_t, 3> bytes;
        // The expected result keys each corner on its 12 raw bytes and gives it the index of the
        // first corner with those bytes; positions are kept in first-seen order.
        std::memcpy(bytes.data(), &c, sizeof bytes);
        const auto [at, added] = first.emplace(bytes, uint32_t(expectedPositions.size()));
        if (added)
            expectedPositions.push_back(c);
        expected.push_back(at->second);
    }
    ASSERT_GT(expectedPositions.size(), 10000u);
    ASSERT_NE(expected[7], expected[8]);
    // Batch 0 means one Add per corner, using the overload that returns the index; the others use
    // the span overload, which writes the indices into the caller's array.
    for (const size_t batch : {size_t(0), size_t(5), size_t(16), size_t(17), size_t(1000)}) {
        SCOPED_TRACE(batch);
        std::vector<QVector3D> positions;
        std::vector<uint32_t> indices(corners.size());
        TPositionIndexer indexer(positions, 0);
        for (size_t i = 0; i < corners.size();) {
            if (batch == 0) {
                indices[i] = indexer.Add(corners[i]);
                ++i;
                continue;
            }
            // The last batch takes only what is left, so batch sizes that do not divide 150000 are
            // covered.
            const size_t n = std::min(batch, corners.size() - i);
            indexer.Add(std::span<const QVector3D>(corners).subspan(i, n), indices.data() + i);
            i += n;
        }
        EXPECT_EQ(indices, expected);
        EXPECT_EQ(positions, expectedPositions);
    }
    std::vector<QVector3D> positions;
    std::vector<uint32_t> indices;
    // IndexSoup on the whole list must give the same indices and positions as the incremental
    // indexer.
    IndexSoup(corners, positions, indices);
    EXPECT_EQ(indices, expected);
    EXPECT_EQ(positions, expectedPositions);
}

TEST(MeshEdges, ANormalThatIsNotANumberMakesItsEdgesSharp) {
    const TGLMeshObject s = Soup(Hinge(0));
    std::vector<QVector3D> normals = s.FaceNormals;
    // A NaN in the second triangle's normal makes every dot product with it NaN; NaN > cos(angle)
    // is false, so the shared edge is sharp even though the hinge is flat.
    normals[1].setZ(std::numeric_limits<float>::quiet_NaN());
    TMeshEdgesList list;
    // The view's fields are positions, normals, whether the normals are per face, and indices
    // (empty here).
    ASSERT_TRUE(list.UpdateList(TMeshSoupView{s.Vertices, normals, true, {}}));
    ASSERT_TRUE(list.UpdateAngle(25));
    EXPECT_EQ(SharpFlags(list), (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST(MeshEdges, PerVertexNormalsAreReadAtTheSidesStartVertices) {
    const TGLMeshObject s = Soup(Hinge(0));
    // Per-vertex normals: one per vertex, six for the two triangles.
    std::vector<QVector3D> perVertex(6, QVector3D{0, 0, 1});
    TMeshEdgesList list;
    ASSERT_TRUE(list.UpdateList(TMeshSoupView{s.Vertices, perVertex, false, {}}));
    ASSERT_TRUE(list.UpdateAngle(25));
    EXPECT_FALSE(list.GetItems(0)->IsSharp);
    // UpdateAngle reads the normals through the view given to UpdateList, so this change to
    // perVertex shows up without a new UpdateList; the vector must stay alive and unmoved between
    // calls.
    perVertex[3] = {0, 1, 0}; // the second triangle's start of the shared side
    ASSERT_TRUE(list.UpdateAngle(25));
    EXPECT_TRUE(list.GetItems(0)->IsSharp);
    perVertex[3] = {0, 0, 1};
    // The shared edge is judged only at vertices 0 and 3, where its two sides start, so a normal
    // at vertex 4 has no effect.
    perVertex[4] = {0, 1, 0}; // another vertex of that triangle: not compared
    ASSERT_TRUE(list.UpdateAngle(25));
    EXPECT_FALSE(list.GetItems(0)->IsSharp);
}

TEST(MeshEdges, RejectsWhatIsNoTriangleSoupAndForgetsTheOldEdges) {
    const TGLMeshObject s = Soup(Hinge(30));
    TMeshEdgesList list;
    ASSERT_TRUE(list.UpdateList(View(s)));
    ASSERT_EQ(list.Count(), 5);
    const std::span<const QVector3D> fiveVertices(s.Vertices.data(), 5);
    // Five positions are not a whole number of triangles, so UpdateList fails and leaves the list
    // empty with capacity 0.
    EXPECT_FALSE(list.UpdateList(TMeshSoupView{fiveVertices, s.FaceNormals, true, {}}));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    // After a failed UpdateList there is no mesh, so UpdateAngle fails until a good list is built.
    EXPECT_FALSE(list.UpdateAngle(25)) << "no mesh after a failure";
    const std::span<const QVector3D> oneNormal(s.FaceNormals.data(), 1);
    // One normal for two triangles is too few normals per face.
    EXPECT_FALSE(list.UpdateList(TMeshSoupView{s.Vertices, oneNormal, true, {}}));
    // An empty view is a valid mesh with no edges.
    EXPECT_TRUE(list.UpdateList(TMeshSoupView{{}, {}, true, {}})) << "no triangles, no edges";
    EXPECT_EQ(list.Count(), 0);
}

TEST(MeshEdges, CapacityReleasesTheEdgesAboveIt) {
    const TGLMeshObject s = Soup(zc_test::Box({0, 0, 0}, {1, 1, 1}));
    TMeshEdgesList list;
    ASSERT_TRUE(list.UpdateList(View(s)));
    // The third edge is copied now to check that shrinking keeps the entries below the new
    // capacity.
    const TMeshEdgeInfo third = *list.GetItems(2);
    struct TCase {
        int32_t Set, Capacity, Count;
    };
    // clang-format off
    const TCase cases[] = {
        {-1, 18, 18},   // negative: nothing
        {40, 40, 18},
        {10, 10, 10},
        {3, 3, 3},
        {3, 3, 3},
    };
    // clang-format on
    for (const TCase& c : cases) {
        list.SetCapacity(c.Set);
        EXPECT_EQ(list.Capacity(), c.Capacity) << c.Set;
        EXPECT_EQ(list.Count(), c.Count) << c.Set;
    }
    EXPECT_EQ(list.GetItems(2)->EdgeA, third.EdgeA);
    EXPECT_EQ(list.GetItems(3), nullptr);
    // Clear empties the list and frees its capacity.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

// ---- the mesh that draws its edges -----------------------------------------------------

class SharpEdgesMesh : public testing::Test {
protected:
    // The temporary directory must exist before any file is written.
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString Write(const char* Name, const std::vector<TTriangle>& Triangles) {
        // Writes the triangles as a binary STL file in the temporary directory and returns its
        // path.
        const QString path = Dir.filePath(QString::fromLatin1(Name));
        EXPECT_TRUE(zc_test::WriteFile(path, zc_test::BinarySTL(Triangles)));
        return path;
    }
    // The edge nodes as (x, y, z) triples.
    static std::vector<QVector3D> Nodes(const TGLFreeFormSharpEdges& Mesh) {
        std::vector<QVector3D> nodes;
        // Each drawn edge gives two consecutive nodes, its two ends.
        for (size_t i = 0; i < Mesh.EdgesLines()->NodeCount(); ++i) {
            const TCNCLinesNode& n = Mesh.EdgesLines()->Node(i);
            nodes.emplace_back(n.X, n.Y, n.Z);
        }
        return nodes;
    }

    QTemporaryDir Dir;
};

TEST_F(SharpEdgesMesh, StartsHiddenBlackAndInSegmentMode) {
    TGLFreeFormSharpEdges mesh;
    // Defaults: angle 25, line width 2, hidden, black opaque, and marked as needing a search.
    EXPECT_EQ(mesh.EdgesAngle(), 25);
    EXPECT_EQ(mesh.EdgesSize(), 2);
    EXPECT_FALSE(mesh.EdgesVisible());
    EXPECT_TRUE(mesh.EdgesNeedUpdate());
    EXPECT_EQ(mesh.EdgesColor(), (TGLColor{0, 0, 0, 1}));
    ASSERT_EQ(mesh.ChildCount(), 1);
    // The edge lines are the mesh's only child, drawn as separate segments with per-node colours.
    EXPECT_EQ(mesh.Child(0), mesh.EdgesLines());
    EXPECT_EQ(mesh.EdgesLines()->Mode(), lmSegments);
    EXPECT_TRUE(mesh.EdgesLines()->UseNodeColors());
    EXPECT_FALSE(mesh.EdgesLines()->Visible());
    EXPECT_EQ(mesh.EdgesLines()->LineWidth(), 2);
}

TEST_F(SharpEdgesMesh, OneTriangleDrawsSixEdgeNodesAtItsVertices) {
    TGLFreeFormSharpEdges mesh;
    ASSERT_TRUE(mesh.LoadFromFile(Write("t.stl", {{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}})));
    // While hidden the edges are not searched, so nothing is drawn after loading.
    EXPECT_EQ(mesh.EdgesCount(), 0) << "hidden edges are not looked for";
    mesh.SetEdgesVisible(true);
    // Showing the edges runs the search: three border edges, two nodes each, in the list's visit
    // order.
    EXPECT_EQ(mesh.EdgesCount(), 6);
    EXPECT_FALSE(mesh.EdgesNeedUpdate());
    EXPECT_EQ(Nodes(mesh),
              (std::vector<QVector3D>{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 2, 0}, {0, 0, 0}}));
    // The opaque black colour, alpha 1, becomes alpha 255 in the node colour.
    EXPECT_EQ(mesh.EdgesLines()->Node(0).Color, (TRGBA{0, 0, 0, 255}));
}

TEST_F(SharpEdgesMesh, AngleOfHiddenEdgesWaitsUntilTheyAreShown) {
    TGLFreeFormSharpEdges mesh;
    ASSERT_TRUE(mesh.LoadFromFile(Write("h.stl", Hinge(30))));
    mesh.SetEdgesVisible(true);
    // Fold 30 at angle 25 gives five sharp edges, 10 nodes; at 40 the shared edge drops out,
    // leaving four borders and 8 nodes.
    EXPECT_EQ(mesh.EdgesCount(), 10) << "fold 30 at angle 25: shared edge and four borders";
    mesh.SetEdgesAngle(40); // shown: found again at once
    EXPECT_EQ(mesh.EdgesCount(), 8);
    mesh.SetEdgesVisible(false);
    // A change of angle while hidden only marks the edges as needing an update; the old nodes
    // stay, and the search waits for SetEdgesVisible(true).
    mesh.SetEdgesAngle(25);
    EXPECT_TRUE(mesh.EdgesNeedUpdate());
    EXPECT_EQ(mesh.EdgesCount(), 8) << "nothing computed while hidden";
    EXPECT_FALSE(mesh.EdgesLines()->Visible());
    mesh.SetEdgesVisible(true);
    EXPECT_EQ(mesh.EdgesCount(), 10);
    EXPECT_TRUE(mesh.EdgesLines()->Visible());
}

TEST_F(SharpEdgesMesh, EdgesFoundWithTheMeshAreDrawnOnlyAtTheirAngleAndForThatMesh) {
    TGLMeshObject hinge;
    ASSERT_TRUE(ReadSTLFile(Write("h.stl", Hinge(30)), hinge));
    std::vector<QVector3D> atAngle25;
    // The reference search at angle 25: the shared edge and four borders, 10 ends.
    ASSERT_TRUE(FindSharpEdges(hinge, 25, atAngle25));
    EXPECT_EQ(atAngle25.size(), 10u) << "fold 30 at angle 25: shared edge and four borders";
    // Ends that no search finds tell the edges handed over from those found again.
    const std::vector<QVector3D> marked = {{9, 9, 9}, {8, 8, 8}};
    TGLFreeFormSharpEdges mesh;
    TSharpEdgeEnds found{25, marked};
    // The handed-over ends carry the angle they were found at. They are used only when that angle
    // matches the one shown and the mesh has not changed since the hand-over.
    mesh.SetMesh(hinge, &found);
    EXPECT_EQ(mesh.EdgesCount(), 0) << "hidden edges are not drawn";
    mesh.SetEdgesVisible(true);
    // The marked ends lie on no edge, so seeing them proves the hand-over was used rather than a
    // search.
    EXPECT_EQ(Nodes(mesh), marked) << "found at the angle shown: taken";
    mesh.SetEdgesAngle(40);
    EXPECT_EQ(mesh.EdgesCount(), 8);
    mesh.SetEdgesAngle(25);
    // Coming back to 25 gives the real edges, not the marked ones: the handed-over ends are used
    // only once.
    EXPECT_EQ(Nodes(mesh), atAngle25) << "handed over once, then found again";

    TSharpEdgeEnds otherAngle{40, marked};
    mesh.SetMesh(hinge, &otherAngle);
    // Ends found at 40 do not match the shown 25, so the mesh is searched instead.
    EXPECT_EQ(Nodes(mesh), atAngle25) << "found at another angle than shown";

    mesh.SetEdgesVisible(false);
    TSharpEdgeEnds beforeAChange{25, marked};
    mesh.SetMesh(hinge, &beforeAChange);
    // Changing the mesh objects after the hand-over discards it, even though the new object equals
    // the old one.
    mesh.SetMeshObjects({hinge});
    mesh.SetEdgesVisible(true);
    EXPECT_EQ(Nodes(mesh), atAngle25) << "the mesh changed after the hand-over";
}

TEST_F(SharpEdgesMesh, SizeAndAlphaReachTheEdgeLines) {
    TGLFreeFormSharpEdges mesh;
    ASSERT_TRUE(mesh.LoadFromFile(Write("t.stl", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}})));
    mesh.SetEdgesVisible(true);
    mesh.SetEdgesSize(3.5f);
    EXPECT_EQ(mesh.EdgesLines()->LineWidth(), 3.5f);
    // Alpha 0.2 gives 0.2 × 255 = 51 in every node colour and in the colour for nodes added later.
    mesh.SetEdgesAlpha(0.2f);
    EXPECT_FLOAT_EQ(mesh.EdgesAlpha(), 0.2f);
    for (size_t i = 0; i < mesh.EdgesLines()->NodeCount(); ++i)
        EXPECT_EQ(mesh.EdgesLines()->Node(i).Color, (TRGBA{0, 0, 0, 51}));
    EXPECT_EQ(mesh.EdgesLines()->NodeColor(), (TRGBA{0, 0, 0, 51}));
}

TEST_F(SharpEdgesMesh, NoEdgesForTwoMeshObjects) {
    TGLFreeFormSharpEdges mesh;
    ASSERT_TRUE(mesh.LoadFromFile(Write("t.stl", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}})));
    TGLMeshObject second = mesh.MeshObjects().front();
    // With two mesh objects no edges are found, and the edges stay marked as needing an update.
    mesh.AddMeshObject(std::move(second));
    mesh.SetEdgesVisible(true);
    EXPECT_EQ(mesh.EdgesCount(), 0);
    EXPECT_TRUE(mesh.EdgesNeedUpdate());
}

TEST_F(SharpEdgesMesh, AFileThatDoesNotLoadKeepsTheMeshAndItsEdges) {
    TGLFreeFormSharpEdges mesh;
    ASSERT_TRUE(mesh.LoadFromFile(Write("t.stl", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}})));
    mesh.SetEdgesVisible(true);
    const QString empty = Write("empty.stl", {});
    QString error;
    for (const QString& name : {Dir.filePath("missing.stl"), empty}) {
        // A missing file and an STL file with no triangles both fail with an error message, and
        // both leave the old triangle and its 6 edge nodes in place.
        EXPECT_FALSE(mesh.LoadFromFile(name, &error));
        EXPECT_FALSE(error.isEmpty());
        ASSERT_EQ(mesh.MeshObjects().size(), 1u);
        EXPECT_EQ(mesh.MeshObjects().front().Vertices.size(), 3u);
        EXPECT_EQ(mesh.EdgesCount(), 6);
    }
    ASSERT_TRUE(mesh.LoadFromFile(Write("box.stl", zc_test::Box({0, 0, 0}, {1, 1, 1}))));
    // The closed unit box has 12 sharp edges, 24 nodes, drawn right away because the edges are
    // shown.
    EXPECT_EQ(mesh.EdgesCount(), 24) << "shown edges follow a new mesh at once";
}

// A strip bent about lines parallel to Y by each of Turns (degrees) in turn, two triangles
// a panel, and one triangle without area hanging on the first panel: folds of every size.
std::vector<TTriangle> BentStrip(const std::vector<double>& Turns) {
    // Each panel is a unit square in x-z-y: one unit along the current heading in the xz-plane and
    // one unit along y. Turning the heading between panels makes the fold at each joint equal to
    // that turn.
    std::vector<TTriangle> strip;
    QVector3D at(0, 0, 0);
    double heading = 0;
    for (size_t i = 0; i <= Turns.size(); ++i) {
        // At heading 0 the first panel runs from (0,0,0) to (1,0,0).
        const QVector3D next = at + QVector3D(float(std::cos(heading)), 0, float(std::sin(heading)));
        strip.push_back({at, next, next + QVector3D(0, 1, 0)});
        strip.push_back({at, next + QVector3D(0, 1, 0), at + QVector3D(0, 1, 0)});
        at = next;
        if (i < Turns.size())
            heading += Turns[i] * std::numbers::pi / 180;
    }
    // Three collinear points on the first panel's bottom edge: a zero-area triangle on that edge.
    strip.push_back({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}});
    return strip;
}

TEST_F(SharpEdgesMesh, AnotherAngleGivesTheEdgesOfAFreshSearch) {
    const QString bent = Write("bent.stl", BentStrip({5, 15, 30, 45, 60, 75, 89, 120}));
    TGLFreeFormSharpEdges shown;
    ASSERT_TRUE(shown.LoadFromFile(bent));
    shown.SetEdgesVisible(true);
    std::set<int> counts;
    // Up and down, and through the values of the folds themselves.
    for (const float angle : {25.0f, 0.0f, 10.0f, 30.0f, 44.0f, 46.0f, 90.0f, 60.0f, 121.0f, 1.0f, 25.0f}) {
        SCOPED_TRACE(angle);
        shown.SetEdgesAngle(angle);
        TGLFreeFormSharpEdges fresh;
        ASSERT_TRUE(fresh.LoadFromFile(bent));
        fresh.SetEdgesAngle(angle);
        fresh.SetEdgesVisible(true);
        // The mesh whose angle keeps changing must draw the same nodes as a fresh mesh searched
        // once at that angle.
        EXPECT_EQ(Nodes(shown), Nodes(fresh));
        counts.insert(shown.EdgesCount());
    }
    // At least six distinct edge counts show that the angles really do sort the folds differently.
    EXPECT_GE(counts.size(), 6u) << "the folds sort differently at the angles";

    // Hidden, the angle waits; shown again it is applied to the edges found before.
    shown.SetEdgesVisible(false);
    // The angle set while hidden is applied when the edges are shown again, giving the same result
    // as a fresh search at 50.
    shown.SetEdgesAngle(50);
    shown.SetEdgesVisible(true);
    TGLFreeFormSharpEdges at50;
    ASSERT_TRUE(at50.LoadFromFile(bent));
    at50.SetEdgesAngle(50);
    at50.SetEdgesVisible(true);
    EXPECT_EQ(Nodes(shown), Nodes(at50));
}

TEST_F(SharpEdgesMesh, ANewMeshIsSearchedAgainHoweverItCame) {
    TGLFreeFormSharpEdges mesh;
    ASSERT_TRUE(mesh.LoadFromFile(Write("hinge.stl", Hinge(30))));
    mesh.SetEdgesVisible(true);
    ASSERT_EQ(mesh.EdgesCount(), 10);
    const std::vector<TTriangle> box = zc_test::Box({0, 0, 0}, {1, 1, 1});
    // Given as a mesh, or set as the mesh objects past the edges' own setter.
    mesh.SetMesh(Indexed(box));
    EXPECT_EQ(mesh.EdgesCount(), 24);
    mesh.SetEdgesAngle(30);
    EXPECT_EQ(mesh.EdgesCount(), 24);
    std::vector<TGLMeshObject> objects;
    objects.push_back(Indexed(Hinge(30)));
    // SetMeshObjects bypasses SetMesh; the next angle change must search the hinge, not reuse the
    // box's edges.
    mesh.SetMeshObjects(std::move(objects));
    mesh.SetEdgesAngle(25);
    EXPECT_EQ(mesh.EdgesCount(), 10) << "the hinge's edges, not the box's";
    mesh.SetEdgesAngle(40);
    // The hinge at 40: four borders, 8 nodes.
    EXPECT_EQ(mesh.EdgesCount(), 8);
}

// ---- many triangles on one edge ------------------------------------------------------

// The rule pair by pair, as the edges were always marked: a border, or any two of the
// edge's normals folding by the angle.
std::vector<int> SharpFlagsPairByPair(TMeshEdgesList& List, const TMeshSoupView& Soup, float Angle) {
    // The reference rule in double precision: an edge with one normal is a border, and otherwise
    // any pair whose dot product is not above cos(angle) makes it sharp. A NaN dot product
    // therefore counts as sharp.
    const double c = std::cos(double(Angle) * std::numbers::pi / 180);
    std::vector<int> flags;
    for (int i = 0; i < List.Count(); ++i) {
        const std::span<const int32_t> n = List.Normals(*List.GetItems(i));
        bool sharp = n.size() == 1;
        for (size_t j = 0; j < n.size() && !sharp; ++j)
            for (size_t k = j + 1; k < n.size() && !sharp; ++k) {
                // Normals are read through the view's NormalOf, by the start vertex indices stored
                // for the edge.
                const QVector3D a = Soup.NormalOf(n[j]), b = Soup.NormalOf(n[k]);
                sharp = !(double(a.x()) * b.x() + double(a.y()) * b.y() + double(a.z()) * b.z() > c);
            }
        flags.push_back(sharp ? 1 : 0);
    }
    return flags;
}

std::vector<TTriangle> Repeated(const std::vector<TTriangle>& Triangles, int Times) {
    // Repeats the whole list Times times, so every edge gains Times copies of each side.
    std::vector<TTriangle> all;
    for (int i = 0; i < Times; ++i)
        all.insert(all.end(), Triangles.begin(), Triangles.end());
    return all;
}

// Count pages about the hinge (0,0,0)-(1,0,0), opening from 0 to SpanDegrees, listed from
// the middle page outwards by turns: the first page's normal is in the middle of their arc.
std::vector<TTriangle> Fan(int Count, double SpanDegrees) {
    std::vector<TTriangle> pages;
    for (int i = 0; i < Count; ++i) {
        // The steps run 0, 1, -1, 2, -2, and so on. For Count 5 and span 20 the pages open at 10,
        // 15, 5, 20 and 0 degrees, with the first page in the middle.
        const int step = (i + 1) / 2 * (i % 2 ? 1 : -1);
        const double a = (SpanDegrees / 2 + SpanDegrees * step / (Count - 1)) * std::numbers::pi / 180;
        // Every page shares the hinge; its apex turns with a, so two pages fold by the difference
        // of their angles.
        pages.push_back({{0, 0, 0}, {1, 0, 0}, {0.5f, float(std::cos(a)), float(std::sin(a))}});
    }
    return pages;
}

// A height field of random steps and slopes: an ordinary closed-ish surface of every fold.
std::vector<TTriangle> Terrain(int Cells, unsigned Seed) {
    std::mt19937 random(Seed);
    std::uniform_int_distribution<int> level(0, 6);
    // A grid of (Cells + 1)² heights, each one of 0 to 6 quarter steps: 0 to 1.5.
    std::vector<float> z(size_t((Cells + 1) * (Cells + 1)));
    for (float& h : z)
        h = float(level(random)) * 0.25f;
    const auto at = [&](int I, int J) {
        return QVector3D(float(I), float(J), z[size_t(J * (Cells + 1) + I)]);
    };
    std::vector<TTriangle> triangles;
    for (int j = 0; j < Cells; ++j)
        for (int i = 0; i < Cells; ++i) {
            // Two triangles per cell, split along the diagonal from (i,j) to (i+1,j+1).
            triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return triangles;
}

// Edges of many triangles (copies, triangles without area, fans about one hinge) are marked
// as pair by pair, whichever way the edge search takes through them.
TEST(MeshEdges, RepeatedDegenerateAndFannedTrianglesAreMarkedAsPairByPair) {
    // A unit right triangle in z = 0.
    const TTriangle one{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The same triangle with two corners swapped: same edges, opposite normal, so every pair of
    // them folds by 180.
    const TTriangle reversed{one.A, one.C, one.B};
    // Three collinear points: no area.
    const TTriangle sliver{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // All three corners at one point: its sides collapse to one edge.
    const TTriangle point{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    struct TCase {
        const char* Name;
        std::vector<TTriangle> Triangles;
        float Angle;
        int Edges, Sharp;
    };
    const TCase cases[] = {
        {"one triangle three times", Repeated({one}, 3), 25, 3, 0},
        {"one triangle forty times", Repeated({one}, 40), 25, 3, 0},
        {"a triangle and its reverse, twenty times", Repeated({one, reversed}, 20), 25, 3, 3},
        // No area, no normal: sharp below 90 degrees, not above.
        {"a sliver thirty times", Repeated({sliver}, 30), 25, 3, 3},
        {"a sliver thirty times, angle 95", Repeated({sliver}, 30), 95, 3, 0},
        {"a point twenty times", Repeated({point}, 20), 25, 1, 1},
        {"a sliver among forty copies",
         [&] {
             std::vector<TTriangle> t = Repeated({one}, 40);
             // The added sliver's third point (0.5,0,0) lies on the 0-1 side, making two new
             // border edges and a third sharp edge along the shared side.
             t.insert(t.begin() + 17, {one.A, one.B, {0.5f, 0, 0}});
             return t;
         }(),
         25, 5, 3},
        {"a box, each face twenty times", Repeated(zc_test::Box({0, 0, 0}, {1, 2, 3}), 20), 25, 18, 12},
        // Copies of a border are no border.
        {"a folded hinge twenty times", Repeated(Hinge(30), 20), 25, 5, 1},
        {"a folded hinge twenty times, angle 40", Repeated(Hinge(30), 20), 40, 5, 0},
        // 200 pages over 20 degrees: the hinge plus two borders a page.
        {"a fan, angle 25", Fan(200, 20), 25, 401, 400},
        {"a fan, angle 19: the pages at both ends fold", Fan(200, 20), 19, 401, 401},
        {"a fan, angle 9: a page folds against the first", Fan(200, 20), 9, 401, 401},
        {"a fan of copies", Repeated(Fan(20, 20), 5), 19, 41, 1},
        {"a fan of copies, angle 25", Repeated(Fan(20, 20), 5), 25, 41, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TGLMeshObject soup = Soup(c.Triangles), indexed = Indexed(c.Triangles);
        // Each case runs on both the soup and the indexed form, which must agree with each other
        // and with the pair-by-pair rule.
        for (const TGLMeshObject* mesh : {&soup, &indexed}) {
            SCOPED_TRACE(mesh == &soup ? "soup" : "indexed");
            TMeshEdgesList list;
            ASSERT_TRUE(list.UpdateList(View(*mesh)));
            ASSERT_TRUE(list.UpdateAngle(c.Angle));
            EXPECT_EQ(list.Count(), c.Edges);
            const std::vector<int> flags = SharpFlags(list);
            // Both the number of sharp edges and which edges they are must match.
            EXPECT_EQ(std::count(flags.begin(), flags.end(), 1), c.Sharp);
            EXPECT_EQ(flags, SharpFlagsPairByPair(list, View(*mesh), c.Angle));
        }
    }
}

TEST(MeshEdges, OrdinaryMeshesKeepTheirSharpEdges) {
    std::vector<TTriangle> pages = Hinge(0);
    pages.push_back({{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 1}});
    // Ordinary meshes, none of them built to stress the edge search, checked against the
    // pair-by-pair rule.
    const std::pair<const char*, std::vector<TTriangle>> meshes[] = {
        {"box", zc_test::Box({-1, -2, -3}, {4, 5, 6})},
        {"bent strip", BentStrip({5, 15, 30, 45, 60, 75, 89, 120, 179})},
        {"three pages", pages},
        {"terrain", Terrain(30, 7)},
    };
    for (const auto& [name, triangles] : meshes) {
        SCOPED_TRACE(name);
        const TGLMeshObject mesh = Indexed(triangles);
        TMeshEdgesList list;
        ASSERT_TRUE(list.UpdateList(View(mesh)));
        std::set<std::vector<int>> seen;
        // Angles from 0 up to 150, some just below and some just above folds such as 45 and 90.
        for (const float angle : {0.0f, 1.0f, 14.0f, 25.0f, 44.0f, 46.0f, 89.0f, 91.0f, 150.0f}) {
            SCOPED_TRACE(angle);
            ASSERT_TRUE(list.UpdateAngle(angle));
            const std::vector<int> flags = SharpFlags(list);
            EXPECT_EQ(flags, SharpFlagsPairByPair(list, View(mesh), angle));
            seen.insert(flags);
        }
        // At least two distinct flag sets per mesh, so the angles are not all sorting the folds
        // the same way.
        EXPECT_GE(seen.size(), 2u) << "the angles sort the folds differently";
    }
}

TEST(MeshEdges, TheSearchAsksWhetherToStopAndEndsAtTheFirstYes) {
    // 100,000 triangles of one triangle repeated: three edges of 100,000 triangles each.
    const TGLMeshObject mesh = Indexed(Repeated({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, 100000));
    std::vector<QVector3D> ends;
    int asked = 0;
    // A callback that always answers no lets the search finish and counts how often it is asked.
    ASSERT_TRUE(FindSharpEdges(mesh, 25, ends, [&] {
        ++asked;
        return false;
    }));
    // Every side has 100,000 copies, so no edge is a border and no pair folds.
    EXPECT_TRUE(ends.empty()) << "copies of a border are no border";
    const int whole = asked;
    // With integer division, 100000 / 32768 is 3, the least number of times the callback must be
    // asked.
    EXPECT_GE(whole, 100000 / 32768) << "asked at least once per 32768 triangles";
    for (int yes = 1; yes <= whole; ++yes) {
        SCOPED_TRACE(yes);
        asked = 0;
        // A non-empty start shows that a stopped search also empties the caller's ends.
        ends = {{1, 2, 3}};
        // Answering yes on the n-th ask must stop the search at once with false, asking exactly n
        // times.
        EXPECT_FALSE(FindSharpEdges(mesh, 25, ends, [&] { return ++asked == yes; }));
        EXPECT_EQ(asked, yes) << "no further piece searched";
        EXPECT_TRUE(ends.empty());
    }
}

} // namespace
