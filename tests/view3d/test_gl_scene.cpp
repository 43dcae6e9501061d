#include "osGLCamera.h"
#include "osGLScene.h"
#include "osGLSceneObjects.h"

#include "ZcVectorExpect.h"

#include <gtest/gtest.h>

namespace {

const QVector3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// Where a node turned by (pitch, turn, roll) carries its local axes.
TEST(GLSceneAngles, NinetyDegreesOfEachAngleAndTheirOrder) {
    struct TCase {
        const char* Name;
        QVector3D Rotation; // pitch, turn, roll
        QVector3D ImageOfX, ImageOfY, ImageOfZ;
    };
    // clang-format off
    const TCase cases[] = {
        // Pitch is right-handed about X.
        {"pitch 90",          {90, 0, 0},   X,  Z, -Y},
        {"pitch -90",         {-90, 0, 0},  X, -Z,  Y},
        // Turn is left-handed about Y.
        {"turn 90",           {0, 90, 0},   Z,  Y, -X},
        {"turn -90",          {0, -90, 0}, -Z,  Y,  X},
        // Roll is left-handed about Z.
        {"roll 90",           {0, 0, 90},  -Y,  X,  Z},
        {"roll -90",          {0, 0, -90},  Y, -X,  Z},
        // Pitch first, then roll about the pitched Z, then turn about the newest Y.
        {"pitch 90, roll 90", {90, 0, 90}, -Z,  X, -Y},
        {"pitch 90, turn 90", {90, 90, 0}, -Y, Z, -X},
        {"roll 90, turn 90",  {0, 90, 90},  Z,  X,  Y},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLDummyCube node;
        node.SetRotation(c.Rotation);
        const QMatrix4x4 m = node.LocalMatrix();
        EXPECT_TRUE(VectorNear(m.mapVector(X), c.ImageOfX));
        EXPECT_TRUE(VectorNear(m.mapVector(Y), c.ImageOfY));
        EXPECT_TRUE(VectorNear(m.mapVector(Z), c.ImageOfZ));
    }
}

// The rotary-table rule: pitch a, turn -a, roll -a each turn right-handed by a about their
// axis, so a point on the next axis moves towards the one after it.
TEST(GLSceneAngles, RotaryTableRuleTurnsRightHanded) {
    struct TCase {
        QVector3D Rotation;
        QVector3D From, To;
    };
    const TCase cases[] = {
        {{30, 0, 0}, Y, QVector3D(0, 0.8660254f, 0.5f)},
        {{0, -30, 0}, Z, QVector3D(0.5f, 0, 0.8660254f)},
        {{0, 0, -30}, X, QVector3D(0.8660254f, 0.5f, 0)},
    };
    for (const TCase& c : cases) {
        TGLDummyCube node;
        node.SetRotation(c.Rotation);
        EXPECT_TRUE(VectorNear(node.LocalMatrix().mapVector(c.From), c.To));
    }
}

TEST(GLSceneAngles, AnOrientationDependsOnlyOnTheThreeAngles) {
    TGLDummyCube once, stepped;
    once.SetRotation(QVector3D(20, 30, 40));
    stepped.SetTurnAngle(70);
    stepped.SetPitchAngle(-15);
    stepped.SetRollAngle(40);
    stepped.SetPitchAngle(20);
    stepped.SetTurnAngle(30);
    EXPECT_EQ(once.LocalMatrix(), stepped.LocalMatrix());
}

TEST(GLSceneMatrices, LocalIsTranslationRotationScaleAndAbsoluteChains) {
    TGLScene scene;
    auto* parent = scene.Objects()->AddNewChild<TGLDummyCube>("Parent");
    auto* child = parent->AddNewChild<TGLDummyCube>("Child");
    parent->SetPosition(10, 0, 0);
    parent->SetRollAngle(-90); // right-handed about Z: X -> Y
    parent->SetScale(2, 2, 2);
    child->SetPosition(1, 0, 0);
    EXPECT_TRUE(VectorNear(child->AbsolutePosition(), QVector3D(10, 2, 0)));
    // Moving the parent moves the cached matrix of the child.
    parent->SetPosition(0, 0, 5);
    EXPECT_TRUE(VectorNear(child->AbsolutePosition(), QVector3D(0, 2, 5)));
    EXPECT_TRUE(VectorNear(child->InvAbsoluteMatrix().map(child->AbsolutePosition()), QVector3D(0, 0, 0)));
}

// "Place at the absolute vector": the parents' rotations and scales are undone, their
// translations are not subtracted.
TEST(GLScenePlacement, AbsoluteVectorUndoesRotationAndScaleNotTranslation) {
    struct TCase {
        const char* Name;
        QVector3D ParentPosition, ParentRotation, ParentScale;
        QVector3D Vector;
        QVector3D ExpectedLocal;
    };
    // clang-format off
    const TCase cases[] = {
        {"plain parent",         {10, 20, 30}, {0, 0, 0},   {1, 1, 1}, {1, 2, 3},  {1, 2, 3}},
        {"scaled parent",        {10, 20, 30}, {0, 0, 0},   {2, 4, 5}, {2, 4, 10}, {1, 1, 2}},
        {"pitched, scaled",      {10, 20, 30}, {90, 0, 0},  {2, 2, 2}, {0, 0, 10}, {0, 5, 0}},
        {"turned parent",        {-5, 0, 0},   {0, 90, 0},  {1, 1, 1}, {0, 0, 7},  {7, 0, 0}},
        {"rolled, scaled",       {0, 0, 0},    {0, 0, 90},  {4, 4, 4}, {0, 8, 0},  {-2, 0, 0}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLScene scene;
        auto* parent = scene.Objects()->AddNewChild<TGLDummyCube>();
        auto* node = parent->AddNewChild<TGLDummyCube>();
        parent->SetPosition(c.ParentPosition);
        parent->SetRotation(c.ParentRotation);
        parent->SetScale(c.ParentScale);
        node->PlaceAtAbsoluteVector(c.Vector);
        EXPECT_TRUE(VectorNear(node->Position(), c.ExpectedLocal));
        // The node ends at the parent's origin plus the vector.
        EXPECT_TRUE(VectorNear(node->AbsolutePosition(), c.ParentPosition + c.Vector));
    }
}

TEST(GLScenePlacement, AbsoluteVectorThroughTwoTurnedParents) {
    TGLScene scene;
    auto* outer = scene.Objects()->AddNewChild<TGLDummyCube>();
    auto* inner = outer->AddNewChild<TGLDummyCube>();
    auto* node = inner->AddNewChild<TGLDummyCube>();
    outer->SetPosition(100, 0, 0);
    outer->SetPitchAngle(90);
    inner->SetPosition(0, 10, 0);
    inner->SetRollAngle(-90);
    inner->SetScale(0.5f, 0.5f, 0.5f);
    node->PlaceAtAbsoluteVector(QVector3D(1, 2, 3));
    EXPECT_TRUE(VectorNear(node->AbsolutePosition(), inner->AbsolutePosition() + QVector3D(1, 2, 3)));
}

TEST(GLSceneTree, ChildrenKeepOrderAndFindByName) {
    TGLScene scene;
    TGLDummyCube* root = scene.Objects();
    auto* a = root->AddNewChild<TGLDummyCube>("A");
    auto* c = root->AddNewChild<TGLDummyCube>("C");
    auto* b = root->InsertChild(1, std::make_unique<TGLDummyCube>("B"));
    auto* deep = b->AddNewChild<TGLLines>("Deep");
    ASSERT_EQ(root->ChildCount(), 3);
    EXPECT_EQ(root->Child(0), a);
    EXPECT_EQ(root->Child(1), b);
    EXPECT_EQ(root->Child(2), c);
    EXPECT_EQ(root->FindChild("Deep"), deep);
    EXPECT_EQ(root->FindChild("Deep", false), nullptr);
    EXPECT_EQ(deep->Scene(), &scene);

    // A node taken out leaves the scene with its subtree and no longer tells it anything.
    std::unique_ptr<TGLBaseSceneObject> taken = root->RemoveChild(b);
    ASSERT_EQ(taken.get(), b);
    EXPECT_EQ(deep->Scene(), nullptr);
    EXPECT_EQ(b->Parent(), nullptr);
    const uint64_t before = scene.ChangeCount();
    deep->AddNode(1, 2, 3);
    EXPECT_EQ(scene.ChangeCount(), before);
    // And comes back as the first child.
    root->InsertChild(0, std::move(taken));
    EXPECT_EQ(root->Child(0), b);
    EXPECT_EQ(deep->Scene(), &scene);
}

TEST(GLSceneTree, RemovingTheCurrentCameraClearsIt) {
    TGLScene scene;
    auto* camera = scene.Objects()->AddNewChild<TGLCamera>("Camera");
    scene.SetCurrentCamera(camera);
    scene.Objects()->DeleteChild(camera);
    EXPECT_EQ(scene.CurrentCamera(), nullptr);
}

// The scene's update counter batches notifications: one per outermost batch with changes.
TEST(GLSceneUpdate, BatchesNotifyOnceAtTheOuterEnd) {
    TGLScene scene;
    auto* node = scene.Objects()->AddNewChild<TGLDummyCube>("Node");
    int notified = 0;
    scene.OnChange = [&] { ++notified; };

    node->SetPosition(1, 0, 0);
    EXPECT_EQ(notified, 1); // outside a batch at once

    scene.BeginUpdate();
    scene.BeginUpdate();
    node->SetPosition(2, 0, 0);
    node->SetVisible(false);
    node->SetPitchAngle(5);
    scene.EndUpdate();
    EXPECT_EQ(notified, 1);
    scene.EndUpdate();
    EXPECT_EQ(notified, 2);

    // A batch without changes says nothing; an unmatched end keeps the counter at 0.
    scene.BeginUpdate();
    node->SetPosition(2, 0, 0); // unchanged
    scene.EndUpdate();
    scene.EndUpdate();
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(scene.UpdateCount(), 0);
    scene.BeginUpdate();
    EXPECT_TRUE(scene.IsUpdating());
    scene.EndUpdate();
    EXPECT_FALSE(scene.IsUpdating());
}

TEST(GLSceneUpdate, GeometryVersionMovesOnlyWithWhatIsDrawn) {
    TGLScene scene;
    auto* lines = scene.Objects()->AddNewChild<TGLLines>();
    const uint64_t v0 = lines->GeometryVersion();
    lines->SetPosition(5, 5, 5);
    lines->SetVisible(false);
    EXPECT_EQ(lines->GeometryVersion(), v0);
    lines->AddNode(0, 0, 0);
    EXPECT_GT(lines->GeometryVersion(), v0);

    auto* cylinder = scene.Objects()->AddNewChild<TGLCylinder>();
    const uint64_t c0 = cylinder->GeometryVersion();
    cylinder->SetHeight(cylinder->Height());
    EXPECT_EQ(cylinder->GeometryVersion(), c0);
    cylinder->SetHeight(7);
    EXPECT_GT(cylinder->GeometryVersion(), c0);
}

TEST(GLSceneAxisInfo, DefaultsPerAxisAndChangesNotify) {
    TGLScene scene;
    auto* node = scene.Objects()->AddNewChild<TGLDummyCube>();
    // clang-format off
    const TColor max[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    const TColor min[3] = {0x00007F, 0x007F00, 0x7F0000};
    // clang-format on
    for (int axis = 0; axis < 3; ++axis) {
        const TGLAxisInfo& info = node->GetAxisInfo(axis);
        EXPECT_FALSE(info.Visible);
        EXPECT_EQ(info.Pattern, 0xCCCC);
        EXPECT_EQ(info.ColorMax, max[axis]);
        EXPECT_EQ(info.ColorMin, min[axis]);
        EXPECT_TRUE(std::isnan(info.BoundMax) && std::isnan(info.BoundMin));
        EXPECT_EQ(info.LineWidth, 1);
    }
    const uint64_t before = scene.ChangeCount();
    node->SetAxisInfo(1, node->GetAxisInfo(1)); // NaN bounds compare equal: no change
    EXPECT_EQ(scene.ChangeCount(), before);
    TGLAxisInfo shown = node->GetAxisInfo(1);
    shown.Visible = true;
    node->SetAxisInfo(1, shown);
    EXPECT_GT(scene.ChangeCount(), before);
    EXPECT_TRUE(node->GetAxisInfo(1).Visible);
    EXPECT_FALSE(node->GetAxisInfo(0).Visible);
}

TEST(GLSceneColor, WindowsColourBytesBecomeComponents) {
    const TGLColor c = ColorToGLColor(0x336699, 0.5f); // $BBGGRR
    EXPECT_FLOAT_EQ(c.R, 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(c.G, 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(c.B, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(c.A, 0.5f);
}

} // namespace
