#pragma once
// The program's single 3D view: one scene drawn by one viewer, with the machine model, the
// work-piece model, the compiled program's tool path, the tool, the origins and the
// overlays. The frame owns the scene, the tool path manager and the machine model manager,
// and hands both managers its IGLScene, through which they batch their changes and deliver
// the finished tool path.
//
// Everything here runs on the main thread except SetToolPath, which hands itself over: its
// scene object is made on the calling thread, its buffers go to the GPU in slices that
// each leave the main thread's event loop a turn, and the swap is one short step.
// Settings changed while the view is hidden (or has no rendering context yet) are stored
// and applied at the next outermost EndUpdate or delayed resize once it is shown.

#include "osGLSceneTypes.h"
#include "osIGLScene.h"
#include "osSysUtils.h"

#include <QPointF>
#include <QString>
#include <QVector3D>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class IMachineControl;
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
using TVMLoadedEvent = std::function<void(TVMManager* Sender, bool Ok)>;

class TGLSceneFrame : public QWidget, public IGLScene {
    Q_OBJECT
public:
    // Interval of UpdateTimer, and the delay of the re-application after a resize.
    static constexpr int UpdateIntervalMs = 50;
    static constexpr int ResizingDelayMs = 50;

    // AControl gives the tool path manager the program and board settings (none: plain
    // paths, as in tests). The frame starts hidden with UpdateTimer off.
    explicit TGLSceneFrame(const IMachineControl* AControl = nullptr, QWidget* AParent = nullptr);
    ~TGLSceneFrame() override;

    // ---- IGLScene ----
    void AdjustNearPlaneBias() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void SetToolPath(std::unique_ptr<TToolPathLines> Value) override;
    void ZoomToFit(TGLZoomMode Mode) override;
    // The zoom to fit of the tool path alone (a loaded program fills the view); false, and
    // the camera stays, when no tool path is shown.
    bool ZoomToFitToolPath(TGLZoomMode Mode);

    // ---- models ----
    // The same as ClearModel.
    void Clear();
    void ClearModel();
    // The work-piece mesh (STL) into Model; a file that is missing or cannot be read
    // leaves the model empty, hidden and unavailable, silently.
    void LoadModel(const QString& FileName);
    // The machine model file ("vm.xml") through the machine model manager; Beside reads it
    // off the main thread and shows the machine when it is read (Done hears the outcome).
    void LoadMachine(const QString& FileName);
    void LoadMachineBeside(const QString& FileName, TVMLoadedEvent Done = nullptr);
    // The analog scan probe's mesh into ToolScanAnalog; a missing file leaves it empty.
    void LoadScanAnalogModel(const QString& FileName);

    // Asks the host for positions and tool and moves the scene when forced or changed.
    void UpdatePositions(bool ForceUpdate);

