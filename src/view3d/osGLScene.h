#pragma once
// The scene model of the 3D view: a tree of named nodes with their placement, and the
// scene that batches their changes. No OpenGL here: the viewer walks the tree and draws
// it, and re-uploads a node's buffers when its GeometryVersion moves.
//
// Units are millimetres and degrees. An orientation is a pure function of the node's three
// angles: pitch turns right-handed about the local X axis, turn and roll turn left-handed
// about the local Y and Z axes, applied pitch, then roll, then turn, each about the node's
// own (already turned) axes. The local matrix is translation * rotation * scale.

#include "osSysUtils.h"

#include <QMatrix4x4>
#include <QString>
#include <QVector3D>
#include <QVector4D>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class TGLScene;
class TGLCamera;

// A colour with components 0 to 1.
struct TGLColor {
    float R = 0;
    float G = 0;
    float B = 0;
    float A = 1;
    friend bool operator==(const TGLColor&, const TGLColor&) = default;
};

// Our colour value (system colours resolved) as components 0 to 1 with the given alpha.
TGLColor ColorToGLColor(TColor Color, float Alpha = 1.0f);

// The axis line of one local axis of a node, drawn unlit and blended from BoundMin to
// BoundMax along the axis; a NaN bound stands for minus or plus the camera's depth of view.
struct TGLAxisInfo {
    bool Visible = false;
    uint16_t Pattern = 0xCCCC; // 16-bit stipple, screen space
    TColor ColorMax = 0;
    TColor ColorMin = 0;
    float BoundMax = std::numeric_limits<float>::quiet_NaN();
    float BoundMin = std::numeric_limits<float>::quiet_NaN();
    float LineWidth = 1;

    // The default record of local axis 0 (X, red), 1 (Y, green) or 2 (Z, blue).
    static TGLAxisInfo Default(int Axis);
    // Fields equal, NaN bounds counted equal to NaN bounds.
    bool IsEqualTo(const TGLAxisInfo& Other) const;
};

// One node of the scene. Owns its children; a node knows its scene once it hangs in it.
class TGLBaseSceneObject {
public:
    explicit TGLBaseSceneObject(const QString& AName = QString());
    virtual ~TGLBaseSceneObject();
    TGLBaseSceneObject(const TGLBaseSceneObject&) = delete;
    TGLBaseSceneObject& operator=(const TGLBaseSceneObject&) = delete;

    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }

    // Tree. Children are kept in order; the viewer draws them in that order.
    TGLBaseSceneObject* Parent() const { return FParent; }
    TGLScene* Scene() const { return FScene; }
    int ChildCount() const { return int(FChildren.size()); }
    TGLBaseSceneObject* Child(int Index) const { return FChildren[size_t(Index)].get(); }
    int IndexOfChild(const TGLBaseSceneObject* Child) const; // -1 when not a child
    // Appends (or inserts at Index, clamped) and answers the node, now owned here.
    TGLBaseSceneObject* AddChild(std::unique_ptr<TGLBaseSceneObject> Child);
    TGLBaseSceneObject* InsertChild(int Index, std::unique_ptr<TGLBaseSceneObject> Child);
    template <class T, class... Args> T* AddNewChild(Args&&... args) {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        T* result = child.get();
        AddChild(std::move(child));
        return result;
    }
    // Takes the child out of the tree and hands it back (none when it is not a child).
    std::unique_ptr<TGLBaseSceneObject> RemoveChild(TGLBaseSceneObject* Child);
    // Frees the child and its subtree.
    void DeleteChild(TGLBaseSceneObject* Child);
    void DeleteChildren();
    // The first node of that name below this one, depth first in child order (not itself).
    TGLBaseSceneObject* FindChild(const QString& AName, bool Recursive = true) const;

    // Visibility: a hidden node hides its whole subtree.
    virtual bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

    // Local placement.
    const QVector3D& Position() const { return FPosition; }
    void SetPosition(const QVector3D& Value);
    void SetPosition(float X, float Y, float Z) { SetPosition(QVector3D(X, Y, Z)); }
    const QVector3D& Scale() const { return FScale; }
    void SetScale(const QVector3D& Value);
    void SetScale(float X, float Y, float Z) { SetScale(QVector3D(X, Y, Z)); }
    float PitchAngle() const { return FPitchAngle; }
    float TurnAngle() const { return FTurnAngle; }
    float RollAngle() const { return FRollAngle; }
    void SetPitchAngle(float Value);
    void SetTurnAngle(float Value);
    void SetRollAngle(float Value);
    // (pitch, turn, roll): the node's rotation about its X, Y and Z axes.
    QVector3D Rotation() const { return QVector3D(FPitchAngle, FTurnAngle, FRollAngle); }
    void SetRotation(const QVector3D& Value);

    // Matrices: local = translation * rotation * scale; absolute = parent's absolute * local.
    QMatrix4x4 LocalMatrix() const;
    const QMatrix4x4& AbsoluteMatrix() const;
    QMatrix4x4 InvAbsoluteMatrix() const;
    // The translation of the absolute matrix.
    QVector3D AbsolutePosition() const;
    // The node's local rotation alone (no translation, no scale).
    static QMatrix4x4 RotationMatrix(float Pitch, float Turn, float Roll);

    // Local position := V turned into the parent's frame as a direction: the parents'
    // rotations and scales are undone, their translations are not subtracted.
    void PlaceAtAbsoluteVector(const QVector3D& V);

    // The three axis lines (0 X, 1 Y, 2 Z).
    const TGLAxisInfo& GetAxisInfo(int Axis) const { return FAxisInfo[Axis]; }
    void SetAxisInfo(int Axis, const TGLAxisInfo& Value);

    // Bumped when what the node draws changes (not its placement or visibility): the
    // viewer re-uploads the node's buffers when it differs from the value it uploaded.
    uint64_t GeometryVersion() const { return FGeometryVersion; }

