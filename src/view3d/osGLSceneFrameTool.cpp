// The scene frame's tool and kinematics: the tool drawn in its shape from the tool record,
// the tool carrier, the work side and the machine model moved by the kinematics model, and
// the rotary guides that show the rotary axes.

#include "osGLSceneFrame.h"

#include "osGLScene.h"
#include "osGLSceneObjects.h"
#include "osSTLReader.h"
#include "osToolPathManagerTypes.h"
#include "osView3DLog.h"
#include "osVMManager.h"

#include <QFile>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

constexpr float DegToRad = std::numbers::pi_v<float> / 180.0f;
// Sides plus both caps. This is the default part set for AddCylinder and for a saw shaft with no
// disk.
constexpr TCylinderParts AllParts = cySides | cyBottom | cyTop;

// clang-format off
const TGLColor GuideRed{1, 0, 0, 1};
// Together with GuideRed and GuideBlue, these are the ambient colours of rotary axes 0, 1 and 2 in
// LoadRotaryGuides and ApplyRotaryGuides.
const TGLColor GuideGreen{0, 0.5f, 0, 1};
const TGLColor GuideBlue{0, 0, 1, 1};
// clang-format on

QString& RotaryGuideResourceOverride() {
    // This is a function-local static, created on first use. While it is empty,
    // RotaryGuideResource returns the built-in resource path.
    static QString Value;
    return Value;
}

// One stack: the tool's cylinders are never lit, so finer stacks would show nothing.
TGLCylinder* AddCylinder(TGLBaseSceneObject* Parent, const char* Name, float Bottom, float Top, float Height,
                         int Slices, float Z, TCylinderParts Parts = AllParts) {
    // The cylinder is created as a named child and placed at (0, 0, Z) in its parent's frame.
    // PlaceTool later overwrites the radii, height and position of most parts.
    auto* c = Parent->AddNewChild<TGLCylinder>(QLatin1String(Name));
    c->SetBottomRadius(Bottom);
    c->SetTopRadius(Top);
    c->SetHeight(Height);
    c->SetSlices(Slices);
    c->SetStacks(1);
    c->SetParts(Parts);
    c->SetPosition(0, 0, Z);
    return c;
}

// The sphere has 60 slices and 60 stacks and sits at its parent's origin.
TGLSphere* AddSphere(TGLBaseSceneObject* Parent, const char* Name, float Radius) {
    auto* s = Parent->AddNewChild<TGLSphere>(QLatin1String(Name));
    s->SetRadius(Radius);
    s->SetSlices(60);
    s->SetStacks(60);
    return s;
}

// The tip is a single round point of size 8 at its parent's origin. PlaceTool moves it to -L, and
// ApplyToolMaterials resets its colour and size.
TGLPoints* AddTip(TGLBaseSceneObject* Parent, const char* Name) {
    auto* tip = Parent->AddNewChild<TGLPoints>(QLatin1String(Name));
    tip->SetStyle(psRound);
    tip->SetSize(8);
    tip->AddPoint(0, 0, 0);
    return tip;
}

// A node's position such that its absolute position is P.
void PlaceAtAbsolutePoint(TGLBaseSceneObject* Node, const QVector3D& P) {
    // The parent's inverse absolute matrix turns world point P into the parent's frame. A node
    // without a parent takes P as it is.
    Node->SetPosition(Node->Parent() ? Node->Parent()->InvAbsoluteMatrix().map(P) : P);
}

QVector3D Vec3(const QVector4D& V) {
    return V.toVector3D();
}

} // namespace

// ---- tool shapes ---------------------------------------------------------------------------

QString TGLSceneFrame::RotaryGuideResource() {
    const QString& over = RotaryGuideResourceOverride();
    // A non-empty override set through SetRotaryGuideResourceForTests takes precedence over the
    // built-in model.
    return over.isEmpty() ? QStringLiteral(":/models/AXIS_ROTATION.stl") : over;
}

void TGLSceneFrame::SetRotaryGuideResourceForTests(const QString& FileName) {
    RotaryGuideResourceOverride() = FileName;
}

