/*
 * Implements the camera's setters, lens frustum, matrices, projection and orbit. Each setter
 * stores through Store and calls NotifyChange only when the value really changes; focal length and
 * near plane bias also ignore values that are not above zero. Frustum feeds ProjectionMatrix,
 * which Project and Unproject combine with ViewMatrix. MoveAroundTarget works in absolute
 * coordinates and hands the result back relative to the parent.
 */
#include "osGLCamera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Keeps an orbiting camera off the poles of its up axis (radians).
constexpr float PoleMargin = 0.025f;

// Reports whether the field changed, so setting the same value again triggers no notification.
template <class T> bool Store(T& Field, const T& Value) {
    if (Field == Value)
        return false;
    Field = Value;
    return true;
}

} // namespace

TGLCamera::~TGLCamera() {
    // A camera that belongs to a scene tells it that it is being destroyed.
    if (Scene())
        Scene()->CameraDestroyed(this);
}

void TGLCamera::SetFocalLength(float Value) {
    // Values not above zero are dropped and the old focal length stays.
    if (Value > 0 && Store(FFocalLength, Value))
        NotifyChange();
}

void TGLCamera::SetDepthOfView(float Value) {
    if (Store(FDepthOfView, Value))
        NotifyChange();
}

void TGLCamera::SetNearPlaneBias(float Value) {
    if (Value > 0 && Store(FNearPlaneBias, Value))
        NotifyChange();
}

void TGLCamera::SetSceneScale(float Value) {
    if (Store(FSceneScale, Value))
        NotifyChange();
}

void TGLCamera::SetTargetObject(TGLBaseSceneObject* Value) {
    if (Store(FTargetObject, Value))
        NotifyChange();
}

void TGLCamera::SetUp(const QVector3D& Value) {
    if (Store(FUp, Value))
        NotifyChange();
}

void TGLCamera::SetDirection(const QVector3D& Value) {
    if (Store(FDirection, Value))
        NotifyChange();
}

QVector3D TGLCamera::AbsoluteTargetPosition() const {
    if (FTargetObject)
        return FTargetObject->AbsolutePosition();
    // Without a target the camera looks at the point one unit along Direction from its own
    // absolute position.
    return AbsolutePosition() + FDirection.normalized();
}

float TGLCamera::DistanceToTarget() const {
    return FTargetObject ? (FTargetObject->AbsolutePosition() - AbsolutePosition()).length() : 0.0f;
}

TGLFrustum TGLCamera::Frustum(int Width, int Height) const {
    // Sizes below one pixel are raised to one so the divisions stay finite; M is the larger side.
    const float w = float(std::max(Width, 1)), h = float(std::max(Height, 1));
    const float m = std::max(w, h);
    TGLFrustum f;
    // Example: 800 by 600 pixels, focal length 50, bias 1 gives near = 50 * 2 * 96 / (25.4 * 800)
    // = 0.472, right = 800 / 1600 = 0.5 and top = 600 / 1600 = 0.375.
    f.Near = FFocalLength * 2 * ScreenDpi / (25.4f * m) * FNearPlaneBias;
    f.Far = f.Near + FDepthOfView;
    f.Right = FNearPlaneBias * w / (2 * m);
    f.Left = -f.Right;
    f.Top = FNearPlaneBias * h / (2 * m);
    f.Bottom = -f.Top;
    return f;
}

QMatrix4x4 TGLCamera::ProjectionMatrix(int Width, int Height) const {
    const TGLFrustum f = Frustum(Width, Height);
    QMatrix4x4 m;
    m.frustum(f.Left, f.Right, f.Bottom, f.Top, f.Near, f.Far);
    return m;
}

