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
constexpr TCylinderParts AllParts = cySides | cyBottom | cyTop;

// clang-format off
const TGLColor GuideRed{1, 0, 0, 1};
const TGLColor GuideGreen{0, 0.5f, 0, 1};
const TGLColor GuideBlue{0, 0, 1, 1};
// clang-format on

QString& RotaryGuideResourceOverride() {
    static QString Value;
    return Value;
}

// One stack: the tool's cylinders are never lit, so finer stacks would show nothing.
TGLCylinder* AddCylinder(TGLBaseSceneObject* Parent, const char* Name, float Bottom, float Top, float Height,
                         int Slices, float Z, TCylinderParts Parts = AllParts) {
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

TGLSphere* AddSphere(TGLBaseSceneObject* Parent, const char* Name, float Radius) {
    auto* s = Parent->AddNewChild<TGLSphere>(QLatin1String(Name));
    s->SetRadius(Radius);
    s->SetSlices(60);
    s->SetStacks(60);
    return s;
}

TGLPoints* AddTip(TGLBaseSceneObject* Parent, const char* Name) {
    auto* tip = Parent->AddNewChild<TGLPoints>(QLatin1String(Name));
    tip->SetStyle(psRound);
    tip->SetSize(8);
    tip->AddPoint(0, 0, 0);
    return tip;
}

// A node's position such that its absolute position is P.
void PlaceAtAbsolutePoint(TGLBaseSceneObject* Node, const QVector3D& P) {
    Node->SetPosition(Node->Parent() ? Node->Parent()->InvAbsoluteMatrix().map(P) : P);
}

QVector3D Vec3(const QVector4D& V) {
    return V.toVector3D();
}

} // namespace

// ---- tool shapes ---------------------------------------------------------------------------

QString TGLSceneFrame::RotaryGuideResource() {
    const QString& over = RotaryGuideResourceOverride();
    return over.isEmpty() ? QStringLiteral(":/models/AXIS_ROTATION.stl") : over;
}

void TGLSceneFrame::SetRotaryGuideResourceForTests(const QString& FileName) {
    RotaryGuideResourceOverride() = FileName;
}