void TGLSceneFrame::BuildToolShapes() {
    // Each tool type gets its parts once, under that type's group. Some parts are children of
    // another part: the barrels under their needles, the ball nose body under the head and the saw
    // disk under the shaft. Their positions are therefore relative to that part. The numbers here
    // hold only until the first PlaceTool.
    FToolGenericNeedle = AddCylinder(FToolGeneric, "ToolGenericNeedle", 0.2f, 1.5f, 10, 16, 5, cySides);
    FToolGenericBarrel =
        AddCylinder(FToolGenericNeedle, "ToolGenericBarrel", 1.5f, 1.5f, 20, 16, 15, cySides | cyTop);
    FToolGenericTip = AddTip(FToolGeneric, "ToolGenericTip");

    FToolFlatEndMillBody = AddCylinder(FToolFlatEndMill, "ToolFlatEndMillBody", 15, 15, 60, 60, -30);
    FToolFlatEndMillTip = AddTip(FToolFlatEndMill, "ToolFlatEndMillTip");

    // The head is the ball's lower half; the body stands on its centre.
    FToolBallNoseEndMillHead = AddSphere(FToolBallNoseEndMill, "ToolBallNoseEndMillHead", 15);
    FToolBallNoseEndMillHead->SetTop(0);
    FToolBallNoseEndMillBody =
        AddCylinder(FToolBallNoseEndMillHead, "ToolBallNoseEndMillBody", 15, 15, 60, 60, 30, cySides | cyTop);
    FToolBallNoseEndMillTip = AddTip(FToolBallNoseEndMill, "ToolBallNoseEndMillTip");

    FToolDrillNeedle = AddCylinder(FToolDrill, "ToolDrillNeedle", 0.2f, 1.5f, 10, 60, 5, cySides);
    FToolDrillBarrel =
        AddCylinder(FToolDrillNeedle, "ToolDrillBarrel", 1.5f, 1.5f, 20, 60, 15, cySides | cyTop);
    FToolDrillTip = AddTip(FToolDrill, "ToolDrillTip");

    FToolProbeStylusBall = AddSphere(FToolProbe, "ToolProbeStylusBall", 2);
    // The probe's parts all hang directly off FToolProbe and are stacked by their Z positions.
    FToolProbeStylusStem = AddCylinder(FToolProbe, "ToolProbeStylusStem", 1, 1, 20, 60, 11);
    FToolProbeStylusCup = AddCylinder(FToolProbe, "ToolProbeStylusCup", 1, 2, 5, 60, 22);
    FToolProbeBarrel = AddCylinder(FToolProbe, "ToolProbeBarrel", 5, 5, 7, 60, 29);
    FToolProbeBody = AddCylinder(FToolProbe, "ToolProbeBody", 15, 15, 40, 60, 50);
    FToolProbeTip = AddTip(FToolProbe, "ToolProbeTip");

    FToolSawShaft = AddCylinder(FToolSaw, "ToolSawShaft", 15, 15, 60, 60, -30);
    FToolSawDisk = AddCylinder(FToolSawShaft, "ToolSawDisk", 100, 100, 1, 60, -31.5f);
    FToolSawTip = AddTip(FToolSaw, "ToolSawTip");

    // The plasma parts also hang directly off their group. PlaceTool stacks them upward from the
    // needle.
    FToolPlasmaBarrel = AddCylinder(FToolPlasma, "ToolPlasmaBarrel", 35, 35, 300, 60, 210);
    FToolPlasmaNeedleHead = AddCylinder(FToolPlasma, "ToolPlasmaNeedleHead", 25, 25, 10, 60, 20);
    FToolPlasmaNeedleBody = AddCylinder(FToolPlasma, "ToolPlasmaNeedleBody", 25, 25, 35, 66, 42.5f);
    FToolPlasmaNeedle = AddCylinder(FToolPlasma, "ToolPlasmaNeedle", 10, 25, 15, 60, 7.5f);
    FToolPlasmaTip = AddTip(FToolPlasma, "ToolPlasmaTip");

    // The beam has two nodes that start at the same point. PlaceTool moves the second one down to
    // the laser beam height.
    FToolScanAnalogBeam = FToolScanAnalog->AddNewChild<TGLLines>(QStringLiteral("ToolScanAnalogBeam"));
    FToolScanAnalogBeam->SetMode(lmSegments);
    FToolScanAnalogBeam->SetLineColor(TGLColor{1, 0, 0, 1});
    FToolScanAnalogBeam->AddNode(0, 0, 0);
    FToolScanAnalogBeam->AddNode(0, 0, 0);
    FToolScanAnalogTip = AddTip(FToolScanAnalog, "ToolScanAnalogTip");
}

void TGLSceneFrame::ApplyToolMaterials() {
    // Cutting tools follow the tool colour, while the probe and plasma parts keep fixed colours.
    const struct {
        TGLMeshNode* Part;
        TColor Color;
    } parts[] = {
        {FToolGenericNeedle, FToolLook.Color},
        {FToolGenericBarrel, FToolLook.Color},
        {FToolFlatEndMillBody, FToolLook.Color},
        {FToolBallNoseEndMillHead, FToolLook.Color},
        {FToolBallNoseEndMillBody, FToolLook.Color},
        {FToolDrillNeedle, FToolLook.Color},
        {FToolDrillBarrel, FToolLook.Color},
        {FToolSawShaft, FToolLook.Color},
        {FToolSawDisk, FToolLook.Color},
        {FToolProbeStylusBall, 0x0000FF},
        {FToolProbeStylusStem, 0xFFFFFF},
        {FToolProbeStylusCup, 0xD3D3D3},
        {FToolProbeBarrel, 0xA9A9A9},
        {FToolProbeBody, 0x696969},
        {FToolPlasmaNeedle, 0x20A5DA},
        {FToolPlasmaNeedleHead, 0x0B86B8},
        {FToolPlasmaNeedleBody, 0x808080},
        {FToolPlasmaBarrel, 0x696969},
    };
    // Only exactly 100 is opaque. SetToolTransparency rejects values outside 0..100, so 60, for
    // example, gives alpha 0.6.
    const bool opaque = FToolLook.Transparency == 100;
    const float alpha = opaque ? 1.0f : float(FToolLook.Transparency) / 100.0f;
    for (const auto& p : parts) {
        TGLMaterial m = p.Part->Material();
        const TGLColor c = ColorToGLColor(p.Color, alpha);
        m.BlendingMode = opaque ? bmOpaque : bmTransparency;
        // Unlit, the renderer draws diffuse plus emission: the colour goes in once.
        m.FrontProperties.Ambient = c;
        m.FrontProperties.Diffuse = c;
        // Emission is black but carries the same alpha.
        m.FrontProperties.Emission = TGLColor{0, 0, 0, alpha};
        m.Lighting = false;
        // A part's material is written only when it changed.
        if (!(m == p.Part->Material()))
            p.Part->SetMaterial(m);
    }
    TGLPoints* tips[] = {FToolGenericTip, FToolFlatEndMillTip, FToolBallNoseEndMillTip, FToolDrillTip,
                         FToolProbeTip,   FToolSawTip,         FToolPlasmaTip,          FToolScanAnalogTip};
    for (TGLPoints* tip : tips) {
        // Every tip takes the tip colour, fully opaque.
        tip->SetColor(ColorToRGBA(FToolLook.TipColor, 1.0f));
        // A positive TipSize sets the point size with distance attenuation. Otherwise attenuation
        // is turned off and the size stays at 8 or at the last size set.
        if (FToolLook.TipSize > 0) {
            tip->SetSize(float(FToolLook.TipSize));
            tip->SetDistanceAttenuation(true);
        } else {
            tip->SetDistanceAttenuation(false);
        }
    }
}

