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

// Colour for a work extents label whose axis lies outside the travel limits. It replaces the axis
// text colour.
const TGLColor LabelRed{1, 0, 0, 1};

// The range [A, B] narrowed to MaxGridSteps steps of S about its centre when wider.
void ClampGridRange(double& A, double& B, double S) {
    // The span is measured in steps of S. For example, A = -5000, B = 5000 and S = 1 give 10000
    // steps, which is more than 2000. The centre is then 0, and the range becomes [-1000, 1000],
    // exactly MaxGridSteps steps wide. A range of 2000 steps or fewer is kept as it is.
    if (std::abs((B - A) / S) <= MaxGridSteps)
        return;
    const double c = A + std::abs(B - A) / 2;
    A = c - S * MaxGridSteps / 2;
    B = c + S * MaxGridSteps / 2;
}

// Alpha of the travel rectangle (Extra 30) and of its label (Extra 40): nothing at an
// opacity of 0, otherwise a little stronger than the grid lines.
float GridOverlayAlpha(int32_t Transparency, int32_t Extra) {
    // SetGridTransparency keeps Transparency in 0..100. For example, 50 with Extra 30 gives 0.8,
    // and 50 with Extra 40 gives 0.9. A value of 80 with Extra 40 gives 1.2, which is capped at 1.
    return Transparency == 0 ? 0.0f : std::min(float(Transparency + Extra) / 100.0f, 1.0f);
}

// True unless Min and Max lie within [Low, High] (values that do not compare count outside).
bool OutsideTravel(double Min, double Max, double Low, double High) {
    // The tests are written as negations so that a NaN makes the axis count as outside. For
    // example, Min = -10 against Low = 0 fails the first test and also counts as outside.
    return !(Min >= Low) || !(Max <= High);
}

// The label's colour is written only when it differs. ApplyWorkExtentsBox calls this on every
// apply, and an unchanged state leaves the label alone.
void SetLabelColor(TGLHUDText* Label, const TGLColor& Color) {
    if (!(Label->ModulateColor() == Color))
        Label->SetModulateColor(Color);
}

// Same pattern for the text: a label that already shows Text is not set again.
void SetLabelText(TGLHUDText* Label, const QString& Text) {
    if (Label->Text() != Text)
        Label->SetText(Text);
}

} // namespace

// ---- setters ----

void TGLSceneFrame::SetGridTransparency(int32_t Value) {
    // Out-of-range input is clamped, so 150 is stored as 100 and -5 as 0. ApplyGrid divides the
    // stored value by 100 to get alpha.
    SetProperty(FGridLook.Transparency, std::clamp(Value, 0, 100));
}

void TGLSceneFrame::SetGridVisible(bool Value) {
    SetProperty(FGridLook.Visible, Value);
}

void TGLSceneFrame::SetJointsLimitsVisible(bool Value) {
    SetProperty(FLimitsBox.Visible, Value);
}

bool TGLSceneFrame::MachineVisible() const {
    return FVMManager->MachineVisible();
}

void TGLSceneFrame::SetMachineVisible(bool Value) {
    FVMManager->SetMachineVisible(Value);
}

void TGLSceneFrame::SetModelColor(TColor Value) {
    // Once clNone is stored the colour stays.
    if (FModelLook.Color == clNone)
        return;
    SetProperty(FModelLook.Color, Value);
}

// The value is clamped first and compared against the clamped form, so 120 and 100 count as the
// same value. Unlike the other setters, this one rebuilds the material at once through
// ApplyModelMaterial.
void TGLSceneFrame::SetModelTransparency(int32_t Value) {
    Value = std::clamp(Value, 0, 100);
    if (Value == FModelLook.Transparency)
        return;
    FModelLook.Transparency = Value;
    ApplyModelMaterial();
}

void TGLSceneFrame::SetModelVisible(bool Value) {
    // When the model is not available the request is dropped, and FModel is never touched.
    if (FModelLook.Available)
        FModel->SetVisible(Value);
}

