/*
 * Tests for the 3D view's scene objects: line objects holding their own nodes or a tool path's
 * shared node blocks, the tool path object built from groups of rapid and feed arrays, the
 * generated solids, and point sets. Solids are checked through their mesh box. Closed convex
 * solids are also checked by requiring every face normal to point away from the origin at its
 * triangle's centroid. Shared nodes are checked by comparing addresses, so a copy anywhere on the
 * way fails. Lifetimes are checked through a weak pointer to the group the lines hold.
 */
#include "osGLSceneObjects.h"

#include "ZcVectorExpect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GLLines, OwnNodesTakeTheDefaultColourAndCacheTheirBox) {
    // An own-node line: a node added without a colour takes the colour last set by SetNodeColor,
    // and a node given a colour keeps it.
    TGLLines lines;
    lines.SetNodeColor(TRGBA{1, 2, 3, 4});
    lines.AddNode(1, -2, 3);
    lines.AddNode(-4, 5, 6, TRGBA{9, 9, 9, 9});
    ASSERT_EQ(lines.NodeCount(), 2u);
    EXPECT_EQ(lines.Node(0).Color, (TRGBA{1, 2, 3, 4}));
    EXPECT_EQ(lines.Node(1).Color, (TRGBA{9, 9, 9, 9}));
    QVector3D lo, hi;
    // The box is the per-axis minimum and maximum of (1,-2,3) and (-4,5,6): low (-4,-2,3), high
    // (1,5,6).
    ASSERT_TRUE(lines.NodesExtents(lo, hi));
    EXPECT_TRUE(VectorNear(lo, QVector3D(-4, -2, 3)));
    EXPECT_TRUE(VectorNear(hi, QVector3D(1, 5, 6)));
    // A moved node invalidates the cached box.
    lines.SetNode(0, 10, 0, 0);
    // Node 0 now sits at (10,0,0), so the high x becomes 10 while y and z still come from node 1,
    // giving (10,5,6); a stale cached box would still report x = 1.
    ASSERT_TRUE(lines.NodesExtents(lo, hi));
    EXPECT_TRUE(VectorNear(hi, QVector3D(10, 5, 6)));
    // With no nodes there is no box: NodesExtents returns false, and no node blocks remain.
    lines.DeleteNodes();
    EXPECT_FALSE(lines.NodesExtents(lo, hi));
    EXPECT_EQ(lines.NodeBlockCount(), 0u);
}

// A tool path polyline's nodes are used where they are: same addresses, same blocks.
TEST(GLLines, SharedNodesAreNotCopied) {
    // The constructor's argument is the width the group's feed lines get, as the tool path test
    // below shows for 1.5.
    auto group = std::make_shared<TToolPathGroup>(2.0f);
    // NodesPerBlock + 10 nodes fill one block and put 10 into a second, so the test crosses a
    // block boundary.
    const size_t count = TToolPathNodeArray::NodesPerBlock + 10; // two blocks
    for (size_t i = 0; i < count; ++i)
        group->Feed.Nodes.Add(float(i), 0, -float(i % 7), TRGBA{0, 0, 0, 255});
    TGLLines lines;
    // The aliasing shared_ptr constructor points at the group's Feed.Nodes member while sharing
    // ownership of the whole group, so the lines keep the group alive.
    lines.SetSharedNodes(std::shared_ptr<const TToolPathNodeArray>(group, &group->Feed.Nodes));
    EXPECT_TRUE(lines.HasSharedNodes());
    ASSERT_EQ(lines.NodeCount(), count);
    ASSERT_EQ(lines.NodeBlockCount(), 2u);
    for (size_t b = 0; b < 2; ++b)
        EXPECT_EQ(lines.NodeBlock(b).data(), group->Feed.Nodes.Block(b).data());
    EXPECT_EQ(&lines.Node(count - 1), &group->Feed.Nodes[count - 1]);
    QVector3D lo, hi;
    ASSERT_TRUE(lines.NodesExtents(lo, hi));
    EXPECT_TRUE(VectorNear(lo, QVector3D(0, 0, -6)));
    EXPECT_TRUE(VectorNear(hi, QVector3D(float(count - 1), 0, 0)));
    // The lines keep the group alive.
    std::weak_ptr<TToolPathGroup> weak = group;
    // After reset, only the aliasing pointer inside the lines owns the group, so the weak pointer
    // must still see it.
    group.reset();
    EXPECT_FALSE(weak.expired());
    // Dropping the shared nodes releases the last owner, and the group is destroyed.
    lines.DeleteNodes();
    EXPECT_TRUE(weak.expired());
}