TGLPoints* TGLSceneFrame::CurrentToolTip() const {
    // Scan mode takes precedence over the tool type. Any type without a tip here returns nullptr,
    // which PlaceTool treats as nothing to place.
    if (FToolInfo.Mode == sctm_ScanAnalog)
        return FToolScanAnalogTip;
    switch (FToolInfo.Info.ToolType) {
    case ngctty_Generic:
        return FToolGenericTip;
    case ngctty_FlatEndMill:
        return FToolFlatEndMillTip;
    case ngctty_BallNoseEndMill:
        return FToolBallNoseEndMillTip;
    case ngctty_Drill:
        return FToolDrillTip;
    case ngctty_Probe:
        return FToolProbeTip;
    case ngctty_Saw:
        return FToolSawTip;
    case ngctty_Plasma:
        return FToolPlasmaTip;
    default:
        return nullptr;
    }
}

// T is the tool offset; each type's group is moved by -T. L pulls the cutting end and the tip down
// along Z, and every call in this file passes 0. r is half the diameter, and lt is the tool length
// from OffsetZ.
void TGLSceneFrame::PlaceTool(const QVector3D& T, float L) {
    TGLPoints* tip = CurrentToolTip();
    if (FToolInfo.Mode == sctm_ScanAnalog) {
        // The scan probe's offsets are its laser's, not a tool length to take off.
        FToolScanAnalog->SetPosition(T);
        FToolScanAnalogModel->SetPosition(0, 0, 0);
        FToolScanAnalogBeam->SetNode(1, 0, 0, -FToolInfo.LaserBeamHeight);
        // a scan's clean-up hides the beam; the laser tool shows it again
        FToolScanAnalogBeam->SetVisible(true);
    } else {
        const TNGCToolInfo& info = FToolInfo.Info;
        const float d = float(info.Diameter);
        const float r = d / 2;
        const float lt = float(info.OffsetZ);
        const float p01 = float(info.ToolParam01);
        const float p51 = float(info.ToolParam51), p52 = float(info.ToolParam52),
                    p53 = float(info.ToolParam53), p54 = float(info.ToolParam54),
                    p55 = float(info.ToolParam55), p56 = float(info.ToolParam56),
                    p57 = float(info.ToolParam57);
        TGLDummyCube* group = nullptr;
        switch (info.ToolType) {
        case ngctty_Generic: {
            group = FToolGeneric;
            // The needle keeps its built height (10 at first). Its top radius is widened to the
            // tool radius.
            const float needle = FToolGenericNeedle->Height();
            FToolGenericNeedle->SetTopRadius(r);
            FToolGenericNeedle->SetPosition(0, 0, needle / 2 - L);
            // The barrel, a child of the needle, fills the rest of the length. For example, lt =
            // 50 gives a barrel height of 40 at (40 + 10)/2 = 25 in the needle's frame.
            FToolGenericBarrel->SetHeight(lt - needle);
            FToolGenericBarrel->SetBottomRadius(r);
            FToolGenericBarrel->SetTopRadius(r);
            FToolGenericBarrel->SetPosition(0, 0, (FToolGenericBarrel->Height() + needle) / 2);
            break;
        }
        case ngctty_FlatEndMill:
            group = FToolFlatEndMill;
            FToolFlatEndMillBody->SetHeight(lt);
            FToolFlatEndMillBody->SetBottomRadius(r);
            FToolFlatEndMillBody->SetTopRadius(r);
            FToolFlatEndMillBody->SetPosition(0, 0, lt / 2 - L);
            break;
        case ngctty_BallNoseEndMill:
            group = FToolBallNoseEndMill;
            FToolBallNoseEndMillHead->SetRadius(r);
            FToolBallNoseEndMillHead->SetPosition(0, 0, r - L);
            FToolBallNoseEndMillBody->SetBottomRadius(r);
            FToolBallNoseEndMillBody->SetTopRadius(r);
            // For example, d = 10 and lt = 50 give r = 5 and a body 45 high. The body sits at
            // 22.49 in the head's frame.
            FToolBallNoseEndMillBody->SetHeight(lt - r);
            FToolBallNoseEndMillBody->SetPosition(0, 0, FToolBallNoseEndMillBody->Height() / 2 - 0.01f);
            break;
        case ngctty_Drill: {
            group = FToolDrill;
            // The cone height comes from the point angle p51. For example, p51 = 118 and r = 5
            // give cos(59°)·5 ≈ 2.58. The cone narrows from radius r to 0 at its lower end.
            const float h = std::cos(p51 / 2 * DegToRad) * r;
            FToolDrillNeedle->SetBottomRadius(0);
            FToolDrillNeedle->SetTopRadius(r);
            FToolDrillNeedle->SetHeight(h);
            FToolDrillNeedle->SetPosition(0, 0, h / 2 - L);
            FToolDrillBarrel->SetHeight(lt - h);
            FToolDrillBarrel->SetBottomRadius(r);
            FToolDrillBarrel->SetTopRadius(r);
            FToolDrillBarrel->SetPosition(0, 0, (FToolDrillBarrel->Height() + h) / 2);
            break;
        }
        case ngctty_Probe: {
            group = FToolProbe;
            // A length shorter than the parts gives a body of negative height, as the
            // record says; nothing clamps it.
            const float s = p55 - p56 - d;
            const float b = lt - d - s - p56 - p57;
            FToolProbeStylusBall->SetRadius(r);
            FToolProbeStylusBall->SetPosition(0, 0, r);
            FToolProbeStylusStem->SetBottomRadius(p51 / 2);
            FToolProbeStylusStem->SetTopRadius(p51 / 2);
            FToolProbeStylusStem->SetHeight(s);
            FToolProbeStylusStem->SetPosition(0, 0, d + s / 2);
            FToolProbeStylusCup->SetBottomRadius(p51 / 2);
            FToolProbeStylusCup->SetTopRadius(p52 / 2);
            FToolProbeStylusCup->SetHeight(p56);
            FToolProbeStylusCup->SetPosition(0, 0, d + s + p56 / 2);
            FToolProbeBarrel->SetBottomRadius(p53 / 2);
            FToolProbeBarrel->SetTopRadius(p53 / 2);
            FToolProbeBarrel->SetHeight(p57);
            FToolProbeBarrel->SetPosition(0, 0, d + s + p56 + p57 / 2);
            FToolProbeBody->SetBottomRadius(p54 / 2);
            FToolProbeBody->SetTopRadius(p54 / 2);
            FToolProbeBody->SetHeight(b);
            FToolProbeBody->SetPosition(0, 0, d + s + p56 + p57 + b / 2);
            break;
        }
        case ngctty_Saw: {
            group = FToolSaw;
            // p01 is the disk thickness, and the shaft takes the rest of the length. For example,
            // lt = 60 and p01 = 3 give a 57 shaft at 31.5 and a disk at -30 in the shaft's frame,
            // so the disk ends up at 1.5.
            const float shaft = lt - p01;
            FToolSawShaft->SetHeight(shaft);
            FToolSawShaft->SetBottomRadius(p51 / 2);
            FToolSawShaft->SetTopRadius(p51 / 2);
            FToolSawShaft->SetPosition(0, 0, shaft / 2 + p01 - L);
            // Without a disk the shaft's lower end is the tool's face.
            FToolSawShaft->SetParts(p01 > 0 || std::isnan(p01) ? TCylinderParts(cySides | cyTop) : AllParts);
            FToolSawDisk->SetHeight(p01);
            FToolSawDisk->SetBottomRadius(r);
            FToolSawDisk->SetTopRadius(r);
            FToolSawDisk->SetPosition(0, 0, -(shaft + p01) / 2);
            break;
        }
        case ngctty_Plasma: {
            group = FToolPlasma;
            // The barrel takes whatever length the needle, head and body leave. For example, lt =
            // 100, p53 = 15, p54 = 10 and p55 = 35 give b = 40, with the barrel at 80.
            const float b = lt - p53 - p54 - p55;
            FToolPlasmaNeedle->SetBottomRadius(r);
            FToolPlasmaNeedle->SetTopRadius(p51 / 2);
            FToolPlasmaNeedle->SetHeight(p53);
            FToolPlasmaNeedle->SetPosition(0, 0, p53 / 2);
            FToolPlasmaNeedleHead->SetBottomRadius(p51 / 2);
            FToolPlasmaNeedleHead->SetTopRadius(p51 / 2);
            FToolPlasmaNeedleHead->SetHeight(p54);
            FToolPlasmaNeedleHead->SetPosition(0, 0, p53 + p54 / 2);
            FToolPlasmaNeedleBody->SetBottomRadius(p51 / 2);
            FToolPlasmaNeedleBody->SetTopRadius(p51 / 2);
            FToolPlasmaNeedleBody->SetHeight(p55);
            FToolPlasmaNeedleBody->SetPosition(0, 0, p53 + p54 + p55 / 2);
            FToolPlasmaBarrel->SetBottomRadius(p52 / 2);
            FToolPlasmaBarrel->SetTopRadius(p52 / 2);
            FToolPlasmaBarrel->SetHeight(b);
            FToolPlasmaBarrel->SetPosition(0, 0, p53 + p54 + p55 + b / 2);
            break;
        }
        default:
            break;
        }
        // A type outside the seven shaped ones has no group. Its tip is cleared, so neither the
        // tip nor the camera target moves.
        if (!group)
            tip = nullptr;
        else
            group->SetPosition(-T);
    }
    if (tip) {
        // The tip sits at -L in its group. When following the tool, the camera target is moved
        // onto the tip's world position.
        tip->SetPosition(0, 0, -L);
        if (FFollowTool)
            PlaceAtAbsolutePoint(FCameraTarget, tip->AbsolutePosition());
    }

    // The tool centre point reference: a type that draws nothing leaves it where it was.
    if (FTCPAxesLook.Visible) {
        if (tip)
            PlaceAtAbsolutePoint(FTCPAxesReference, tip->AbsolutePosition());
        // The reference is shown even when there is no tip, at its previous place.
        FTCPAxesReference->SetVisible(true);
    } else {
        FTCPAxesReference->SetVisible(false);
    }
}

