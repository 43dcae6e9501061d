// The scene frame's camera: saved views, presets, wheel and touch zoom, mouse orbit and
// pan, and picking a machine part with the mouse.

#include "osGLCamera.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osGLSceneViewer.h"
#include "osVMManager.h"

#include <QCursor>
#include <QInputDevice>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Where the presets and the camera reset put the camera.
const QVector3D IsoPosition(300, -150, 150);
const QVector3D FrontPosition(0, -160, 0);

// The ray's parameters where it enters and leaves the box [Min, Max] (slab test);
// False when it misses.
bool RayHitsBox(const QVector3D& Origin, const QVector3D& Dir, const QVector3D& Min, const QVector3D& Max,
                float& Enter) {
    // The interval starts as the whole line, and each axis below narrows it to the part of the ray
    // that lies inside that axis's slab.
    float t0 = -std::numeric_limits<float>::infinity();
    float t1 = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        // A direction component near zero means the ray runs parallel to this slab. It can only
        // hit if the origin already lies between the two planes, and dividing by it would give
        // infinities.
        if (std::abs(Dir[i]) < 1e-30f) {
            if (Origin[i] < Min[i] || Origin[i] > Max[i])
                return false;
            continue;
        }
        // These are the ray parameters where it crosses the axis's two planes. The swap below
        // orders them when the direction component is negative.
        float a = (Min[i] - Origin[i]) / Dir[i];
        float b = (Max[i] - Origin[i]) / Dir[i];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        // The slabs seen so far no longer overlap, so no point of the ray is inside all of them.
        if (t0 > t1)
            return false;
    }
    // The whole box lies behind the origin. For example, origin (0,0,0) with direction (1,0,0)
    // against x in [2,4] gives a=2 and b=4, so the ray enters at 2.
    if (t1 < 0)
        return false;
    // An origin inside the box leaves t0 negative, so the reported entry is clamped to the origin
    // itself.
    Enter = std::max(t0, 0.0f);
    return true;
}

// The nearest parameter below Best at which the ray crosses one of Count triangles of Mesh
// from First on (both faces count); Best unchanged when none does.
bool RayHitsTriangles(const QVector3D& Origin, const QVector3D& Dir, const TGLMeshObject& Mesh, size_t First,
                      size_t Count, float& Best) {
    bool hit = false;
    const float ox = Origin.x(), oy = Origin.y(), oz = Origin.z();
    const float dx = Dir.x(), dy = Dir.y(), dz = Dir.z();
    // Best is narrowed in place, so a later triangle replaces the hit only when it is nearer.
    for (size_t i = First; i < First + Count; ++i) {
        const QVector3D V[3] = {Mesh.Corner(i, 0), Mesh.Corner(i, 1), Mesh.Corner(i, 2)};
        // Moeller-Trumbore.
        const float e1x = V[1].x() - V[0].x(), e1y = V[1].y() - V[0].y(), e1z = V[1].z() - V[0].z();
        const float e2x = V[2].x() - V[0].x(), e2y = V[2].y() - V[0].y(), e2z = V[2].z() - V[0].z();
        // p is Dir crossed with the second edge. Its dot with the first edge is the determinant,
        // which is zero when the ray is parallel to the triangle's plane.
        const float px = dy * e2z - dz * e2y, py = dz * e2x - dx * e2z, pz = dx * e2y - dy * e2x;
        const float det = e1x * px + e1y * py + e1z * pz;
        // The sign of det is not tested, so triangles facing away are hit as well.
        if (std::abs(det) < 1e-20f)
            continue;
        const float inv = 1.0f / det;
        // s is the vector from the first corner to the origin. u and w are the hit's barycentric
        // weights of the second and third corners.
        const float sx = ox - V[0].x(), sy = oy - V[0].y(), sz = oz - V[0].z();
        const float u = (sx * px + sy * py + sz * pz) * inv;
        if (u < 0 || u > 1)
            continue;
        const float qx = sy * e1z - sz * e1y, qy = sz * e1x - sx * e1z, qz = sx * e1y - sy * e1x;
        const float w = (dx * qx + dy * qy + dz * qz) * inv;
        // The point lies inside the triangle only when both weights are non-negative and their sum
        // is at most 1.
        if (w < 0 || u + w > 1)
            continue;
        const float t = (e2x * qx + e2y * qy + e2z * qz) * inv;
        // Hits behind the origin are rejected, as are hits no nearer than the best found so far in
        // any mesh.
        if (t >= 0 && t < Best) {
            Best = t;
            hit = true;
        }
    }
    return hit;
}

