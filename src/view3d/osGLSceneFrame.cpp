/*
 * Builds the 3D view's scene and runs it inside a widget that holds the viewer, an update timer, a
 * tool path manager and a machine model manager. The constructor lays out the scene tree once,
 * then the setters store settings that ApplyViewSettings pushes into the scene only while the
 * viewer is valid and the frame is visible; BeginUpdate and EndUpdate nest, and closing the
 * outermost one re-applies them. Tool paths may arrive on any thread and reach the main thread in
 * timed upload slices under a ticket that a newer path overtakes. Each paint of the viewer first
 * runs the update cycle, during which scene changes ask for no further frame.
 */
#include "osGLSceneFrame.h"

#include "osClock.h"
#include "osGLCamera.h"
#include "osGLMeshUtils.h"
#include "osGLOriginArrows.h"
#include "osGLScene.h"
#include "osGLSceneExtents.h"
#include "osGLSceneObjects.h"
#include "osGLSceneViewer.h"
#include "osIMachineControl.h"
#include "osMainThread.h"
#include "osSTLReader.h"
#include "osToolPathManager.h"
#include "osView3DLog.h"
#include "osVMManager.h"

#include <QEvent>
#include <QFileInfo>
#include <QPalette>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// clang-format off
const TGLColor Red{1, 0, 0, 1};
const TGLColor DarkGreen{0, 0.5f, 0, 1};
const TGLColor Blue{0, 0, 1, 1};
const TGLColor Yellow{1, 1, 0, 1};
const TGLColor ArrowAmbient{0.502f, 0.502f, 0.502f, 1};
const TGLColor GridLineColor{0.137f, 0.557f, 0.137f, 0.5f};
// clang-format on

TRGBA ToRGBA(const TGLColor& C) {
    // Clamped to 0..1 before scaling; lround rounds halves away from zero, so 0.5 gives 127.5 and
    // then 128.
    auto byte = [](float V) { return uint8_t(std::lround(std::clamp(V, 0.0f, 1.0f) * 255.0f)); };
    return TRGBA{byte(C.R), byte(C.G), byte(C.B), byte(C.A)};
}

template <class T> T* AddNode(TGLBaseSceneObject* Parent, const char* Name) {
    return Parent->AddNewChild<T>(QLatin1String(Name));
}

// Three segments of 10 from the origin: X red, Y dark green, Z in the default node colour.
void BuildOriginLines(TGLLines* Lines) {
    Lines->SetMode(lmSegments);
    Lines->SetUseNodeColors(true);
    // Read before any node is added, so Z takes the object's own node colour rather than one of
    // the axis colours.
    const TRGBA z = Lines->NodeColor();
    // In segment mode the nodes pair up: these six nodes make three segments from the origin.
    Lines->AddNode(0, 0, 0, ToRGBA(Red));
    Lines->AddNode(10, 0, 0, ToRGBA(Red));
    Lines->AddNode(0, 0, 0, ToRGBA(DarkGreen));
    Lines->AddNode(0, 10, 0, ToRGBA(DarkGreen));
    Lines->AddNode(0, 0, 0, z);
    Lines->AddNode(0, 0, 10, z);
}

// An arrow along one axis, centred 2.5 from the origin, in the axis colour.
void BuildOriginArrow(TGLArrowLine* Arrow, int Axis, const TGLColor& Color) {
    Arrow->SetBottomRadius(0.5f);
    Arrow->SetTopRadius(0.5f);
    Arrow->SetHeight(5);
    Arrow->SetTopArrowHeadHeight(5);
    Arrow->SetTopArrowHeadRadius(1);
    Arrow->SetBottomArrowHeadHeight(0.5f);
    Arrow->SetBottomArrowHeadRadius(0.2f);
    Arrow->SetParts(alLine | alTopArrow | alBottomArrow);
    AimAlongAxis(Arrow, Axis);
    QVector3D p(0, 0, 0);
    p[Axis] = 2.5f;
    Arrow->SetPosition(p);
    TGLMaterial m = Arrow->Material();
    m.FrontProperties.Ambient = ArrowAmbient;
    m.FrontProperties.Diffuse = Color;
    m.FrontProperties.Emission = Color;
    Arrow->SetMaterial(m);
}

// 64 x 64, split by its diagonals: the top and bottom triangles white, left and right grey.
QImage WorkOriginTexture() {
    QImage image(64, 64, QImage::Format_RGBA8888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Compares the point's side of each diagonal: (32,0) is above both and white, (0,32)
            // lies between them and grey, (32,63) is below both and white.
            const bool topOrBottom = (y < x) == (y < 63 - x);
            image.setPixelColor(x, y, topOrBottom ? QColor(255, 255, 255) : QColor(0x80, 0x80, 0x80));
        }
    return image;
}

// The XY lines of a grid X 0..300 and Y 0..210, step 10.
void BuildGrid(TGLLines* Grid) {
    Grid->SetMode(lmSegments);
    Grid->SetLineColor(GridLineColor);
    Grid->SetBlending(bmTransparency);
    // 31 lines across X and 22 across Y, 106 nodes in all.
    for (int x = 0; x <= 300; x += 10) {
        Grid->AddNode(float(x), 0, 0);
        Grid->AddNode(float(x), 210, 0);
    }
    for (int y = 0; y <= 210; y += 10) {
        Grid->AddNode(0, float(y), 0);
        Grid->AddNode(300, float(y), 0);
    }
}