void TGLSceneFrame::BuildToolShapes() {
    ToolGenericNeedle = AddCylinder(ToolGeneric, "ToolGenericNeedle", 0.2f, 1.5f, 10, 16, 5, cySides);
    ToolGenericBarrel =
        AddCylinder(ToolGenericNeedle, "ToolGenericBarrel", 1.5f, 1.5f, 20, 16, 15, cySides | cyTop);
    ToolGenericTip = AddTip(ToolGeneric, "ToolGenericTip");

    ToolFlatEndMillBody = AddCylinder(ToolFlatEndMill, "ToolFlatEndMillBody", 15, 15, 60, 60, -30);
    ToolFlatEndMillTip = AddTip(ToolFlatEndMill, "ToolFlatEndMillTip");

    // The head is the ball's lower half; the body stands on its centre.
    ToolBallNoseEndMillHead = AddSphere(ToolBallNoseEndMill, "ToolBallNoseEndMillHead", 15);
    ToolBallNoseEndMillHead->SetTop(0);
    ToolBallNoseEndMillBody =
        AddCylinder(ToolBallNoseEndMillHead, "ToolBallNoseEndMillBody", 15, 15, 60, 60, 30, cySides | cyTop);
    ToolBallNoseEndMillTip = AddTip(ToolBallNoseEndMill, "ToolBallNoseEndMillTip");

    ToolDrillNeedle = AddCylinder(ToolDrill, "ToolDrillNeedle", 0.2f, 1.5f, 10, 60, 5, cySides);
    ToolDrillBarrel =
        AddCylinder(ToolDrillNeedle, "ToolDrillBarrel", 1.5f, 1.5f, 20, 60, 15, cySides | cyTop);
    ToolDrillTip = AddTip(ToolDrill, "ToolDrillTip");

    ToolProbeStylusBall = AddSphere(ToolProbe, "ToolProbeStylusBall", 2);
    ToolProbeStylusStem = AddCylinder(ToolProbe, "ToolProbeStylusStem", 1, 1, 20, 60, 11);
    ToolProbeStylusCup = AddCylinder(ToolProbe, "ToolProbeStylusCup", 1, 2, 5, 60, 22);
    ToolProbeBarrel = AddCylinder(ToolProbe, "ToolProbeBarrel", 5, 5, 7, 60, 29);
    ToolProbeBody = AddCylinder(ToolProbe, "ToolProbeBody", 15, 15, 40, 60, 50);
    ToolProbeTip = AddTip(ToolProbe, "ToolProbeTip");

    ToolSawShaft = AddCylinder(ToolSaw, "ToolSawShaft", 15, 15, 60, 60, -30);
    ToolSawDisk = AddCylinder(ToolSawShaft, "ToolSawDisk", 100, 100, 1, 60, -31.5f);
    ToolSawTip = AddTip(ToolSaw, "ToolSawTip");

    ToolPlasmaBarrel = AddCylinder(ToolPlasma, "ToolPlasmaBarrel", 35, 35, 300, 60, 210);
    ToolPlasmaNeedleHead = AddCylinder(ToolPlasma, "ToolPlasmaNeedleHead", 25, 25, 10, 60, 20);
    ToolPlasmaNeedleBody = AddCylinder(ToolPlasma, "ToolPlasmaNeedleBody", 25, 25, 35, 66, 42.5f);
    ToolPlasmaNeedle = AddCylinder(ToolPlasma, "ToolPlasmaNeedle", 10, 25, 15, 60, 7.5f);
    ToolPlasmaTip = AddTip(ToolPlasma, "ToolPlasmaTip");

    ToolScanAnalogBeam = ToolScanAnalog->AddNewChild<TGLLines>(QStringLiteral("ToolScanAnalogBeam"));
    ToolScanAnalogBeam->SetMode(lmSegments);
    ToolScanAnalogBeam->SetLineColor(TGLColor{1, 0, 0, 1});
    ToolScanAnalogBeam->AddNode(0, 0, 0);
    ToolScanAnalogBeam->AddNode(0, 0, 0);
    ToolScanAnalogTip = AddTip(ToolScanAnalog, "ToolScanAnalogTip");
}

void TGLSceneFrame::ApplyToolMaterials() {
    const struct {
        TGLMeshNode* Part;
        TColor Color;
    } parts[] = {
        {ToolGenericNeedle, FToolColor},
        {ToolGenericBarrel, FToolColor},
        {ToolFlatEndMillBody, FToolColor},
        {ToolBallNoseEndMillHead, FToolColor},
        {ToolBallNoseEndMillBody, FToolColor},
        {ToolDrillNeedle, FToolColor},
        {ToolDrillBarrel, FToolColor},
        {ToolSawShaft, FToolColor},
        {ToolSawDisk, FToolColor},
        {ToolProbeStylusBall, 0x0000FF},
        {ToolProbeStylusStem, 0xFFFFFF},
        {ToolProbeStylusCup, 0xD3D3D3},
        {ToolProbeBarrel, 0xA9A9A9},
        {ToolProbeBody, 0x696969},
        {ToolPlasmaNeedle, 0x20A5DA},
        {ToolPlasmaNeedleHead, 0x0B86B8},
        {ToolPlasmaNeedleBody, 0x808080},
        {ToolPlasmaBarrel, 0x696969},
    };
    const bool opaque = FToolTransparency == 100;
    const float alpha = opaque ? 1.0f : float(FToolTransparency) / 100.0f;
    for (const auto& p : parts) {
        TGLMaterial m = p.Part->Material();
        const TGLColor c = ColorToGLColor(p.Color, alpha);
        m.BlendingMode = opaque ? bmOpaque : bmTransparency;
        // Unlit, the renderer draws diffuse plus emission: the colour goes in once.
        m.FrontProperties.Ambient = c;
        m.FrontProperties.Diffuse = c;
        m.FrontProperties.Emission = TGLColor{0, 0, 0, alpha};
        m.Lighting = false;
        if (!(m == p.Part->Material()))
            p.Part->SetMaterial(m);
    }
    TGLPoints* tips[] = {ToolGenericTip, ToolFlatEndMillTip, ToolBallNoseEndMillTip, ToolDrillTip,
                         ToolProbeTip,   ToolSawTip,         ToolPlasmaTip,          ToolScanAnalogTip};
    for (TGLPoints* tip : tips) {
        tip->SetColor(ColorToRGBA(FToolTipColor, 1.0f));
        if (FToolTipSize > 0) {
            tip->SetSize(float(FToolTipSize));
            tip->SetDistanceAttenuation(true);
        } else {
            tip->SetDistanceAttenuation(false);
        }
    }
}