// Every visible mesh of the subtree, tested against the ray given in absolute coordinates.
void PickInTree(const TGLBaseSceneObject* Node, const QVector3D& Origin, const QVector3D& Dir, float& Best,
                const TGLBaseSceneObject*& Hit) {
    // An invisible node hides its whole subtree, children included.
    if (!Node->Visible())
        return;
    // Only mesh nodes are tested; any other node only passes the search on to its children.
    if (const auto* mesh = dynamic_cast<const TGLMeshNode*>(Node)) {
        const TGLTriangleRuns& runs = mesh->TriangleRuns();
        // The ray in the mesh's own space keeps its parameter.
        const QMatrix4x4 inv = mesh->InvAbsoluteMatrix();
        const QVector3D o = inv.map(Origin);
        // mapVector drops the translation. A mapped point o + t·d is then the local image of
        // Origin + t·Dir, so Best stays comparable across meshes.
        const QVector3D d = inv.mapVector(Dir);
        float enter = 0;
        // The mesh's box, then the boxes of its runs, then their triangles.
        if (!runs.Runs.empty() && RayHitsBox(o, d, runs.Min, runs.Max, enter) && enter < Best) {
            const std::vector<TGLMeshObject>& objects = mesh->MeshObjects();
            for (const TGLTriangleRuns::TRun& run : runs.Runs)
                if (RayHitsBox(o, d, run.Min, run.Max, enter) && enter < Best &&
                    RayHitsTriangles(o, d, objects[run.Object], run.First, run.Count, Best))
                    Hit = Node;
        }
    }
    // Children are searched even after this node was hit, since a child can lie nearer.
    for (int i = 0; i < Node->ChildCount(); ++i)
        PickInTree(Node->Child(i), Origin, Dir, Best, Hit);
}

} // namespace

// ---- saved views and presets ----

void TGLSceneFrame::ResetCamera(const QVector3D& Position) {
    // Every camera setting is restored before the position is set, and the target goes back to the
    // origin with unit scale. Presets therefore do not depend on earlier zoom or pan.
    FCamera->SetDepthOfView(100000);
    FCamera->SetDirection(QVector3D(1, 0, 0));
    FCamera->SetFocalLength(200);
    FCamera->SetNearPlaneBias(1);
    FCamera->SetPosition(Position);
    FCamera->SetSceneScale(1);
    FCamera->SetUp(QVector3D(0, 0, 1));
    FCameraTarget->SetPosition(0, 0, 0);
    FCameraTarget->SetScale(1, 1, 1);
}

float TGLSceneFrame::OriginMarkersScale() const {
    // The arrows' x scale stands for all three markers, because SetOriginMarkersScale gives them
    // the same uniform scale.
    return FMCSOriginArrows->Scale().x();
}

void TGLSceneFrame::SetOriginMarkersScale(float Value) {
    const QVector3D s(Value, Value, Value);
    FMCSOriginArrows->SetScale(s);
    FMCSOriginLines->SetScale(s);
    FWCSOriginDisk->SetScale(s);
}

TGLSceneCameraViewInfo TGLSceneFrame::GetCameraViewInfo() const {
    TGLSceneCameraViewInfo info;
    // SetCameraViewInfo ignores an info whose Active is false. The positions saved here are the
    // objects' own Position values.
    info.Active = true;
    const QVector3D c = FCamera->Position(), t = FCameraTarget->Position();
    info.CameraX = c.x();
    info.CameraY = c.y();
    info.CameraZ = c.z();
    info.TargetX = t.x();
    info.TargetY = t.y();
    info.TargetZ = t.z();
    return info;
}

void TGLSceneFrame::SetCameraViewInfo(const TGLSceneCameraViewInfo& Info) {
    if (!Info.Active)
        return;
    // The guard is held until return, so every step below runs under one TGLSceneUpdateGuard.
    const TGLSceneUpdateGuard batch(this);
    // The marker scale and the camera's distance to the target are taken before the reset discards
    // them.
    const float s0 = OriginMarkersScale();
    const float d0 = FCamera->DistanceToTarget();
    ResetCamera(IsoPosition);
    SetOriginMarkersScale(1);
    FCamera->SetPosition(Info.CameraX, Info.CameraY, Info.CameraZ);
    FCameraTarget->SetPosition(Info.TargetX, Info.TargetY, Info.TargetZ);
    const float d1 = FCamera->DistanceToTarget();
    // The markers scale with the distance so their size on screen is kept. For example, s0=2,
    // d0=100 and d1=300 gives 6. A zero old distance keeps the old scale.
    SetOriginMarkersScale(d0 > 0 ? s0 * d1 / d0 : s0);
    UpdateOriginArrows();
}