void TGLSceneFrame::UpdateToolVisibility() {
    // In the order of the tool types.
    TGLDummyCube* const groups[] = {FToolGeneric, FToolFlatEndMill, FToolBallNoseEndMill, FToolDrill,
                                    FToolProbe,   FToolSaw,         FToolPlasma,          FToolDragKnife,
                                    FToolLathe,   FToolLaser,       FToolWaterjet};
    const bool shown = FPositions.ToolVisible && FToolLook.Visible;
    const bool scan = FToolInfo.Mode == sctm_ScanAnalog;
    // The index into groups must match ToolType's numeric value. At most one group is shown. A
    // ToolType past the end, or scan mode, hides them all.
    for (size_t type = 0; type < std::size(groups); ++type)
        groups[type]->SetVisible(shown && !scan && size_t(FToolInfo.Info.ToolType) == type);
    // The scan probe group is shown only in scan mode, under the same two visibility flags.
    FToolScanAnalog->SetVisible(shown && scan);
}

void TGLSceneFrame::SetToolTransparency(int32_t Value) {
    // Values outside 0..100 are ignored rather than clamped, so the previous transparency stays.
    if (Value < 0 || Value > 100)
        return;
    SetProperty(FToolLook.Transparency, Value);
}

void TGLSceneFrame::SetToolVisible(bool Value) {
    SetProperty(FToolLook.Visible, Value);
}