TGLPoints* TGLSceneFrame::CurrentToolTip() const {
    if (FToolInfo.Mode == sctm_ScanAnalog)
        return ToolScanAnalogTip;
    switch (FToolInfo.Info.ToolType) {
    case ngctty_Generic:
        return ToolGenericTip;
    case ngctty_FlatEndMill:
        return ToolFlatEndMillTip;
    case ngctty_BallNoseEndMill:
        return ToolBallNoseEndMillTip;
    case ngctty_Drill:
        return ToolDrillTip;
    case ngctty_Probe:
        return ToolProbeTip;
    case ngctty_Saw:
        return ToolSawTip;
    case ngctty_Plasma:
        return ToolPlasmaTip;
    default:
        return nullptr;
    }
}

void TGLSceneFrame::PlaceTool(const QVector3D& T, float L) {
    TGLPoints* tip = CurrentToolTip();
    if (FToolInfo.Mode == sctm_ScanAnalog) {
        // The scan probe's offsets are its laser's, not a tool length to take off.
        ToolScanAnalog->SetPosition(T);
        ToolScanAnalogModel->SetPosition(0, 0, 0);
        ToolScanAnalogBeam->SetNode(1, 0, 0, -FToolInfo.LaserBeamHeight);
        // a scan's clean-up hides the beam; the laser tool shows it again
        ToolScanAnalogBeam->SetVisible(true);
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
            group = ToolGeneric;
            const float needle = ToolGenericNeedle->Height();
            ToolGenericNeedle->SetTopRadius(r);
            ToolGenericNeedle->SetPosition(0, 0, needle / 2 - L);
            ToolGenericBarrel->SetHeight(lt - needle);
            ToolGenericBarrel->SetBottomRadius(r);
            ToolGenericBarrel->SetTopRadius(r);
            ToolGenericBarrel->SetPosition(0, 0, (ToolGenericBarrel->Height() + needle) / 2);
            break;
        }
        case ngctty_FlatEndMill:
            group = ToolFlatEndMill;
            ToolFlatEndMillBody->SetHeight(lt);
            ToolFlatEndMillBody->SetBottomRadius(r);
            ToolFlatEndMillBody->SetTopRadius(r);
            ToolFlatEndMillBody->SetPosition(0, 0, lt / 2 - L);
            break;
        case ngctty_BallNoseEndMill:
            group = ToolBallNoseEndMill;
            ToolBallNoseEndMillHead->SetRadius(r);
            ToolBallNoseEndMillHead->SetPosition(0, 0, r - L);
            ToolBallNoseEndMillBody->SetBottomRadius(r);
            ToolBallNoseEndMillBody->SetTopRadius(r);
            ToolBallNoseEndMillBody->SetHeight(lt - r);
            ToolBallNoseEndMillBody->SetPosition(0, 0, ToolBallNoseEndMillBody->Height() / 2 - 0.01f);
            break;
        case ngctty_Drill: {
            group = ToolDrill;
            const float h = std::cos(p51 / 2 * DegToRad) * r;
            ToolDrillNeedle->SetBottomRadius(0);
            ToolDrillNeedle->SetTopRadius(r);
            ToolDrillNeedle->SetHeight(h);
            ToolDrillNeedle->SetPosition(0, 0, h / 2 - L);
            ToolDrillBarrel->SetHeight(lt - h);
            ToolDrillBarrel->SetBottomRadius(r);
            ToolDrillBarrel->SetTopRadius(r);
            ToolDrillBarrel->SetPosition(0, 0, (ToolDrillBarrel->Height() + h) / 2);
            break;
        }
        case ngctty_Probe: {
            group = ToolProbe;
            // A length shorter than the parts gives a body of negative height, as the
            // record says; nothing clamps it.
            const float s = p55 - p56 - d;
            const float b = lt - d - s - p56 - p57;
            ToolProbeStylusBall->SetRadius(r);
            ToolProbeStylusBall->SetPosition(0, 0, r);
            ToolProbeStylusStem->SetBottomRadius(p51 / 2);
            ToolProbeStylusStem->SetTopRadius(p51 / 2);
            ToolProbeStylusStem->SetHeight(s);
            ToolProbeStylusStem->SetPosition(0, 0, d + s / 2);
            ToolProbeStylusCup->SetBottomRadius(p51 / 2);
            ToolProbeStylusCup->SetTopRadius(p52 / 2);
            ToolProbeStylusCup->SetHeight(p56);
            ToolProbeStylusCup->SetPosition(0, 0, d + s + p56 / 2);
            ToolProbeBarrel->SetBottomRadius(p53 / 2);
            ToolProbeBarrel->SetTopRadius(p53 / 2);
            ToolProbeBarrel->SetHeight(p57);
            ToolProbeBarrel->SetPosition(0, 0, d + s + p56 + p57 / 2);
            ToolProbeBody->SetBottomRadius(p54 / 2);
            ToolProbeBody->SetTopRadius(p54 / 2);
            ToolProbeBody->SetHeight(b);
            ToolProbeBody->SetPosition(0, 0, d + s + p56 + p57 + b / 2);
            break;
        }
        case ngctty_Saw: {
            group = ToolSaw;
            const float shaft = lt - p01;
            ToolSawShaft->SetHeight(shaft);
            ToolSawShaft->SetBottomRadius(p51 / 2);
            ToolSawShaft->SetTopRadius(p51 / 2);
            ToolSawShaft->SetPosition(0, 0, shaft / 2 + p01 - L);
            // Without a disk the shaft's lower end is the tool's face.
            ToolSawShaft->SetParts(p01 > 0 || std::isnan(p01) ? TCylinderParts(cySides | cyTop) : AllParts);
            ToolSawDisk->SetHeight(p01);
            ToolSawDisk->SetBottomRadius(r);
            ToolSawDisk->SetTopRadius(r);
            ToolSawDisk->SetPosition(0, 0, -(shaft + p01) / 2);
            break;
        }
        case ngctty_Plasma: {
            group = ToolPlasma;
            const float b = lt - p53 - p54 - p55;
            ToolPlasmaNeedle->SetBottomRadius(r);
            ToolPlasmaNeedle->SetTopRadius(p51 / 2);
            ToolPlasmaNeedle->SetHeight(p53);
            ToolPlasmaNeedle->SetPosition(0, 0, p53 / 2);
            ToolPlasmaNeedleHead->SetBottomRadius(p51 / 2);
            ToolPlasmaNeedleHead->SetTopRadius(p51 / 2);
            ToolPlasmaNeedleHead->SetHeight(p54);
            ToolPlasmaNeedleHead->SetPosition(0, 0, p53 + p54 / 2);
            ToolPlasmaNeedleBody->SetBottomRadius(p51 / 2);
            ToolPlasmaNeedleBody->SetTopRadius(p51 / 2);
            ToolPlasmaNeedleBody->SetHeight(p55);
            ToolPlasmaNeedleBody->SetPosition(0, 0, p53 + p54 + p55 / 2);
            ToolPlasmaBarrel->SetBottomRadius(p52 / 2);
            ToolPlasmaBarrel->SetTopRadius(p52 / 2);
            ToolPlasmaBarrel->SetHeight(b);
            ToolPlasmaBarrel->SetPosition(0, 0, p53 + p54 + p55 + b / 2);
            break;
        }
        default:
            break;
        }
        if (!group)
            tip = nullptr;
        else
            group->SetPosition(-T);
    }
    if (tip) {
        tip->SetPosition(0, 0, -L);
        if (FFollowTool)
            PlaceAtAbsolutePoint(CameraTarget, tip->AbsolutePosition());
    }

    // The tool centre point reference: a type that draws nothing leaves it where it was.
    if (FTCPAxesReferenceVisible) {
        if (tip)
            PlaceAtAbsolutePoint(TCPAxesReference, tip->AbsolutePosition());
        TCPAxesReference->SetVisible(true);
    } else {
        TCPAxesReference->SetVisible(false);
    }
}