TGLOriginArrowsMode TGLSceneFrame::OriginArrowsMode() const {
    // Without an origin arrows gizmo, the three getters report gloa_None and zero offsets.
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
    // The remaining settings are left to the resize handling. Raising the flag and setting a
    // deadline of now plus ResizingDelayMs (stored in 32 bits) makes them run after that delay.
    FNeedResizingActions = true;
    FNeedResizingElapsedTime = uint32_t(MonotonicMilliseconds() + ResizingDelayMs);
}

void TGLSceneFrame::SetOriginArrowsOffsetX(double Value) {
    // The offset is compared after conversion to float. A double that rounds to the current offset
    // counts as unchanged and schedules nothing.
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
    // Only scnm_None and scnm_Fog are acted on. Any other value returns before FNuanceMode is
    // stored, so the previous mode is kept.
    switch (Value) {
    case scnm_None:
        FGLSceneViewer->SetFogEnabled(false);
        break;
    case scnm_Fog: {
        const TGLSceneUpdateGuard batch(FGLScene.get());
        // The fog takes the background colour, fully opaque, at the moment fog is switched on.
        // Later background changes do not reach it through this setter.
        FGLSceneViewer->SetFogColor(ColorToQColor(FBackground.Color, 255));
        FGLSceneViewer->SetFogEnabled(true);
        break;
    }
    default:
        return;
    }
    FGLSceneViewer->update();
    // The mode is recorded only after the viewer has been asked to repaint.
    FNuanceMode = Value;
}

void TGLSceneFrame::SetUserMessage(const QString& Value) {
    if (Value == FUserMessage)
        return;
    FUserMessage = Value;
    // An empty message only hides the HUD and keeps its old text. A non-empty one rewrites the
    // text and puts the HUD back at (10, 10).
    if (Value.isEmpty()) {
        FUserMessageHud->SetVisible(false);
        return;
    }
    const TGLSceneUpdateGuard batch(FGLScene.get());
    FUserMessageHud->SetText(Value);
    FUserMessageHud->SetPosition(10, 10, 0);
    FUserMessageHud->SetVisible(true);
}

void TGLSceneFrame::SetUserMessageTextColor(TColor Value) {
    if (Value == FUserMessageTextColor)
        return;
    // This guard is on the frame itself, not on FGLScene. The stored TColor is compared first, and
    // the HUD colour is written only when its GL form differs.
    const TGLSceneUpdateGuard batch(this);
    FUserMessageTextColor = Value;
    const TGLColor color = ColorToGLColor(Value, 1);
    if (!(FUserMessageHud->ModulateColor() == color))
        FUserMessageHud->SetModulateColor(color);
}

void TGLSceneFrame::SetWorkExtentsVisible(bool Value) {
    // Showing the extents stores true only when WorkExtentsAvailable() holds. Without extents, a
    // request to show stores false.
    SetProperty(FWorkExtents.Visible, Value && WorkExtentsAvailable());
}

// clang-format off
void TGLSceneFrame::SetWorkExtentsMaxX(double Value) { SetProperty(FWorkExtents.MaxX, Value); }
// Each bound is stored on its own. ApplyWorkExtentsBox later takes each box size as Max minus Min.
void TGLSceneFrame::SetWorkExtentsMaxY(double Value) { SetProperty(FWorkExtents.MaxY, Value); }
void TGLSceneFrame::SetWorkExtentsMaxZ(double Value) { SetProperty(FWorkExtents.MaxZ, Value); }
void TGLSceneFrame::SetWorkExtentsMinX(double Value) { SetProperty(FWorkExtents.MinX, Value); }
void TGLSceneFrame::SetWorkExtentsMinY(double Value) { SetProperty(FWorkExtents.MinY, Value); }
void TGLSceneFrame::SetWorkExtentsMinZ(double Value) { SetProperty(FWorkExtents.MinZ, Value); }
// clang-format on

TGLAntiAliasing TGLSceneFrame::AntiAliasing() const {
    return FGLSceneViewer->AntiAliasing();
}