void TGLSceneFrame::SetTCPAxesReferenceVisible(bool Value) {
    SetProperty(FTCPAxesLook.Visible, Value);
}

void TGLSceneFrame::SetTCPAxisColor(int Axis, TColor Value) {
    TColor& color = FTCPAxesLook.Color[size_t(Axis)];
    // Axis indexes the colour array and the reference's axes directly. An equal colour returns
    // before the guard.
    if (color == Value)
        return;
    const TGLSceneUpdateGuard batch(this);
    color = Value;
    TGLAxisInfo info = FTCPAxesReference->GetAxisInfo(Axis);
    // Minimum and maximum are set to the same colour, so the axis line is drawn in one colour.
    info.ColorMax = info.ColorMin = Value;
    FTCPAxesReference->SetAxisInfo(Axis, info);
}

void TGLSceneFrame::SetTCPAxisSize(int Axis, float Value) {
    float& size = FTCPAxesLook.Size[size_t(Axis)];
    if (size == Value)
        return;
    const TGLSceneUpdateGuard batch(this);
    size = Value;
    TGLAxisInfo info = FTCPAxesReference->GetAxisInfo(Axis);
    // The stored size becomes the axis line width.
    info.LineWidth = Value;
    FTCPAxesReference->SetAxisInfo(Axis, info);
}

// ---- kinematics placement ------------------------------------------------------------------

QVector3D TGLSceneFrame::SlaveOffset(TAxisSlaveOf S, double X, double Y, double Z) const {
    // A component is the matching position only when S includes that axis, negated when the VM
    // manager marks the axis backward; otherwise it is 0. For example, with S holding X and Z, X =
    // 10 backward and Z = 5, the result is (-10, 0, 5).
    auto component = [S](TAxisSlave Axis, double V, TAxisDirection Direction) {
        if (!AxisSlaveIn(S, Axis))
            return 0.0f;
        return float(Direction == axdr_bw ? -V : V);
    };
    return QVector3D(component(axsl_X, X, FVMManager->AxisXDirection()),
                     component(axsl_Y, Y, FVMManager->AxisYDirection()),
                     component(axsl_Z, Z, FVMManager->AxisZDirection()));
}

void TGLSceneFrame::ResetToolCarrier() {
    // FToolM's position is left alone, because each caller has just placed it.
    FToolM->SetRotation(QVector3D(0, 0, 0));
    FToolS->SetPosition(0, 0, 0);
    FToolS->SetRotation(QVector3D(0, 0, 0));
}

void TGLSceneFrame::PlaceToolAndVisibility(const QVector3D& T) {
    // The tool is always placed with L = 0.
    PlaceTool(T, 0);
    UpdateToolVisibility();
}

void TGLSceneFrame::PlaceByKinematics(TGLSceneAxesPositions P) {
    // Any other model returns without moving the work side, the machine or the tool.
    switch (FKinematicsInfo.Model) {
    case gskm_Trivial:
        PlaceTrivial(P);
        break;
    case gskm_IndependentRotAxes:
        PlaceIndependentRotAxes(P);
        break;
    case gskm_RotaryTableAC:
    case gskm_RotaryTableBC:
        PlaceRotaryTable(P);
        break;
    case gskm_TiltingHeadCA:
        PlaceTiltingHead(P, false);
        break;
    case gskm_TiltingHeadAB:
        PlaceTiltingHead(P, true);
        break;
    default:
        break;
    }
}

void TGLSceneFrame::PlaceTrivial(const TGLSceneAxesPositions& P) {
    // Only the rotations of the work side and the machine sections are cleared. The machine
    // sections are touched only when a model is available.
    FToolPathM->SetRotation(QVector3D(0, 0, 0));
    FToolPathS->SetRotation(QVector3D(0, 0, 0));
    if (MachineAvailable()) {
        FVMManager->MachineM()->SetRotation(QVector3D(0, 0, 0));
        FVMManager->MachineS()->SetRotation(QVector3D(0, 0, 0));
    }
    FToolM->PlaceAtAbsoluteVector(QVector3D(float(P.X), float(P.Y), float(P.Z)));
    ResetToolCarrier();
    PlaceToolAndVisibility(QVector3D(float(P.TX), float(P.TY), float(P.TZ)));
}