void TGLSceneFrame::UpdateToolVisibility() {
    // In the order of the tool types.
    TGLDummyCube* const groups[] = {ToolGeneric, ToolFlatEndMill, ToolBallNoseEndMill, ToolDrill,
                                    ToolProbe,   ToolSaw,         ToolPlasma,          ToolDragKnife,
                                    ToolLathe,   ToolLaser,       ToolWaterjet};
    const bool shown = FPositions.ToolVisible && FToolVisible;
    const bool scan = FToolInfo.Mode == sctm_ScanAnalog;
    for (size_t type = 0; type < std::size(groups); ++type)
        groups[type]->SetVisible(shown && !scan && size_t(FToolInfo.Info.ToolType) == type);
    ToolScanAnalog->SetVisible(shown && scan);
}

void TGLSceneFrame::SetToolTransparency(int32_t Value) {
    if (Value < 0 || Value > 100)
        return;
    SetProperty(FToolTransparency, Value);
}

void TGLSceneFrame::SetToolVisible(bool Value) {
    SetProperty(FToolVisible, Value);
}

void TGLSceneFrame::SetTCPAxesReferenceVisible(bool Value) {
    SetProperty(FTCPAxesReferenceVisible, Value);
}

void TGLSceneFrame::SetTCPAxesReferenceXColor(TColor Value) {
    if (FTCPAxesReferenceXColor == Value)
        return;
    BeginUpdate();
    FTCPAxesReferenceXColor = Value;
    TGLAxisInfo info = TCPAxesReference->GetAxisInfo(0);
    info.ColorMax = info.ColorMin = Value;
    TCPAxesReference->SetAxisInfo(0, info);
    EndUpdate();
}