void TGLSceneFrame::SetAntiAliasing(TGLAntiAliasing Value) {
    // A software renderer keeps its buffer.
    if (!FGLSceneViewer->HardwareAccelerated() || FGLSceneViewer->AntiAliasing() == Value)
        return;
    // The VM manager's shader is off while the viewer changes its anti-aliasing. It is switched
    // back on both after success and, before rethrowing, after a failure, so an exception never
    // leaves it disabled.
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
    // Any exception raised while hashing or reading the image is caught below. It is logged and
    // the background is hidden.
    try {
        const QString& name = FBackground.ImageFileName;
        uint32_t hash = 0;
        // The background is hidden for an empty name, a missing file or a hash that cannot be
        // computed.
        if (name.isEmpty() || !QFileInfo::exists(name) || !GetFileHash(name, hash, 0)) {
            FSceneBackground->SetVisible(false);
            return;
        }
        // An unchanged file is not read again.
        if (!FBackground.ImageHashValid || hash != FBackground.ImageHash) {
            // Validity is cleared before the read. If the load fails, the next call reads again
            // even when the hash matches the old one.
            FBackground.ImageHashValid = false;
            // This counts read attempts, including those that produce a null image.
            ++FBackground.ImageLoadCount;
            const QImage image(name);
            if (image.isNull()) {
                FSceneBackground->SetVisible(false);
                return;
            }
            FBackground.ImageHash = hash;
            FBackground.ImageHashValid = true;
            FSceneBackground->SetImage(image);
            FSceneBackground->SetSize(float(image.width()), float(image.height()));
            // The quad takes the image's pixel size and is centred at half of it, so one corner
            // sits at (0, 0). An 800×600 image, for example, is centred at (400, 300).
            FSceneBackground->SetPosition(float(image.width()) / 2, float(image.height()) / 2, 0);
        }
        // This line is reached both after a fresh load and when the file is unchanged.
        FSceneBackground->SetVisible(true);
    } catch (...) {
        qCWarning(lcView3D).noquote() << "3D view: the background image" << FBackground.ImageFileName
                                      << "raised:" << CurrentExceptionText();
        FSceneBackground->SetVisible(false);
    }
}

void TGLSceneFrame::ApplyWorkExtentsBox() {
    const TWorkExtents& e = FWorkExtents;
    const TLimitsBox& t = FLimitsBox;
    // The box is shown only when extents exist and are wanted. Otherwise only the cube is hidden
    // here; the labels are hidden by UpdateWorkExtentsLabels.
    if (!e.Available() || !e.Visible) {
        FWorkExtentsCube->SetVisible(false);
        return;
    }
    const double w = e.MaxX - e.MinX;
    const double h = e.MaxY - e.MinY;
    const double d = e.MaxZ - e.MinZ;
    // The cube is centred between the bounds. For example, MinX = -10 and MaxX = 30 give w = 40
    // and a centre X of 10.
    FWorkExtentsCube->SetPosition(float(e.MinX + w / 2), float(e.MinY + h / 2), float(e.MinZ + d / 2));
    // The cube is resized only when some dimension differs as a float.
    if (FWorkExtentsCube->CubeWidth() != float(w) || FWorkExtentsCube->CubeHeight() != float(h) ||
        FWorkExtentsCube->CubeDepth() != float(d))
        FWorkExtentsCube->SetCubeSize(float(w), float(h), float(d));
    FWorkExtentsCube->SetVisible(true);

    // Each label turns LabelRed when its axis leaves the matching FLimitsBox travel, and otherwise
    // uses the axis text colour.
    const TGLColor normal = ColorToGLColor(FAxisTextColor, 1);
    SetLabelColor(FWorkExtentsHudTextWidth,
                  OutsideTravel(e.MinX, e.MaxX, t.XMin, t.XMax) ? LabelRed : normal);
    SetLabelColor(FWorkExtentsHudTextHeight,
                  OutsideTravel(e.MinY, e.MaxY, t.YMin, t.YMax) ? LabelRed : normal);
    SetLabelColor(FWorkExtentsHudTextDepth,
                  OutsideTravel(e.MinZ, e.MaxZ, t.ZMin, t.ZMax) ? LabelRed : normal);
    // The texts show the sizes read back from the cube, with two decimals, for example "X: 40.00".
    // Their screen positions are set by UpdateWorkExtentsLabels.
    SetLabelText(FWorkExtentsHudTextWidth,
                 QString::asprintf("X: %.2f", double(FWorkExtentsCube->CubeWidth())));
    SetLabelText(FWorkExtentsHudTextHeight,
                 QString::asprintf("Y: %.2f", double(FWorkExtentsCube->CubeHeight())));
    SetLabelText(FWorkExtentsHudTextDepth,
                 QString::asprintf("Z: %.2f", double(FWorkExtentsCube->CubeDepth())));
}