TEST(GLToolPath, GroupsWithRapidAndFeedLeavesOverTheHandedArrays) {
    // A tool path of two tool groups, each with one rapid node and two feed nodes; the path's
    // position is (1,2,3).
    auto path = std::make_unique<TToolPathLines>();
    path->PositionX = 1;
    path->PositionY = 2;
    path->PositionZ = 3;
    for (int tool = 0; tool < 2; ++tool) {
        auto group = std::make_shared<TToolPathGroup>(1.5f);
        // Rapid nodes carry alpha 179, which goes with the transparent blending checked for the
        // fast lines below.
        group->Fast.Nodes.Add(0, 0, 0, TRGBA{255, 0, 0, 179});
        group->Feed.Nodes.Add(1, 1, 1, TRGBA{0, 255, 0, 255});
        group->Feed.Nodes.Add(2, 2, 2, TRGBA{0, 255, 0, 255});
        path->Groups.push_back(group);
    }
    // These raw pointers are taken before path is moved away; the groups stay alive because the
    // tool path goes on holding their shared pointers.
    const TToolPathNodeArray* secondFeed = &path->Groups[1]->Feed.Nodes;
    TToolPathGroup* second = path->Groups[1].get();

    TGLScene scene;
    auto* object =
        static_cast<TGLToolPath*>(scene.Objects()->AddChild(std::make_unique<TGLToolPath>(std::move(path))));
    EXPECT_TRUE(VectorNear(object->Position(), QVector3D(1, 2, 3)));
    ASSERT_EQ(object->ChildCount(), 2);
    // Child 1 is the leaf made for the second group; each group gets one child in order.
    auto* group = dynamic_cast<TGLToolPathGroup*>(object->Child(1));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->FastLines()->Blending(), bmTransparency);
    EXPECT_EQ(group->FeedLines()->Blending(), bmOpaque);
    EXPECT_TRUE(group->FeedLines()->UseNodeColors());
    EXPECT_EQ(group->FeedLines()->Mode(), lmStrip);
    EXPECT_FLOAT_EQ(group->FeedLines()->LineWidth(), 1.5f);
    // The fast lines get width 1.2 whatever width the group was made with, while the feed lines
    // take the group's 1.5.
    EXPECT_FLOAT_EQ(group->FastLines()->LineWidth(), 1.2f);
    EXPECT_EQ(group->FeedLines()->NodeBlock(0).data(), secondFeed->Block(0).data());

    // The project manager hides a tool through the group's own flag.
    EXPECT_TRUE(group->Visible());
    // Hiding is done on the TToolPathGroup record, not on the scene object; the leaf's Visible
    // reads that flag, and child 0 stays visible.
    second->SetVisible(false);
    EXPECT_FALSE(group->Visible());
    EXPECT_TRUE(object->Child(0)->Visible());
}

// Requires the mesh box to match within 1e-3 per coordinate; the ASSERT inside only ends this
// helper, not the calling test.
void ExpectBox(const TGLMeshNode& Solid, const QVector3D& Min, const QVector3D& Max) {
    QVector3D lo, hi;
    ASSERT_TRUE(Solid.MeshExtents(lo, hi));
    EXPECT_TRUE(VectorNear(lo, Min, 1e-3f));
    EXPECT_TRUE(VectorNear(hi, Max, 1e-3f));
}