void TGLSceneFrame::SetTCPAxesReferenceYColor(TColor Value) {
    if (FTCPAxesReferenceYColor == Value)
        return;
    BeginUpdate();
    FTCPAxesReferenceYColor = Value;
    TGLAxisInfo info = TCPAxesReference->GetAxisInfo(1);
    info.ColorMax = info.ColorMin = Value;
    TCPAxesReference->SetAxisInfo(1, info);
    EndUpdate();
}

void TGLSceneFrame::SetTCPAxesReferenceXSize(float Value) {
    if (FTCPAxesReferenceXSize == Value)
        return;
    BeginUpdate();
    FTCPAxesReferenceXSize = Value;
    TGLAxisInfo info = TCPAxesReference->GetAxisInfo(0);
    info.LineWidth = Value;
    TCPAxesReference->SetAxisInfo(0, info);
    EndUpdate();
}

void TGLSceneFrame::SetTCPAxesReferenceYSize(float Value) {
    if (FTCPAxesReferenceYSize == Value)
        return;
    BeginUpdate();
    FTCPAxesReferenceYSize = Value;
    TGLAxisInfo info = TCPAxesReference->GetAxisInfo(1);
    info.LineWidth = Value;
    TCPAxesReference->SetAxisInfo(1, info);
    EndUpdate();
}

// ---- kinematics placement ------------------------------------------------------------------

QVector3D TGLSceneFrame::SlaveOffset(TAxisSlaveOf S, double X, double Y, double Z) const {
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
    ToolM->SetRotation(QVector3D(0, 0, 0));
    ToolS->SetPosition(0, 0, 0);
    ToolS->SetRotation(QVector3D(0, 0, 0));
}

void TGLSceneFrame::PlaceToolAndVisibility(const QVector3D& T) {
    PlaceTool(T, 0);
    UpdateToolVisibility();
}

