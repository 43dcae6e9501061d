#pragma once
// The camera of the 3D view as pure math: a focal-length perspective model (a lens of
// FocalLength millimetres over a 96 dpi screen), the view matrix looking at the target
// object, and project / unproject with screen Y growing upwards (origin bottom left).
//
// With M = max(W, H) pixels and bias the near plane bias:
//   near = FocalLength * 2 * 96 / (25.4 * M) * bias,  far = near + DepthOfView,
//   the near plane spans +-bias * W / (2M) by +-bias * H / (2M).
// So an extent E across the smaller side S = min(W, H) fills it exactly at the distance
// E * FocalLength * 2 * 96 / (25.4 * S).

#include "osGLScene.h"

#include <QRectF>

// The frustum at the near plane (half-extents) and the two clip distances.
struct TGLFrustum {
    float Left = 0;
    float Right = 0;
    float Bottom = 0;
    float Top = 0;
    float Near = 0;
    float Far = 0;
};

class TGLCamera : public TGLBaseSceneObject {
public:
    static constexpr float ScreenDpi = 96.0f;

    explicit TGLCamera(const QString& AName = QString()) : TGLBaseSceneObject(AName) {}
    ~TGLCamera() override;

    float FocalLength() const { return FFocalLength; }
    void SetFocalLength(float Value);
    float DepthOfView() const { return FDepthOfView; }
    void SetDepthOfView(float Value);
    float NearPlaneBias() const { return FNearPlaneBias; }
    void SetNearPlaneBias(float Value);
    float SceneScale() const { return FSceneScale; }
    void SetSceneScale(float Value);
    // The node the camera looks at (not owned); without one it looks along Direction.
    TGLBaseSceneObject* TargetObject() const { return FTargetObject; }
    void SetTargetObject(TGLBaseSceneObject* Value);
    // Absolute up vector of the view (default +Z) and viewing direction without a target.
    const QVector3D& Up() const { return FUp; }
    void SetUp(const QVector3D& Value);
    const QVector3D& Direction() const { return FDirection; }
    void SetDirection(const QVector3D& Value);

    // The point looked at, absolute.
    QVector3D AbsoluteTargetPosition() const;
    // Distance from the camera to its target's absolute position (0 without a target).
    float DistanceToTarget() const;

    TGLFrustum Frustum(int Width, int Height) const;
    QMatrix4x4 ProjectionMatrix(int Width, int Height) const;
    QMatrix4x4 ViewMatrix() const;
    // Absolute point -> (x, y, depth): x, y in pixels of a Width x Height view, Y upwards
    // from the bottom edge, depth 0 at the near and 1 at the far plane.
    QVector3D Project(const QVector3D& Point, int Width, int Height) const;
    // The inverse of Project.
    QVector3D Unproject(const QVector3D& Screen, int Width, int Height) const;

    // Moves the camera about its target by Pitch (towards the up vector) and Turn (about
    // the up vector) degrees, keeping the distance; the angle between the up vector and the
    // target-to-camera direction stays within 0.025 and pi - 0.025 radians.
    void MoveAroundTarget(float Pitch, float Turn);

private:
    float FFocalLength = 50;
    float FDepthOfView = 100;
    float FNearPlaneBias = 1;
    float FSceneScale = 1;
    TGLBaseSceneObject* FTargetObject = nullptr;
    QVector3D FUp{0, 0, 1};
    QVector3D FDirection{1, 0, 0};
};