// Checks the box of a convex solid about the origin and that every face faces outwards.
void ExpectClosedOutwardSolid(const TGLMeshNode& Solid, const QVector3D& Min, const QVector3D& Max) {
    ExpectBox(Solid, Min, Max);
    const TGLMeshObject& mesh = Solid.MeshObjects().at(0);
    // One face normal per triangle and three unshared vertices per triangle: the solid must come
    // as a plain triangle soup.
    ASSERT_EQ(mesh.FaceNormals.size() * 3, mesh.Vertices.size());
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const QVector3D centroid =
            (mesh.Vertices[3 * t] + mesh.Vertices[3 * t + 1] + mesh.Vertices[3 * t + 2]) / 3;
        // A positive dot product between normal and centroid means outward only because the solid
        // is convex and contains the origin.
        ASSERT_GT(QVector3D::dotProduct(mesh.FaceNormals[t], centroid), 0) << "triangle " << t;
        // A degenerate triangle would not yield a unit normal, so this also catches zero-area
        // faces.
        ASSERT_NEAR(mesh.FaceNormals[t].length(), 1, 1e-4);
    }
}

TEST(GLSolids, CylinderWithTwoRadiiAndChosenCaps) {
    TGLCylinder cylinder;
    cylinder.SetBottomRadius(1);
    cylinder.SetTopRadius(2);
    cylinder.SetHeight(4);
    cylinder.SetSlices(32);
    cylinder.SetStacks(2);
    // Radii 1 and 2 with height 4: the wider end sets x and y to ±2, and the height is centred,
    // giving z from -2 to 2.
    ExpectClosedOutwardSolid(cylinder, QVector3D(-2, -2, -2), QVector3D(2, 2, 2));

    struct TCase {
        TCylinderParts Parts;
        bool Bottom, Top;
    };
    // Each case pairs a set of cylinder parts with the caps whose normals must appear.
    const TCase cases[] = {
        {cySides, false, false}, {cySides | cyTop, false, true}, {cyBottom | cyTop, true, true}};
    for (const TCase& c : cases) {
        cylinder.SetParts(c.Parts);
        bool bottom = false, top = false, side = false;
        // A cap normal is (0,0,±1); a side normal has |z| below 0.999, even when the side of a
        // cone with unequal radii tilts.
        for (const QVector3D& n : cylinder.MeshObjects()[0].FaceNormals) {
            bottom |= n.z() < -0.999f;
            top |= n.z() > 0.999f;
            side |= std::abs(n.z()) < 0.999f;
        }
        EXPECT_EQ(bottom, c.Bottom);
        EXPECT_EQ(top, c.Top);
        EXPECT_EQ(side, (c.Parts & cySides) != 0);
    }
}

TEST(GLSolids, ConeWithAPointedEndLeavesNoDegenerateFaces) {
    TGLCylinder needle;
    needle.SetBottomRadius(0);
    needle.SetTopRadius(5);
    needle.SetHeight(3);
    // A bottom radius of 0 is a pointed end: the box is ±5 from the top radius and ±1.5 from
    // height 3, and the unit-length check rejects any zero-area triangle at the tip.
    ExpectClosedOutwardSolid(needle, QVector3D(-5, -5, -1.5f), QVector3D(5, 5, 1.5f));
}

TEST(GLSolids, SphereBuildsOnlyItsLongitudeAndLatitudeRange) {
    TGLSphere sphere;
    sphere.SetRadius(3);
    sphere.SetSlices(24);
    sphere.SetStacks(12);
    ExpectClosedOutwardSolid(sphere, QVector3D(-3, -3, -3), QVector3D(3, 3, 3));

    // Longitudes from 90 to 270 degrees cover only the half with negative x, so every vertex must
    // have x ≤ 0, within 1e-4.
    sphere.SetStart(90);
    sphere.SetStop(270);
    for (const QVector3D& v : sphere.MeshObjects()[0].Vertices)
        ASSERT_LE(v.x(), 1e-4f);
    sphere.SetStart(0);
    sphere.SetStop(360);
    // Top 0 ends the latitude range at the equator: z spans -3 to 0 for radius 3.
    sphere.SetTop(0); // the lower half, as a ball nose
    QVector3D lo, hi;
    ASSERT_TRUE(sphere.MeshExtents(lo, hi));
    EXPECT_NEAR(hi.z(), 0, 1e-4);
    EXPECT_NEAR(lo.z(), -3, 1e-4);
}

