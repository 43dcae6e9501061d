#pragma once
// The desktop's side of the 3D view: the view knows nothing of the board or the settings,
// so the desktop hands it the machine's kinematics, limits and look, and answers its
// timer with the axis positions and the tool to draw; the same positions go to the
// position log when the program runs with one. Lengths from the board are integer
// micrometres; everything handed to the view is millimetres.

#include "osGLSceneTypes.h"
#include "osKavroDataMonitorReadings.h"

#include <functional>
#include <memory>

class IMachineControl;
class IPositionSink;
class QObject;
struct TCNCToolPathInfo;
class TControllerSettings;
class TGLSceneFrame;
class TNGCTools;
class TScan3DActivityManager;

// The kinematics record from the board settings. AxisOrigin(AxisID, Coordinate) answers
// the rotation origin of axis 4, 5 or 6 (coordinate 0 X, 1 Y, 2 Z) in micrometres.
TGLSceneKinematicsInfo BuildGLSceneKinematicsInfo(const TControllerSettings& Settings,
                                                  const std::function<double(int, int)>& AxisOrigin);

// What the position feed reads of the machine: the data monitor's readings (board units)
// and the tools library. Any read may raise; the feed then shows the default tool.
class ISceneFeedMachine {
public:
    virtual ~ISceneFeedMachine() = default;
    virtual TStateMachine StateMachine() const = 0;
    // Joints 0 to 5 (X to C), active offsets 0 to 2, tool offsets 0 to 2 (X, Y, Z).
    virtual int32_t JointPosition(int Index) const = 0;
    virtual int32_t Offset(int Index) const = 0;
    virtual int32_t ToolOffset(int Index) const = 0;
    virtual int32_t ToolIDInUse() const = 0;
    // Null: no library (every tool is unknown).
    virtual const TNGCTools* Tools() const = 0;
    // A 3D scan is between its phases' start and end (the scan activity's phase is not
    // "none"); false while the program has no scan activity.
    virtual bool ScanPhaseActive() const { return false; }
    // The scan activity's mode: 0 and 1 probe, 2 and 3 laser. A machine without a scan
    // activity answers the mode a new activity starts in (1, a probe surface).
    virtual int ScanMode() const { return 1; }
    // The laser beam's length from the probe (micrometres, 0 when the reading is below
    // the measuring centre or fails) and the laser's offsets 0 to 2 (X, Y, Z, micrometres)
    // from the spindle, as the scan settings hold them.
    virtual int32_t ScanBeamHeight() const { return 0; }
    virtual int32_t ScanLaserOffset(int) const { return 0; }
};

// Where the feed takes positions and tool from in a machine state.
enum TSceneFeedSource : uint8_t {
    sfs_BoardLibraryTool, // board positions, the tool in the spindle from the library
    sfs_BoardDefaultTool, // board positions, the generic tool: homing, measuring, changing, not running
    sfs_Scan,             // the scan feed
};
TSceneFeedSource SceneFeedSourceOf(TStateMachine State, bool ScanPhaseActive);

// The generic tool of diameter 1.5 and length 30; the other fields are left as they are.
void SetSceneFeedDefaultTool(TGLSceneToolInfo& ToolInfo);
// The library's record of ToolID, a zero length drawn as 30; the default tool when the id
// is 0 or the library does not know it.
void SetSceneFeedLibraryTool(TGLSceneToolInfo& ToolInfo, int32_t ToolID, const TNGCTools* Tools);
// Joints, active offsets and tool offsets, in millimetres.
void SetSceneFeedBoardPositions(TGLSceneAxesPositions& Positions, const ISceneFeedMachine& Machine);
// During a scan: the board's joints and offsets; the probe modes (and any mode below 2)
// draw the library's tool at the board's tool offsets, the laser modes the scan probe
// with its beam at the laser's offsets, other modes no tool offsets and the tool record
// as it came.
void SetSceneFeedScan(TGLSceneAxesPositions& Positions, TGLSceneToolInfo& ToolInfo,
                      const ISceneFeedMachine& Machine);
// Positions and tool for the view from Machine. A read that raises leaves both records
// initialised with the active offsets (when they can be read) and the default tool.
void FeedPositionsAndToolInfo(const ISceneFeedMachine& Machine, TGLSceneAxesPositions& Positions,
                              TGLSceneToolInfo& ToolInfo);

// The view's work extents to zero and hidden (nothing is touched when they are so).
void SetWorkExtentsNone(TGLSceneFrame* View);

// The cycle's record, tools library and scan activity of the running program.
class TManagerSceneFeedMachine;

class TDesktopSceneFeed {
public:
    // AControl or AView may be null (tests): what needs them then does nothing. The
    // control outlives the feed.
    TDesktopSceneFeed(IMachineControl* AControl, TGLSceneFrame* AView);
    ~TDesktopSceneFeed();
    TDesktopSceneFeed(const TDesktopSceneFeed&) = delete;
    TDesktopSceneFeed& operator=(const TDesktopSceneFeed&) = delete;

    // Sets (Attach) or clears (Detach) the view's OnUpdatePositionsAndToolInfo handler:
    // at the desktop's creation and at the start of its destruction (the feed's own
    // destructor does not touch the view, which may be gone by then).
    void AttachToView();
    void DetachFromView();

    // Kinematics, look and travel limits, in one batch of the view.
    void UpdateMachineConfiguration();
    // The work-piece model at the active work offsets of X, Y and Z (every refresh tick).
    void UpdateModelOrigin();
    // The view's position feed: model origin, positions and tool, then the position log.
    void OnUpdatePositionsAndToolInfo(QObject* Sender, TGLSceneAxesPositions& Positions,
                                      TGLSceneToolInfo& ToolInfo);
    // Every refresh tick of the desktop: while the 3D view does not feed (hidden, or its
    // timer stopped), hands the board positions to the position log itself.
    void UpdatePositionLog();

    // Around a compilation of the MDI, macro, program and analysis modes: the work
    // extents box goes to nothing and hides at its start, and at its end takes the
    // compiled path's extents (Info, or the project manager's when it has any) with the
    // visibility it had. The desktop stops and restarts the timers itself.
    void CompileBegin();
    void CompileEnd();
    void CompileEnd(const TCNCToolPathInfo& Info);

    // The position log: made through the installed sink factory when the program was
    // started with "/log_cnc_info_file=<name>" (nothing otherwise), freed by FreePositionLog
    // or with the feed.
    void CreatePositionLog();
    void FreePositionLog();
    IPositionSink* PositionSink() const { return FPositionSink.get(); }
    void SetPositionSink(std::unique_ptr<IPositionSink> Sink);

    // The scan activity whose phase, mode, beam and laser offsets the feed reads with the
    // data monitor (not owned; null: none, as before the desktop makes it and after it
    // frees it).
    void SetScanActivity(const TScan3DActivityManager* Activity);

    // What the feed reads (tests): null returns to the cycle's record and the tools
    // library of the control.
    void SetMachine(const ISceneFeedMachine* Machine);
    const ISceneFeedMachine& Machine() const;

private:
    bool ViewFeeds() const;
    void HandToPositionLog(const TGLSceneAxesPositions& Positions);

    IMachineControl* FControl;
    TGLSceneFrame* FView;
    std::unique_ptr<TManagerSceneFeedMachine> FManagerMachine;
    const ISceneFeedMachine* FMachine = nullptr;
    std::unique_ptr<IPositionSink> FPositionSink;
    bool FWorkExtentsWereVisible = false;
    // One log line per run of failed reads on the refresh tick, not one per tick.
    bool FRefreshReadFailed = false;
};