void TGLSceneFrame::ApplyGrid() {
    // The grid is rebuilt from nothing on every visible apply: lines, travel rectangle and label,
    // all at height z.
    if (!FGridLook.Visible) {
        FGridRoot->SetVisible(false);
        return;
    }
    const double s = FGridLook.Size;
    const float z = float(FGridLook.ZPosition);
    // Alpha is the percentage over 100, so 40 gives 0.4. The same colour is reused below with
    // stronger alphas.
    TGLColor color = ColorToGLColor(FGridLook.Color, float(FGridLook.Transparency) / 100.0f);

    // The lines: multiples of the step within the (narrowed) travel. A step that is not
    // a positive number draws none.
    FGrid->DeleteNodes();
    FGrid->SetMode(lmSegments);
    FGrid->SetBlending(bmTransparency);
    FGrid->SetLineColor(color);
    // Only the height is changed. The grid node keeps its X and Y, which PlaceGridTravel sets.
    FGrid->SetPosition(FGrid->Position().x(), FGrid->Position().y(), z);
    if (std::isfinite(s) && s > 0) {
        double x0 = FLimitsBox.XMin, x1 = FLimitsBox.XMax, y0 = FLimitsBox.YMin, y1 = FLimitsBox.YMax;
        ClampGridRange(x0, x1, s);
        ClampGridRange(y0, y1, s);
        // Lines are added only when all four narrowed bounds are finite.
        if (std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)) {
            // k runs over the integer multiples of s inside [x0, x1]. For example, x0 = -12, x1 =
            // 25 and s = 10 give k = -1..2, so lines run at X = -10, 0, 10 and 20, each from y0 to
            // y1. Nodes are added in pairs because the mode is lmSegments.
            for (double k = std::ceil(x0 / s), last = std::floor(x1 / s); k <= last; ++k) {
                FGrid->AddNode(float(k * s), float(y0), 0);
                FGrid->AddNode(float(k * s), float(y1), 0);
            }
            // The same is done for the lines along X at multiples of s within [y0, y1].
            for (double k = std::ceil(y0 / s), last = std::floor(y1 / s); k <= last; ++k) {
                FGrid->AddNode(float(x0), float(k * s), 0);
                FGrid->AddNode(float(x1), float(k * s), 0);
            }
        }
    }

    // The travel rectangle, from the limits as they are.
    FGridExtents->DeleteNodes();
    // In strip mode, five nodes close the rectangle by returning to the first corner. The
    // rectangle uses the limits before narrowing.
    FGridExtents->SetMode(lmStrip);
    FGridExtents->SetLineWidth(2);
    FGridExtents->SetBlending(bmTransparency);
    // With a grid transparency of 50, the rectangle gets alpha 0.8 and the label gets 0.9.
    color.A = GridOverlayAlpha(FGridLook.Transparency, 30);
    FGridExtents->SetLineColor(color);
    const float xa = float(FLimitsBox.XMin), xb = float(FLimitsBox.XMax), ya = float(FLimitsBox.YMin),
                yb = float(FLimitsBox.YMax);
    FGridExtents->AddNode(xa, ya, z);
    FGridExtents->AddNode(xa, yb, z);
    FGridExtents->AddNode(xb, yb, z);
    FGridExtents->AddNode(xb, ya, z);
    FGridExtents->AddNode(xa, ya, z);

    FGridText->SetScale(0.15f, 0.15f, 1);
    color.A = GridOverlayAlpha(FGridLook.Transparency, 40);
    FGridText->SetModulateColor(color);
    // The label is placed 6 units right of and 2 units below the minimum corner, at a scale of
    // 0.15. Its text is not set here.
    FGridText->SetPosition(xa + 6, ya - 2, z);

    FGLSceneViewer->update();
    if (!FGridRoot->Visible())
        FGridRoot->SetVisible(true);
}