    // ---- read-only state ----
    TToolPathManager* ToolPathManager() const { return FToolPathManager.get(); }
    TVMManager* VMManager() const { return FVMManager.get(); }
    // The shown tool path's scene object (none when no path is shown).
    TGLToolPath* ToolPath() const { return FToolPath; }
    // A path handed over from another thread is on its way to the GPU (not shown yet).
    bool ToolPathPending() const { return FPendingToolPath != nullptr; }
    // Test only: the share of the main thread one slice of that upload may take (0: one
    // block of lines a slice).
    void SetToolPathUploadSliceForTests(std::chrono::nanoseconds Value) { FToolPathUploadSlice = Value; }
    bool ModelAvailable() const { return FModelLook.Available; }
    bool ModelVisible() const;
    int ModelTransparency() const { return FModelLook.Transparency; }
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
    TColor BackgroundColor() const { return FBackground.Color; }
    void SetBackgroundColor(TColor Value);
    const QString& BackgroundImageFileName() const { return FBackground.ImageFileName; }
    void SetBackgroundImageFileName(const QString& Value);
    TColor GridColor() const { return FGridLook.Color; }
    void SetGridColor(TColor Value);
    double GridSize() const { return FGridLook.Size; }
    void SetGridSize(double Value);
    double GridZPosition() const { return FGridLook.ZPosition; }
    void SetGridZPosition(double Value);
    // The machine model's opacity in percent (the machine manager keeps it).
    int MachineTransparency() const;
    void SetMachineTransparency(int Value);
    TColor JointsLimitsColor() const { return FLimitsBox.Color; }
    void SetJointsLimitsColor(TColor Value);
    const TGLSceneKinematicsInfo& KinematicsInfo() const { return FKinematicsInfo; }
    void SetKinematicsInfo(const TGLSceneKinematicsInfo& Value);
    bool MCSOriginVisible() const { return FMCSOriginVisible; }
    void SetMCSOriginVisible(bool Value);
    TColor ModelColor() const { return FModelLook.Color; }
    void SetModelColor(TColor Value);
    double ModelOriginX() const { return FModelLook.OriginX; }
    double ModelOriginY() const { return FModelLook.OriginY; }
    double ModelOriginZ() const { return FModelLook.OriginZ; }
    void SetModelOriginX(double Value);
    void SetModelOriginY(double Value);
    void SetModelOriginZ(double Value);
    TGSceneNuanceMode NuanceMode() const { return FNuanceMode; }
    void SetNuanceMode(TGSceneNuanceMode Value);
    TColor TCPAxesReferenceXColor() const { return FTCPAxesLook.Color[0]; }
    void SetTCPAxesReferenceXColor(TColor Value) { SetTCPAxisColor(0, Value); }
    float TCPAxesReferenceXSize() const { return FTCPAxesLook.Size[0]; }
    void SetTCPAxesReferenceXSize(float Value) { SetTCPAxisSize(0, Value); }
    TColor TCPAxesReferenceYColor() const { return FTCPAxesLook.Color[1]; }
    void SetTCPAxesReferenceYColor(TColor Value) { SetTCPAxisColor(1, Value); }
    float TCPAxesReferenceYSize() const { return FTCPAxesLook.Size[1]; }
    void SetTCPAxesReferenceYSize(float Value) { SetTCPAxisSize(1, Value); }
    TColor ToolColor() const { return FToolLook.Color; }
    void SetToolColor(TColor Value);
    TColor ToolTipColor() const { return FToolLook.TipColor; }
    void SetToolTipColor(TColor Value);
    int32_t ToolTipSize() const { return FToolLook.TipSize; }
    void SetToolTipSize(int32_t Value);
    TColor UserMessageTextColor() const { return FUserMessageTextColor; }
    void SetUserMessageTextColor(TColor Value);
    bool WCSOriginVisible() const { return FWCSOriginVisible; }
    void SetWCSOriginVisible(bool Value);
    double XMaxLimit() const { return FLimitsBox.XMax; }
    double XMinLimit() const { return FLimitsBox.XMin; }
    double YMaxLimit() const { return FLimitsBox.YMax; }
    double YMinLimit() const { return FLimitsBox.YMin; }
    double ZMaxLimit() const { return FLimitsBox.ZMax; }
    double ZMinLimit() const { return FLimitsBox.ZMin; }
    void SetXMaxLimit(double Value);
    void SetXMinLimit(double Value);
    void SetYMaxLimit(double Value);
    void SetYMinLimit(double Value);
    void SetZMaxLimit(double Value);
    void SetZMinLimit(double Value);