TEST(GLSolids, DiskFacesUpWithTextureCoordinatesOverItsSquare) {
    TGLDisk disk;
    disk.SetOuterRadius(2.5f);
    disk.SetSlices(32);
    const TGLMeshObject& mesh = disk.MeshObjects()[0];
    ASSERT_GT(mesh.TriangleCount(), 0u);
    ASSERT_EQ(mesh.TexCoords.size(), mesh.Vertices.size());
    for (const QVector3D& n : mesh.FaceNormals)
        ASSERT_TRUE(VectorNear(n, QVector3D(0, 0, 1)));
    for (size_t i = 0; i < mesh.Vertices.size(); ++i) {
        // Texture coordinates map the disk's 5 by 5 square onto [0,1]: x = -2.5 gives 0, x = 2.5
        // gives 1, and the centre gives 0.5.
        EXPECT_NEAR(mesh.TexCoords[i].x(), mesh.Vertices[i].x() / 5 + 0.5f, 1e-5);
        EXPECT_NEAR(mesh.TexCoords[i].y(), mesh.Vertices[i].y() / 5 + 0.5f, 1e-5);
    }
    QVector3D lo, hi;
    ASSERT_TRUE(disk.MeshExtents(lo, hi));
    EXPECT_TRUE(VectorNear(lo, QVector3D(-2.5f, -2.5f, 0)));
    EXPECT_TRUE(VectorNear(hi, QVector3D(2.5f, 2.5f, 0)));
}

TEST(GLSolids, CubeHasTwelveOutwardTriangles) {
    TGLCube cube;
    cube.SetCubeSize(2, 4, 6);
    // Six faces of two triangles each make 12; size (2,4,6) centred on the origin gives the box
    // ±1, ±2, ±3.
    EXPECT_EQ(cube.MeshObjects()[0].TriangleCount(), 12u);
    ExpectClosedOutwardSolid(cube, QVector3D(-1, -2, -3), QVector3D(1, 2, 3));
}

TEST(GLSolids, ArrowLineBodyCentredWithHeadAboveAndTailBelow) {
    TGLArrowLine arrow;
    arrow.SetBottomRadius(0.5f);
    arrow.SetTopRadius(0.5f);
    arrow.SetHeight(5);
    arrow.SetTopArrowHeadHeight(5);
    arrow.SetTopArrowHeadRadius(1);
    arrow.SetBottomArrowHeadHeight(0.5f);
    arrow.SetBottomArrowHeadRadius(0.2f);
    // The body of height 5 is centred, spanning -2.5 to 2.5, and the top head of height 5 sits
    // above it, reaching 7.5. The top head's radius 1 sets x and y. The unchanged low z shows the
    // bottom head is not built before SetParts adds it.
    ExpectBox(arrow, QVector3D(-1, -1, -2.5f), QVector3D(1, 1, 7.5f));
    arrow.SetParts(alLine | alTopArrow | alBottomArrow);
    QVector3D lo, hi;
    ASSERT_TRUE(arrow.MeshExtents(lo, hi));
    // The bottom head of height 0.5 adds below the body: -2.5 - 0.5 = -3.
    EXPECT_NEAR(lo.z(), -3, 1e-4);
}

TEST(GLSolids, AimAlongAxisLaysLocalZOnTheAxis) {
    const QVector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        TGLArrowLine arrow;
        AimAlongAxis(&arrow, axis);
        // Axis 0, 1 and 2 must take local +Z onto world X, Y and Z.
        EXPECT_TRUE(VectorNear(arrow.LocalMatrix().mapVector(QVector3D(0, 0, 1)), axes[axis]));
    }
}

TEST(GLPoints, SetColorRecoloursEveryPoint) {
    TGLPoints points;
    points.AddPoint(0, 0, 0);
    points.AddPoint(1, 1, 1, TRGBA{1, 1, 1, 1});
    // SetColor recolours the points already added, including one that had its own colour.
    points.SetColor(TRGBA{200, 100, 50, 255});
    for (const TCNCLinesNode& p : points.Points())
        EXPECT_EQ(p.Color, (TRGBA{200, 100, 50, 255}));
    // A point added afterwards without a colour also takes the colour from SetColor.
    points.AddPoint(2, 2, 2);
    EXPECT_EQ(points.Points().back().Color, (TRGBA{200, 100, 50, 255}));
}

} // namespace