void TGLSceneFrame::ApplyJointsLimits() {
    const TLimitsBox& t = FLimitsBox;
    // A limits colour of clNone hides the box even when it is asked to be visible.
    if (!t.Visible || t.Color == clNone) {
        FJointsLimits->SetVisible(false);
        FJointsLimitsEdges->SetVisible(false);
        return;
    }
    FJointsLimits->DeleteNodes();
    FJointsLimits->SetLineWidth(1);
    FJointsLimits->SetMode(lmSegments);
    FJointsLimits->SetBlending(bmTransparency);
    // The edges are faint, at alpha 0.4 and 1 unit wide. The corner marks are opaque red and 2
    // units wide.
    FJointsLimits->SetLineColor(ColorToGLColor(t.Color, 0.4f));
    FJointsLimitsEdges->DeleteNodes();
    FJointsLimitsEdges->SetLineWidth(2);
    FJointsLimitsEdges->SetMode(lmSegments);
    FJointsLimitsEdges->SetLineColor(ColorToGLColor(0xFF0000, 1));

    const double spanX = t.XMax - t.XMin, spanY = t.YMax - t.YMin;
    const double m = spanY < spanX ? spanY : spanX;
    // m is the smaller of the X and Y spans; Z is not considered. When m ≤ 200, o = m/3; otherwise
    // o = 20. For example, spans of 300 and 150 give o = 50, and spans of 1000 and 800 give o =
    // 20.
    const float o = float(m / 10 <= 20 ? m / 3 : 20);
    const QVector3D lo{float(t.XMin), float(t.YMin), float(t.ZMin)};
    const QVector3D hi{float(t.XMax), float(t.YMax), float(t.ZMax)};

    // Each axis's four edges, shortened by o at both ends, and at every corner the three
    // marks of length o along its edges.
    for (int axis = 0; axis < 3; ++axis) {
        // a and b are the two other axes. Bit 0 of corner picks lo or hi on a, and bit 1 picks it
        // on b, giving the four parallel edges. For example, axis 0 pairs with a = 1 and b = 2.
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            QVector3D start = lo, end = hi;
            start[a] = end[a] = (corner & 1) ? hi[a] : lo[a];
            start[b] = end[b] = (corner & 2) ? hi[b] : lo[b];
            start[axis] = lo[axis] + o;
            end[axis] = hi[axis] - o;
            FJointsLimits->AddNode(start);
            FJointsLimits->AddNode(end);
        }
    }
    // Bit i of corner puts the point at hi or lo on axis i. Each of the 8 corners gets 3 segments
    // of length o pointing into the box, which fill the gaps left at the edge ends.
    for (int corner = 0; corner < 8; ++corner) {
        QVector3D p;
        for (int axis = 0; axis < 3; ++axis)
            p[axis] = (corner >> axis) & 1 ? hi[axis] : lo[axis];
        for (int axis = 0; axis < 3; ++axis) {
            QVector3D q = p;
            q[axis] += (corner >> axis) & 1 ? -o : o;
            FJointsLimitsEdges->AddNode(p);
            FJointsLimitsEdges->AddNode(q);
        }
    }
    FJointsLimits->SetVisible(true);
    FJointsLimitsEdges->SetVisible(true);
}