    // ---- tool shapes and kinematics placement ----
    // Opacity of the tool in percent; a value outside 0..100 is ignored.
    int32_t ToolTransparency() const { return FToolLook.Transparency; }
    void SetToolTransparency(int32_t Value);
    bool ToolVisible() const { return FToolLook.Visible; }
    void SetToolVisible(bool Value);
    bool TCPAxesReferenceVisible() const { return FTCPAxesLook.Visible; }
    void SetTCPAxesReferenceVisible(bool Value);
    // The rotary guides by axis: 0 A, 1 B, 2 C (another axis: none, and nothing is set).
    bool RotaryGuideVisible(int Axis) const {
        return IsRotaryAxis(Axis) && FRotaryGuides[size_t(Axis)].Visible;
    }
    void SetRotaryGuideVisible(int Axis, bool Value);
    // The rotary guides' model was loaded at construction (fixed for the frame's life).
    bool RotaryGuideAvailable(int Axis) const {
        return IsRotaryAxis(Axis) && FRotaryGuides[size_t(Axis)].Available;
    }
    bool RotaryGuideAVisible() const { return RotaryGuideVisible(0); }
    bool RotaryGuideBVisible() const { return RotaryGuideVisible(1); }
    bool RotaryGuideCVisible() const { return RotaryGuideVisible(2); }
    void SetRotaryGuideAVisible(bool Value) { SetRotaryGuideVisible(0, Value); }
    void SetRotaryGuideBVisible(bool Value) { SetRotaryGuideVisible(1, Value); }
    void SetRotaryGuideCVisible(bool Value) { SetRotaryGuideVisible(2, Value); }
    bool RotaryGuideAAvailable() const { return RotaryGuideAvailable(0); }
    bool RotaryGuideBAvailable() const { return RotaryGuideAvailable(1); }
    bool RotaryGuideCAvailable() const { return RotaryGuideAvailable(2); }
    // The resource the rotary guides are read from.
    static QString RotaryGuideResource();
    // Test only: frames created afterwards read their guides from FileName (empty: the
    // shipped model again).
    static void SetRotaryGuideResourceForTests(const QString& FileName);

    // The tool's parts (children of the tool groups) and tip points.
    TGLCylinder* ToolGenericNeedle() const { return FToolGenericNeedle; }
    TGLCylinder* ToolGenericBarrel() const { return FToolGenericBarrel; }
    TGLPoints* ToolGenericTip() const { return FToolGenericTip; }
    TGLCylinder* ToolFlatEndMillBody() const { return FToolFlatEndMillBody; }
    TGLSphere* ToolBallNoseEndMillHead() const { return FToolBallNoseEndMillHead; }
    TGLCylinder* ToolBallNoseEndMillBody() const { return FToolBallNoseEndMillBody; }
    TGLCylinder* ToolDrillNeedle() const { return FToolDrillNeedle; }
    TGLCylinder* ToolDrillBarrel() const { return FToolDrillBarrel; }
    TGLSphere* ToolProbeStylusBall() const { return FToolProbeStylusBall; }
    TGLCylinder* ToolProbeStylusStem() const { return FToolProbeStylusStem; }
    TGLCylinder* ToolProbeBody() const { return FToolProbeBody; }
    TGLPoints* ToolProbeTip() const { return FToolProbeTip; }
    TGLCylinder* ToolSawShaft() const { return FToolSawShaft; }
    TGLCylinder* ToolSawDisk() const { return FToolSawDisk; }
    TGLCylinder* ToolPlasmaBarrel() const { return FToolPlasmaBarrel; }
    TGLCylinder* ToolPlasmaNeedle() const { return FToolPlasmaNeedle; }
    TGLLines* ToolScanAnalogBeam() const { return FToolScanAnalogBeam; }
    TGLPoints* ToolScanAnalogTip() const { return FToolScanAnalogTip; }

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
    // Called on the main thread once a new tool path (not an emptied one) is in the scene,
    // outside any batch: the host frames the scene for it.
    std::function<void()> OnToolPathChanged;

