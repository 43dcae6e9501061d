#pragma once
// The desktop's side of the 3D view: the view knows nothing of the board or the settings,
// so the desktop hands it the machine's kinematics, limits and look, and answers its
// timer with the axis positions and the tool to draw. Lengths from the board are integer
// micrometres; everything handed to the view is millimetres.

#include "osGLSceneTypes.h"
#include "osKavroDataMonitor.h"

#include <functional>

class TCNCManager;
struct TCNCToolPathInfo;
class TControllerSettings;
class TGLSceneFrame;
class TNGCTools;

// The kinematics record from the board settings. AxisOrigin(AxisID, Coordinate) answers
// the rotation origin of axis 4, 5 or 6 (coordinate 0 X, 1 Y, 2 Z) in micrometres.
TGLSceneKinematicsInfo BuildGLSceneKinematicsInfo(const TControllerSettings& Settings,
                                                  const std::function<double(int, int)>& AxisOrigin);

// Which tool the view is given in a machine state.
enum TGLSceneToolSource : uint8_t {
    gsts_LibraryTool, // the tool in the spindle, from the tools library
    gsts_DefaultTool, // the generic tool: homing, measuring, changing tools, not running
};
TGLSceneToolSource GLSceneToolSourceOf(TStateMachine State);

// The generic tool of diameter 1.5 and length 30; the other fields are left as they are.
void SetGLSceneDefaultTool(TGLSceneToolInfo& ToolInfo);
// The library's record of ToolID, a zero length drawn as 30; the default tool when the id
// is 0 or the library does not know it.
void SetGLSceneLibraryTool(TGLSceneToolInfo& ToolInfo, int32_t ToolID, const TNGCTools* Tools);
// Joints, active offsets and tool offsets of the data monitor, in millimetres.
void SetGLSceneBoardPositions(TGLSceneAxesPositions& Positions, const TKavroDataMonitor& Monitor);

class TDesktopGLScene {
public:
    TDesktopGLScene(TCNCManager* AManager, TGLSceneFrame* AFrame);

    // Kinematics, look and travel limits, in one batch of the view.
    void UpdateMachineConfiguration();
    // The work-piece model at the active work offsets of X, Y and Z.
    void UpdateModelOrigin();
    // The view's position feed (its OnUpdatePositionsAndToolInfo handler).
    void UpdatePositionsAndToolInfo(TGLSceneAxesPositions& Positions, TGLSceneToolInfo& ToolInfo);

    // Around a compilation: the work extents box goes to nothing and hides at its start,
    // and at its end takes the compiled path's extents (Info, or the project manager's)
    // with the visibility it had.
    void CompileBegin();
    void CompileEnd();
    void CompileEnd(const TCNCToolPathInfo& Info);

private:
    TCNCManager* FManager;
    TGLSceneFrame* FFrame;
    bool FWorkExtentsWereVisible = false;
};