void TGLSceneFrame::PlaceByKinematics(TGLSceneAxesPositions P) {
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
    ToolPathM->SetRotation(QVector3D(0, 0, 0));
    ToolPathS->SetRotation(QVector3D(0, 0, 0));
    if (MachineAvailable()) {
        FVMManager->MachineM()->SetRotation(QVector3D(0, 0, 0));
        FVMManager->MachineS()->SetRotation(QVector3D(0, 0, 0));
    }
    ToolM->PlaceAtAbsoluteVector(QVector3D(float(P.X), float(P.Y), float(P.Z)));
    ResetToolCarrier();
    PlaceToolAndVisibility(QVector3D(float(P.TX), float(P.TY), float(P.TZ)));
}

void TGLSceneFrame::PlaceIndependentRotAxes(const TGLSceneAxesPositions& P) {
    const TGLSceneKinematicsInfo& k = FKinematicsInfo;
    ToolPathM->SetPosition(0, 0, 0);
    ToolPathS->SetPosition(0, 0, 0);
    // Without a tool path the work side keeps its last angles.
    if (FToolPath) {
        QVector3D m(0, 0, 0), s(0, 0, 0); // (pitch, turn, roll)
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
        if (k.BAxisType == gsat_RotaryTable)
            turn(s, P.B, k.BAxisConvention, k.BAxisParallelTo);
        if (k.CAxisType == gsat_RotaryTable)
            turn(s, P.C, k.CAxisConvention, k.CAxisParallelTo);
        ToolPathM->SetRotation(m);
        ToolPathS->SetRotation(s);
    }
    if (MachineAvailable()) {
        FVMManager->MachineM()->SetPosition(0, 0, 0);
        FVMManager->MachineM()->SetRotation(ToolPathM->Rotation());
        FVMManager->MachineS()->SetPosition(0, 0, 0);
        FVMManager->MachineS()->SetRotation(ToolPathS->Rotation());
        FVMManager->MachineX()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisXSlaveOf(), P.X, P.Y, P.Z));
        FVMManager->MachineY()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisYSlaveOf(), P.X, P.Y, P.Z));
        FVMManager->MachineZ()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisZSlaveOf(), P.X, P.Y, P.Z));
    }
    ToolM->PlaceAtAbsoluteVector(QVector3D(float(P.X), float(P.Y), float(P.Z)));
    ResetToolCarrier();
    PlaceToolAndVisibility(QVector3D(float(P.TX), float(P.TY), float(P.TZ)));
}

void TGLSceneFrame::PlaceRotaryTable(const TGLSceneAxesPositions& P) {
    const TGLSceneKinematicsInfo& k = FKinematicsInfo;
    const float a = float(k.AAxisConvention ? -P.A : P.A);
    const float b = float(k.BAxisConvention ? -P.B : P.B);
    const float c = float(k.CAxisConvention ? -P.C : P.C);
    const QVector3D d = Vec3(k.D);
    const TAxisSlaveOf master = FVMManager->AxisMSlaveOf();
    const QVector3D table = SlaveOffset(master, P.X, P.Y, P.Z);

    ToolPathRoot->PlaceAtAbsoluteVector(table);
    ToolPathM->SetPosition(d);
    if (k.Model == gskm_RotaryTableAC)
        ToolPathM->SetRotation(QVector3D(a, 0, 0));
    else
        ToolPathM->SetRotation(QVector3D(0, -b, 0));
    ToolPathS->SetPosition(-d);
    ToolPathS->SetRotation(QVector3D(0, 0, -c));

    if (MachineAvailable()) {
        FVMManager->MachineMRoot()->PlaceAtAbsoluteVector(table);
        FVMManager->MachineM()->SetPosition(d);
        FVMManager->MachineM()->SetRotation(ToolPathM->Rotation());
        FVMManager->MachineS()->SetPosition(-d);
        FVMManager->MachineS()->SetRotation(ToolPathS->Rotation());
        FVMManager->MachineX()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisXSlaveOf(), P.X, P.Y, P.Z));
        FVMManager->MachineY()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisYSlaveOf(), P.X, P.Y, P.Z));
        FVMManager->MachineZ()->PlaceAtAbsoluteVector(SlaveOffset(FVMManager->AxisZSlaveOf(), P.X, P.Y, P.Z));
    }
    // A table that carries the X and Y motion leaves the tool only Z.
    if (master != 0)
        ToolM->PlaceAtAbsoluteVector(QVector3D(0, 0, float(P.Z)));
    else
        ToolM->PlaceAtAbsoluteVector(QVector3D(float(P.X), float(P.Y), float(P.Z)));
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
    ToolPathM->SetPosition(0, 0, 0);
    ToolPathM->SetRotation(QVector3D(0, 0, 0));
    ToolPathS->SetPosition(0, 0, 0);
    ToolPathS->SetRotation(QVector3D(0, 0, 0));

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

    ToolM->PlaceAtAbsoluteVector(pivot);
    ResetToolCarrier();
    ToolM->SetRotation(first);
    ToolS->SetPosition(-h);
    ToolS->SetRotation(second);
    PlaceToolAndVisibility(j + QVector3D(float(P.TX), float(P.TY), float(P.TZ)));
}

