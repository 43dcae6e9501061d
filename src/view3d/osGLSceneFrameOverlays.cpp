// The scene frame's overlays and appearance: the background picture, fog, the operator
// message, the grid over the travel, the limits box, the work extents box with its labels
// and the work piece's material.

#include "osClock.h"
#include "osGLCamera.h"
#include "osGLOriginArrows.h"
#include "osGLScene.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osGLSceneViewer.h"
#include "osHashUtils.h"
#include "osView3DLog.h"
#include "osVMManager.h"

#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The grid draws at most this many steps along each axis.
constexpr double MaxGridSteps = 2000;

const TGLColor LabelRed{1, 0, 0, 1};

// The range [A, B] narrowed to MaxGridSteps steps of S about its centre when wider.
void ClampGridRange(double& A, double& B, double S) {
    if (std::abs((B - A) / S) <= MaxGridSteps)
        return;
    const double c = A + std::abs(B - A) / 2;
    A = c - S * MaxGridSteps / 2;
    B = c + S * MaxGridSteps / 2;
}

// Alpha of the travel rectangle (Extra 30) and of its label (Extra 40): nothing at an
// opacity of 0, otherwise a little stronger than the grid lines.
float GridOverlayAlpha(int32_t Transparency, int32_t Extra) {
    return Transparency == 0 ? 0.0f : std::min(float(Transparency + Extra) / 100.0f, 1.0f);
}

// True unless Min and Max lie within [Low, High] (values that do not compare count outside).
bool OutsideTravel(double Min, double Max, double Low, double High) {
    return !(Min >= Low) || !(Max <= High);
}

void SetLabelColor(TGLHUDText* Label, const TGLColor& Color) {
    if (!(Label->ModulateColor() == Color))
        Label->SetModulateColor(Color);
}

void SetLabelText(TGLHUDText* Label, const QString& Text) {
    if (Label->Text() != Text)
        Label->SetText(Text);
}

} // namespace

// ---- setters ----

void TGLSceneFrame::SetGridTransparency(int32_t Value) {
    SetProperty(FGridTransparency, std::clamp(Value, 0, 100));
}

void TGLSceneFrame::SetGridVisible(bool Value) {
    SetProperty(FGridVisible, Value);
}

void TGLSceneFrame::SetJointsLimitsVisible(bool Value) {
    SetProperty(FJointsLimitsVisible, Value);
}

bool TGLSceneFrame::MachineVisible() const {
    return FVMManager->MachineVisible();
}

void TGLSceneFrame::SetMachineVisible(bool Value) {
    FVMManager->SetMachineVisible(Value);
}

void TGLSceneFrame::SetModelColor(TColor Value) {
    // Once clNone is stored the colour stays.
    if (FModelColor == clNone)
        return;
    SetProperty(FModelColor, Value);
}

void TGLSceneFrame::SetModelTransparency(int32_t Value) {
    Value = std::clamp(Value, 0, 100);
    if (Value == FModelTransparency)
        return;
    FModelTransparency = Value;
    ApplyModelMaterial();
}

void TGLSceneFrame::SetModelVisible(bool Value) {
    if (FModelAvailable)
        Model->SetVisible(Value);
}

TGLOriginArrowsMode TGLSceneFrame::OriginArrowsMode() const {
    return FOriginArrows ? FOriginArrows->Mode() : gloa_None;
}

double TGLSceneFrame::OriginArrowsOffsetX() const {
    return FOriginArrows ? FOriginArrows->OffsetX() : 0;
}

double TGLSceneFrame::OriginArrowsOffsetY() const {
    return FOriginArrows ? FOriginArrows->OffsetY() : 0;
}

// The gizmo takes its corner at once; the settings follow 50 ms later, as after a resize.
void TGLSceneFrame::SetOriginArrowsMode(TGLOriginArrowsMode Value) {
    if (!FOriginArrows || FOriginArrows->Mode() == Value)
        return;
    FOriginArrows->SetMode(Value);
    FNeedResizingActions = true;
    FNeedResizingElapsedTime = uint32_t(MonotonicMilliseconds() + ResizingDelayMs);
}

