/*
 * Core of the scene graph. Each node owns its children through unique_ptr, keeps its parent and
 * scene pointers in step with the tree, and caches its absolute matrix until a transform change
 * invalidates it and its subtree. Setters compare before storing, so only real changes reach the
 * scene. Adding or removing children reports StructureChanged; other changes go through the
 * scene's NotifyChange. While FUpdateCount is above zero, NotifyChange only marks a change as
 * pending, and EndUpdate calls OnChange once when the outermost batch closes. A current camera
 * leaves that role when its subtree leaves the scene.
 */
#include "osGLScene.h"

#include "osGLCamera.h"

#include <algorithm>

// The value ColorToRGB returns is read with red in the low byte, so 0x0000FF becomes (1, 0, 0,
// Alpha).
TGLColor ColorToGLColor(TColor Color, float Alpha) {
    const uint32_t rgb = uint32_t(ColorToRGB(Color));
    return TGLColor{float(rgb & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                    float((rgb >> 16) & 0xFF) / 255.0f, Alpha};
}

// ---- TGLAxisInfo -------------------------------------------------------------------------

TGLAxisInfo TGLAxisInfo::Default(int Axis) {
    // clang-format off
    static constexpr TColor Max[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    static constexpr TColor Min[3] = {0x00007F, 0x007F00, 0x7F0000};
    // clang-format on
    TGLAxisInfo info;
    // An axis outside 0..2 takes the nearest default: -1 gives X and 5 gives Z. The Min colours
    // are the Max colours at half intensity (0x7F).
    const int a = std::clamp(Axis, 0, 2);
    info.ColorMax = Max[a];
    info.ColorMin = Min[a];
    return info;
}

bool TGLAxisInfo::IsEqualTo(const TGLAxisInfo& Other) const {
    // NaN never equals itself, so NaN bounds are matched explicitly. Otherwise equal infos holding
    // NaN would look changed, and SetAxisInfo would notify each time.
    auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return Visible == Other.Visible && Pattern == Other.Pattern && ColorMax == Other.ColorMax &&
           ColorMin == Other.ColorMin && same(BoundMax, Other.BoundMax) && same(BoundMin, Other.BoundMin) &&
           LineWidth == Other.LineWidth;
}

// ---- TGLBaseSceneObject ------------------------------------------------------------------

TGLBaseSceneObject::TGLBaseSceneObject(const QString& AName) : FName(AName) {
    for (int i = 0; i < 3; ++i)
        FAxisInfo[i] = TGLAxisInfo::Default(i);
}

TGLBaseSceneObject::~TGLBaseSceneObject() {
    // Children go first, while this node still exists for their notifications.
    FChildren.clear();
}

// Linear search; -1 when the node is not a direct child.
int TGLBaseSceneObject::IndexOfChild(const TGLBaseSceneObject* Child) const {
    for (size_t i = 0; i < FChildren.size(); ++i)
        if (FChildren[i].get() == Child)
            return int(i);
    return -1;
}

TGLBaseSceneObject* TGLBaseSceneObject::AddChild(std::unique_ptr<TGLBaseSceneObject> Child) {
    return InsertChild(ChildCount(), std::move(Child));
}

TGLBaseSceneObject* TGLBaseSceneObject::InsertChild(int Index, std::unique_ptr<TGLBaseSceneObject> Child) {
    // A null child adds nothing and returns nullptr.
    if (!Child)
        return nullptr;
    // A child that already has a parent, this node included, is removed first, which can lower
    // ChildCount.
    if (Child->FParent)
        Child = Child->FParent->RemoveChild(Child.get());
    TGLBaseSceneObject* result = Child.get();
    // The clamp comes after that removal: -3 inserts first and 99 appends.
    const size_t at = size_t(std::clamp(Index, 0, ChildCount()));
    FChildren.insert(FChildren.begin() + std::ptrdiff_t(at), std::move(Child));
    // AttachTo sets the parent, gives the whole subtree this node's scene, and invalidates its
    // cached matrices.
    result->AttachTo(this);
    if (FScene)
        FScene->StructureChanged();
    return result;
}

// Hands ownership back to the caller, detached from any scene; nullptr when Child is not a direct
// child.
std::unique_ptr<TGLBaseSceneObject> TGLBaseSceneObject::RemoveChild(TGLBaseSceneObject* Child) {
    const int index = IndexOfChild(Child);
    if (index < 0)
        return nullptr;
    std::unique_ptr<TGLBaseSceneObject> result = std::move(FChildren[size_t(index)]);
    FChildren.erase(FChildren.begin() + index);
    TGLScene* scene = FScene;
    result->AttachTo(nullptr);
    if (scene)
        scene->StructureChanged();
    return result;
}

// The returned unique_ptr is dropped, which destroys the child and its subtree. A node that is not
// a child is left alone.
void TGLBaseSceneObject::DeleteChild(TGLBaseSceneObject* Child) {
    RemoveChild(Child);
}

void TGLBaseSceneObject::DeleteChildren() {
    if (FChildren.empty())
        return;
    // Taken out first, so that a child's destructor never sees a half-emptied list.
    std::vector<std::unique_ptr<TGLBaseSceneObject>> children = std::move(FChildren);
    FChildren.clear();
    // Detaching before destruction clears the scene's current camera if that camera is among the
    // children.
    for (auto& child : children)
        child->AttachTo(nullptr);
    children.clear();
    if (FScene)
        FScene->StructureChanged();
}

// Direct children are checked before any grandchild, so a near match wins over a deeper one with
// the same name.
TGLBaseSceneObject* TGLBaseSceneObject::FindChild(const QString& AName, bool Recursive) const {
    for (const auto& child : FChildren)
        if (child->FName == AName)
            return child.get();
    if (Recursive)
        for (const auto& child : FChildren)
            if (TGLBaseSceneObject* found = child->FindChild(AName, true))
                return found;
    return nullptr;
}

void TGLBaseSceneObject::AttachTo(TGLBaseSceneObject* AParent) {
    FParent = AParent;
    SetSceneRecursive(AParent ? AParent->FScene : nullptr);
    InvalidateAbsoluteMatrix();
}

void TGLBaseSceneObject::SetSceneRecursive(TGLScene* AScene) {
    // A camera taken out of its scene stops being the scene's camera.
    if (FScene && FScene != AScene && FScene->CurrentCamera() == this)
        FScene->SetCurrentCamera(nullptr);
    FScene = AScene;
    for (auto& child : FChildren)
        child->SetSceneRecursive(AScene);
}

void TGLBaseSceneObject::SetVisible(bool Value) {
    if (FVisible == Value)
        return;
    FVisible = Value;
    NotifyChange();
}

void TGLBaseSceneObject::SetPosition(const QVector3D& Value) {
    // An equal value returns early, leaving the matrix cache and the scene untouched; the other
    // transform setters do the same.
    if (FPosition == Value)
        return;
    FPosition = Value;
    TransformationChanged();
}

void TGLBaseSceneObject::SetScale(const QVector3D& Value) {
    if (FScale == Value)
        return;
    FScale = Value;
    TransformationChanged();
}

void TGLBaseSceneObject::SetPitchAngle(float Value) {
    if (FPitchAngle == Value)
        return;
    FPitchAngle = Value;
    TransformationChanged();
}

void TGLBaseSceneObject::SetTurnAngle(float Value) {
    if (FTurnAngle == Value)
        return;
    FTurnAngle = Value;
    TransformationChanged();
}

void TGLBaseSceneObject::SetRollAngle(float Value) {
    if (FRollAngle == Value)
        return;
    FRollAngle = Value;
    TransformationChanged();
}

// x is pitch, y is turn and z is roll. Each setter notifies on its own, so up to three changes can
// be sent.
void TGLBaseSceneObject::SetRotation(const QVector3D& Value) {
    SetPitchAngle(Value.x());
    SetTurnAngle(Value.y());
    SetRollAngle(Value.z());
}

QMatrix4x4 TGLBaseSceneObject::RotationMatrix(float Pitch, float Turn, float Roll) {
    // Each turn about the node's own axes multiplies on the right: pitch right-handed about
    // X, then roll and turn left-handed about Z and Y.
    QMatrix4x4 m;
    m.rotate(Pitch, 1, 0, 0);
    m.rotate(-Roll, 0, 0, 1);
    m.rotate(-Turn, 0, 1, 0);
    return m;
}

// The matrix is T * R * S: points are scaled, then rotated, then moved. With scale 0.1, position
// (0.25, 0, 0) and no rotation, (5, 0, 0) maps to (0.75, 0, 0).
QMatrix4x4 TGLBaseSceneObject::LocalMatrix() const {
    QMatrix4x4 m;
    m.translate(FPosition);
    m *= RotationMatrix(FPitchAngle, FTurnAngle, FRollAngle);
    m.scale(FScale);
    return m;
}

const QMatrix4x4& TGLBaseSceneObject::AbsoluteMatrix() const {
    // The matrix is rebuilt only when invalid, and the recursion stops at the first valid
    // ancestor.
    if (!FAbsoluteMatrixValid) {
        FAbsoluteMatrix = FParent ? FParent->AbsoluteMatrix() * LocalMatrix() : LocalMatrix();
        FAbsoluteMatrixValid = true;
    }
    return FAbsoluteMatrix;
}

QMatrix4x4 TGLBaseSceneObject::InvAbsoluteMatrix() const {
    return AbsoluteMatrix().inverted();
}

QVector3D TGLBaseSceneObject::AbsolutePosition() const {
    return AbsoluteMatrix().column(3).toVector3D();
}

void TGLBaseSceneObject::PlaceAtAbsoluteVector(const QVector3D& V) {
    // A root's local coordinates are its absolute ones.
    if (!FParent) {
        SetPosition(V);
        return;
    }
    SetPosition(FParent->InvAbsoluteMatrix().mapVector(V));
}

void TGLBaseSceneObject::SetAxisInfo(int Axis, const TGLAxisInfo& Value) {
    // An axis outside 0..2, or the same info, changes nothing.
    if (Axis < 0 || Axis > 2 || FAxisInfo[Axis].IsEqualTo(Value))
        return;
    FAxisInfo[Axis] = Value;
    NotifyChange();
}

void TGLBaseSceneObject::NotifyChange() {
    // A node outside any scene reports to no one.
    if (FScene)
        FScene->NotifyChange();
}

void TGLBaseSceneObject::GeometryChanged() {
    // The version lets cached results, such as a searched edge list, tell that the geometry moved
    // on.
    ++FGeometryVersion;
    NotifyChange();
}

void TGLBaseSceneObject::TransformationChanged() {
    InvalidateAbsoluteMatrix();
    NotifyChange();
}

void TGLBaseSceneObject::InvalidateAbsoluteMatrix() {
    // A valid node's ancestors are valid, so an invalid node's subtree is invalid already.
    if (!FAbsoluteMatrixValid)
        return;
    FAbsoluteMatrixValid = false;
    for (auto& child : FChildren)
        child->InvalidateAbsoluteMatrix();
}

// ---- TGLScene ----------------------------------------------------------------------------

TGLScene::TGLScene() : FObjects(std::make_unique<TGLDummyCube>(QStringLiteral("Objects"))) {
    // The root has no parent to attach to, so its scene is set directly; children inherit it
    // through AttachTo.
    FObjects->FScene = this;
}

TGLScene::~TGLScene() {
    // The handler and the camera are dropped before the tree, so notifications sent during
    // teardown call no handler.
    OnChange = nullptr;
    FCurrentCamera = nullptr;
    FObjects.reset();
}

void TGLScene::EndUpdate() {
    // An EndUpdate with no open batch is ignored.
    if (FUpdateCount == 0)
        return;
    // Nested batches send one OnChange when the outermost one closes, however many changes arrived
    // inside it.
    if (--FUpdateCount == 0 && FPendingChange) {
        FPendingChange = false;
        if (OnChange)
            OnChange();
    }
}

void TGLScene::NotifyChange() {
    // Every change is counted, including those held back by a batch.
    ++FChangeCount;
    if (FUpdateCount > 0) {
        FPendingChange = true;
        return;
    }
    if (OnChange)
        OnChange();
}

void TGLScene::CameraDestroyed(TGLCamera* Camera) {
    if (FCurrentCamera == Camera)
        FCurrentCamera = nullptr;
}