void TGLSceneFrame::PlaceIndependentRotAxes(const TGLSceneAxesPositions& P) {
    const TGLSceneKinematicsInfo& k = FKinematicsInfo;
    FToolPathM->SetPosition(0, 0, 0);
    FToolPathS->SetPosition(0, 0, 0);
    // Without a tool path the work side keeps its last angles.
    if (FToolPath) {
        QVector3D m(0, 0, 0), s(0, 0, 0); // (pitch, turn, roll)
        // Angles holds (pitch, turn, roll). An axis parallel to index 0 sets the pitch directly,
        // while indices 1 and 2 set the turn or roll with the sign flipped. For example, C = 30
        // parallel to 2 with no convention gives a roll of -30.
        auto turn = [](QVector3D& Angles, double Angle, bool Convention, int32_t ParallelTo) {
            const float a = float(Convention ? -Angle : Angle);
            switch (ParallelTo) {
            case 0:
                Angles.setX(a);
                break;
            case 1:
                Angles.setY(-a);
                break;
            case 2:
                Angles.setZ(-a);
                break;
            default:
                break;
            }
        };
        if (k.AAxisType == gsat_RotaryTable)
            turn(m, P.A, k.AAxisConvention, k.AAxisParallelTo);
        // B and C both write into s, so if both are parallel to the same index, C's angle wins.
        if (k.BAxisType == gsat_RotaryTable)
            turn(s, P.B, k.BAxisConvention, k.BAxisParallelTo);
        if (k.CAxisType == gsat_RotaryTable)
            turn(s, P.C, k.CAxisConvention, k.CAxisParallelTo);
        FToolPathM->SetRotation(m);
        FToolPathS->SetRotation(s);
    }
    if (MachineAvailable()) {
        FVMManager->MachineM()->SetPosition(0, 0, 0);
        // The machine copies the rotations from the work side nodes. This includes angles kept
        // from an earlier call when there is no tool path.
        FVMManager->MachineM()->SetRotation(FToolPathM->Rotation());
        FVMManager->MachineS()->SetPosition(0, 0, 0);
        FVMManager->MachineS()->SetRotation(FToolPathS->Rotation());
        FVMManager->MachineX()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisXSlaveOf(), P.X, P.Y, P.Z));
        FVMManager->MachineY()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisYSlaveOf(), P.X, P.Y, P.Z));
        FVMManager->MachineZ()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisZSlaveOf(), P.X, P.Y, P.Z));
    }
    FToolM->PlaceAtAbsoluteVector(QVector3D(float(P.X), float(P.Y), float(P.Z)));
    ResetToolCarrier();
    PlaceToolAndVisibility(QVector3D(float(P.TX), float(P.TY), float(P.TZ)));
}

void TGLSceneFrame::PlaceRotaryTable(const TGLSceneAxesPositions& P) {
    const TGLSceneKinematicsInfo& k = FKinematicsInfo;
    // A true convention flag turns each angle's sign around.
    const float a = float(k.AAxisConvention ? -P.A : P.A);
    const float b = float(k.BAxisConvention ? -P.B : P.B);
    const float c = float(k.CAxisConvention ? -P.C : P.C);
    const QVector3D d = Vec3(k.D);
    const TAxisSlaveOf master = FVMManager->AxisMSlaveOf();
    const QVector3D table = SlaveOffset(master, P.X, P.Y, P.Z);

    // The table root follows the master axis offsets. M is placed at d and rotated; S is placed at
    // -d and spins about C. Together they turn the work about the point d.
    FToolPathRoot->PlaceAtAbsoluteVector(table);
    FToolPathM->SetPosition(d);
    // In the AC model the A angle is a pitch. In the BC model, the negated B angle is a turn.
    if (k.Model == gskm_RotaryTableAC)
        FToolPathM->SetRotation(QVector3D(a, 0, 0));
    else
        FToolPathM->SetRotation(QVector3D(0, -b, 0));
    FToolPathS->SetPosition(-d);
    FToolPathS->SetRotation(QVector3D(0, 0, -c));

    if (MachineAvailable()) {
        // The machine's sections repeat the work side's placement so that the model and the tool
        // path move together.
        FVMManager->MachineMRoot()->PlaceAtAbsoluteVector(table);
        FVMManager->MachineM()->SetPosition(d);
        FVMManager->MachineM()->SetRotation(FToolPathM->Rotation());
        FVMManager->MachineS()->SetPosition(-d);
        FVMManager->MachineS()->SetRotation(FToolPathS->Rotation());
        FVMManager->MachineX()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisXSlaveOf(), P.X, P.Y, P.Z));
        FVMManager->MachineY()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisYSlaveOf(), P.X, P.Y, P.Z));
        FVMManager->MachineZ()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisZSlaveOf(), P.X, P.Y, P.Z));
    }
    // A table that carries the X and Y motion leaves the tool only Z.
    if (master != 0)
        FToolM->PlaceAtAbsoluteVector(QVector3D(0, 0, float(P.Z)));
    else
        FToolM->PlaceAtAbsoluteVector(QVector3D(float(P.X), float(P.Y), float(P.Z)));
    ResetToolCarrier();
    PlaceToolAndVisibility(QVector3D(float(P.TX), float(P.TY), float(P.TZ)));
}