void TGLSceneFrame::SetOriginArrowsOffsetX(double Value) {
    if (!FOriginArrows || FOriginArrows->OffsetX() == float(Value))
        return;
    FOriginArrows->SetOffsetX(float(Value));
    FNeedResizingActions = true;
    FNeedResizingElapsedTime = uint32_t(MonotonicMilliseconds() + ResizingDelayMs);
}

void TGLSceneFrame::SetOriginArrowsOffsetY(double Value) {
    if (!FOriginArrows || FOriginArrows->OffsetY() == float(Value))
        return;
    FOriginArrows->SetOffsetY(float(Value));
    FNeedResizingActions = true;
    FNeedResizingElapsedTime = uint32_t(MonotonicMilliseconds() + ResizingDelayMs);
}

void TGLSceneFrame::SetNuanceMode(TGSceneNuanceMode Value) {
    if (Value == FNuanceMode)
        return;
    switch (Value) {
    case scnm_None:
        FGLSceneViewer->SetFogEnabled(false);
        break;
    case scnm_Fog:
        FGLScene->BeginUpdate();
        FGLSceneViewer->SetFogColor(ColorToQColor(FBackgroundColor, 255));
        FGLSceneViewer->SetFogEnabled(true);
        FGLScene->EndUpdate();
        break;
    default:
        return;
    }
    FGLSceneViewer->update();
    FNuanceMode = Value;
}

void TGLSceneFrame::SetUserMessage(const QString& Value) {
    if (Value == FUserMessage)
        return;
    FUserMessage = Value;
    if (Value.isEmpty()) {
        FUserMessageHud->SetVisible(false);
        return;
    }
    FGLScene->BeginUpdate();
    FUserMessageHud->SetText(Value);
    FUserMessageHud->SetPosition(10, 10, 0);
    FUserMessageHud->SetVisible(true);
    FGLScene->EndUpdate();
}

void TGLSceneFrame::SetUserMessageTextColor(TColor Value) {
    if (Value == FUserMessageTextColor)
        return;
    BeginUpdate();
    FUserMessageTextColor = Value;
    const TGLColor color = ColorToGLColor(Value, 1);
    if (!(FUserMessageHud->ModulateColor() == color))
        FUserMessageHud->SetModulateColor(color);
    EndUpdate();
}

bool TGLSceneFrame::WorkExtentsAvailable() const {
    return !(FWorkExtentsMaxX - FWorkExtentsMinX == 0) || !(FWorkExtentsMaxY - FWorkExtentsMinY == 0) ||
           !(FWorkExtentsMaxZ - FWorkExtentsMinZ == 0);
}

void TGLSceneFrame::SetWorkExtentsVisible(bool Value) {
    SetProperty(FWorkExtentsVisible, Value && WorkExtentsAvailable());
}

// clang-format off
void TGLSceneFrame::SetWorkExtentsMaxX(double Value) { SetProperty(FWorkExtentsMaxX, Value); }
void TGLSceneFrame::SetWorkExtentsMaxY(double Value) { SetProperty(FWorkExtentsMaxY, Value); }
void TGLSceneFrame::SetWorkExtentsMaxZ(double Value) { SetProperty(FWorkExtentsMaxZ, Value); }
void TGLSceneFrame::SetWorkExtentsMinX(double Value) { SetProperty(FWorkExtentsMinX, Value); }
void TGLSceneFrame::SetWorkExtentsMinY(double Value) { SetProperty(FWorkExtentsMinY, Value); }
void TGLSceneFrame::SetWorkExtentsMinZ(double Value) { SetProperty(FWorkExtentsMinZ, Value); }
// clang-format on

TGLAntiAliasing TGLSceneFrame::AntiAliasing() const {
    return FGLSceneViewer->AntiAliasing();
}

