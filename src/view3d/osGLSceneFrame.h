#pragma once
// The program's single 3D view: one scene drawn by one viewer, with the machine model, the
// work-piece model, the compiled program's tool path, the tool, the origins and the
// overlays. The frame owns the scene, the tool path manager and the machine model manager,
// and hands both managers its IGLScene, through which they batch their changes and deliver
// the finished tool path.
//
// Everything here runs on the main thread except SetToolPath, which hands itself over.
// Settings changed while the view is hidden (or has no rendering context yet) are stored
// and applied at the next outermost EndUpdate or delayed resize once it is shown.

#include "osGLSceneTypes.h"
#include "osIGLScene.h"
#include "osSysUtils.h"

#include <QPointF>
#include <QString>
#include <QVector3D>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class ICNCManager;
class QCursor;
class QTimer;
class QTouchEvent;
class TGLArrowLine;
class TGLBaseSceneObject;
class TGLCamera;
class TGLDisk;
class TGLDummyCube;
class TGLFlatText;
class TGLFreeForm;
class TGLHUDSprite;
class TGLHUDText;
class TGLLightSource;
class TGLLines;
class TGLOriginArrows;
class TGLPoints;
class TGLScene;
class TGLSceneViewer;
class TGLSphere;
class TGLCube;
class TGLCylinder;
class TGLToolPath;
class TToolPathLines;
class TToolPathManager;
class TVMManager;

class TGLSceneFrame : public QWidget, public IGLScene {
    Q_OBJECT
public:
    // Interval of UpdateTimer, and the delay of the re-application after a resize.
    static constexpr int UpdateIntervalMs = 50;
    static constexpr int ResizingDelayMs = 50;

    // ACNCManager gives the tool path manager the program and board settings (none: plain
    // paths, as in tests). The frame starts hidden with UpdateTimer off.
    explicit TGLSceneFrame(ICNCManager* ACNCManager = nullptr, QWidget* AParent = nullptr);
    ~TGLSceneFrame() override;

    // ---- IGLScene ----
    void AdjustNearPlaneBias() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void SetToolPath(std::unique_ptr<TToolPathLines> Value) override;
    void ZoomToFit(TGLZoomMode Mode) override;

    // ---- models ----
    // The same as ClearModel.
    void Clear();
    void ClearModel();
    // The work-piece mesh (STL) into Model; a file that is missing or cannot be read
    // leaves the model empty, hidden and unavailable, silently.
    void LoadModel(const QString& FileName);
    // The machine model file ("vm.xml") through the machine model manager.
    void LoadMachine(const QString& FileName);
    // The analog scan probe's mesh into ToolScanAnalog; a missing file leaves it empty.
    void LoadScanAnalogModel(const QString& FileName);

    // Asks the host for positions and tool and moves the scene when forced or changed.
    void UpdatePositions(bool ForceUpdate);

    // ---- read-only state ----
    TToolPathManager* ToolPathManager() const { return FToolPathManager.get(); }
    TVMManager* VMManager() const { return FVMManager.get(); }
    // The shown tool path's scene object (none when no path is shown).
    TGLToolPath* ToolPath() const { return FToolPath; }
    bool ModelAvailable() const { return FModelAvailable; }
    bool ModelVisible() const;
    int ModelTransparency() const { return FModelTransparency; }
    bool ScanAnalogModelAvailable() const { return FScanAnalogModelAvailable; }
    bool MachineAvailable() const;
    // Position updates applied since creation (wraps like any 32-bit counter).
    int32_t OnUpdatePositionsAndToolInfoDone() const { return FOnUpdatePositionsAndToolInfoDone; }
    const TGLSceneAxesPositions& Positions() const { return FPositions; }
    const TGLSceneToolInfo& ToolInfo() const { return FToolInfo; }
    int UpdateCount() const { return FUpdateCount; }
    // How often the settings were re-applied to the scene (diagnostics and tests).
    int64_t ApplyViewSettingsCount() const { return FApplyViewSettingsCount; }

    const TGLSceneUpdatePositionsAndToolInfoEvent& OnUpdatePositionsAndToolInfo() const {
        return FOnUpdatePositionsAndToolInfo;
    }
    void SetOnUpdatePositionsAndToolInfo(TGLSceneUpdatePositionsAndToolInfoEvent Value) {
        FOnUpdatePositionsAndToolInfo = std::move(Value);
    }