void TGLSceneFrame::PlaceTiltingHead(const TGLSceneAxesPositions& P, bool HeadAB) {
    const TGLSceneKinematicsInfo& k = FKinematicsInfo;
    const float a = float(k.AAxisConvention ? -P.A : P.A);
    const float b = float(k.BAxisConvention ? -P.B : P.B);
    const float c = float(k.CAxisConvention ? -P.C : P.C);
    const QVector3D h = Vec3(k.H);
    const QVector3D j = Vec3(k.J);
    // The work side does not turn.
    FToolPathM->SetPosition(0, 0, 0);
    FToolPathM->SetRotation(QVector3D(0, 0, 0));
    FToolPathS->SetPosition(0, 0, 0);
    FToolPathS->SetRotation(QVector3D(0, 0, 0));

    // The pivot is the tool position plus the J and H offsets. For example, j = (0, 0, 50) and h =
    // (0, 0, 20) put it 70 above Z.
    const QVector3D pivot = QVector3D(float(P.X), float(P.Y), float(P.Z)) + j + h;
    // (pitch, turn, roll) of the head's first and second axis.
    const QVector3D first = HeadAB ? QVector3D(-a, 0, 0) : QVector3D(0, 0, c);
    const QVector3D second = HeadAB ? QVector3D(0, b, 0) : QVector3D(-a, 0, 0);

    // The machine's sections exist whether or not a model is loaded.
    FVMManager->MachineM()->PlaceAtAbsoluteVector(pivot);
    FVMManager->MachineM()->SetRotation(first);
    FVMManager->MachineS()->SetPosition(-h);
    FVMManager->MachineS()->SetRotation(second);
    FVMManager->MachineX()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisXSlaveOf(), P.X, P.Y, P.Z));
    FVMManager->MachineY()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisYSlaveOf(), P.X, P.Y, P.Z));
    FVMManager->MachineZ()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisZSlaveOf(), P.X, P.Y, P.Z));

    FToolM->PlaceAtAbsoluteVector(pivot);
    ResetToolCarrier();
    // The head rotations come after ResetToolCarrier, because the reset zeroes FToolM's rotation
    // and FToolS. Doing it the other way round would lose the head angles.
    FToolM->SetRotation(first);
    FToolS->SetPosition(-h);
    FToolS->SetRotation(second);
    // The tool is offset by J as well as T, so its tip sits J from the second section's origin.
    PlaceToolAndVisibility(j + QVector3D(float(P.TX), float(P.TY), float(P.TZ)));
}

void TGLSceneFrame::FollowRotaryGuides() {
    // The guides copy the machine sections' local position and rotation. They follow the last
    // Place call only when called after it.
    FRotaryGuideM->SetPosition(FVMManager->MachineM()->Position());
    FRotaryGuideM->SetRotation(FVMManager->MachineM()->Rotation());
    FRotaryGuideS->SetPosition(FVMManager->MachineS()->Position());
    FRotaryGuideS->SetRotation(FVMManager->MachineS()->Rotation());
}

void TGLSceneFrame::PlaceGridTravel(const TGLSceneAxesPositions& P) {
    QVector3D g(0, 0, 0);
    const bool table =
        FKinematicsInfo.Model == gskm_RotaryTableAC || FKinematicsInfo.Model == gskm_RotaryTableBC;
    // Only a rotary table model with a master axis set moves the grid, by the master's X and Y
    // offsets with Z taken as 0. Every other case puts the grid at the origin.
    if (table && FVMManager->AxisMSlaveOf() != 0)
        g = SlaveOffset(FVMManager->AxisXSlaveOf(), P.X, P.Y, 0);
    FGridRoot->PlaceAtAbsoluteVector(g);
}

void TGLSceneFrame::ApplyKinematicsRoots() {
    const TGLSceneKinematicsInfo& k = FKinematicsInfo;
    const bool rotary = k.AAxisType == gsat_RotaryHead || k.AAxisType == gsat_RotaryTable;
    // The A axis origin is used when A is a rotary head or table; otherwise the origin is 0. The
    // tool path root and the machine root get the same origin with no rotation.
    const QVector3D origin =
        rotary ? QVector3D(float(k.AAxisOriginX), float(k.AAxisOriginY), float(k.AAxisOriginZ))
               : QVector3D(0, 0, 0);
    FToolPathRoot->SetPosition(origin);
    FToolPathRoot->SetRotation(QVector3D(0, 0, 0));
    // The root's offset takes the place of the tool path's own.
    if (FToolPath) {
        FToolPath->SetPosition(0, 0, 0);
        FToolPath->SetRotation(QVector3D(0, 0, 0));
    }
    FMachineRoot->SetPosition(origin);
    FMachineRoot->SetRotation(QVector3D(0, 0, 0));
}

// ---- rotary guides -------------------------------------------------------------------------

void TGLSceneFrame::LoadRotaryGuides() {
    const TGLColor colors[] = {GuideRed, GuideGreen, GuideBlue};
    try {
        // One STL mesh is read from the resource, or from the test override, and shared by all
        // guides.
        QFile file(RotaryGuideResource());
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the rotary guide model is missing");
        const QByteArray data = file.readAll();
        TGLMeshObject mesh;
        QString error;
        if (!ReadSTLData(data.constData(), size_t(data.size()), mesh, &error))
            throw std::runtime_error(error.toStdString());
        for (int axis = 0; axis < RotaryAxisCount; ++axis) {
            TGLFreeForm* guide = FRotaryGuides[size_t(axis)].MeshM;
            guide->SetMeshObjects({mesh});
            TGLMaterial m = guide->Material();
            // Ambient follows the axis colour, diffuse is a fixed light grey, and culling is off
            // so both sides of the band are drawn.
            m.FrontProperties.Ambient = colors[axis];
            m.FrontProperties.Diffuse = TGLColor{0.8f, 0.8f, 0.8f, 1};
            m.FrontProperties.Emission = TGLColor{0, 0, 0, 1};
            m.FaceCulling = fcNoCull;
            guide->SetMaterial(m);
            guide->SetVisible(false);
            TGLFreeForm* slave = FRotaryGuides[size_t(axis)].MeshS;
            // Each S guide reuses the mesh objects and material of the M guide for the same axis.
            slave->SetMeshObjects(guide->MeshObjects());
            slave->SetMaterial(m);
            slave->SetVisible(false);
        }
        // Available is set only after every axis has its mesh. Any failure in opening, parsing or
        // setting up marks all guides unavailable and clears their meshes.
        for (TRotaryGuide& guide : FRotaryGuides)
            guide.Available = true;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "3D view: rotary guides unavailable:" << CurrentExceptionText();
        for (TRotaryGuide& guide : FRotaryGuides) {
            guide.Available = false;
            guide.MeshM->Clear();
            guide.MeshM->SetVisible(false);
            guide.MeshS->Clear();
            guide.MeshS->SetVisible(false);
        }
    }
}