QMatrix4x4 TGLCamera::ViewMatrix() const {
    const QVector3D eye = AbsolutePosition();
    const QVector3D center = AbsoluteTargetPosition();
    QVector3D up = FUp;
    // When forward is parallel to Up, +Y is used as up instead, unless forward itself lies close
    // to Y (|y| of at least 0.9), in which case +X is used.
    const QVector3D forward = (center - eye).normalized();
    // Looking along the up axis leaves the roll open: take another axis as up.
    if (QVector3D::crossProduct(forward, up.normalized()).lengthSquared() < 1e-12f)
        up = std::abs(forward.y()) < 0.9f ? QVector3D(0, 1, 0) : QVector3D(1, 0, 0);
    QMatrix4x4 m;
    m.lookAt(eye, center, up);
    return m;
}

QVector3D TGLCamera::Project(const QVector3D& Point, int Width, int Height) const {
    const QVector4D clip = ProjectionMatrix(Width, Height) * ViewMatrix() * QVector4D(Point, 1);
    const QVector3D ndc = clip.toVector3D() / clip.w();
    // Dividing by w gives normalized coordinates in -1..1, mapped to pixels without a Y flip; for
    // example ndc x 0 lands at Width / 2, and depth runs 0..1.
    return QVector3D((ndc.x() + 1) / 2 * float(Width), (ndc.y() + 1) / 2 * float(Height), (ndc.z() + 1) / 2);
}

QVector3D TGLCamera::Unproject(const QVector3D& Screen, int Width, int Height) const {
    // Reverses Project: pixels and depth are mapped back to -1..1 and pushed through the inverted
    // projection times view, then divided by w.
    const QVector4D ndc(Screen.x() / float(Width) * 2 - 1, Screen.y() / float(Height) * 2 - 1,
                        Screen.z() * 2 - 1, 1);
    const QVector4D world = (ProjectionMatrix(Width, Height) * ViewMatrix()).inverted() * ndc;
    return world.toVector3D() / world.w();
}

void TGLCamera::MoveAroundTarget(float Pitch, float Turn) {
    // Zero angles change nothing; a camera sitting on its target has no direction to orbit along
    // and stays where it is.
    if (Pitch == 0 && Turn == 0)
        return;
    const QVector3D target = AbsoluteTargetPosition();
    const QVector3D v = AbsolutePosition() - target;
    const float distance = v.length();
    if (distance <= 0)
        return;
    const QVector3D up = FUp.normalized();
    // Split the offset into its angle from the up axis and its direction across it.
    float polar = std::acos(std::clamp(QVector3D::dotProduct(v / distance, up), -1.0f, 1.0f));
    // Removes the up component from the offset; straight above or below the target this is empty,
    // so a direction across up is built from X, or from Y when up lies along X.
    QVector3D across = v - QVector3D::dotProduct(v, up) * up;
    if (across.lengthSquared() < 1e-12f) {
        across = QVector3D::crossProduct(up, QVector3D(1, 0, 0));
        if (across.lengthSquared() < 1e-12f)
            across = QVector3D::crossProduct(up, QVector3D(0, 1, 0));
    }
    across.normalize();
    if (Pitch != 0) {
        constexpr float pi = std::numbers::pi_v<float>;
        // Pitch degrees are added to the angle from Up and clamped within PoleMargin of either
        // pole; for example polar 0.03 rad with Pitch -5 gives 0.025.
        polar = std::clamp(polar + Pitch * pi / 180, PoleMargin, pi - PoleMargin);
    }
    QMatrix4x4 turn;
    // QMatrix4x4::rotate takes degrees, so Turn rotates the across direction about Up without
    // conversion.
    turn.rotate(Turn, up);
    across = turn.mapVector(across);
    // Rebuilds the offset from the two angles at the original distance.
    const QVector3D offset = distance * (std::cos(polar) * up + std::sin(polar) * across);
    // The new absolute point is made relative to the parent's absolute position before it is
    // placed; without a parent it stays as it is.
    PlaceAtAbsoluteVector(target + offset - (Parent() ? Parent()->AbsolutePosition() : QVector3D()));
}