void TGLSceneFrame::FollowRotaryGuides() {
    RotaryGuideM->SetPosition(FVMManager->MachineM()->Position());
    RotaryGuideM->SetRotation(FVMManager->MachineM()->Rotation());
    RotaryGuideS->SetPosition(FVMManager->MachineS()->Position());
    RotaryGuideS->SetRotation(FVMManager->MachineS()->Rotation());
}

void TGLSceneFrame::PlaceGridTravel(const TGLSceneAxesPositions& P) {
    QVector3D g(0, 0, 0);
    const bool table =
        FKinematicsInfo.Model == gskm_RotaryTableAC || FKinematicsInfo.Model == gskm_RotaryTableBC;
    if (table && FVMManager->AxisMSlaveOf() != 0)
        g = SlaveOffset(FVMManager->AxisXSlaveOf(), P.X, P.Y, 0);
    GridRoot->PlaceAtAbsoluteVector(g);
}

void TGLSceneFrame::ApplyKinematicsRoots() {
    const TGLSceneKinematicsInfo& k = FKinematicsInfo;
    const bool rotary = k.AAxisType == gsat_RotaryHead || k.AAxisType == gsat_RotaryTable;
    const QVector3D origin =
        rotary ? QVector3D(float(k.AAxisOriginX), float(k.AAxisOriginY), float(k.AAxisOriginZ))
               : QVector3D(0, 0, 0);
    ToolPathRoot->SetPosition(origin);
    ToolPathRoot->SetRotation(QVector3D(0, 0, 0));
    // The root's offset takes the place of the tool path's own.
    if (FToolPath) {
        FToolPath->SetPosition(0, 0, 0);
        FToolPath->SetRotation(QVector3D(0, 0, 0));
    }
    MachineRoot->SetPosition(origin);
    MachineRoot->SetRotation(QVector3D(0, 0, 0));
}

// ---- rotary guides -------------------------------------------------------------------------

void TGLSceneFrame::LoadRotaryGuides() {
    TGLFreeForm* const masters[] = {RotaryGuideMA, RotaryGuideMB, RotaryGuideMC};
    TGLFreeForm* const slaves[] = {RotaryGuideSA, RotaryGuideSB, RotaryGuideSC};
    const TGLColor colors[] = {GuideRed, GuideGreen, GuideBlue};
    try {
        QFile file(RotaryGuideResource());
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the rotary guide model is missing");
        const QByteArray data = file.readAll();
        TGLMeshObject mesh;
        QString error;
        if (!ReadSTLData(data.constData(), size_t(data.size()), mesh, &error))
            throw std::runtime_error(error.toStdString());
        for (int axis = 0; axis < 3; ++axis) {
            TGLFreeForm* guide = masters[axis];
            guide->SetMeshObjects({mesh});
            TGLMaterial m = guide->Material();
            m.FrontProperties.Ambient = colors[axis];
            m.FrontProperties.Diffuse = TGLColor{0.8f, 0.8f, 0.8f, 1};
            m.FrontProperties.Emission = TGLColor{0, 0, 0, 1};
            m.FaceCulling = fcNoCull;
            guide->SetMaterial(m);
            guide->SetVisible(false);
            slaves[axis]->SetMeshObjects(guide->MeshObjects());
            slaves[axis]->SetMaterial(m);
            slaves[axis]->SetVisible(false);
        }
        FRotaryGuideAAvailable = FRotaryGuideBAvailable = FRotaryGuideCAvailable = true;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "3D view: rotary guides unavailable:" << CurrentExceptionText();
        FRotaryGuideAAvailable = FRotaryGuideBAvailable = FRotaryGuideCAvailable = false;
        for (int axis = 0; axis < 3; ++axis) {
            masters[axis]->Clear();
            masters[axis]->SetVisible(false);
            slaves[axis]->Clear();
            slaves[axis]->SetVisible(false);
        }
    }
}