void TGLSceneFrame::SetAntiAliasing(TGLAntiAliasing Value) {
    // A software renderer keeps its buffer.
    if (!FGLSceneViewer->HardwareAccelerated() || FGLSceneViewer->AntiAliasing() == Value)
        return;
    FVMManager->SetShaderEnabled(false);
    try {
        FGLSceneViewer->SetAntiAliasing(Value);
    } catch (...) {
        FVMManager->SetShaderEnabled(true);
        throw;
    }
    FVMManager->SetShaderEnabled(true);
}

// ---- the overlays, applied with the settings ----

void TGLSceneFrame::ApplyBackgroundImage() {
    try {
        const QString& name = FBackgroundImageFileName;
        uint32_t hash = 0;
        if (name.isEmpty() || !QFileInfo::exists(name) || !GetFileHash(name, hash, 0)) {
            SceneBackground->SetVisible(false);
            return;
        }
        // An unchanged file is not read again.
        if (!FBackgroundImageHashValid || hash != FBackgroundImageHash) {
            FBackgroundImageHashValid = false;
            ++FBackgroundImageLoadCount;
            const QImage image(name);
            if (image.isNull()) {
                SceneBackground->SetVisible(false);
                return;
            }
            FBackgroundImageHash = hash;
            FBackgroundImageHashValid = true;
            SceneBackground->SetImage(image);
            SceneBackground->SetSize(float(image.width()), float(image.height()));
            SceneBackground->SetPosition(float(image.width()) / 2, float(image.height()) / 2, 0);
        }
        SceneBackground->SetVisible(true);
    } catch (...) {
        qCWarning(lcView3D).noquote() << "3D view: the background image" << FBackgroundImageFileName
                                      << "raised:" << CurrentExceptionText();
        SceneBackground->SetVisible(false);
    }
}

void TGLSceneFrame::ApplyWorkExtentsBox() {
    if (!WorkExtentsAvailable() || !FWorkExtentsVisible) {
        WorkExtentsCube->SetVisible(false);
        return;
    }
    const double w = FWorkExtentsMaxX - FWorkExtentsMinX;
    const double h = FWorkExtentsMaxY - FWorkExtentsMinY;
    const double d = FWorkExtentsMaxZ - FWorkExtentsMinZ;
    WorkExtentsCube->SetPosition(float(FWorkExtentsMinX + w / 2), float(FWorkExtentsMinY + h / 2),
                                 float(FWorkExtentsMinZ + d / 2));
    if (WorkExtentsCube->CubeWidth() != float(w) || WorkExtentsCube->CubeHeight() != float(h) ||
        WorkExtentsCube->CubeDepth() != float(d))
        WorkExtentsCube->SetCubeSize(float(w), float(h), float(d));
    WorkExtentsCube->SetVisible(true);

    const TGLColor normal = ColorToGLColor(FAxisTextColor, 1);
    SetLabelColor(FWorkExtentsHudTextWidth,
                  OutsideTravel(FWorkExtentsMinX, FWorkExtentsMaxX, FXMinLimit, FXMaxLimit) ? LabelRed
                                                                                            : normal);
    SetLabelColor(FWorkExtentsHudTextHeight,
                  OutsideTravel(FWorkExtentsMinY, FWorkExtentsMaxY, FYMinLimit, FYMaxLimit) ? LabelRed
                                                                                            : normal);
    SetLabelColor(FWorkExtentsHudTextDepth,
                  OutsideTravel(FWorkExtentsMinZ, FWorkExtentsMaxZ, FZMinLimit, FZMaxLimit) ? LabelRed
                                                                                            : normal);
    SetLabelText(FWorkExtentsHudTextWidth,
                 QString::asprintf("X: %.2f", double(WorkExtentsCube->CubeWidth())));
    SetLabelText(FWorkExtentsHudTextHeight,
                 QString::asprintf("Y: %.2f", double(WorkExtentsCube->CubeHeight())));
    SetLabelText(FWorkExtentsHudTextDepth,
                 QString::asprintf("Z: %.2f", double(WorkExtentsCube->CubeDepth())));
}