void TGLSceneFrame::SetViewMode(TGLSceneViewMode Value) {
    // The mode is stored even for values that leave the camera untouched.
    FViewMode = Value;
    switch (Value) {
    case scvm_Top:
        ResetCamera(FrontPosition);
        // Far past the pole: the orbit stops just short of straight above the target.
        FCamera->MoveAroundTarget(-1000, 0);
        break;
    case scvm_Front:
        ResetCamera(FrontPosition);
        break;
    case scvm_ISO:
        ResetCamera(IsoPosition);
        break;
    default:
        return;
    }
    // Presets start at unit distance scale, so the markers go back to 1.
    SetOriginMarkersScale(1);
}

void TGLSceneFrame::SetFollowTool(bool Value) {
    // Setting the same value does nothing. A change repositions at once with UpdatePositions(true)
    // and then repaints.
    if (FFollowTool == Value)
        return;
    FFollowTool = Value;
    UpdatePositions(true);
    FGLSceneViewer->update();
}

// ---- zoom, orbit and pan ----

void TGLSceneFrame::GLSceneMouseWheel(Qt::KeyboardModifiers Keys, int WheelDelta, bool& Handled) {
    // The base is the zoom factor per 120-unit wheel notch. Shift gives finer steps.
    const double base = Keys.testFlag(Qt::ShiftModifier) ? 1.1 : 1.3;
    // One notch forward (delta 120) without Shift gives f = 1/1.3 ≈ 0.77, taking the camera to 77%
    // of its distance. One notch back gives 1.3.
    const float f = float(std::pow(base, -WheelDelta / 120.0));
    // Along the line to the target; the camera hangs at the root of the scene.
    const QVector3D target = FCamera->AbsoluteTargetPosition();
    const QVector3D camera = FCamera->AbsolutePosition();
    // The new absolute position is target + (camera − target)·f. The shift is added to the local
    // Position, which is valid because the camera hangs at the root.
    FCamera->SetPosition(FCamera->Position() + (target + (camera - target) * f - camera));
    // The markers shrink or grow by the same factor, so their size on screen stays the same.
    for (TGLBaseSceneObject* marker : {static_cast<TGLBaseSceneObject*>(FMCSOriginArrows),
                                       static_cast<TGLBaseSceneObject*>(FMCSOriginLines),
                                       static_cast<TGLBaseSceneObject*>(FWCSOriginDisk)})
        marker->SetScale(marker->Scale() * f);
    AdjustNearPlaneBias();
    Handled = true;
}

void TGLSceneFrame::PanCamera(int DX, int DY) {
    const int w = FGLSceneViewer->width(), h = FGLSceneViewer->height();
    const QVector3D p = FCameraTarget->AbsolutePosition();
    // The target is projected to the screen, shifted by the pixel delta, and unprojected at the
    // same depth. This gives q, the world point under the shifted pixel.
    QVector3D screen = FCamera->Project(p, w, h);
    screen.setX(screen.x() + float(DX));
    // Screen Y of the projection runs upwards while widget Y runs downwards, hence the minus.
    screen.setY(screen.y() - float(DY));
    const QVector3D q = FCamera->Unproject(screen, w, h);
    const TGLBaseSceneObject* parent = FCameraTarget->Parent();
    // The target's Position is relative to its parent, so the absolute q is mapped into the
    // parent's space.
    FCameraTarget->SetPosition(parent ? parent->InvAbsoluteMatrix().map(q) : q);
    // The camera moves by the same world offset, so its viewing direction is unchanged.
    FCamera->SetPosition(FCamera->Position() + (q - p));
}

void TGLSceneFrame::SetViewerCursor(int Cursor) {
    // Cursor 1 is the pan cursor (right button) and 2 the orbit cursor (left button).
    // ScreenCursor, when set, chooses the actual shapes.
    if (ScreenCursor)
        FGLSceneViewer->setCursor(ScreenCursor(Cursor));
    else
        FGLSceneViewer->setCursor(Cursor == 1 ? Qt::SizeAllCursor : Qt::ClosedHandCursor);
}

