#include "osGLSceneFrame.h"

#include "osClock.h"
#include "osGLCamera.h"
#include "osGLMeshUtils.h"
#include "osGLOriginArrows.h"
#include "osGLScene.h"
#include "osGLSceneExtents.h"
#include "osGLSceneObjects.h"
#include "osGLSceneViewer.h"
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
    const TRGBA z = Lines->NodeColor();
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
    text->SetVisible(false);
    return text;
}

// The mesh file into Mesh (emptied first); false when it cannot be read.
bool LoadMeshFile(TGLFreeForm& Mesh, const QString& FileName) {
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

TGLSceneFrame::TGLSceneFrame(ICNCManager* ACNCManager, QWidget* AParent) : QWidget(AParent) {
    setVisible(false);
    setAttribute(Qt::WA_AcceptTouchEvents);

    // 1. The components and the scene tree.
    FGLScene = std::make_unique<TGLScene>();
    BuildScene();
    FGLSceneViewer = new TGLSceneViewer(this);
    FGLSceneViewer->setObjectName(QStringLiteral("GLSceneViewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FGLSceneViewer);
    FGLSceneViewer->SetScene(FGLScene.get());
    FGLSceneViewer->SetCamera(FCamera);
    FGLSceneViewer->SetBackgroundColor(Qt::black);
    // The viewer's frames run the update cycle first; its scene changes ask for no frame.
    FGLSceneViewer->installEventFilter(this);
    FGLSceneViewer->setAttribute(Qt::WA_AcceptTouchEvents);
    connect(FGLSceneViewer, &TGLSceneViewer::AfterRender, this, &TGLSceneFrame::UpdateOriginArrows);
    FGLScene->OnChange = [this] { SceneChanged(); };
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    FUpdateTimer->setInterval(UpdateIntervalMs);
    connect(FUpdateTimer, &QTimer::timeout, this, &TGLSceneFrame::UpdateTimerTimer);

    // 3. The tool centre point reference: X and Y solid lines, Z hidden.
    TCPAxesReference->SetVisible(false);
    for (int axis = 0; axis < 3; ++axis) {
        TGLAxisInfo info = TCPAxesReference->GetAxisInfo(axis);
        info.Pattern = 0xFFFF;
        info.Visible = axis < 2;
        info.LineWidth = axis == 0 ? FTCPAxesReferenceXSize : axis == 1 ? FTCPAxesReferenceYSize : 1.5f;
        if (axis < 2)
            info.ColorMax = info.ColorMin = axis == 0 ? FTCPAxesReferenceXColor : FTCPAxesReferenceYColor;
        TCPAxesReference->SetAxisInfo(axis, info);
    }

    // 4. The tool path manager.
    FToolPathManager = std::make_unique<TToolPathManager>(this, ACNCManager);

    // 5. Fonts.
    TGLFont gridFont;
    gridFont.PointSize = 40;
    GridText->SetFont(gridFont);

    // 6. The operator message.
    TGLBaseSceneObject* root = FGLScene->Objects();
    TGLFont messageFont;
    messageFont.PointSize = 22;
    FUserMessageHud = AddHudText(root, "UserMessageHud", messageFont);
    FUserMessageHud->SetModulateColor(Yellow);

    // 7. The machine model manager builds under MachineRoot.
    FVMManager = std::make_unique<TVMManager>();
    FVMManager->LinkScene(this, MachineRoot);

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
    Grid->SetPosition(Grid->Position().x(), Grid->Position().y(), 0);
    FCamera->SetDepthOfView(1000000);
    FCamera->SetFocalLength(200);
    FCamera->SetSceneScale(1);
    AdjustNearPlaneBias();

    // 13. Nothing yet: the frame is hidden and the viewer has no rendering context.
    ApplyViewSettings();
}

TGLSceneFrame::~TGLSceneFrame() {
    FUpdateTimer->stop();
    // Gives the shown tool path back through SetToolPath(none), which frees it.
    FToolPathManager->Clear();
    FVMManager->LinkScene(nullptr, nullptr);
    FVMManager.reset();
    FToolPathManager.reset();
    FGLSceneViewer->removeEventFilter(this);
    FGLScene->OnChange = nullptr;
    // The viewer goes before the scene it draws.
    delete FGLSceneViewer;
    FGLSceneViewer = nullptr;
}

void TGLSceneFrame::BuildScene() {
    TGLBaseSceneObject* root = FGLScene->Objects();

    SceneBackground = AddNode<TGLHUDSprite>(root, "SceneBackground");

    World = AddNode<TGLDummyCube>(root, "World");
    CameraTarget = AddNode<TGLDummyCube>(World, "CameraTarget");
    CameraTarget->SetCubeSize(10);
    MachineRoot = AddNode<TGLDummyCube>(World, "MachineRoot");

    GridRoot = AddNode<TGLDummyCube>(World, "GridRoot");
    GridText = AddNode<TGLFlatText>(GridRoot, "GridText");
    GridText->SetText(QStringLiteral("Machine Boundaries"));
    GridText->SetAlignment(taLeftJustify);
    GridText->SetLayout(tlTop);
    GridText->SetTwoSided(true);
    GridExtents = AddNode<TGLLines>(GridRoot, "GridExtents");
    Grid = AddNode<TGLLines>(GridRoot, "Grid");
    Grid->SetPosition(0, 0, 0.1f);
    BuildGrid(Grid);

    ToolPathRoot = AddNode<TGLDummyCube>(World, "ToolPathRoot");
    ToolPathM = AddNode<TGLDummyCube>(ToolPathRoot, "ToolPathM");
    ToolPathS = AddNode<TGLDummyCube>(ToolPathM, "ToolPathS");
    Model = AddNode<TGLFreeForm>(ToolPathS, "Model");
    Model->SetVisible(false);

    MCSRoot = AddNode<TGLDummyCube>(ToolPathS, "MCSRoot");
    MCSOriginLines = AddNode<TGLLines>(MCSRoot, "MCSOriginLines");
    BuildOriginLines(MCSOriginLines);
    MCSOriginLines->SetVisible(false);
    MCSOriginArrows = AddNode<TGLDummyCube>(MCSRoot, "MCSOriginArrows");
    ArrowsStartPoint = AddNode<TGLSphere>(MCSOriginArrows, "ArrowsStartPoint");
    ArrowsStartPoint->SetRadius(1);
    {
        TGLMaterial m = ArrowsStartPoint->Material();
        m.FrontProperties.Diffuse = Yellow;
        m.FrontProperties.Emission = Yellow;
        ArrowsStartPoint->SetMaterial(m);
    }
    ArrowLineX = AddNode<TGLArrowLine>(MCSOriginArrows, "ArrowLineX");
    BuildOriginArrow(ArrowLineX, 0, Red);
    ArrowLineY = AddNode<TGLArrowLine>(MCSOriginArrows, "ArrowLineY");
    BuildOriginArrow(ArrowLineY, 1, DarkGreen);
    ArrowLineZ = AddNode<TGLArrowLine>(MCSOriginArrows, "ArrowLineZ");
    BuildOriginArrow(ArrowLineZ, 2, Blue);

    WCSRoot = AddNode<TGLDummyCube>(ToolPathS, "WCSRoot");
    WCSOriginDisk = AddNode<TGLDisk>(WCSRoot, "WCSOriginDisk");
    WCSOriginDisk->SetOuterRadius(2.5f);
    WCSOriginDisk->SetSlices(32);
    WCSOriginDisk->SetStartAngle(0);
    WCSOriginDisk->SetSweepAngle(360);
    {
        TGLMaterial m = WCSOriginDisk->Material();
        m.FaceCulling = fcNoCull;
        m.Texture = WorkOriginTexture();
        WCSOriginDisk->SetMaterial(m);
    }
    WCSOriginLines = AddNode<TGLLines>(WCSOriginDisk, "WCSOriginLines");
    BuildOriginLines(WCSOriginLines);

    WorkExtentsRoot = AddNode<TGLDummyCube>(ToolPathS, "WorkExtentsRoot");
    WorkExtentsCube = AddNode<TGLCube>(WorkExtentsRoot, "WorkExtentsCube");
    WorkExtentsCube->SetCubeSize(2, 2, 2);
    WorkExtentsCube->SetVisible(false);
    {
        TGLMaterial m = WorkExtentsCube->Material();
        m.BlendingMode = bmTransparency;
        m.FrontProperties.Ambient = TGLColor{0.427f, 0.565f, 0.8f, 0.421f};
        m.FrontProperties.Diffuse = TGLColor{0.8f, 0.8f, 0.8f, 0.563f};
        m.FrontProperties.Emission.A = 0.548f;
        m.FrontProperties.Specular.A = 0.54f;
        WorkExtentsCube->SetMaterial(m);
    }

    RotaryGuideRoot = AddNode<TGLDummyCube>(ToolPathS, "RotaryGuideRoot");
    RotaryGuideM = AddNode<TGLDummyCube>(RotaryGuideRoot, "RotaryGuideM");
    RotaryGuideMA = AddNode<TGLFreeForm>(RotaryGuideM, "RotaryGuideMA");
    RotaryGuideMB = AddNode<TGLFreeForm>(RotaryGuideM, "RotaryGuideMB");
    RotaryGuideMC = AddNode<TGLFreeForm>(RotaryGuideM, "RotaryGuideMC");
    RotaryGuideS = AddNode<TGLDummyCube>(RotaryGuideM, "RotaryGuideS");
    RotaryGuideSA = AddNode<TGLFreeForm>(RotaryGuideS, "RotaryGuideSA");
    RotaryGuideSB = AddNode<TGLFreeForm>(RotaryGuideS, "RotaryGuideSB");
    RotaryGuideSC = AddNode<TGLFreeForm>(RotaryGuideS, "RotaryGuideSC");

    JointsRoot = AddNode<TGLDummyCube>(World, "JointsRoot");
    JointsLimits = AddNode<TGLLines>(JointsRoot, "JointsLimits");
    JointsLimits->SetMode(lmSegments);
    JointsLimitsEdges = AddNode<TGLLines>(JointsRoot, "JointsLimitsEdges");
    JointsLimitsEdges->SetMode(lmSegments);

    ScanRoot = AddNode<TGLDummyCube>(World, "ScanRoot");
    ScanMesh = AddNode<TGLFreeForm>(ScanRoot, "ScanMesh");
    ScanMesh->SetVisible(false);
    {
        // The scan mesh's "Phong" material, lit per fragment with its highlight. Seen from
        // both sides: a scanned surface is open and is looked at from below as well.
        TGLMaterial m = ScanMesh->Material();
        m.FaceCulling = fcNoCull;
        m.FrontProperties.Shininess = 20;
        m.BackProperties.Shininess = 20;
        m.FrontProperties.Emission = TGLColor{0.086f, 0.078f, 0.086f, 1};
        m.FrontProperties.Specular = TGLColor{0.133f, 0.157f, 0.141f, 1};
        ScanMesh->SetMaterial(m);
    }
    ScanPoints = AddNode<TGLPoints>(ScanRoot, "ScanPoints");
    ScanPoints->SetStyle(psRound);
    ScanPoints->SetDepthWrite(true);
    ScanArea = AddNode<TGLLines>(ScanRoot, "ScanArea");
    ScanArea->SetMode(lmSegments);

    ToolRoot = AddNode<TGLDummyCube>(World, "ToolRoot");
    ToolM = AddNode<TGLDummyCube>(ToolRoot, "ToolM");
    ToolS = AddNode<TGLDummyCube>(ToolM, "ToolS");
    const struct {
        TGLDummyCube** Field;
        const char* Name;
    } tools[] = {
        {&ToolGeneric, "ToolGeneric"},
        {&ToolFlatEndMill, "ToolFlatEndMill"},
        {&ToolBallNoseEndMill, "ToolBallNoseEndMill"},
        {&ToolDrill, "ToolDrill"},
        {&ToolProbe, "ToolProbe"},
        {&ToolSaw, "ToolSaw"},
        {&ToolLathe, "ToolLathe"},
        {&ToolPlasma, "ToolPlasma"},
        {&ToolScanAnalog, "ToolScanAnalog"},
        {&ToolDragKnife, "ToolDragKnife"},
        {&ToolLaser, "ToolLaser"},
        {&ToolWaterjet, "ToolWaterjet"},
    };
    for (const auto& tool : tools) {
        *tool.Field = AddNode<TGLDummyCube>(ToolS, tool.Name);
        (*tool.Field)->SetVisible(tool.Field == &ToolScanAnalog);
    }
    ToolScanAnalogModel = AddNode<TGLFreeForm>(ToolScanAnalog, "ToolScanAnalogModel");
    ToolScanAnalogModel->SetVisible(false);
    TCPAxesReference = AddNode<TGLDummyCube>(ToolS, "TCPAxesReference");
    BuildToolShapes();

    Lights = AddNode<TGLDummyCube>(root, "Lights");
    Lights->SetVisible(false);
    LightBackUp = AddNode<TGLLightSource>(Lights, "LightBackUp");
    LightBackUp->SetPosition(0, 3000, 10000);
    LightBackDown = AddNode<TGLLightSource>(Lights, "LightBackDown");
    LightBackDown->SetPosition(0, 3000, -10000);
    LightBackDown->SetShining(false);

    FCamera = AddNode<TGLCamera>(root, "Camera");
    FCamera->SetTargetObject(CameraTarget);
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
    FCamera->SetNearPlaneBias(FCamera->DistanceToTarget() / 1000.0f);
}

void TGLSceneFrame::BeginUpdate() {
    FGLScene->BeginUpdate();
    ++FUpdateCount;
}

void TGLSceneFrame::EndUpdate() {
    if (FUpdateCount <= 0)
        return;
    --FUpdateCount;
    if (FUpdateCount == 0)
        ApplyViewSettings();
    FGLScene->EndUpdate();
}

void TGLSceneFrame::SetToolPath(std::unique_ptr<TToolPathLines> Value) {
    if (!IsMainThread()) {
        // The caller waits for the swap, so the path it hands over stays its own until then.
        RunOnMainThread([this, &Value] { SetToolPath(std::move(Value)); });
        return;
    }
    BeginUpdate();
    try {
        if (FToolPath) {
            std::unique_ptr<TGLBaseSceneObject> old = ToolPathS->RemoveChild(FToolPath);
            FToolPath = nullptr;
            old.reset();
        }
        if (Value) {
            auto node = std::make_unique<TGLToolPath>(std::move(Value));
            FToolPath = node.get();
            ToolPathS->InsertChild(0, std::move(node));
            // The leaves go to the GPU once, now, on the main thread.
            FGLSceneViewer->PrepareBuffers(FToolPath);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TGLSceneFrame::ZoomToFit(TGLZoomMode Mode) {
    // The origin markers keep their apparent size.
    const float s0 = OriginMarkersScale();
    const float d0 = FCamera->DistanceToTarget();
    ZoomToFitObjects([this] { AdjustNearPlaneBias(); }, FCamera, FGLSceneViewer->width(),
                     FGLSceneViewer->height(), World, Mode);
    if (d0 > 0)
        SetOriginMarkersScale(s0 * FCamera->DistanceToTarget() / d0);
    UpdateOriginArrows();
}

// ---- models ----

void TGLSceneFrame::Clear() {
    ClearModel();
}

void TGLSceneFrame::ClearModel() {
    FModelAvailable = false;
    FModelTransparency = 0;
    Model->SetVisible(false);
    Model->Clear();
    FGLScene->StructureChanged();
}

bool TGLSceneFrame::ModelVisible() const {
    return FModelAvailable && Model->Visible();
}

void TGLSceneFrame::LoadModel(const QString& FileName) {
    BeginUpdate();
    try {
        ClearModel();
        FModelTransparency = 100;
        try {
            if (LoadMeshFile(*Model, FileName)) {
                ApplyModelMaterial();
                Model->SetVisible(true);
                FModelAvailable = true;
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
    EndUpdate();
}

void TGLSceneFrame::LoadMachine(const QString& FileName) {
    FVMManager->LoadMachine(FileName);
}

bool TGLSceneFrame::MachineAvailable() const {
    return FVMManager && FVMManager->MachineAvailable();
}

void TGLSceneFrame::ClearScanAnalogModel() {
    FScanAnalogModelAvailable = false;
    ToolScanAnalogModel->SetVisible(false);
    ToolScanAnalogModel->Clear();
    // Its edges follow the emptied mesh.
    if (auto* sharp = dynamic_cast<TGLFreeFormSharpEdges*>(ToolScanAnalogModel))
        sharp->UpdateEdges();
    FGLScene->StructureChanged();
}

void TGLSceneFrame::LoadScanAnalogModel(const QString& FileName) {
    ClearScanAnalogModel();
    if (!QFileInfo::exists(FileName))
        return;
    try {
        // A fresh mesh with its sharp edges shown takes the place of the old one.
        auto mesh = std::make_unique<TGLFreeFormSharpEdges>(QStringLiteral("ToolScanAnalogModel"));
        TGLFreeFormSharpEdges* probe = mesh.get();
        probe->SetEdgesVisible(true);
        ToolScanAnalog->DeleteChild(ToolScanAnalogModel);
        ToolScanAnalogModel = nullptr;
        ToolScanAnalogModel = static_cast<TGLFreeForm*>(ToolScanAnalog->AddChild(std::move(mesh)));
        QString error;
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
        if (!ToolScanAnalogModel)
            ToolScanAnalogModel = AddNode<TGLFreeForm>(ToolScanAnalog, "ToolScanAnalogModel");
        ClearScanAnalogModel();
    }
}

// ---- settings ----

bool TGLSceneFrame::CanApplyViewSettings() const {
    return FGLSceneViewer && FGLSceneViewer->isValid() && isVisible();
}

void TGLSceneFrame::ApplyViewSettings() {
    if (!CanApplyViewSettings())
        return;
    ++FApplyViewSettingsCount;
    FGLScene->BeginUpdate();
    try {
        MCSOriginArrows->SetVisible(FMCSOriginVisible);
        MCSOriginLines->SetVisible(false);
        WCSOriginDisk->SetVisible(FWCSOriginVisible);

        const QColor background = ColorToQColor(FBackgroundColor, 255);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, background);
        setPalette(pal);
        FGLSceneViewer->SetBackgroundColor(background);
        FGLSceneViewer->SetFogColor(background);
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
        UpdatePositions(true);
        ApplyModelMaterial();
        if (FModelAvailable && FKinematicsInfo.Model <= gskm_TiltingHeadAB)
            Model->SetPosition(float(FModelOriginX), float(FModelOriginY), float(FModelOriginZ));
    } catch (...) {
        qCWarning(lcView3D).noquote() << "3D view: applying the settings raised:" << CurrentExceptionText();
    }
    FGLScene->EndUpdate();
}

void TGLSceneFrame::UpdateOriginArrows() {
    if (FOriginArrows)
        FOriginArrows->UpdateAll();
}

int TGLSceneFrame::MachineTransparency() const {
    return FVMManager->MachineTransparency();
}

void TGLSceneFrame::SetMachineTransparency(int Value) {
    if (FVMManager->MachineTransparency() == Value)
        return;
    BeginUpdate();
    FVMManager->SetMachineTransparency(Value);
    EndUpdate();
}

void TGLSceneFrame::SetKinematicsInfo(const TGLSceneKinematicsInfo& Value) {
    BeginUpdate();
    try {
        FKinematicsInfo = Value;
        FVMManager->SetKinematicsInfo(Value);
    } catch (...) {
        qCWarning(lcView3D).noquote()
            << "3D view: the machine's kinematics raised:" << CurrentExceptionText();
    }
    EndUpdate();
}

// clang-format off
void TGLSceneFrame::SetAxisTextColor(TColor Value) { SetProperty(FAxisTextColor, Value); }
void TGLSceneFrame::SetBackgroundColor(TColor Value) { SetProperty(FBackgroundColor, Value); }
void TGLSceneFrame::SetBackgroundImageFileName(const QString& Value) { SetProperty(FBackgroundImageFileName, Value); }
void TGLSceneFrame::SetGridColor(TColor Value) { SetProperty(FGridColor, Value); }
void TGLSceneFrame::SetGridSize(double Value) { SetProperty(FGridSize, Value); }
void TGLSceneFrame::SetGridZPosition(double Value) { SetProperty(FGridZPosition, Value); }
void TGLSceneFrame::SetJointsLimitsColor(TColor Value) { SetProperty(FJointsLimitsColor, Value); }
void TGLSceneFrame::SetMCSOriginVisible(bool Value) { SetProperty(FMCSOriginVisible, Value); }
void TGLSceneFrame::SetModelOriginX(double Value) { SetProperty(FModelOriginX, Value); }
void TGLSceneFrame::SetModelOriginY(double Value) { SetProperty(FModelOriginY, Value); }
void TGLSceneFrame::SetModelOriginZ(double Value) { SetProperty(FModelOriginZ, Value); }
void TGLSceneFrame::SetToolColor(TColor Value) { SetProperty(FToolColor, Value); }
void TGLSceneFrame::SetToolTipColor(TColor Value) { SetProperty(FToolTipColor, Value); }
void TGLSceneFrame::SetToolTipSize(int32_t Value) { SetProperty(FToolTipSize, Value); }
void TGLSceneFrame::SetWCSOriginVisible(bool Value) { SetProperty(FWCSOriginVisible, Value); }
void TGLSceneFrame::SetXMaxLimit(double Value) { SetProperty(FXMaxLimit, Value); }
void TGLSceneFrame::SetXMinLimit(double Value) { SetProperty(FXMinLimit, Value); }
void TGLSceneFrame::SetYMaxLimit(double Value) { SetProperty(FYMaxLimit, Value); }
void TGLSceneFrame::SetYMinLimit(double Value) { SetProperty(FYMinLimit, Value); }
void TGLSceneFrame::SetZMaxLimit(double Value) { SetProperty(FZMaxLimit, Value); }
void TGLSceneFrame::SetZMinLimit(double Value) { SetProperty(FZMinLimit, Value); }
// clang-format on

// ---- positions and the update cycle ----

void TGLSceneFrame::UpdatePositions(bool ForceUpdate) {
    try {
        TGLSceneAxesPositions positions;
        TGLSceneToolInfo toolInfo;
        if (FOnUpdatePositionsAndToolInfo)
            FOnUpdatePositionsAndToolInfo(this, positions, toolInfo);
        if (!ForceUpdate && positions.IsEqualTo(FPositions) && toolInfo.IsEqualTo(FToolInfo))
            return;
        FOnUpdatePositionsAndToolInfoDone = int32_t(uint32_t(FOnUpdatePositionsAndToolInfoDone) + 1u);
        FPositions = positions;
        FToolInfo = toolInfo;

        FGLScene->BeginUpdate();
        try {
            const QVector4D origin(float(positions.OX), float(positions.OY), float(positions.OZ), 0);
            if (origin != FVOriginDisk) {
                FVOriginDisk = origin;
                WCSOriginDisk->PlaceAtAbsoluteVector(origin.toVector3D());
            }
            // The kinematics model moves the tool, the work side and the machine; the
            // rotary guides and the grid's travel follow.
            PlaceByKinematics(positions);
            FollowRotaryGuides();
            PlaceGridTravel(positions);
        } catch (...) {
            qCWarning(lcView3D).noquote() << "3D view: placing the scene raised:" << CurrentExceptionText();
        }
        FGLScene->EndUpdate();
        SceneChanged();
    } catch (...) {
        qCWarning(lcView3D).noquote() << "3D view: the position update raised:" << CurrentExceptionText();
    }
}

void TGLSceneFrame::UpdateTimerTimer() {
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
        BeginUpdate();
        EndUpdate();
    }
}

void TGLSceneFrame::SceneChanged() {
    if (!FInFrameCycle && FGLSceneViewer)
        FGLSceneViewer->update();
}

void TGLSceneFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FNeedResizingActions = true;
    FNeedResizingElapsedTime = uint32_t(MonotonicMilliseconds() + ResizingDelayMs);
}

bool TGLSceneFrame::eventFilter(QObject* Watched, QEvent* Event) {
    // The viewer's own wheel, mouse and finger events drive the camera.
    if (Watched == FGLSceneViewer && NavigationEvent(Event))
        return true;
    if (Watched == FGLSceneViewer && Event->type() == QEvent::Paint && !FInFrameCycle) {
        // Before the frame is drawn, outside the GL calls: what the cycle changes goes into
        // this very frame, so it must not ask for another one.
        FInFrameCycle = true;
        try {
            UpdateTimerTimer();
        } catch (...) {
            qCWarning(lcView3D).noquote() << "3D view: the update cycle raised:" << CurrentExceptionText();
        }
        FInFrameCycle = false;
    }
    return QWidget::eventFilter(Watched, Event);
}