void TGLSceneFrame::SetRotaryGuideAVisible(bool Value) {
    SetProperty(FRotaryGuideAVisible, Value);
}

void TGLSceneFrame::SetRotaryGuideBVisible(bool Value) {
    SetProperty(FRotaryGuideBVisible, Value);
}

void TGLSceneFrame::SetRotaryGuideCVisible(bool Value) {
    SetProperty(FRotaryGuideCVisible, Value);
}

void TGLSceneFrame::ApplyRotaryGuides() {
    const TGLSceneKinematicsInfo& k = FKinematicsInfo;
    const bool gA = FRotaryGuideAAvailable && FRotaryGuideAVisible;
    const bool gB = FRotaryGuideBAvailable && FRotaryGuideBVisible;
    const bool gC = FRotaryGuideCAvailable && FRotaryGuideCVisible;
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
        show(gA && k.AAxisType == gsat_RotaryTable, RotaryGuideMA, k.AAxisParallelTo, k.AAxisConvention,
             lineM);
        show(gB && k.BAxisType == gsat_RotaryTable, RotaryGuideMB, k.BAxisParallelTo, k.BAxisConvention,
             lineM);
        show(gC && k.CAxisType == gsat_RotaryTable, RotaryGuideSC, k.CAxisParallelTo, k.CAxisConvention,
             lineS);
        break;
    case gskm_RotaryTableAC:
        show(gA, RotaryGuideMA, 0, k.AAxisConvention, lineM);
        show(gC, RotaryGuideSC, 2, k.CAxisConvention, lineS);
        break;
    case gskm_RotaryTableBC:
        show(gB, RotaryGuideMB, 1, k.BAxisConvention, lineM);
        show(gC, RotaryGuideSC, 2, k.CAxisConvention, lineS);
        break;
    case gskm_TiltingHeadCA:
        show(gC, RotaryGuideMC, 2, !k.CAxisConvention, lineM);
        show(gA, RotaryGuideSA, 0, !k.AAxisConvention, lineS);
        break;
    case gskm_TiltingHeadAB:
        show(gA, RotaryGuideMA, 0, !k.AAxisConvention, lineM);
        show(gB, RotaryGuideSB, 1, !k.BAxisConvention, lineS);
        break;
    default:
        break;
    }

    for (TGLFreeForm* guide :
         {RotaryGuideMA, RotaryGuideMB, RotaryGuideMC, RotaryGuideSA, RotaryGuideSB, RotaryGuideSC}) {
        const bool visible =
            std::any_of(shown.begin(), shown.end(), [guide](const TShown& s) { return s.Guide == guide; });
        guide->SetVisible(visible);
    }
    for (const TShown& s : shown) {
        if (s.Axis >= 0 && s.Axis <= 2)
            s.Lines[s.Axis] = true;
        // Oriented as the band about the axis it shows, opening the way the axis turns.
        TGLFreeForm* g = s.Guide;
        g->SetRotation(QVector3D(0, 0, 0));
        TGLMaterial m = g->Material();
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
        if (!(m == g->Material()))
            g->SetMaterial(m);
    }
    for (int axis = 0; axis < 3; ++axis) {
        TGLAxisInfo m = RotaryGuideM->GetAxisInfo(axis);
        m.Visible = lineM[axis];
        RotaryGuideM->SetAxisInfo(axis, m);
        TGLAxisInfo s = RotaryGuideS->GetAxisInfo(axis);
        s.Visible = lineS[axis];
        RotaryGuideS->SetAxisInfo(axis, s);
    }
}