void TGLSceneFrame::UpdateWorkExtentsLabels() {
    TGLHUDText* const labels[3] = {FWorkExtentsHudTextWidth, FWorkExtentsHudTextHeight,
                                   FWorkExtentsHudTextDepth};
    // Only the visibility flag is checked here. ApplyWorkExtentsBox, not this method, hides the
    // cube when no extents exist.
    if (!FWorkExtents.Visible) {
        for (TGLHUDText* label : labels)
            label->SetVisible(false);
        return;
    }
    const int vw = FGLSceneViewer->width(), vh = FGLSceneViewer->height();
    const QVector3D c = FWorkExtentsCube->Position();
    const float w = FWorkExtentsCube->CubeWidth(), h = FWorkExtentsCube->CubeHeight();
    auto project = [&](const QVector3D& P) { return FCamera->Project(P, vw, vh); };
    // The result is the screen angle, in degrees, of the projected segment A→B. A segment that
    // projects to dx = 10 and dy = 10, for example, gives 45.
    auto angle = [&](const QVector3D& A, const QVector3D& B) {
        const QVector3D a = project(A), b = project(B);
        return float(std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / std::numbers::pi);
    };
    auto rotate = [](TGLHUDText* Label, float Degrees) {
        if (Label->TextRotation() != Degrees)
            Label->SetTextRotation(Degrees);
    };
    // The width label follows the cube's lower X edge at -h/2, and the height label follows the +X
    // side's Y edge. The depth label stays upright at 90 degrees.
    rotate(FWorkExtentsHudTextWidth,
           angle(c + QVector3D(-w / 2, -h / 2, 0), c + QVector3D(w / 2, -h / 2, 0)));
    rotate(FWorkExtentsHudTextHeight, angle(c + QVector3D(w / 2, -h / 2, 0), c + QVector3D(w / 2, h / 2, 0)));
    rotate(FWorkExtentsHudTextDepth, 90);

    const QMatrix4x4& root = FWorkExtentsRoot->AbsoluteMatrix();
    // The anchors are mapped to world space through the root's absolute matrix before projection.
    // They are the middle of the -Y edge, the middle of the +X side and the (-X, -Y) corner.
    const QVector3D anchors[3] = {
        project(root.map(c + QVector3D(0, -h / 2, 0))),
        project(root.map(c + QVector3D(w / 2, 0, 0))),
        project(root.map(c + QVector3D(-w / 2, -h / 2, 0))),
    };
    for (int i = 0; i < 3; ++i) {
        TGLHUDText* label = labels[i];
        const float textWidth = TGLSceneViewer::TextWidth(label->Font(), label->Text());
        const float x = anchors[i].x();
        // The projected y is flipped against the viewport height after rounding. With vh = 600, a
        // projected y of 100.4 gives 500.
        const float y = float(vh - std::lround(anchors[i].y()));
        // The X and Y labels are centred on their anchor by half their text width. The depth
        // label, turned 90 degrees, is shifted up by that half width instead.
        const QVector3D at = i < 2 ? QVector3D(x - textWidth / 2, y, 0) : QVector3D(x, y + textWidth / 2, 0);
        if (label->Position() != at)
            label->SetPosition(at);
        label->SetVisible(true);
    }
}

void TGLSceneFrame::ApplyModelMaterial() {
    TGLMaterial m = FModel->Material();
    // The stored Transparency acts as opacity here. A value of 100 or more is opaque; 30 gives
    // alpha 0.3 with transparency blending, and 0 gives alpha 0.
    const bool opaque = FModelLook.Transparency >= 100;
    const float alpha = opaque ? 1.0f : float(std::clamp(FModelLook.Transparency, 0, 100)) / 100.0f;
    m.BlendingMode = opaque ? bmOpaque : bmTransparency;
    const TGLColor color = ColorToGLColor(FModelLook.Color, alpha);
    // Both faces get the same ambient and diffuse colour. The material is written back only if any
    // field changed.
    m.FrontProperties.Ambient = m.FrontProperties.Diffuse = color;
    m.BackProperties.Ambient = m.BackProperties.Diffuse = color;
    if (!(m == FModel->Material()))
        FModel->SetMaterial(m);
}