    // ---- appearance (each stores a changed value inside a batch) ----
    TGLAntiAliasing AntiAliasing() const;
    void SetAntiAliasing(TGLAntiAliasing Value);
    TColor AxisTextColor() const { return FAxisTextColor; }
    void SetAxisTextColor(TColor Value);
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor Value);
    const QString& BackgroundImageFileName() const { return FBackgroundImageFileName; }
    void SetBackgroundImageFileName(const QString& Value);
    TColor GridColor() const { return FGridColor; }
    void SetGridColor(TColor Value);
    double GridSize() const { return FGridSize; }
    void SetGridSize(double Value);
    double GridZPosition() const { return FGridZPosition; }
    void SetGridZPosition(double Value);
    // The machine model's opacity in percent (the machine manager keeps it).
    int MachineTransparency() const;
    void SetMachineTransparency(int Value);
    TColor JointsLimitsColor() const { return FJointsLimitsColor; }
    void SetJointsLimitsColor(TColor Value);
    const TGLSceneKinematicsInfo& KinematicsInfo() const { return FKinematicsInfo; }
    void SetKinematicsInfo(const TGLSceneKinematicsInfo& Value);
    bool MCSOriginVisible() const { return FMCSOriginVisible; }
    void SetMCSOriginVisible(bool Value);
    TColor ModelColor() const { return FModelColor; }
    void SetModelColor(TColor Value);
    double ModelOriginX() const { return FModelOriginX; }
    double ModelOriginY() const { return FModelOriginY; }
    double ModelOriginZ() const { return FModelOriginZ; }
    void SetModelOriginX(double Value);
    void SetModelOriginY(double Value);
    void SetModelOriginZ(double Value);
    TGSceneNuanceMode NuanceMode() const { return FNuanceMode; }
    void SetNuanceMode(TGSceneNuanceMode Value);
    TColor TCPAxesReferenceXColor() const { return FTCPAxesReferenceXColor; }
    void SetTCPAxesReferenceXColor(TColor Value);
    float TCPAxesReferenceXSize() const { return FTCPAxesReferenceXSize; }
    void SetTCPAxesReferenceXSize(float Value);
    TColor TCPAxesReferenceYColor() const { return FTCPAxesReferenceYColor; }
    void SetTCPAxesReferenceYColor(TColor Value);
    float TCPAxesReferenceYSize() const { return FTCPAxesReferenceYSize; }
    void SetTCPAxesReferenceYSize(float Value);
    TColor ToolColor() const { return FToolColor; }
    void SetToolColor(TColor Value);
    TColor ToolTipColor() const { return FToolTipColor; }
    void SetToolTipColor(TColor Value);
    int32_t ToolTipSize() const { return FToolTipSize; }
    void SetToolTipSize(int32_t Value);
    TColor UserMessageTextColor() const { return FUserMessageTextColor; }
    void SetUserMessageTextColor(TColor Value);
    bool WCSOriginVisible() const { return FWCSOriginVisible; }
    void SetWCSOriginVisible(bool Value);
    double XMaxLimit() const { return FXMaxLimit; }
    double XMinLimit() const { return FXMinLimit; }
    double YMaxLimit() const { return FYMaxLimit; }
    double YMinLimit() const { return FYMinLimit; }
    double ZMaxLimit() const { return FZMaxLimit; }
    double ZMinLimit() const { return FZMinLimit; }
    void SetXMaxLimit(double Value);
    void SetXMinLimit(double Value);
    void SetYMaxLimit(double Value);
    void SetYMinLimit(double Value);
    void SetZMaxLimit(double Value);
    void SetZMinLimit(double Value);

    // ---- tool shapes and kinematics placement ----
    // Opacity of the tool in percent; a value outside 0..100 is ignored.
    int32_t ToolTransparency() const { return FToolTransparency; }
    void SetToolTransparency(int32_t Value);
    bool ToolVisible() const { return FToolVisible; }
    void SetToolVisible(bool Value);
    bool TCPAxesReferenceVisible() const { return FTCPAxesReferenceVisible; }
    void SetTCPAxesReferenceVisible(bool Value);
    bool RotaryGuideAVisible() const { return FRotaryGuideAVisible; }
    bool RotaryGuideBVisible() const { return FRotaryGuideBVisible; }
    bool RotaryGuideCVisible() const { return FRotaryGuideCVisible; }
    void SetRotaryGuideAVisible(bool Value);
    void SetRotaryGuideBVisible(bool Value);
    void SetRotaryGuideCVisible(bool Value);
    // The rotary guides' model was loaded at construction (fixed for the frame's life).
    bool RotaryGuideAAvailable() const { return FRotaryGuideAAvailable; }
    bool RotaryGuideBAvailable() const { return FRotaryGuideBAvailable; }
    bool RotaryGuideCAvailable() const { return FRotaryGuideCAvailable; }
    // The resource the rotary guides are read from.
    static QString RotaryGuideResource();
    // Test only: frames created afterwards read their guides from FileName (empty: the
    // shipped model again).
    static void SetRotaryGuideResourceForTests(const QString& FileName);

    // The tool's parts (children of the tool groups) and tip points.
    TGLCylinder* ToolGenericNeedle = nullptr;
    TGLCylinder* ToolGenericBarrel = nullptr;
    TGLPoints* ToolGenericTip = nullptr;
    TGLCylinder* ToolFlatEndMillBody = nullptr;
    TGLPoints* ToolFlatEndMillTip = nullptr;
    TGLSphere* ToolBallNoseEndMillHead = nullptr;
    TGLCylinder* ToolBallNoseEndMillBody = nullptr;
    TGLPoints* ToolBallNoseEndMillTip = nullptr;
    TGLCylinder* ToolDrillNeedle = nullptr;
    TGLCylinder* ToolDrillBarrel = nullptr;
    TGLPoints* ToolDrillTip = nullptr;
    TGLSphere* ToolProbeStylusBall = nullptr;
    TGLCylinder* ToolProbeStylusStem = nullptr;
    TGLCylinder* ToolProbeStylusCup = nullptr;
    TGLCylinder* ToolProbeBarrel = nullptr;
    TGLCylinder* ToolProbeBody = nullptr;
    TGLPoints* ToolProbeTip = nullptr;
    TGLCylinder* ToolSawShaft = nullptr;
    TGLCylinder* ToolSawDisk = nullptr;
    TGLPoints* ToolSawTip = nullptr;
    TGLCylinder* ToolPlasmaBarrel = nullptr;
    TGLCylinder* ToolPlasmaNeedleHead = nullptr;
    TGLCylinder* ToolPlasmaNeedleBody = nullptr;
    TGLCylinder* ToolPlasmaNeedle = nullptr;
    TGLPoints* ToolPlasmaTip = nullptr;
    TGLLines* ToolScanAnalogBeam = nullptr;
    TGLPoints* ToolScanAnalogTip = nullptr;
    // ---- camera and navigation ----
    // The camera and target positions as a saved view (always active).
    TGLSceneCameraViewInfo GetCameraViewInfo() const;
    // Puts camera and target back; the origin markers keep their apparent size. An
    // inactive view changes nothing.
    void SetCameraViewInfo(const TGLSceneCameraViewInfo& Info);
    TGLSceneViewMode ViewMode() const { return FViewMode; }
    void SetViewMode(TGLSceneViewMode Value);
    // While on, the camera target rides the tool tip and the mouse pan is off.
    bool FollowTool() const { return FFollowTool; }
    void SetFollowTool(bool Value);
    // The uniform scaling of the three origin markers.
    float OriginMarkersScale() const;
    // Wheel zoom: each notch of 120 brings the camera closer by 1.3 (1.1 with Shift).
    void GLSceneMouseWheel(Qt::KeyboardModifiers Keys, int WheelDelta, bool& Handled);
    // The viewer's mouse, in viewer pixels from its top-left corner; Buttons are those held
    // after the event.
    void GLSceneViewerMouseDown(Qt::MouseButton Button, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Keys,
                                int X, int Y);
    void GLSceneViewerMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Keys, int X, int Y);
    void GLSceneViewerMouseUp(Qt::MouseButton Button, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Keys,
                              int X, int Y);
    // Two-finger gestures: Begin starts one at Centroid; then each step zooms by the change of
    // the fingers' Distance and pans by the motion of their Centroid.
    void GLSceneViewerGestureBegin(const QPointF& Centroid);
    void GLSceneViewerGestureZoom(double Distance);
    void GLSceneViewerGesturePan(const QPointF& Centroid);
    // The nearest visible mesh under the viewer pixel (X, Y), none on empty space.
    TGLBaseSceneObject* PickObject(int X, int Y) const;
    // The pan (1) and orbit (2) cursors; unset, the default cursor serves.
    std::function<QCursor(int)> ScreenCursor;

    // ---- overlays and appearance ----
    int32_t GridTransparency() const { return FGridTransparency; }
    void SetGridTransparency(int32_t Value);
    bool GridVisible() const { return FGridVisible; }
    void SetGridVisible(bool Value);
    bool JointsLimitsVisible() const { return FJointsLimitsVisible; }
    void SetJointsLimitsVisible(bool Value);
    bool MachineVisible() const;
    void SetMachineVisible(bool Value);
    void SetModelTransparency(int32_t Value);
    void SetModelVisible(bool Value);
    TGLOriginArrowsMode OriginArrowsMode() const;
    void SetOriginArrowsMode(TGLOriginArrowsMode Value);
    double OriginArrowsOffsetX() const;
    double OriginArrowsOffsetY() const;
    void SetOriginArrowsOffsetX(double Value);
    void SetOriginArrowsOffsetY(double Value);
    const QString& UserMessage() const { return FUserMessage; }
    void SetUserMessage(const QString& Value);
    TGLHUDText* UserMessageHud() const { return FUserMessageHud; }
    bool WorkExtentsAvailable() const;
    bool WorkExtentsVisible() const { return FWorkExtentsVisible; }
    void SetWorkExtentsVisible(bool Value);
    double WorkExtentsMaxX() const { return FWorkExtentsMaxX; }
    double WorkExtentsMaxY() const { return FWorkExtentsMaxY; }
    double WorkExtentsMaxZ() const { return FWorkExtentsMaxZ; }
    double WorkExtentsMinX() const { return FWorkExtentsMinX; }
    double WorkExtentsMinY() const { return FWorkExtentsMinY; }
    double WorkExtentsMinZ() const { return FWorkExtentsMinZ; }
    void SetWorkExtentsMaxX(double Value);
    void SetWorkExtentsMaxY(double Value);
    void SetWorkExtentsMaxZ(double Value);
    void SetWorkExtentsMinX(double Value);
    void SetWorkExtentsMinY(double Value);
    void SetWorkExtentsMinZ(double Value);
    // The width (X), height (Y) and depth (Z) labels of the work extents.
    TGLHUDText* WorkExtentsHudTextWidth() const { return FWorkExtentsHudTextWidth; }
    TGLHUDText* WorkExtentsHudTextHeight() const { return FWorkExtentsHudTextHeight; }
    TGLHUDText* WorkExtentsHudTextDepth() const { return FWorkExtentsHudTextDepth; }
    // Times the background picture was read from its file.
    int BackgroundImageLoadCount() const { return FBackgroundImageLoadCount; }

    // ---- components and the scene tree ----
    TGLSceneViewer* GLSceneViewer() const { return FGLSceneViewer; }
    TGLScene* GLScene() const { return FGLScene.get(); }
    TGLCamera* Camera() const { return FCamera; }
    QTimer* UpdateTimer() const { return FUpdateTimer; }
    TGLOriginArrows* OriginArrows() const { return FOriginArrows; }
    // The first node of that name in the scene (the tree's published names).
    TGLBaseSceneObject* FindObject(const QString& Name) const;

    TGLHUDSprite* SceneBackground = nullptr;
    TGLDummyCube* World = nullptr;
    TGLDummyCube* CameraTarget = nullptr;
    TGLDummyCube* MachineRoot = nullptr;
    TGLDummyCube* GridRoot = nullptr;
    TGLFlatText* GridText = nullptr;
    TGLLines* GridExtents = nullptr;
    TGLLines* Grid = nullptr;
    TGLDummyCube* ToolPathRoot = nullptr;
    TGLDummyCube* ToolPathM = nullptr;
    TGLDummyCube* ToolPathS = nullptr;
    TGLFreeForm* Model = nullptr;
    TGLDummyCube* MCSRoot = nullptr;
    TGLLines* MCSOriginLines = nullptr;
    TGLDummyCube* MCSOriginArrows = nullptr;
    TGLSphere* ArrowsStartPoint = nullptr;
    TGLArrowLine* ArrowLineX = nullptr;
    TGLArrowLine* ArrowLineY = nullptr;
    TGLArrowLine* ArrowLineZ = nullptr;
    TGLDummyCube* WCSRoot = nullptr;
    TGLDisk* WCSOriginDisk = nullptr;
    TGLLines* WCSOriginLines = nullptr;
    TGLDummyCube* WorkExtentsRoot = nullptr;
    TGLCube* WorkExtentsCube = nullptr;
    TGLDummyCube* RotaryGuideRoot = nullptr;
    TGLDummyCube* RotaryGuideM = nullptr;
    TGLFreeForm* RotaryGuideMA = nullptr;
    TGLFreeForm* RotaryGuideMB = nullptr;
    TGLFreeForm* RotaryGuideMC = nullptr;
    TGLDummyCube* RotaryGuideS = nullptr;
    TGLFreeForm* RotaryGuideSA = nullptr;
    TGLFreeForm* RotaryGuideSB = nullptr;
    TGLFreeForm* RotaryGuideSC = nullptr;
    TGLDummyCube* JointsRoot = nullptr;
    TGLLines* JointsLimits = nullptr;
    TGLLines* JointsLimitsEdges = nullptr;
    TGLDummyCube* ScanRoot = nullptr;
    TGLFreeForm* ScanMesh = nullptr;
    TGLPoints* ScanPoints = nullptr;
    TGLLines* ScanArea = nullptr;
    TGLDummyCube* ToolRoot = nullptr;
    TGLDummyCube* ToolM = nullptr;
    TGLDummyCube* ToolS = nullptr;
    TGLDummyCube* ToolGeneric = nullptr;
    TGLDummyCube* ToolFlatEndMill = nullptr;
    TGLDummyCube* ToolBallNoseEndMill = nullptr;
    TGLDummyCube* ToolDrill = nullptr;
    TGLDummyCube* ToolProbe = nullptr;
    TGLDummyCube* ToolSaw = nullptr;
    TGLDummyCube* ToolLathe = nullptr;
    TGLDummyCube* ToolPlasma = nullptr;
    TGLDummyCube* ToolScanAnalog = nullptr;
    TGLFreeForm* ToolScanAnalogModel = nullptr;
    TGLDummyCube* ToolDragKnife = nullptr;
    TGLDummyCube* ToolLaser = nullptr;
    TGLDummyCube* ToolWaterjet = nullptr;
    TGLDummyCube* TCPAxesReference = nullptr;
    TGLDummyCube* Lights = nullptr;
    TGLLightSource* LightBackUp = nullptr;
    TGLLightSource* LightBackDown = nullptr;