void TGLSceneFrame::ApplyGrid() {
    if (!FGridVisible) {
        GridRoot->SetVisible(false);
        return;
    }
    const double s = FGridSize;
    const float z = float(FGridZPosition);
    TGLColor color = ColorToGLColor(FGridColor, float(FGridTransparency) / 100.0f);

    // The lines: multiples of the step within the (narrowed) travel. A step that is not
    // a positive number draws none.
    Grid->DeleteNodes();
    Grid->SetMode(lmSegments);
    Grid->SetBlending(bmTransparency);
    Grid->SetLineColor(color);
    Grid->SetPosition(Grid->Position().x(), Grid->Position().y(), z);
    if (std::isfinite(s) && s > 0) {
        double x0 = FXMinLimit, x1 = FXMaxLimit, y0 = FYMinLimit, y1 = FYMaxLimit;
        ClampGridRange(x0, x1, s);
        ClampGridRange(y0, y1, s);
        if (std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)) {
            for (double k = std::ceil(x0 / s), last = std::floor(x1 / s); k <= last; ++k) {
                Grid->AddNode(float(k * s), float(y0), 0);
                Grid->AddNode(float(k * s), float(y1), 0);
            }
            for (double k = std::ceil(y0 / s), last = std::floor(y1 / s); k <= last; ++k) {
                Grid->AddNode(float(x0), float(k * s), 0);
                Grid->AddNode(float(x1), float(k * s), 0);
            }
        }
    }

    // The travel rectangle, from the limits as they are.
    GridExtents->DeleteNodes();
    GridExtents->SetMode(lmStrip);
    GridExtents->SetLineWidth(2);
    GridExtents->SetBlending(bmTransparency);
    color.A = GridOverlayAlpha(FGridTransparency, 30);
    GridExtents->SetLineColor(color);
    const float xa = float(FXMinLimit), xb = float(FXMaxLimit), ya = float(FYMinLimit),
                yb = float(FYMaxLimit);
    GridExtents->AddNode(xa, ya, z);
    GridExtents->AddNode(xa, yb, z);
    GridExtents->AddNode(xb, yb, z);
    GridExtents->AddNode(xb, ya, z);
    GridExtents->AddNode(xa, ya, z);

    GridText->SetScale(0.15f, 0.15f, 1);
    color.A = GridOverlayAlpha(FGridTransparency, 40);
    GridText->SetModulateColor(color);
    GridText->SetPosition(xa + 6, ya - 2, z);

    FGLSceneViewer->update();
    if (!GridRoot->Visible())
        GridRoot->SetVisible(true);
}

void TGLSceneFrame::ApplyJointsLimits() {
    if (!FJointsLimitsVisible || FJointsLimitsColor == clNone) {
        JointsLimits->SetVisible(false);
        JointsLimitsEdges->SetVisible(false);
        return;
    }
    JointsLimits->DeleteNodes();
    JointsLimits->SetLineWidth(1);
    JointsLimits->SetMode(lmSegments);
    JointsLimits->SetBlending(bmTransparency);
    JointsLimits->SetLineColor(ColorToGLColor(FJointsLimitsColor, 0.4f));
    JointsLimitsEdges->DeleteNodes();
    JointsLimitsEdges->SetLineWidth(2);
    JointsLimitsEdges->SetMode(lmSegments);
    JointsLimitsEdges->SetLineColor(ColorToGLColor(0xFF0000, 1));

    const double spanX = FXMaxLimit - FXMinLimit, spanY = FYMaxLimit - FYMinLimit;
    const double m = spanY < spanX ? spanY : spanX;
    const float o = float(m / 10 <= 20 ? m / 3 : 20);
    const QVector3D lo{float(FXMinLimit), float(FYMinLimit), float(FZMinLimit)};
    const QVector3D hi{float(FXMaxLimit), float(FYMaxLimit), float(FZMaxLimit)};

    // Each axis's four edges, shortened by o at both ends, and at every corner the three
    // marks of length o along its edges.
    for (int axis = 0; axis < 3; ++axis) {
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            QVector3D start = lo, end = hi;
            start[a] = end[a] = (corner & 1) ? hi[a] : lo[a];
            start[b] = end[b] = (corner & 2) ? hi[b] : lo[b];
            start[axis] = lo[axis] + o;
            end[axis] = hi[axis] - o;
            JointsLimits->AddNode(start);
            JointsLimits->AddNode(end);
        }
    }
    for (int corner = 0; corner < 8; ++corner) {
        QVector3D p;
        for (int axis = 0; axis < 3; ++axis)
            p[axis] = (corner >> axis) & 1 ? hi[axis] : lo[axis];
        for (int axis = 0; axis < 3; ++axis) {
            QVector3D q = p;
            q[axis] += (corner >> axis) & 1 ? -o : o;
            JointsLimitsEdges->AddNode(p);
            JointsLimitsEdges->AddNode(q);
        }
    }
    JointsLimits->SetVisible(true);
    JointsLimitsEdges->SetVisible(true);
}