    // ---- overlays and appearance ----
    int32_t GridTransparency() const { return FGridLook.Transparency; }
    void SetGridTransparency(int32_t Value);
    bool GridVisible() const { return FGridLook.Visible; }
    void SetGridVisible(bool Value);
    bool JointsLimitsVisible() const { return FLimitsBox.Visible; }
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
    bool WorkExtentsAvailable() const { return FWorkExtents.Available(); }
    bool WorkExtentsVisible() const { return FWorkExtents.Visible; }
    void SetWorkExtentsVisible(bool Value);
    double WorkExtentsMaxX() const { return FWorkExtents.MaxX; }
    double WorkExtentsMaxY() const { return FWorkExtents.MaxY; }
    double WorkExtentsMaxZ() const { return FWorkExtents.MaxZ; }
    double WorkExtentsMinX() const { return FWorkExtents.MinX; }
    double WorkExtentsMinY() const { return FWorkExtents.MinY; }
    double WorkExtentsMinZ() const { return FWorkExtents.MinZ; }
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
    int BackgroundImageLoadCount() const { return FBackground.ImageLoadCount; }

    // ---- components and the scene tree ----
    TGLSceneViewer* GLSceneViewer() const { return FGLSceneViewer; }
    TGLScene* GLScene() const { return FGLScene.get(); }
    TGLCamera* Camera() const { return FCamera; }
    QTimer* UpdateTimer() const { return FUpdateTimer; }
    TGLOriginArrows* OriginArrows() const { return FOriginArrows; }
    // The first node of that name in the scene (the tree's published names).
    TGLBaseSceneObject* FindObject(const QString& Name) const;

    // The scene's nodes that tests and the scan manager look at.
    TGLHUDSprite* SceneBackground() const { return FSceneBackground; }
    TGLDummyCube* CameraTarget() const { return FCameraTarget; }
    TGLDummyCube* MachineRoot() const { return FMachineRoot; }
    TGLDummyCube* GridRoot() const { return FGridRoot; }
    TGLFlatText* GridText() const { return FGridText; }
    TGLLines* GridExtents() const { return FGridExtents; }
    TGLLines* Grid() const { return FGrid; }
    TGLDummyCube* ToolPathRoot() const { return FToolPathRoot; }
    TGLDummyCube* ToolPathM() const { return FToolPathM; }
    TGLDummyCube* ToolPathS() const { return FToolPathS; }
    TGLFreeForm* Model() const { return FModel; }
    TGLLines* MCSOriginLines() const { return FMCSOriginLines; }
    TGLDummyCube* MCSOriginArrows() const { return FMCSOriginArrows; }
    TGLDisk* WCSOriginDisk() const { return FWCSOriginDisk; }
    TGLCube* WorkExtentsCube() const { return FWorkExtentsCube; }
    // The rotary guides' groups on the master (M) and slave (S) section, and the bands in
    // them by axis (0 A, 1 B, 2 C).
    TGLDummyCube* RotaryGuideM() const { return FRotaryGuideM; }
    TGLDummyCube* RotaryGuideS() const { return FRotaryGuideS; }
    TGLFreeForm* RotaryGuideMeshM(int Axis) const {
        return IsRotaryAxis(Axis) ? FRotaryGuides[size_t(Axis)].MeshM : nullptr;
    }
    TGLFreeForm* RotaryGuideMeshS(int Axis) const {
        return IsRotaryAxis(Axis) ? FRotaryGuides[size_t(Axis)].MeshS : nullptr;
    }
    TGLLines* JointsLimits() const { return FJointsLimits; }
    TGLLines* JointsLimitsEdges() const { return FJointsLimitsEdges; }
    TGLFreeForm* ScanMesh() const { return FScanMesh; }
    TGLPoints* ScanPoints() const { return FScanPoints; }
    TGLLines* ScanArea() const { return FScanArea; }
    TGLDummyCube* ToolGeneric() const { return FToolGeneric; }
    TGLDummyCube* ToolProbe() const { return FToolProbe; }
    TGLDummyCube* ToolLathe() const { return FToolLathe; }
    TGLDummyCube* ToolScanAnalog() const { return FToolScanAnalog; }
    // Replaced by every LoadScanAnalogModel.
    TGLFreeForm* ToolScanAnalogModel() const { return FToolScanAnalogModel; }
    TGLDummyCube* TCPAxesReference() const { return FTCPAxesReference; }
    TGLDummyCube* Lights() const { return FLights; }

public slots:
    // The update cycle: every UpdateTimer tick, and before every frame of the viewer.
    void UpdateTimerTimer();

protected:
    // Resizing: the settings are re-applied once, ResizingDelayMs after the last resize.
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Main thread: the path node in place of the shown one (none: no path), its buffers
    // already sent or sent now.
    void SwapToolPath(std::unique_ptr<TGLToolPath> Node);
    // Main thread: one slice of the pending path's upload, and its swap once whole; true
    // when the hand-over Ticket is over (swapped, or dropped by a later one).
    bool ContinueToolPathHandOver(uint64_t Ticket);

