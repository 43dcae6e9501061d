/*
 * Finds the axis-aligned box of the visible lines and meshes under a scene node, then frames the
 * camera on it. GetVisibleExtents resets the box and lets AddChildrenExtents walk the visible
 * subtree depth first, handing each node to AddObjectExtents. ZoomToFitObjects takes that box,
 * picks a target point, a camera offset and a distance for the mode, places the target, then the
 * camera, and last lets SetCameraDistance slide the camera along its line to the target. Any
 * exception is logged and turns into a false result.
 */
#include "osGLSceneExtents.h"

#include "osGLCamera.h"
#include "osGLSceneObjects.h"
#include "osView3DLog.h"

#include <algorithm>
#include <cmath>

namespace {

// The camera stands this far from its target before the distance is set.
constexpr float ViewDistance = 10000;
// 10000 / sqrt(2): the height of the isometric views.
constexpr float IsoHeight = 7071.06781f;

// Puts Obj at the absolute point P (its parents' rotations, scales and translations undone).
void PlaceAtAbsolutePoint(TGLBaseSceneObject* Obj, const QVector3D& P) {
    // P becomes a vector from the parent's absolute position; an object with no parent takes P as
    // it stands.
    const TGLBaseSceneObject* parent = Obj->Parent();
    Obj->PlaceAtAbsoluteVector(parent ? P - parent->AbsolutePosition() : P);
}

} // namespace

// A point is a box whose two corners are the same.
void TGLExtents::Add(const QVector3D& Point) {
    Add(Point, Point);
}

void TGLExtents::Add(const QVector3D& BoxMin, const QVector3D& BoxMax) {
    // The first addition takes the box as it is, so the default zero corners never enter it: a
    // single point (5,5,5) gives Min = Max = (5,5,5), not (0,0,0)..(5,5,5).
    if (Empty) {
        Min = BoxMin;
        Max = BoxMax;
        Empty = false;
        return;
    }
    // Each axis grows on its own, so the result can hold a corner that no added box had.
    Min = QVector3D(std::min(Min.x(), BoxMin.x()), std::min(Min.y(), BoxMin.y()),
                    std::min(Min.z(), BoxMin.z()));
    Max = QVector3D(std::max(Max.x(), BoxMax.x()), std::max(Max.y(), BoxMax.y()),
                    std::max(Max.z(), BoxMax.z()));
}

void AddObjectExtents(const TGLBaseSceneObject* Obj, TGLExtents& Extents) {
    QVector3D lo, hi;
    if (const auto* lines = dynamic_cast<const TGLLines*>(Obj)) {
        // The cached box moved by the translation alone: the same points as adding every
        // node, without a walk over a million nodes.
        if (lines->NodesExtents(lo, hi)) {
            const QVector3D t = lines->AbsolutePosition();
            Extents.Add(lo + t, hi + t);
        }
        return;
    }
    if (const auto* mesh = dynamic_cast<const TGLFreeForm*>(Obj)) {
        if (!mesh->MeshExtents(lo, hi))
            return;
        const QMatrix4x4& m = mesh->AbsoluteMatrix();
        // The three low bits of i pick the corner, bit 0 for X, bit 1 for Y and bit 2 for Z: i = 5
        // gives (hi.x, lo.y, hi.z). All eight corners are mapped, so a turned mesh is still held
        // by the box.
        for (int i = 0; i < 8; ++i)
            Extents.Add(
                m.map(QVector3D(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z())));
    }
}

void AddChildrenExtents(const TGLBaseSceneObject* Obj, TGLExtents& Extents) {
    for (int i = 0; i < Obj->ChildCount(); ++i) {
        const TGLBaseSceneObject* child = Obj->Child(i);
        // A hidden child is skipped together with its whole subtree.
        if (!child->Visible())
            continue;
        AddObjectExtents(child, Extents);
        AddChildrenExtents(child, Extents);
    }
}

bool GetVisibleExtents(const TGLBaseSceneObject* Root, TGLExtents& Extents) {
    // Reset before anything else, so a caller never reads a box from an earlier call, even when
    // this returns false.
    Extents = TGLExtents();
    if (!Root)
        return false;
    try {
        AddChildrenExtents(Root, Extents);
    } catch (...) {
        qCWarning(lcView3D) << "scene extents:" << CurrentExceptionText();
        return false;
    }
    return !Extents.Empty;
}

void SetCameraDistance(TGLCamera* Camera, float Distance, const std::function<void()>& AdjustNearPlaneBias) {
    if (!Camera || !Camera->TargetObject())
        return;
    const QVector3D target = Camera->TargetObject()->AbsolutePosition();
    QVector3D v = Camera->AbsolutePosition() - target;
    const float length = v.length();
    // A camera on its target has no line to move along.
    if (length == Distance || length == 0)
        return;
    // The offset keeps its direction and takes the new length: a camera 10000 from its target with
    // Distance 500 has v scaled by 0.05. The near plane bias is adjusted only when the camera
    // moved.
    v *= Distance / length;
    PlaceAtAbsolutePoint(Camera, v + target);
    if (AdjustNearPlaneBias)
        AdjustNearPlaneBias();
}