void TGLSceneFrame::GLSceneViewerMouseDown(Qt::MouseButton Button, Qt::MouseButtons Buttons,
                                           Qt::KeyboardModifiers Keys, int X, int Y) {
    Q_UNUSED(Button);
    // The press point is the base for the first move delta.
    FMDX = X;
    FMDY = Y;
    // Picking needs exactly Shift+Ctrl with only the left button held. A miss passes nullptr on to
    // SetPickedPart.
    if (Keys == (Qt::ShiftModifier | Qt::ControlModifier) && Buttons == Qt::LeftButton)
        FVMManager->SetPickedPart(PickObject(X, Y));
    const bool ctrl = Keys.testFlag(Qt::ControlModifier);
    if (Buttons.testFlag(Qt::RightButton))
        SetViewerCursor(1);
    else if (Buttons.testFlag(Qt::LeftButton) && !ctrl)
        SetViewerCursor(2);
}

void TGLSceneFrame::GLSceneViewerMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Keys, int X,
                                           int Y) {
    Q_UNUSED(Keys);
    // Deltas are previous minus current, so dragging right gives a negative dx.
    const int dx = FMDX - X, dy = FMDY - Y;
    FMDX = X;
    FMDY = Y;
    // Vertical motion goes in as MoveAroundTarget's first argument and horizontal as its second.
    // With both buttons held, the view orbits and pans.
    if (Buttons.testFlag(Qt::LeftButton))
        FCamera->MoveAroundTarget(float(dy), float(dx));
    // Panning is ignored while the view follows the tool.
    if (Buttons.testFlag(Qt::RightButton) && !FFollowTool)
        PanCamera(dx, dy);
}

void TGLSceneFrame::GLSceneViewerMouseUp(Qt::MouseButton Button, Qt::MouseButtons Buttons,
                                         Qt::KeyboardModifiers Keys, int X, int Y) {
    Q_UNUSED(Button);
    Q_UNUSED(Buttons);
    Q_UNUSED(Keys);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    // The cursor is reset only when one was explicitly set on the viewer.
    if (FGLSceneViewer->testAttribute(Qt::WA_SetCursor))
        FGLSceneViewer->unsetCursor();
}

// ---- two fingers ----

void TGLSceneFrame::GLSceneViewerGestureBegin(const QPointF& Centroid) {
    // The next zoom call only records the baseline finger spread.
    FTouchZoomDeltaActive = false;
    // Rounding to whole pixels lets sub-pixel jitter produce no pan.
    FTouchPanLocation = QPointF(std::round(Centroid.x()), std::round(Centroid.y()));
}

void TGLSceneFrame::GLSceneViewerGestureZoom(double Distance) {
    const double distance = std::round(Distance);
    if (!FTouchZoomDeltaActive) {
        FTouchZoomDeltaActive = true;
        FTouchZoomDelta = distance;
        return;
    }
    if (distance == FTouchZoomDelta)
        return;
    bool handled = false;
    // The change in finger spread, in pixels, is used as a wheel delta, so 120 pixels equals one
    // notch. Spreading the fingers gives a positive delta and zooms in.
    GLSceneMouseWheel(Qt::NoModifier, int(distance - FTouchZoomDelta), handled);
    FTouchZoomDelta = distance;
}

void TGLSceneFrame::GLSceneViewerGesturePan(const QPointF& Centroid) {
    const QPointF location(std::round(Centroid.x()), std::round(Centroid.y()));
    const int dx = int(FTouchPanLocation.x() - location.x());
    const int dy = int(FTouchPanLocation.y() - location.y());
    // The motion accumulates until it has both components.
    if (dx == 0 || dy == 0)
        return;
    FTouchPanLocation = location;
    PanCamera(dx, dy);
}