    void BuildScene();
    void ApplyViewSettings();
    void UpdateOriginArrows();
    // ZoomToFit over the visible objects under Root, the camera then Margin times as far.
    bool ZoomToFitObjectsUnder(const TGLBaseSceneObject* Root, TGLZoomMode Mode, float Margin = 1.0f);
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
        const TGLSceneUpdateGuard batch(this);
        Field = Value;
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
    static bool IsRotaryAxis(int Axis) { return Axis >= 0 && Axis < RotaryAxisCount; }
    // The colour and the line width of the TCP reference's X (0) or Y (1) line.
    void SetTCPAxisColor(int Axis, TColor Value);
    void SetTCPAxisSize(int Axis, float Value);

    // ---- appearance records ----
    static constexpr int RotaryAxisCount = 3;
    // The machine's travel (mm): the grid spans it and the limits box draws it.
    struct TLimitsBox {
        double XMin = 0;
        double XMax = 0;
        double YMin = 0;
        double YMax = 0;
        double ZMin = 0;
        double ZMax = 0;
        TColor Color = clNone; // clNone draws no box
        bool Visible = false;
    };
    // The box of the program's work and its labels.
    struct TWorkExtents {
        double MinX = 0;
        double MaxX = 0;
        double MinY = 0;
        double MaxY = 0;
        double MinZ = 0;
        double MaxZ = 0;
        bool Visible = false;
        // Some side is not zero (a side that does not compare counts).
        bool Available() const { return !(MaxX - MinX == 0) || !(MaxY - MinY == 0) || !(MaxZ - MinZ == 0); }
    };
    // The grid over the travel.
    struct TGridLook {
        TColor Color = clNone;
        double Size = 0; // the step; not a positive number: no lines
        double ZPosition = 0;
        int32_t Transparency = 50;
        bool Visible = true;
    };
    // One rotary axis's guide: a band in the master (M) and one in the slave (S) group.
    struct TRotaryGuide {
        bool Available = false;
        bool Visible = false;
        TGLFreeForm* MeshM = nullptr;
        TGLFreeForm* MeshS = nullptr;
    };
    // The tool centre point reference: its X (0) and Y (1) lines.
    struct TTCPAxesLook {
        bool Visible = false;
        std::array<TColor, 2> Color{clNone, clNone};
        std::array<float, 2> Size{1.5f, 1.5f};
    };
    struct TToolLook {
        TColor Color = clNone;
        TColor TipColor = clNone;
        int32_t TipSize = -1; // not above 0: the tips keep their size, unattenuated
        int32_t Transparency = 100;
        bool Visible = true;
    };
    // The work piece.
    struct TModelLook {
        bool Available = false;
        TColor Color = 0x808080; // once clNone, kept
        double OriginX = 0;
        double OriginY = 0;
        double OriginZ = 0;
        int32_t Transparency = 0;
    };
    // The background colour and picture; an unchanged picture file is not read again.
    struct TBackground {
        TColor Color = 0;
        QString ImageFileName;
        uint32_t ImageHash = 0;
        bool ImageHashValid = false;
        int ImageLoadCount = 0;
    };