protected:
    // A drawn property changed: tells the scene (batched by its update counter).
    void NotifyChange();
    // What the node draws changed: GeometryVersion moves and the scene is told.
    void GeometryChanged();

private:
    void AttachTo(TGLBaseSceneObject* AParent);
    void SetSceneRecursive(TGLScene* AScene);
    void TransformationChanged();
    void InvalidateAbsoluteMatrix();

    QString FName;
    TGLBaseSceneObject* FParent = nullptr;
    TGLScene* FScene = nullptr;
    std::vector<std::unique_ptr<TGLBaseSceneObject>> FChildren;
    bool FVisible = true;
    QVector3D FPosition{0, 0, 0};
    QVector3D FScale{1, 1, 1};
    float FPitchAngle = 0;
    float FTurnAngle = 0;
    float FRollAngle = 0;
    TGLAxisInfo FAxisInfo[3];
    mutable QMatrix4x4 FAbsoluteMatrix;
    mutable bool FAbsoluteMatrixValid = false;
    uint64_t FGeometryVersion = 1;

    friend class TGLScene;
};

// A group node: draws nothing itself.
class TGLDummyCube : public TGLBaseSceneObject {
public:
    explicit TGLDummyCube(const QString& AName = QString()) : TGLBaseSceneObject(AName) {}

    float CubeSize() const { return FCubeSize; }
    void SetCubeSize(float Value) { FCubeSize = Value; }

private:
    float FCubeSize = 1;
};

// The scene: its root of objects, the current camera and the update batch. Every change
// of a node in the tree counts in ChangeCount; OnChange fires once per change outside a
// batch and once at the end of the outermost batch that saw changes.
class TGLScene {
public:
    TGLScene();
    ~TGLScene();
    TGLScene(const TGLScene&) = delete;
    TGLScene& operator=(const TGLScene&) = delete;

    TGLDummyCube* Objects() const { return FObjects.get(); }
    TGLCamera* CurrentCamera() const { return FCurrentCamera; }
    void SetCurrentCamera(TGLCamera* Value) { FCurrentCamera = Value; }

    void BeginUpdate() { ++FUpdateCount; }
    // Without a matching BeginUpdate the counter stays 0 and nothing happens.
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount > 0; }
    int UpdateCount() const { return FUpdateCount; }

    // Counts every change notified by a node of this scene (and StructureChanged).
    uint64_t ChangeCount() const { return FChangeCount; }
    void NotifyChange();
    // The tree's shape changed (a node added, removed, emptied).
    void StructureChanged() { NotifyChange(); }

    // Called (on the main thread) when the scene should be drawn again.
    std::function<void()> OnChange;

    // A camera being destroyed clears itself from here.
    void CameraDestroyed(TGLCamera* Camera);

private:
    std::unique_ptr<TGLDummyCube> FObjects;
    TGLCamera* FCurrentCamera = nullptr;
    int FUpdateCount = 0;
    uint64_t FChangeCount = 0;
    bool FPendingChange = false;
};