TGLHUDText* AddHudText(TGLBaseSceneObject* Root, const char* Name, const TGLFont& Font) {
    auto* text = AddNode<TGLHUDText>(Root, Name);
    text->SetFont(Font);
    // Hidden until a caller gives it text.
    text->SetVisible(false);
    return text;
}

// The mesh file into Mesh (emptied first); false when it cannot be read.
bool LoadMeshFile(TGLFreeForm& Mesh, const QString& FileName) {
    // Emptied before reading, so a failed read leaves an empty mesh rather than the previous one.
    Mesh.Clear();
    TGLMeshObject object;
    QString error;
    if (!ReadSTLFile(FileName, object, &error)) {
        qCInfo(lcView3D).noquote() << "3D view: mesh" << FileName << "not loaded:" << error;
        return false;
    }
    Mesh.AddMeshObject(std::move(object));
    return true;
}

} // namespace

TGLSceneFrame::TGLSceneFrame(const IMachineControl* AControl, QWidget* AParent) : QWidget(AParent) {
    // Hidden at first, which keeps ApplyViewSettings from acting until the frame is shown.
    setVisible(false);
    setAttribute(Qt::WA_AcceptTouchEvents);

    // 1. The components and the scene tree.
    FGLScene = std::make_unique<TGLScene>();
    // The scene tree comes before the viewer, which needs FCamera from it, and before the later
    // steps, which use nodes such as FTCPAxesReference and FGridText.
    BuildScene();
    FGLSceneViewer = new TGLSceneViewer(this);
    FGLSceneViewer->setObjectName(QStringLiteral("GLSceneViewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FGLSceneViewer);
    FGLSceneViewer->SetScene(FGLScene.get());
    FGLSceneViewer->SetCamera(FCamera);
    FGLSceneViewer->SetBackgroundColor(Qt::black);
    // A new tool path is drawn over a few turns of the event loop, not in one long frame.
    FGLSceneViewer->SetSliceLayer(true);
    // The viewer's frames run the update cycle first; its scene changes ask for no frame.
    FGLSceneViewer->installEventFilter(this);
    FGLSceneViewer->setAttribute(Qt::WA_AcceptTouchEvents);
    connect(FGLSceneViewer, &TGLSceneViewer::AfterRender, this, &TGLSceneFrame::UpdateOriginArrows);
    // Every scene change goes through SceneChanged, which asks the viewer for a repaint only
    // outside the frame cycle.
    FGLScene->OnChange = [this] { SceneChanged(); };
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    FUpdateTimer->setInterval(UpdateIntervalMs);
    // Precise, so that a host's timer of the same interval started with it keeps its
    // deadline and both tick in one wake-up.
    FUpdateTimer->setTimerType(Qt::PreciseTimer);
    connect(FUpdateTimer, &QTimer::timeout, this, &TGLSceneFrame::UpdateTimerTimer);

    // 3. The tool centre point reference: X and Y solid lines, Z hidden.
    FTCPAxesReference->SetVisible(false);
    // X and Y take a solid pattern, their width from FTCPAxesLook.Size and their colour at both
    // ends from FTCPAxesLook.Color; Z stays hidden at width 1.5 with its colours unchanged.
    for (int axis = 0; axis < 3; ++axis) {
        TGLAxisInfo info = FTCPAxesReference->GetAxisInfo(axis);
        info.Pattern = 0xFFFF;
        info.Visible = axis < 2;
        info.LineWidth = axis < 2 ? FTCPAxesLook.Size[size_t(axis)] : 1.5f;
        if (axis < 2)
            info.ColorMax = info.ColorMin = FTCPAxesLook.Color[size_t(axis)];
        FTCPAxesReference->SetAxisInfo(axis, info);
    }

    // 4. The tool path manager.
    TToolPathSettings settings;
    // Without a control the two settings callbacks stay empty. The control's pointer is captured,
    // so it has to outlive FToolPathManager.
    if (AControl) {
        settings.Program = [AControl]() -> const TProgramSettings* { return AControl->ProgramSettings(); };
        settings.Board = [AControl]() -> const TControllerSettings* {
            return AControl->ControllerSettings();
        };
    }
    FToolPathManager = std::make_unique<TToolPathManager>(this, std::move(settings));

    // 5. Fonts.
    TGLFont gridFont;
    gridFont.PointSize = 40;
    FGridText->SetFont(gridFont);

    // 6. The operator message.
    TGLBaseSceneObject* root = FGLScene->Objects();
    TGLFont messageFont;
    messageFont.PointSize = 22;
    FUserMessageHud = AddHudText(root, "UserMessageHud", messageFont);
    FUserMessageHud->SetModulateColor(Yellow);

    // 7. The machine model manager builds under MachineRoot.
    FVMManager = std::make_unique<TVMManager>();
    // The machine model manager builds its nodes under FMachineRoot and reaches the frame through
    // the link; the destructor cuts it before freeing either side.
    FVMManager->LinkScene(this, FMachineRoot);

    // 8. The work extents labels: depth, height, width.
    TGLFont labelsFont;
    labelsFont.Family = QStringLiteral("MS Sans Serif");
    labelsFont.PointSize = 9;
    FWorkExtentsHudTextDepth = AddHudText(root, "WorkExtentsHudTextDepth", labelsFont);
    FWorkExtentsHudTextHeight = AddHudText(root, "WorkExtentsHudTextHeight", labelsFont);
    FWorkExtentsHudTextWidth = AddHudText(root, "WorkExtentsHudTextWidth", labelsFont);

    // 9. The origin arrows gizmo in the bottom-left corner.
    FOriginArrows = root->AddNewChild<TGLOriginArrows>();
    FOriginArrows->SetCamera(FCamera);
    FOriginArrows->SetMode(gloa_BottomLeft);
    FOriginArrows->SetOffsetX(0);
    FOriginArrows->SetOffsetY(0);

    // 10. - 12.
    LoadRotaryGuides();
    // The grid's Z goes to 0, replacing the 0.1 set in BuildScene, while X and Y stay.
    FGrid->SetPosition(FGrid->Position().x(), FGrid->Position().y(), 0);
    // These camera values replace the ones set in BuildScene, where the depth of view was 100000.
    FCamera->SetDepthOfView(1000000);
    FCamera->SetFocalLength(200);
    FCamera->SetSceneScale(1);
    // With the camera built, the near plane bias starts from its first distance to the target.
    AdjustNearPlaneBias();

    // 13. Nothing yet: the frame is hidden and the viewer has no rendering context.
    ApplyViewSettings();
}

TGLSceneFrame::~TGLSceneFrame() {
    // Stopped first, so no tick runs on a frame being taken apart.
    FUpdateTimer->stop();
    // Gives the shown tool path back through SetToolPath(none), which frees it.
    FToolPathManager->Clear();
    // The manager is unlinked from the frame and its root before it is freed, then the tool path
    // manager follows.
    FVMManager->LinkScene(nullptr, nullptr);
    FVMManager.reset();
    FToolPathManager.reset();
    FGLSceneViewer->removeEventFilter(this);
    // Cleared so that changes made while the scene goes down no longer reach SceneChanged.
    FGLScene->OnChange = nullptr;
    // The viewer goes before the scene it draws.
    delete FGLSceneViewer;
    FGLSceneViewer = nullptr;
}

// Child order follows the order of creation here: background, World with the camera target,
// machine, grid, tool path, joints, scan and tool groups, then the lights and the camera at the
// root.
void TGLSceneFrame::BuildScene() {
    TGLBaseSceneObject* root = FGLScene->Objects();

    // The background sprite is the root's first child.
    FSceneBackground = AddNode<TGLHUDSprite>(root, "SceneBackground");

    FWorld = AddNode<TGLDummyCube>(root, "World");
    FCameraTarget = AddNode<TGLDummyCube>(FWorld, "CameraTarget");
    FCameraTarget->SetCubeSize(10);
    FMachineRoot = AddNode<TGLDummyCube>(FWorld, "MachineRoot");

    FGridRoot = AddNode<TGLDummyCube>(FWorld, "GridRoot");
    FGridText = AddNode<TGLFlatText>(FGridRoot, "GridText");
    FGridText->SetText(QStringLiteral("Machine Boundaries"));
    FGridText->SetAlignment(taLeftJustify);
    FGridText->SetLayout(tlTop);
    FGridText->SetTwoSided(true);
    FGridExtents = AddNode<TGLLines>(FGridRoot, "GridExtents");
    FGrid = AddNode<TGLLines>(FGridRoot, "Grid");
    FGrid->SetPosition(0, 0, 0.1f);
    BuildGrid(FGrid);

    FToolPathRoot = AddNode<TGLDummyCube>(FWorld, "ToolPathRoot");
    FToolPathM = AddNode<TGLDummyCube>(FToolPathRoot, "ToolPathM");
    FToolPathS = AddNode<TGLDummyCube>(FToolPathM, "ToolPathS");
    // The model, both origins, the work extents and the rotary guides hang under ToolPathS, so
    // they move with the tool path side of the kinematics.
    FModel = AddNode<TGLFreeForm>(FToolPathS, "Model");
    FModel->SetVisible(false);

    FMCSRoot = AddNode<TGLDummyCube>(FToolPathS, "MCSRoot");
    FMCSOriginLines = AddNode<TGLLines>(FMCSRoot, "MCSOriginLines");
    BuildOriginLines(FMCSOriginLines);
    FMCSOriginLines->SetVisible(false);
    FMCSOriginArrows = AddNode<TGLDummyCube>(FMCSRoot, "MCSOriginArrows");
    FArrowsStartPoint = AddNode<TGLSphere>(FMCSOriginArrows, "ArrowsStartPoint");
    FArrowsStartPoint->SetRadius(1);
    {
        TGLMaterial m = FArrowsStartPoint->Material();
        m.FrontProperties.Diffuse = Yellow;
        m.FrontProperties.Emission = Yellow;
        FArrowsStartPoint->SetMaterial(m);
    }
    FArrowLineX = AddNode<TGLArrowLine>(FMCSOriginArrows, "ArrowLineX");
    BuildOriginArrow(FArrowLineX, 0, Red);
    FArrowLineY = AddNode<TGLArrowLine>(FMCSOriginArrows, "ArrowLineY");
    BuildOriginArrow(FArrowLineY, 1, DarkGreen);
    FArrowLineZ = AddNode<TGLArrowLine>(FMCSOriginArrows, "ArrowLineZ");
    BuildOriginArrow(FArrowLineZ, 2, Blue);

    FWCSRoot = AddNode<TGLDummyCube>(FToolPathS, "WCSRoot");
    FWCSOriginDisk = AddNode<TGLDisk>(FWCSRoot, "WCSOriginDisk");
    FWCSOriginDisk->SetOuterRadius(2.5f);
    FWCSOriginDisk->SetSlices(32);
    FWCSOriginDisk->SetStartAngle(0);
    FWCSOriginDisk->SetSweepAngle(360);
    {
        TGLMaterial m = FWCSOriginDisk->Material();
        m.FaceCulling = fcNoCull;
        m.Texture = WorkOriginTexture();
        FWCSOriginDisk->SetMaterial(m);
    }
    FWCSOriginLines = AddNode<TGLLines>(FWCSOriginDisk, "WCSOriginLines");
    BuildOriginLines(FWCSOriginLines);

    FWorkExtentsRoot = AddNode<TGLDummyCube>(FToolPathS, "WorkExtentsRoot");
    FWorkExtentsCube = AddNode<TGLCube>(FWorkExtentsRoot, "WorkExtentsCube");
    FWorkExtentsCube->SetCubeSize(2, 2, 2);
    FWorkExtentsCube->SetVisible(false);
    {
        TGLMaterial m = FWorkExtentsCube->Material();
        m.BlendingMode = bmTransparency;
        m.FrontProperties.Ambient = TGLColor{0.427f, 0.565f, 0.8f, 0.421f};
        m.FrontProperties.Diffuse = TGLColor{0.8f, 0.8f, 0.8f, 0.563f};
        m.FrontProperties.Emission.A = 0.548f;
        m.FrontProperties.Specular.A = 0.54f;
        FWorkExtentsCube->SetMaterial(m);
    }

    FRotaryGuideRoot = AddNode<TGLDummyCube>(FToolPathS, "RotaryGuideRoot");
    FRotaryGuideM = AddNode<TGLDummyCube>(FRotaryGuideRoot, "RotaryGuideM");
    // The bands "RotaryGuideMA" .. "RotaryGuideMC", then the group S and its "RotaryGuideSA" ..
    for (int axis = 0; axis < RotaryAxisCount; ++axis)
        FRotaryGuides[size_t(axis)].MeshM = FRotaryGuideM->AddNewChild<TGLFreeForm>(
            QStringLiteral("RotaryGuideM") + QLatin1Char("ABC"[axis]));
    FRotaryGuideS = AddNode<TGLDummyCube>(FRotaryGuideM, "RotaryGuideS");
    for (int axis = 0; axis < RotaryAxisCount; ++axis)
        FRotaryGuides[size_t(axis)].MeshS = FRotaryGuideS->AddNewChild<TGLFreeForm>(
            QStringLiteral("RotaryGuideS") + QLatin1Char("ABC"[axis]));

    FJointsRoot = AddNode<TGLDummyCube>(FWorld, "JointsRoot");
    FJointsLimits = AddNode<TGLLines>(FJointsRoot, "JointsLimits");
    FJointsLimits->SetMode(lmSegments);
    FJointsLimitsEdges = AddNode<TGLLines>(FJointsRoot, "JointsLimitsEdges");
    FJointsLimitsEdges->SetMode(lmSegments);

    FScanRoot = AddNode<TGLDummyCube>(FWorld, "ScanRoot");
    FScanMesh = AddNode<TGLFreeForm>(FScanRoot, "ScanMesh");
    FScanMesh->SetVisible(false);
    {
        // The scan mesh's "Phong" material, lit per fragment with its highlight. Seen from
        // both sides: a scanned surface is open and is looked at from below as well.
        TGLMaterial m = FScanMesh->Material();
        m.FaceCulling = fcNoCull;
        m.FrontProperties.Shininess = 20;
        m.BackProperties.Shininess = 20;
        m.FrontProperties.Emission = TGLColor{0.086f, 0.078f, 0.086f, 1};
        m.FrontProperties.Specular = TGLColor{0.133f, 0.157f, 0.141f, 1};
        FScanMesh->SetMaterial(m);
    }
    FScanPoints = AddNode<TGLPoints>(FScanRoot, "ScanPoints");
    FScanPoints->SetStyle(psRound);
    FScanPoints->SetDepthWrite(true);
    FScanArea = AddNode<TGLLines>(FScanRoot, "ScanArea");
    FScanArea->SetMode(lmSegments);

    FToolRoot = AddNode<TGLDummyCube>(FWorld, "ToolRoot");
    FToolM = AddNode<TGLDummyCube>(FToolRoot, "ToolM");
    FToolS = AddNode<TGLDummyCube>(FToolM, "ToolS");
    const struct {
        TGLDummyCube** Field;
        const char* Name;
    } tools[] = {
        {&FToolGeneric, "ToolGeneric"},
        {&FToolFlatEndMill, "ToolFlatEndMill"},
        {&FToolBallNoseEndMill, "ToolBallNoseEndMill"},
        {&FToolDrill, "ToolDrill"},
        {&FToolProbe, "ToolProbe"},
        {&FToolSaw, "ToolSaw"},
        {&FToolLathe, "ToolLathe"},
        {&FToolPlasma, "ToolPlasma"},
        {&FToolScanAnalog, "ToolScanAnalog"},
        {&FToolDragKnife, "ToolDragKnife"},
        {&FToolLaser, "ToolLaser"},
        {&FToolWaterjet, "ToolWaterjet"},
    };
    // Each tool shape starts hidden except the scan probe, picked by comparing field addresses.
    for (const auto& tool : tools) {
        *tool.Field = AddNode<TGLDummyCube>(FToolS, tool.Name);
        (*tool.Field)->SetVisible(tool.Field == &FToolScanAnalog);
    }
    // The probe's own mesh hangs under its tool shape and starts hidden; LoadScanAnalogModel
    // replaces it.
    FToolScanAnalogModel = AddNode<TGLFreeForm>(FToolScanAnalog, "ToolScanAnalogModel");
    FToolScanAnalogModel->SetVisible(false);
    FTCPAxesReference = AddNode<TGLDummyCube>(FToolS, "TCPAxesReference");
    BuildToolShapes();

    FLights = AddNode<TGLDummyCube>(root, "Lights");
    // The whole lights group starts hidden, and the lower light does not shine.
    FLights->SetVisible(false);
    FLightBackUp = AddNode<TGLLightSource>(FLights, "LightBackUp");
    FLightBackUp->SetPosition(0, 3000, 10000);
    FLightBackDown = AddNode<TGLLightSource>(FLights, "LightBackDown");
    FLightBackDown->SetPosition(0, 3000, -10000);
    FLightBackDown->SetShining(false);

    FCamera = AddNode<TGLCamera>(root, "Camera");
    // The camera always aims at FCameraTarget, which the zoom moves along with it.
    FCamera->SetTargetObject(FCameraTarget);
    FCamera->SetDepthOfView(100000);
    FCamera->SetFocalLength(200);
    FCamera->SetPosition(300, -150, 150);
    FCamera->SetDirection(QVector3D(1, 0, 0));
    FCamera->SetUp(QVector3D(0, 0, 1));
    FGLScene->SetCurrentCamera(FCamera);
}

TGLBaseSceneObject* TGLSceneFrame::FindObject(const QString& Name) const {
    return FGLScene->Objects()->FindChild(Name);
}

// ---- IGLScene ----

void TGLSceneFrame::AdjustNearPlaneBias() {
    // The bias follows the distance: a camera 5000 from its target gets a bias of 5.
    FCamera->SetNearPlaneBias(FCamera->DistanceToTarget() / 1000.0f);
}

void TGLSceneFrame::BeginUpdate() {
    FGLScene->BeginUpdate();
    // The scene's own update is opened on every call, so each EndUpdate below must close exactly
    // one.
    ++FUpdateCount;
}

void TGLSceneFrame::EndUpdate() {
    // An EndUpdate without a BeginUpdate is ignored and does not close the scene's update either,
    // so both counts stay paired.
    if (FUpdateCount <= 0)
        return;
    --FUpdateCount;
    // Settings are re-applied while the scene's update is still open, so they land in the same
    // batch as the changes that led here.
    if (FUpdateCount == 0)
        ApplyViewSettings();
    FGLScene->EndUpdate();
}

void TGLSceneFrame::SetToolPath(std::unique_ptr<TToolPathLines> Value) {
    // The node and its leaves' boxes (the zoom reads them) are made here, on any thread.
    std::unique_ptr<TGLToolPath> node = Value ? std::make_unique<TGLToolPath>(std::move(Value)) : nullptr;
    if (IsMainThread()) {
        SwapToolPath(std::move(node));
        return;
    }
    // Clearing uploads nothing, so it needs no slices.
    if (!node) {
        RunOnMainThread([this] { SwapToolPath(nullptr); });
        return;
    }
    // The caller waits for the swap. The buffers go in slices, each its own hand-over
    // after a turn of the main thread's event loop; a wait of the main thread that serves
    // hand-overs still takes them.
    uint64_t ticket = 0;
    RunOnMainThread([&] {
        ticket = ++FPendingTicket;
        FPendingToolPath = std::move(node);
    });
    // Each round yields one turn of the main thread, then uploads for at most
    // FToolPathUploadSlice; the loop ends once ContinueToolPathHandOver reports the swap done or
    // the ticket overtaken.
    for (bool over = false; !over;) {
        AwaitMainThreadTurn();
        RunOnMainThread([&] { over = ContinueToolPathHandOver(ticket); });
    }
}

bool TGLSceneFrame::ContinueToolPathHandOver(uint64_t Ticket) {
    // A newer path or clear has raised the ticket: true ends the waiting caller's loop with
    // nothing swapped.
    if (Ticket != FPendingTicket)
        return true;
    // False means the slice ran out with buffers still to send, and the caller comes back after
    // another turn.
    if (FPendingToolPath &&
        !FGLSceneViewer->PrepareBuffersUntil(FPendingToolPath.get(),
                                             std::chrono::steady_clock::now() + FToolPathUploadSlice))
        return false;
    SwapToolPath(std::move(FPendingToolPath));
    return true;
}

void TGLSceneFrame::SwapToolPath(std::unique_ptr<TGLToolPath> Node) {
    // Whatever was pending is overtaken by this path.
    ++FPendingTicket;
    FPendingToolPath.reset();
    FGLSceneViewer->DropStagedBuffers();
    const bool added = Node != nullptr;
    bool removed = false;
    {
        const TGLSceneUpdateGuard batch(this);
        if (FToolPath) {
            // RemoveChild hands the node back; resetting it frees the old path inside the batch.
            std::unique_ptr<TGLBaseSceneObject> old = FToolPathS->RemoveChild(FToolPath);
            FToolPath = nullptr;
            old.reset();
            removed = true;
        }
        if (Node) {
            FToolPath = Node.get();
            // Inserted at index 0, ahead of the model, the origins and the other nodes under
            // ToolPathS.
            FToolPathS->InsertChild(0, std::move(Node));
            // The leaves go to the GPU now when the slices have not sent them.
            FGLSceneViewer->PrepareBuffers(FToolPath);
        }
    }
    // The path before leaves the GPU now, not at the next frame: a hidden view has none.
    if (removed)
        FGLSceneViewer->ReleaseUnseen();
    // The callback runs only when a path was added, not on a clear.
    if (added && OnToolPathChanged)
        OnToolPathChanged();
}

void TGLSceneFrame::ZoomToFit(TGLZoomMode Mode) {
    ZoomToFitObjectsUnder(FWorld, Mode);
}

bool TGLSceneFrame::ZoomToFitToolPath(TGLZoomMode Mode) {
    // The fit puts the box's bounding sphere across the view at the target's distance; the
    // corners nearer the camera look larger. A fifth more keeps the whole part in view.
    constexpr float Margin = 1.2f;
    // False with no path or with the tool path group hidden; the zoom is then left untouched.
    return FToolPath && FToolPathRoot->Visible() && ZoomToFitObjectsUnder(FToolPath, Mode, Margin);
}

bool TGLSceneFrame::ZoomToFitObjectsUnder(const TGLBaseSceneObject* Root, TGLZoomMode Mode, float Margin) {
    // The origin markers keep their apparent size.
    const float s0 = OriginMarkersScale();
    const float d0 = FCamera->DistanceToTarget();
    const auto adjust = [this] { AdjustNearPlaneBias(); };
    const bool framed =
        ZoomToFitObjects(adjust, FCamera, FGLSceneViewer->width(), FGLSceneViewer->height(), Root, Mode);
    // The margin stretches the fitted distance: a fit at 800 with margin 1.2 ends at 960.
    if (framed && Margin != 1.0f)
        SetCameraDistance(FCamera, FCamera->DistanceToTarget() * Margin, adjust);
    // Guarded against a zero starting distance; when the fit failed the ratio stays at 1 unless
    // the camera moved.
    if (d0 > 0)
        SetOriginMarkersScale(s0 * FCamera->DistanceToTarget() / d0);
    UpdateOriginArrows();
    return framed;
}

// ---- models ----

void TGLSceneFrame::Clear() {
    ClearModel();
}

void TGLSceneFrame::ClearModel() {
    // Every open clears the program's model: with none there, the scene is not redrawn.
    if (!FModelLook.Available && FModelLook.Transparency == 0 && !FModel->Visible() &&
        FModel->MeshObjects().empty())
        return;
    FModelLook.Available = false;
    FModelLook.Transparency = 0;
    FModel->SetVisible(false);
    FModel->Clear();
    FGLScene->StructureChanged();
}

bool TGLSceneFrame::ModelVisible() const {
    return FModelLook.Available && FModel->Visible();
}

void TGLSceneFrame::LoadModel(const QString& FileName) {
    const TGLSceneUpdateGuard batch(this);
    try {
        ClearModel();
        // Set before loading; every failure path runs ClearModel, which puts it back to 0.
        FModelLook.Transparency = 100;
        try {
            // The inner handler catches a failed read and clears the model; the outer one catches
            // a failure of ClearModel itself.
            if (LoadMeshFile(*FModel, FileName)) {
                ApplyModelMaterial();
                FModel->SetVisible(true);
                FModelLook.Available = true;
            } else {
                qCWarning(lcView3D).noquote() << "3D view: the model file could not be read:" << FileName;
                ClearModel();
            }
        } catch (...) {
            qCWarning(lcView3D).noquote()
                << "3D view: reading the model" << FileName << "raised:" << CurrentExceptionText();
            ClearModel();
        }
    } catch (...) {
        qCWarning(lcView3D).noquote() << "3D view: loading the model raised:" << CurrentExceptionText();
    }
}

void TGLSceneFrame::LoadMachine(const QString& FileName) {
    FVMManager->LoadMachine(FileName);
}

void TGLSceneFrame::LoadMachineBeside(const QString& FileName, TVMLoadedEvent Done) {
    FVMManager->LoadMachineBeside(FileName, std::move(Done));
}

bool TGLSceneFrame::MachineAvailable() const {
    return FVMManager && FVMManager->MachineAvailable();
}

void TGLSceneFrame::ClearScanAnalogModel() {
    // The flag drops first, so a failure further on still reads as no model.
    FScanAnalogModelAvailable = false;
    FToolScanAnalogModel->SetVisible(false);
    FToolScanAnalogModel->Clear();
    // Its edges follow the emptied mesh.
    if (auto* sharp = dynamic_cast<TGLFreeFormSharpEdges*>(FToolScanAnalogModel))
        sharp->UpdateEdges();
    FGLScene->StructureChanged();
}

void TGLSceneFrame::LoadScanAnalogModel(const QString& FileName) {
    ClearScanAnalogModel();
    // A missing file leaves the probe cleared, with nothing logged.
    if (!QFileInfo::exists(FileName))
        return;
    try {
        // A fresh mesh with its sharp edges shown takes the place of the old one.
        auto mesh = std::make_unique<TGLFreeFormSharpEdges>(QStringLiteral("ToolScanAnalogModel"));
        TGLFreeFormSharpEdges* probe = mesh.get();
        probe->SetEdgesVisible(true);
        // Nulled right after deleting, so the handler below can tell that no node is left.
        FToolScanAnalog->DeleteChild(FToolScanAnalogModel);
        FToolScanAnalogModel = nullptr;
        FToolScanAnalogModel = static_cast<TGLFreeForm*>(FToolScanAnalog->AddChild(std::move(mesh)));
        QString error;
        // A failed load becomes an exception, so one handler logs it and clears the probe.
        if (!probe->LoadFromFile(FileName, &error))
            throw EException(error);
        TGLMaterial m = probe->Material();
        m.FaceCulling = fcNoCull;
        m.BlendingMode = bmOpaque;
        m.BackProperties.Diffuse.A = 1;
        m.FrontProperties.Diffuse.A = 1;
        m.FrontProperties.Emission = TGLColor{0.1f, 0.1f, 0.1f, 1};
        probe->SetMaterial(m);
        probe->SetPosition(0, 0, 0);
        probe->SetVisible(true);
        FScanAnalogModelAvailable = true;
    } catch (...) {
        qCInfo(lcView3D).noquote() << "3D view: the scan probe mesh" << FileName
                                   << "not loaded:" << CurrentExceptionText();
        // A plain node is made again when none is left, so ClearScanAnalogModel has a mesh to
        // empty.
        if (!FToolScanAnalogModel)
            FToolScanAnalogModel = AddNode<TGLFreeForm>(FToolScanAnalog, "ToolScanAnalogModel");
        ClearScanAnalogModel();
    }
}

// ---- settings ----

bool TGLSceneFrame::CanApplyViewSettings() const {
    // The viewer must exist, have a valid rendering context and the frame be shown; otherwise
    // applying is put off until the next EndUpdate or resize.
    return FGLSceneViewer && FGLSceneViewer->isValid() && isVisible();
}

void TGLSceneFrame::ApplyViewSettings() {
    if (!CanApplyViewSettings())
        return;
    ++FApplyViewSettingsCount;
    // Guards the scene directly, batching every change below into one scene update.
    const TGLSceneUpdateGuard batch(FGLScene.get());
    try {
        FMCSOriginArrows->SetVisible(FMCSOriginVisible);
        // The machine origin lines stay hidden whatever the setting; only its arrows follow
        // FMCSOriginVisible.
        FMCSOriginLines->SetVisible(false);
        FWCSOriginDisk->SetVisible(FWCSOriginVisible);

        const QColor background = ColorToQColor(FBackground.Color, 255);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, background);
        setPalette(pal);
        FGLSceneViewer->SetBackgroundColor(background);
        FGLSceneViewer->SetFogColor(background);
        // Fog takes the background colour and is on only in the fog nuance mode.
        FGLSceneViewer->SetFogEnabled(FNuanceMode == scnm_Fog);

        // Overlays: the background picture and the work extents box; the grid, the limits
        // box and the work extents labels over them.
        ApplyBackgroundImage();
        ApplyWorkExtentsBox();
        ApplyGrid();
        ApplyJointsLimits();
        UpdateWorkExtentsLabels();
        // The tool's materials, the roots' offsets and the rotary guides, before the
        // placement that builds on them.
        ApplyToolMaterials();
        ApplyKinematicsRoots();
        ApplyRotaryGuides();
        // Forced, so the nodes are placed again even when the positions have not changed.
        UpdatePositions(true);
        ApplyModelMaterial();
        // The model is placed at its origin only for kinematics models up to the tilting head AB
        // in the enum's order.
        if (FModelLook.Available && FKinematicsInfo.Model <= gskm_TiltingHeadAB)
            FModel->SetPosition(float(FModelLook.OriginX), float(FModelLook.OriginY),
                                float(FModelLook.OriginZ));
    } catch (...) {
        qCWarning(lcView3D).noquote() << "3D view: applying the settings raised:" << CurrentExceptionText();
    }
}

void TGLSceneFrame::UpdateOriginArrows() {
    if (FOriginArrows)
        FOriginArrows->UpdateAll();
}

int TGLSceneFrame::MachineTransparency() const {
    return FVMManager->MachineTransparency();
}

void TGLSceneFrame::SetMachineTransparency(int Value) {
    // An unchanged value returns before any batch is opened.
    if (FVMManager->MachineTransparency() == Value)
        return;
    const TGLSceneUpdateGuard batch(this);
    FVMManager->SetMachineTransparency(Value);
}

void TGLSceneFrame::SetKinematicsInfo(const TGLSceneKinematicsInfo& Value) {
    const TGLSceneUpdateGuard batch(this);
    try {
        FKinematicsInfo = Value;
        FVMManager->SetKinematicsInfo(Value);
    } catch (...) {
        qCWarning(lcView3D).noquote()
            << "3D view: the machine's kinematics raised:" << CurrentExceptionText();
    }
}

// clang-format off
void TGLSceneFrame::SetAxisTextColor(TColor Value) { SetProperty(FAxisTextColor, Value); }
void TGLSceneFrame::SetBackgroundColor(TColor Value) { SetProperty(FBackground.Color, Value); }
void TGLSceneFrame::SetBackgroundImageFileName(const QString& Value) { SetProperty(FBackground.ImageFileName, Value); }
void TGLSceneFrame::SetGridColor(TColor Value) { SetProperty(FGridLook.Color, Value); }
void TGLSceneFrame::SetGridSize(double Value) { SetProperty(FGridLook.Size, Value); }
void TGLSceneFrame::SetGridZPosition(double Value) { SetProperty(FGridLook.ZPosition, Value); }
void TGLSceneFrame::SetJointsLimitsColor(TColor Value) { SetProperty(FLimitsBox.Color, Value); }
void TGLSceneFrame::SetMCSOriginVisible(bool Value) { SetProperty(FMCSOriginVisible, Value); }
void TGLSceneFrame::SetModelOriginX(double Value) { SetProperty(FModelLook.OriginX, Value); }
void TGLSceneFrame::SetModelOriginY(double Value) { SetProperty(FModelLook.OriginY, Value); }
void TGLSceneFrame::SetModelOriginZ(double Value) { SetProperty(FModelLook.OriginZ, Value); }
void TGLSceneFrame::SetToolColor(TColor Value) { SetProperty(FToolLook.Color, Value); }
void TGLSceneFrame::SetToolTipColor(TColor Value) { SetProperty(FToolLook.TipColor, Value); }
void TGLSceneFrame::SetToolTipSize(int32_t Value) { SetProperty(FToolLook.TipSize, Value); }
void TGLSceneFrame::SetWCSOriginVisible(bool Value) { SetProperty(FWCSOriginVisible, Value); }
void TGLSceneFrame::SetXMaxLimit(double Value) { SetProperty(FLimitsBox.XMax, Value); }
void TGLSceneFrame::SetXMinLimit(double Value) { SetProperty(FLimitsBox.XMin, Value); }
void TGLSceneFrame::SetYMaxLimit(double Value) { SetProperty(FLimitsBox.YMax, Value); }
void TGLSceneFrame::SetYMinLimit(double Value) { SetProperty(FLimitsBox.YMin, Value); }
void TGLSceneFrame::SetZMaxLimit(double Value) { SetProperty(FLimitsBox.ZMax, Value); }
void TGLSceneFrame::SetZMinLimit(double Value) { SetProperty(FLimitsBox.ZMin, Value); }
// clang-format on

// ---- positions and the update cycle ----

void TGLSceneFrame::UpdatePositions(bool ForceUpdate) {
    try {
        TGLSceneAxesPositions positions;
        TGLSceneToolInfo toolInfo;
        // Without the callback, the positions and the tool info stay default-built.
        if (FOnUpdatePositionsAndToolInfo)
            FOnUpdatePositionsAndToolInfo(this, positions, toolInfo);
        // Unchanged positions and tool info end the call, unless forced.
        if (!ForceUpdate && positions.IsEqualTo(FPositions) && toolInfo.IsEqualTo(FToolInfo))
            return;
        // Counted through unsigned, so it wraps: 2147483647 plus one gives -2147483648.
        FOnUpdatePositionsAndToolInfoDone = int32_t(uint32_t(FOnUpdatePositionsAndToolInfoDone) + 1u);
        FPositions = positions;
        FToolInfo = toolInfo;

        {
            const TGLSceneUpdateGuard batch(FGLScene.get());
            try {
                // W is 0 so that only the X, Y and Z of the origin are compared with the last one.
                const QVector4D origin(float(positions.OX), float(positions.OY), float(positions.OZ), 0);
                if (origin != FVOriginDisk) {
                    FVOriginDisk = origin;
                    FWCSOriginDisk->PlaceAtAbsoluteVector(origin.toVector3D());
                }
                // The kinematics model moves the tool, the work side and the machine; the
                // rotary guides and the grid's travel follow.
                PlaceByKinematics(positions);
                FollowRotaryGuides();
                PlaceGridTravel(positions);
            } catch (...) {
                qCWarning(lcView3D).noquote()
                    << "3D view: placing the scene raised:" << CurrentExceptionText();
            }
        }
        // After the batch closes; inside a frame cycle this asks for no repaint.
        SceneChanged();
    } catch (...) {
        qCWarning(lcView3D).noquote() << "3D view: the position update raised:" << CurrentExceptionText();
    }
}

void TGLSceneFrame::UpdateTimerTimer() {
    // A hidden frame does no update work.
    if (!isVisible())
        return;
    UpdateWorkExtentsLabels();
    UpdatePositions(false);
    // A first show may tick before the viewer has its context: the re-application waits
    // for it rather than being spent on a view that cannot take it.
    if (FNeedResizingActions && FGLSceneViewer->isValid() &&
        uint32_t(MonotonicMilliseconds()) > FNeedResizingElapsedTime) {
        FNeedResizingActions = false;
        FNeedResizingElapsedTime = 0;
        // An empty update pair: when no other update is open, EndUpdate re-applies the view
        // settings.
        BeginUpdate();
        EndUpdate();
    }
}

void TGLSceneFrame::SceneChanged() {
    // Inside the frame cycle the paint under way already shows the change, so no repaint is asked
    // for.
    if (!FInFrameCycle && FGLSceneViewer)
        FGLSceneViewer->update();
}

void TGLSceneFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // Each resize pushes the deadline back, so a run of resizes is acted on once, after the last
    // of them.
    FNeedResizingActions = true;
    FNeedResizingElapsedTime = uint32_t(MonotonicMilliseconds() + ResizingDelayMs);
}

bool TGLSceneFrame::eventFilter(QObject* Watched, QEvent* Event) {
    // The viewer's own wheel, mouse and finger events drive the camera.
    if (Watched == FGLSceneViewer && NavigationEvent(Event))
        return true;
    // The flag also keeps the cycle from running again should a paint arrive while it is still
    // set.
    if (Watched == FGLSceneViewer && Event->type() == QEvent::Paint && !FInFrameCycle) {
        // Before the frame is drawn, outside the GL calls: what the cycle changes goes into
        // this very frame, so it must not ask for another one.
        FInFrameCycle = true;
        try {
            UpdateTimerTimer();
        } catch (...) {
            qCWarning(lcView3D).noquote() << "3D view: the update cycle raised:" << CurrentExceptionText();
        }
        // Reset after the handler, so a failed cycle does not leave repaints blocked.
        FInFrameCycle = false;
    }
    return QWidget::eventFilter(Watched, Event);
}