    std::unique_ptr<TGLScene> FGLScene;
    TGLSceneViewer* FGLSceneViewer = nullptr;
    TGLCamera* FCamera = nullptr;
    QTimer* FUpdateTimer = nullptr;
    bool FInFrameCycle = false;
    int64_t FApplyViewSettingsCount = 0;

    // Appearance.
    TColor FAxisTextColor = 0xFFFFFF;
    TBackground FBackground;
    TGridLook FGridLook;
    TLimitsBox FLimitsBox;
    TModelLook FModelLook;
    std::array<TRotaryGuide, RotaryAxisCount> FRotaryGuides;
    TTCPAxesLook FTCPAxesLook;
    TToolLook FToolLook;
    TWorkExtents FWorkExtents;
    bool FMCSOriginVisible = true;
    bool FWCSOriginVisible = true;
    TGSceneNuanceMode FNuanceMode = scnm_None;
    QString FUserMessage;
    TGLHUDText* FUserMessageHud = nullptr;
    TColor FUserMessageTextColor = 0xFFFFFF;

    // Navigation.
    bool FFollowTool = false;
    int32_t FMDX = 0;
    int32_t FMDY = 0;
    QPointF FTouchPanLocation;
    double FTouchZoomDelta = 0;
    bool FTouchZoomDeltaActive = false;
    int FTouchPoints = 0;
    TGLSceneViewMode FViewMode = scvm_ISO;

    // State.
    TGLSceneKinematicsInfo FKinematicsInfo;
    bool FNeedResizingActions = false;
    uint32_t FNeedResizingElapsedTime = 0;
    TGLOriginArrows* FOriginArrows = nullptr;
    TGLSceneUpdatePositionsAndToolInfoEvent FOnUpdatePositionsAndToolInfo;
    int32_t FOnUpdatePositionsAndToolInfoDone = 0;
    TGLSceneAxesPositions FPositions;
    bool FScanAnalogModelAvailable = false;
    TGLSceneToolInfo FToolInfo;
    TGLToolPath* FToolPath = nullptr;
    // A path handed over from another thread while its buffers go to the GPU, and the
    // number of its hand-over (a later one or a swap on the main thread drops it).
    std::unique_ptr<TGLToolPath> FPendingToolPath;
    uint64_t FPendingTicket = 0;
    std::chrono::nanoseconds FToolPathUploadSlice = std::chrono::milliseconds(8);
    std::unique_ptr<TToolPathManager> FToolPathManager;
    int32_t FUpdateCount = 0;
    std::unique_ptr<TVMManager> FVMManager;
    QVector4D FVOriginDisk{0, 0, 0, 0};
    TGLHUDText* FWorkExtentsHudTextDepth = nullptr;
    TGLHUDText* FWorkExtentsHudTextHeight = nullptr;
    TGLHUDText* FWorkExtentsHudTextWidth = nullptr;