bool TGLSceneFrame::TouchEvent(QTouchEvent* Event) {
    // Only fingers still down are kept, mapped into viewer coordinates.
    std::vector<QPointF> down;
    for (const QEventPoint& point : Event->points())
        if (point.state() != QEventPoint::Released)
            down.push_back(FGLSceneViewer->mapFromGlobal(point.globalPosition()));
    // A cancelled touch is handled as if every finger were lifted.
    if (Event->type() == QEvent::TouchCancel)
        down.clear();
    // With no finger down, the last mouse position stands in.
    const int x = down.empty() ? FMDX : qRound(down[0].x());
    const int y = down.empty() ? FMDY : qRound(down[0].y());
    // FTouchPoints: 0 no finger, 1 a finger as the mouse, 2 a gesture, 3 the fingers left
    // of a gesture (no mouse until all are up).
    if (down.size() >= 2) {
        // Only the first two fingers are used; any further fingers are ignored.
        const QPointF centroid = (down[0] + down[1]) / 2;
        const QPointF span = down[1] - down[0];
        const double distance = std::hypot(span.x(), span.y());
        if (FTouchPoints != 2) {
            // A second finger: the one-finger drag ends and a gesture begins.
            if (FTouchPoints == 1)
                GLSceneViewerMouseUp(Qt::LeftButton, Qt::NoButton, Qt::NoModifier, FMDX, FMDY);
            GLSceneViewerGestureBegin(centroid);
            GLSceneViewerGestureZoom(distance);
        } else {
            // Zoom is applied before pan for each update of the gesture.
            GLSceneViewerGestureZoom(distance);
            GLSceneViewerGesturePan(centroid);
        }
        FTouchPoints = 2;
    } else if (down.size() == 1) {
        if (FTouchPoints == 0) {
            GLSceneViewerMouseDown(Qt::LeftButton, Qt::LeftButton, Event->modifiers(), x, y);
            FTouchPoints = 1;
        } else if (FTouchPoints == 1) {
            GLSceneViewerMouseMove(Qt::LeftButton, Event->modifiers(), x, y);
        } else {
            // A finger left over from a gesture does not become the mouse.
            FTouchPoints = 3;
        }
    } else {
        // The mouse-up is sent only when a single finger was acting as the mouse.
        if (FTouchPoints == 1)
            GLSceneViewerMouseUp(Qt::LeftButton, Qt::NoButton, Event->modifiers(), x, y);
        FTouchPoints = 0;
    }
    // Touch events are always accepted here.
    Event->accept();
    return true;
}

bool TGLSceneFrame::NavigationEvent(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(Event);
        bool handled = false;
        // Only the vertical wheel angle zooms. The event is accepted exactly when the handler
        // reports it handled.
        GLSceneMouseWheel(e->modifiers(), e->angleDelta().y(), handled);
        e->setAccepted(handled);
        return handled;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(Event);
        // Fingers come as touch events.
        if (e->device() && e->device()->type() == QInputDevice::DeviceType::TouchScreen)
            return false;
        // Widget-relative positions are rounded to whole pixels for the handlers.
        const int x = qRound(e->position().x()), y = qRound(e->position().y());
        if (Event->type() == QEvent::MouseButtonPress)
            GLSceneViewerMouseDown(e->button(), e->buttons(), e->modifiers(), x, y);
        else if (Event->type() == QEvent::MouseMove)
            GLSceneViewerMouseMove(e->buttons(), e->modifiers(), x, y);
        else
            GLSceneViewerMouseUp(e->button(), e->buttons(), e->modifiers(), x, y);
        return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // Touch events return whatever TouchEvent reports.
        return TouchEvent(static_cast<QTouchEvent*>(Event));
    default:
        return false;
    }
}

// ---- picking ----

TGLBaseSceneObject* TGLSceneFrame::PickObject(int X, int Y) const {
    const int w = FGLSceneViewer->width(), h = FGLSceneViewer->height();
    // A viewer of zero size has no pixels to pick through.
    if (w <= 0 || h <= 0)
        return nullptr;
    // Through the pixel's centre, screen Y upwards.
    const float sx = float(X) + 0.5f, sy = float(h - Y) - 0.5f;
    const QVector3D nearPoint = FCamera->Unproject(QVector3D(sx, sy, 0), w, h);
    // Depths 0 and 1 unproject to the near and far planes. The direction is left unnormalised, so
    // a parameter of 1 reaches the far point.
    const QVector3D farPoint = FCamera->Unproject(QVector3D(sx, sy, 1), w, h);
    float best = std::numeric_limits<float>::infinity();
    const TGLBaseSceneObject* hit = nullptr;
    // The whole scene is searched from its root with no hit limit.
    PickInTree(FGLScene->Objects(), nearPoint, farPoint - nearPoint, best, hit);
    // The const pointer gathered by the search is returned as a mutable pointer for callers such
    // as SetPickedPart.
    return const_cast<TGLBaseSceneObject*>(hit);
}