void TGLSceneFrame::SetRotaryGuideVisible(int Axis, bool Value) {
    // Axes that IsRotaryAxis rejects are ignored.
    if (IsRotaryAxis(Axis))
        SetProperty(FRotaryGuides[size_t(Axis)].Visible, Value);
}

void TGLSceneFrame::ApplyRotaryGuides() {
    const TGLSceneKinematicsInfo& k = FKinematicsInfo;
    // Shown at all: by axis, and the band of that axis in either group.
    bool g[RotaryAxisCount];
    TGLFreeForm* M[RotaryAxisCount];
    TGLFreeForm* S[RotaryAxisCount];
    for (int axis = 0; axis < RotaryAxisCount; ++axis) {
        const TRotaryGuide& guide = FRotaryGuides[size_t(axis)];
        // A guide can be shown only when its mesh loaded and its axis is set visible.
        g[axis] = guide.Available && guide.Visible;
        M[axis] = guide.MeshM;
        S[axis] = guide.MeshS;
    }
    bool lineM[3] = {false, false, false};
    bool lineS[3] = {false, false, false};
    struct TShown {
        TGLFreeForm* Guide;
        int Axis;
        bool Flag;
        bool* Lines;
    };
    std::vector<TShown> shown;
    auto show = [&](bool When, TGLFreeForm* Guide, int Axis, bool Flag, bool* Lines) {
        if (When)
            shown.push_back(TShown{Guide, Axis, Flag, Lines});
    };
    switch (k.Model) {
    case gskm_IndependentRotAxes:
        // In the independent model, only rotary table axes get a guide. A and B use the M group
        // and C uses the S group, and each band's axis comes from its ParallelTo setting.
        show(g[0] && k.AAxisType == gsat_RotaryTable, M[0], k.AAxisParallelTo, k.AAxisConvention, lineM);
        show(g[1] && k.BAxisType == gsat_RotaryTable, M[1], k.BAxisParallelTo, k.BAxisConvention, lineM);
        show(g[2] && k.CAxisType == gsat_RotaryTable, S[2], k.CAxisParallelTo, k.CAxisConvention, lineS);
        break;
    case gskm_RotaryTableAC:
        show(g[0], M[0], 0, k.AAxisConvention, lineM);
        show(g[2], S[2], 2, k.CAxisConvention, lineS);
        break;
    case gskm_RotaryTableBC:
        show(g[1], M[1], 1, k.BAxisConvention, lineM);
        show(g[2], S[2], 2, k.CAxisConvention, lineS);
        break;
    case gskm_TiltingHeadCA:
        // For the tilting heads the convention flag is inverted, which flips the side and
        // direction of the band.
        show(g[2], M[2], 2, !k.CAxisConvention, lineM);
        show(g[0], S[0], 0, !k.AAxisConvention, lineS);
        break;
    case gskm_TiltingHeadAB:
        show(g[0], M[0], 0, !k.AAxisConvention, lineM);
        show(g[1], S[1], 1, !k.BAxisConvention, lineS);
        break;
    default:
        break;
    }

    // Every guide in both groups is shown only if it was collected above, so guides from a
    // previous model are hidden.
    for (TGLFreeForm* const* group : {M, S})
        for (int axis = 0; axis < RotaryAxisCount; ++axis) {
            TGLFreeForm* guide = group[axis];
            const bool visible = std::any_of(shown.begin(), shown.end(),
                                             [guide](const TShown& s) { return s.Guide == guide; });
            guide->SetVisible(visible);
        }
    for (const TShown& s : shown) {
        // An axis index outside 0..2 still shows the guide but sets no axis line and no band
        // orientation.
        if (s.Axis >= 0 && s.Axis <= 2)
            s.Lines[s.Axis] = true;
        // Oriented as the band about the axis it shows, opening the way the axis turns.
        TGLFreeForm* g = s.Guide;
        g->SetRotation(QVector3D(0, 0, 0));
        TGLMaterial m = g->Material();
        // The band is moved one unit along its axis, to the side chosen by the flag. Its ambient
        // colour follows the axis it shows, not its own index: an A guide parallel to index 2, for
        // example, turns blue.
        switch (s.Axis) {
        case 0:
            m.FrontProperties.Ambient = GuideRed;
            g->SetPosition(s.Flag ? -1 : 1, 0, 0);
            g->SetRollAngle(s.Flag ? -90 : 90);
            g->SetTurnAngle(s.Flag ? -166.15f : 13.85f);
            break;
        case 1:
            m.FrontProperties.Ambient = GuideGreen;
            g->SetPosition(0, s.Flag ? -1 : 1, 0);
            if (!s.Flag)
                g->SetRollAngle(180);
            g->SetTurnAngle(-76.15f);
            break;
        case 2:
            m.FrontProperties.Ambient = GuideBlue;
            g->SetPosition(0, 0, s.Flag ? -1 : 1);
            g->SetPitchAngle(s.Flag ? -90 : 90);
            g->SetTurnAngle(s.Flag ? 103.85f : -76.15f);
            break;
        default:
            break;
        }
        // The material is written only if the colour changed.
        if (!(m == g->Material()))
            g->SetMaterial(m);
    }
    for (int axis = 0; axis < 3; ++axis) {
        TGLAxisInfo m = FRotaryGuideM->GetAxisInfo(axis);
        // The axis lines of each guide frame are visible only for axes that a shown band marked.
        m.Visible = lineM[axis];
        FRotaryGuideM->SetAxisInfo(axis, m);
        TGLAxisInfo s = FRotaryGuideS->GetAxisInfo(axis);
        s.Visible = lineS[axis];
        FRotaryGuideS->SetAxisInfo(axis, s);
    }
}