    // The scene tree (BuildScene).
    TGLHUDSprite* FSceneBackground = nullptr;
    TGLDummyCube* FWorld = nullptr;
    TGLDummyCube* FCameraTarget = nullptr;
    TGLDummyCube* FMachineRoot = nullptr;
    TGLDummyCube* FGridRoot = nullptr;
    TGLFlatText* FGridText = nullptr;
    TGLLines* FGridExtents = nullptr;
    TGLLines* FGrid = nullptr;
    TGLDummyCube* FToolPathRoot = nullptr;
    TGLDummyCube* FToolPathM = nullptr;
    TGLDummyCube* FToolPathS = nullptr;
    TGLFreeForm* FModel = nullptr;
    TGLDummyCube* FMCSRoot = nullptr;
    TGLLines* FMCSOriginLines = nullptr;
    TGLDummyCube* FMCSOriginArrows = nullptr;
    TGLSphere* FArrowsStartPoint = nullptr;
    TGLArrowLine* FArrowLineX = nullptr;
    TGLArrowLine* FArrowLineY = nullptr;
    TGLArrowLine* FArrowLineZ = nullptr;
    TGLDummyCube* FWCSRoot = nullptr;
    TGLDisk* FWCSOriginDisk = nullptr;
    TGLLines* FWCSOriginLines = nullptr;
    TGLDummyCube* FWorkExtentsRoot = nullptr;
    TGLCube* FWorkExtentsCube = nullptr;
    TGLDummyCube* FRotaryGuideRoot = nullptr;
    TGLDummyCube* FRotaryGuideM = nullptr;
    TGLDummyCube* FRotaryGuideS = nullptr;
    TGLDummyCube* FJointsRoot = nullptr;
    TGLLines* FJointsLimits = nullptr;
    TGLLines* FJointsLimitsEdges = nullptr;
    TGLDummyCube* FScanRoot = nullptr;
    TGLFreeForm* FScanMesh = nullptr;
    TGLPoints* FScanPoints = nullptr;
    TGLLines* FScanArea = nullptr;
    TGLDummyCube* FToolRoot = nullptr;
    TGLDummyCube* FToolM = nullptr;
    TGLDummyCube* FToolS = nullptr;
    TGLDummyCube* FToolGeneric = nullptr;
    TGLDummyCube* FToolFlatEndMill = nullptr;
    TGLDummyCube* FToolBallNoseEndMill = nullptr;
    TGLDummyCube* FToolDrill = nullptr;
    TGLDummyCube* FToolProbe = nullptr;
    TGLDummyCube* FToolSaw = nullptr;
    TGLDummyCube* FToolLathe = nullptr;
    TGLDummyCube* FToolPlasma = nullptr;
    TGLDummyCube* FToolScanAnalog = nullptr;
    TGLFreeForm* FToolScanAnalogModel = nullptr;
    TGLDummyCube* FToolDragKnife = nullptr;
    TGLDummyCube* FToolLaser = nullptr;
    TGLDummyCube* FToolWaterjet = nullptr;
    TGLDummyCube* FTCPAxesReference = nullptr;
    TGLDummyCube* FLights = nullptr;
    TGLLightSource* FLightBackUp = nullptr;
    TGLLightSource* FLightBackDown = nullptr;
    // The tool's parts (BuildToolShapes).
    TGLCylinder* FToolGenericNeedle = nullptr;
    TGLCylinder* FToolGenericBarrel = nullptr;
    TGLPoints* FToolGenericTip = nullptr;
    TGLCylinder* FToolFlatEndMillBody = nullptr;
    TGLPoints* FToolFlatEndMillTip = nullptr;
    TGLSphere* FToolBallNoseEndMillHead = nullptr;
    TGLCylinder* FToolBallNoseEndMillBody = nullptr;
    TGLPoints* FToolBallNoseEndMillTip = nullptr;
    TGLCylinder* FToolDrillNeedle = nullptr;
    TGLCylinder* FToolDrillBarrel = nullptr;
    TGLPoints* FToolDrillTip = nullptr;
    TGLSphere* FToolProbeStylusBall = nullptr;
    TGLCylinder* FToolProbeStylusStem = nullptr;
    TGLCylinder* FToolProbeStylusCup = nullptr;
    TGLCylinder* FToolProbeBarrel = nullptr;
    TGLCylinder* FToolProbeBody = nullptr;
    TGLPoints* FToolProbeTip = nullptr;
    TGLCylinder* FToolSawShaft = nullptr;
    TGLCylinder* FToolSawDisk = nullptr;
    TGLPoints* FToolSawTip = nullptr;
    TGLCylinder* FToolPlasmaBarrel = nullptr;
    TGLCylinder* FToolPlasmaNeedleHead = nullptr;
    TGLCylinder* FToolPlasmaNeedleBody = nullptr;
    TGLCylinder* FToolPlasmaNeedle = nullptr;
    TGLPoints* FToolPlasmaTip = nullptr;
    TGLLines* FToolScanAnalogBeam = nullptr;
    TGLPoints* FToolScanAnalogTip = nullptr;
};