public slots:
    // The update cycle: every UpdateTimer tick, and before every frame of the viewer.
    void UpdateTimerTimer();

protected:
    // Resizing: the settings are re-applied once, ResizingDelayMs after the last resize.
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildScene();
    void ApplyViewSettings();
    void UpdateOriginArrows();
    void LoadRotaryGuides();
    void ApplyModelMaterial();
    void UpdateWorkExtentsLabels();
    // Camera and navigation.
    void ResetCamera(const QVector3D& Position);
    void SetOriginMarkersScale(float Value);
    void PanCamera(int DX, int DY);
    bool NavigationEvent(QEvent* Event);
    bool TouchEvent(QTouchEvent* Event);
    void SetViewerCursor(int Cursor);
    // Overlays, in the order the settings apply them.
    void ApplyBackgroundImage();
    void ApplyWorkExtentsBox();
    void ApplyGrid();
    void ApplyJointsLimits();

    void ClearScanAnalogModel();
    // The scene changed: the viewer draws it again (not while the frame's own
    // pre-frame cycle runs, whose changes that frame shows anyway).
    void SceneChanged();
    bool CanApplyViewSettings() const;
    // Stores a changed value inside a batch, so that the settings are re-applied once.
    template <class T> void SetProperty(T& Field, const T& Value) {
        if (Field == Value)
            return;
        BeginUpdate();
        Field = Value;
        EndUpdate();
    }

    // ---- tool shapes and kinematics placement (osGLSceneFrameTool.cpp) ----
    void BuildToolShapes();
    void ApplyToolMaterials();
    // The shape of the tool in use from its record; T: the tool offset vector, L: an extra
    // length along the tool's axis.
    void PlaceTool(const QVector3D& T, float L);
    void UpdateToolVisibility();
    // The tip point of the shape in use (none for the types that draw nothing).
    TGLPoints* CurrentToolTip() const;
    void PlaceByKinematics(TGLSceneAxesPositions P);
    void PlaceTrivial(const TGLSceneAxesPositions& P);
    void PlaceIndependentRotAxes(const TGLSceneAxesPositions& P);
    void PlaceRotaryTable(const TGLSceneAxesPositions& P);
    void PlaceTiltingHead(const TGLSceneAxesPositions& P, bool HeadAB);
    void ResetToolCarrier();
    void PlaceToolAndVisibility(const QVector3D& T);
    void FollowRotaryGuides();
    void PlaceGridTravel(const TGLSceneAxesPositions& P);
    QVector3D SlaveOffset(TAxisSlaveOf S, double X, double Y, double Z) const;
    void ApplyKinematicsRoots();
    void ApplyRotaryGuides();

    std::unique_ptr<TGLScene> FGLScene;
    TGLSceneViewer* FGLSceneViewer = nullptr;
    TGLCamera* FCamera = nullptr;
    QTimer* FUpdateTimer = nullptr;
    bool FInFrameCycle = false;
    int64_t FApplyViewSettingsCount = 0;

    TColor FAxisTextColor = 0xFFFFFF;
    TColor FBackgroundColor = 0;
    QString FBackgroundImageFileName;
    uint32_t FBackgroundImageHash = 0;
    bool FBackgroundImageHashValid = false;
    bool FFollowTool = false;
    float FDistanceToTarget = 0;
    TColor FGridColor = clNone;
    double FGridSize = 0;
    int32_t FGridTransparency = 50;
    bool FGridVisible = true;
    double FGridZPosition = 0;
    TColor FJointsLimitsColor = clNone;
    bool FJointsLimitsVisible = false;
    TGLSceneKinematicsInfo FKinematicsInfo;
    bool FMCSOriginVisible = true;
    int32_t FMDX = 0;
    int32_t FMDY = 0;
    bool FModelAvailable = false;
    TColor FModelColor = 0x808080;
    double FModelOriginX = 0;
    double FModelOriginY = 0;
    double FModelOriginZ = 0;
    int32_t FModelTransparency = 0;
    bool FNeedResizingActions = false;
    uint32_t FNeedResizingElapsedTime = 0;
    TGSceneNuanceMode FNuanceMode = scnm_None;
    TGLOriginArrows* FOriginArrows = nullptr;
    TGLSceneUpdatePositionsAndToolInfoEvent FOnUpdatePositionsAndToolInfo;
    int32_t FOnUpdatePositionsAndToolInfoDone = 0;
    TGLSceneAxesPositions FPositions;
    bool FRotaryGuideAAvailable = false;
    bool FRotaryGuideAVisible = false;
    bool FRotaryGuideBAvailable = false;
    bool FRotaryGuideBVisible = false;
    bool FRotaryGuideCAvailable = false;
    bool FRotaryGuideCVisible = false;
    bool FScanAnalogModelAvailable = false;
    bool FTCPAxesReferenceVisible = false;
    TColor FTCPAxesReferenceXColor = clNone;
    float FTCPAxesReferenceXSize = 1.5f;
    TColor FTCPAxesReferenceYColor = clNone;
    float FTCPAxesReferenceYSize = 1.5f;
    TColor FToolColor = clNone;
    TGLSceneToolInfo FToolInfo;
    TGLToolPath* FToolPath = nullptr;
    std::unique_ptr<TToolPathManager> FToolPathManager;
    TColor FToolTipColor = clNone;
    int32_t FToolTipSize = -1;
    int32_t FToolTransparency = 100;
    bool FToolVisible = true;
    int32_t FUpdateCount = 0;
    QString FUserMessage;
    TGLHUDText* FUserMessageHud = nullptr;
    TColor FUserMessageTextColor = 0xFFFFFF;
    TGLSceneViewMode FViewMode = scvm_ISO;
    std::unique_ptr<TVMManager> FVMManager;
    QVector4D FVOriginDisk{0, 0, 0, 0};
    bool FWCSOriginVisible = true;
    TGLHUDText* FWorkExtentsHudTextDepth = nullptr;
    TGLHUDText* FWorkExtentsHudTextHeight = nullptr;
    TGLHUDText* FWorkExtentsHudTextWidth = nullptr;
    double FWorkExtentsMaxX = 0;
    double FWorkExtentsMaxY = 0;
    double FWorkExtentsMaxZ = 0;
    double FWorkExtentsMinX = 0;
    double FWorkExtentsMinY = 0;
    double FWorkExtentsMinZ = 0;
    bool FWorkExtentsVisible = false;
    int FBackgroundImageLoadCount = 0;
    QPointF FTouchPanLocation;
    double FTouchZoomDelta = 0;
    bool FTouchZoomDeltaActive = false;
    int FTouchPoints = 0;
    double FXMaxLimit = 0;
    double FXMinLimit = 0;
    double FYMaxLimit = 0;
    double FYMinLimit = 0;
    double FZMaxLimit = 0;
    double FZMinLimit = 0;
};