double ZoomFactor(float FocalLength, int ViewerWidth, int ViewerHeight) {
    // The smaller side, at least 1, so a zero-sized view does not divide by zero. Focal length 200
    // on an 800 x 600 view: s = 600 and k = 38400 / 15240, about 2.52.
    const int s = std::max(std::min(ViewerWidth, ViewerHeight), 1);
    return double(FocalLength) * 2 * 96 / (25.4 * double(s));
}

bool ZoomToFitObjects(const std::function<void()>& AdjustNearPlaneBias, TGLCamera* Camera, int ViewerWidth,
                      int ViewerHeight, const TGLBaseSceneObject* Root, TGLZoomMode Mode) {
    // ISO_8 closes the range of modes; anything past it is rejected before the box is even
    // computed.
    if (!Root || !Camera || !Camera->TargetObject() || ViewerWidth <= 0 || ViewerHeight <= 0 ||
        Mode > glzm_ISO_8)
        return false;
    try {
        TGLExtents box;
        if (!GetVisibleExtents(Root, box))
            return false;
        const double k = ZoomFactor(Camera->FocalLength(), ViewerWidth, ViewerHeight);
        const QVector3D c = box.Center();
        // The size of the box on each axis; the side views use the larger of the two sides facing
        // the camera.
        const float dx = std::abs(box.Max.x() - box.Min.x());
        const float dy = std::abs(box.Max.y() - box.Min.y());
        const float dz = std::abs(box.Max.z() - box.Min.z());
        QVector3D target, offset;
        double distance = 0;
        // clang-format off
        switch (Mode) {
        // The side views aim at the middle of the box's face nearest the camera, at k times the
        // larger side of that face plus one percent.
        case glzm_Front:  target = {c.x(), box.Min.y(), c.z()}; offset = {0, -ViewDistance, 0}; distance = k * std::max(dx, dz) * 1.01; break;
        case glzm_Back:   target = {c.x(), box.Max.y(), c.z()}; offset = {0, ViewDistance, 0};  distance = k * std::max(dx, dz) * 1.01; break;
        // Only the top and bottom offsets carry a Y of 0.1, so their line from target to camera is
        // not exactly along Z.
        case glzm_Top:    target = {c.x(), c.y(), box.Max.z()}; offset = {0, 0.1f, ViewDistance};  distance = k * std::max(dx, dy) * 1.01; break;
        case glzm_Bottom: target = {c.x(), c.y(), box.Min.z()}; offset = {0, 0.1f, -ViewDistance}; distance = k * std::max(dx, dy) * 1.01; break;
        case glzm_Left:   target = {box.Min.x(), c.y(), c.z()}; offset = {-ViewDistance, 0, 0}; distance = k * std::max(dy, dz) * 1.01; break;
        case glzm_Right:  target = {box.Max.x(), c.y(), c.z()}; offset = {ViewDistance, 0, 0};  distance = k * std::max(dy, dz) * 1.01; break;
        // Only the eight isometric modes reach here after the range check; Mode - glzm_ISO_1 picks
        // their row. They aim at the box centre at k times the full diagonal: a 100 mm cube gives
        // about 173.2 * k.
        default: {
            static const QVector3D iso[8] = {
                { ViewDistance, -ViewDistance,  IsoHeight}, {-ViewDistance, -ViewDistance,  IsoHeight},
                {-ViewDistance,  ViewDistance,  IsoHeight}, { ViewDistance,  ViewDistance,  IsoHeight},
                { ViewDistance, -ViewDistance, -IsoHeight}, {-ViewDistance, -ViewDistance, -IsoHeight},
                {-ViewDistance,  ViewDistance, -IsoHeight}, { ViewDistance,  ViewDistance, -IsoHeight},
            };
            target = c;
            offset = iso[Mode - glzm_ISO_1];
            distance = k * box.Radius() * 2;
        }
        }
        // clang-format on
        PlaceAtAbsolutePoint(Camera->TargetObject(), target);
        // The camera looks at its target with a fixed up vector, so no re-alignment is
        // needed after the top and bottom views.
        PlaceAtAbsolutePoint(Camera, target + offset);
        // The offsets only set the direction; their length of about 10000 is replaced by the
        // computed distance here.
        SetCameraDistance(Camera, float(distance), AdjustNearPlaneBias);
        return true;
    } catch (...) {
        qCWarning(lcView3D) << "zoom to fit:" << CurrentExceptionText();
        return false;
    }
}