void TGLSceneFrame::UpdateWorkExtentsLabels() {
    TGLHUDText* const labels[3] = {FWorkExtentsHudTextWidth, FWorkExtentsHudTextHeight,
                                   FWorkExtentsHudTextDepth};
    if (!FWorkExtentsVisible) {
        for (TGLHUDText* label : labels)
            label->SetVisible(false);
        return;
    }
    const int vw = FGLSceneViewer->width(), vh = FGLSceneViewer->height();
    const QVector3D c = WorkExtentsCube->Position();
    const float w = WorkExtentsCube->CubeWidth(), h = WorkExtentsCube->CubeHeight();
    auto project = [&](const QVector3D& P) { return FCamera->Project(P, vw, vh); };
    auto angle = [&](const QVector3D& A, const QVector3D& B) {
        const QVector3D a = project(A), b = project(B);
        return float(std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / std::numbers::pi);
    };
    auto rotate = [](TGLHUDText* Label, float Degrees) {
        if (Label->TextRotation() != Degrees)
            Label->SetTextRotation(Degrees);
    };
    rotate(FWorkExtentsHudTextWidth,
           angle(c + QVector3D(-w / 2, -h / 2, 0), c + QVector3D(w / 2, -h / 2, 0)));
    rotate(FWorkExtentsHudTextHeight, angle(c + QVector3D(w / 2, -h / 2, 0), c + QVector3D(w / 2, h / 2, 0)));
    rotate(FWorkExtentsHudTextDepth, 90);

    const QMatrix4x4& root = WorkExtentsRoot->AbsoluteMatrix();
    const QVector3D anchors[3] = {
        project(root.map(c + QVector3D(0, -h / 2, 0))),
        project(root.map(c + QVector3D(w / 2, 0, 0))),
        project(root.map(c + QVector3D(-w / 2, -h / 2, 0))),
    };
    for (int i = 0; i < 3; ++i) {
        TGLHUDText* label = labels[i];
        const float textWidth = TGLSceneViewer::TextWidth(label->Font(), label->Text());
        const float x = anchors[i].x();
        const float y = float(vh - std::lround(anchors[i].y()));
        const QVector3D at = i < 2 ? QVector3D(x - textWidth / 2, y, 0) : QVector3D(x, y + textWidth / 2, 0);
        if (label->Position() != at)
            label->SetPosition(at);
        label->SetVisible(true);
    }
}

void TGLSceneFrame::ApplyModelMaterial() {
    TGLMaterial m = Model->Material();
    const bool opaque = FModelTransparency >= 100;
    const float alpha = opaque ? 1.0f : float(std::clamp(FModelTransparency, 0, 100)) / 100.0f;
    m.BlendingMode = opaque ? bmOpaque : bmTransparency;
    const TGLColor color = ColorToGLColor(FModelColor, alpha);
    m.FrontProperties.Ambient = m.FrontProperties.Diffuse = color;
    m.BackProperties.Ambient = m.BackProperties.Diffuse = color;
    if (!(m == Model->Material()))
        Model->SetMaterial(m);
}
