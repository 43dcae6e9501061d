/*
 * Turns the controller's settings and the data monitor's readings into what the 3D view frame
 * draws. BuildGLSceneKinematicsInfo gathers axis types, rotary origins and RTCP offsets into one
 * record, and UpdateMachineConfiguration hands that record, the program settings' look and the
 * travel limits to the frame in one BeginUpdate/EndUpdate batch. UpdatePositionsAndToolInfo
 * answers each view update with joints, offsets and a tool chosen by machine state; when reading
 * fails it falls back to cleared positions and the generic tool. CompileBegin clears and hides the
 * work extents and remembers their visibility, which CompileEnd restores along with the compiled
 * path's extents.
 */
#include "osDesktopGLScene.h"

#include "osCNCManager.h"
#include "osControllerSettings.h"
#include "osDesktopLog.h"
#include "osExceptionUtils.h"
#include "osGLSceneFrame.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osUIStyleManager.h"

#include <cmath>
#include <string_view>

namespace {

// Board lengths are integer micrometres, and dividing by this gives millimetres: a joint reading
// of 12500 becomes 12.5.
constexpr double BoardUnitsPerMm = 1000.0;
// A tool without a length is still drawn, this long (mm).
constexpr double DefaultToolLength = 30.0;
// Diameter in millimetres of the generic tool, drawn whenever no library tool applies.
constexpr double DefaultToolDiameter = 1.5;
// The colour handed to the frame for joint limits by UpdateMachineConfiguration.
constexpr TColor clMaroon = 0x000080;

// Every lookup of a board setting in this file goes through here, by name, as a signed 32-bit
// value.
int32_t Setting(const TControllerSettings& Settings, std::string_view Name) {
    return Settings.GetValueByName(Name);
}

// Keeps only the lowest 8 bits before a value is cast to a byte-sized enum: 0x0102 becomes 0x02.
uint8_t LowByte(int32_t Value) {
    return uint8_t(Value & 0xFF);
}

// A gantry slave follows its master: it is no rotary axis of its own.
bool RotaryAxisEnabled(int32_t AxisType) {
    // X, Y and Z count as enabled on any non-zero type. A, B and C also exclude the two gantry
    // types, so a gantry slave set on A gives AAxisEnabled false.
    return AxisType != gsat_Disabled && AxisType != gsat_Gantry_1 && AxisType != gsat_Gantry_2;
}

} // namespace

// AxisOrigin is called with axis ids 4, 5 and 6 for A, B and C, and with coordinate 0, 1 or 2.
// Each answer is divided by 1000 on its way into the record.
TGLSceneKinematicsInfo BuildGLSceneKinematicsInfo(const TControllerSettings& Settings,
                                                  const std::function<double(int, int)>& AxisOrigin) {
    TGLSceneKinematicsInfo info;
    info.Model = TGLSceneKinematicsModel(LowByte(Setting(Settings, "KinematicsModel")));
    // The enabled flags test the whole setting against zero. The type fields below keep only its
    // low byte.
    info.XAxisEnabled = Setting(Settings, "XAxisType") != 0;
    info.YAxisEnabled = Setting(Settings, "YAxisType") != 0;
    info.ZAxisEnabled = Setting(Settings, "ZAxisType") != 0;
    info.AAxisEnabled = RotaryAxisEnabled(Setting(Settings, "AAxisType"));
    info.BAxisEnabled = RotaryAxisEnabled(Setting(Settings, "BAxisType"));
    info.CAxisEnabled = RotaryAxisEnabled(Setting(Settings, "CAxisType"));
    info.XAxisType = TGLSceneAxisType(LowByte(Setting(Settings, "XAxisType")));
    info.YAxisType = TGLSceneAxisType(LowByte(Setting(Settings, "YAxisType")));
    info.ZAxisType = TGLSceneAxisType(LowByte(Setting(Settings, "ZAxisType")));
    info.AAxisType = TGLSceneAxisType(LowByte(Setting(Settings, "AAxisType")));
    info.BAxisType = TGLSceneAxisType(LowByte(Setting(Settings, "BAxisType")));
    info.CAxisType = TGLSceneAxisType(LowByte(Setting(Settings, "CAxisType")));

    // Wraps the caller's callback so each origin arrives in millimetres: an answer of 250000 µm
    // gives 250.0.
    const auto origin = [&](int AxisID, int Coordinate) {
        return AxisOrigin(AxisID, Coordinate) / BoardUnitsPerMm;
    };
    // Any non-zero low byte sets the convention flag.
    info.AAxisConvention = LowByte(Setting(Settings, "AAxisConvention")) != 0;
    info.AAxisOriginMode = TGLSceneAxisOriginMode(LowByte(Setting(Settings, "AAxisOriginMode")));
    info.AAxisOriginX = origin(4, 0);
    info.AAxisOriginY = origin(4, 1);
    info.AAxisOriginZ = origin(4, 2);
    // ParallelTo is passed through as the full 32-bit setting, with no low-byte cut.
    info.AAxisParallelTo = Setting(Settings, "AParallelTo");
    info.BAxisConvention = LowByte(Setting(Settings, "BAxisConvention")) != 0;
    info.BAxisOriginMode = TGLSceneAxisOriginMode(LowByte(Setting(Settings, "BAxisOriginMode")));
    info.BAxisOriginX = origin(5, 0);
    info.BAxisOriginY = origin(5, 1);
    info.BAxisOriginZ = origin(5, 2);
    info.BAxisParallelTo = Setting(Settings, "BParallelTo");
    info.CAxisConvention = LowByte(Setting(Settings, "CAxisConvention")) != 0;
    info.CAxisOriginMode = TGLSceneAxisOriginMode(LowByte(Setting(Settings, "CAxisOriginMode")));
    info.CAxisOriginX = origin(6, 0);
    info.CAxisOriginY = origin(6, 1);
    info.CAxisOriginZ = origin(6, 2);
    info.CAxisParallelTo = Setting(Settings, "CParallelTo");

    // The board keeps one offset triple: the table offset D or the head offset H, by model.
    const auto rtcp = [&](int Index) { return float(Settings.GetRTCPParameters(Index)); };
    info.D = QVector4D(rtcp(0), rtcp(1), rtcp(2), 0);
    info.H = info.D;
    // RTCP parameters 3 to 5 form J as floats, with w set to 0.
    info.J = QVector4D(rtcp(3), rtcp(4), rtcp(5), 0);
    return info;
}

// The states listed get the spindle's library tool, and every state not listed gets the generic
// tool.
TGLSceneToolSource GLSceneToolSourceOf(TStateMachine State) {
    switch (State) {
    case smSimulator:
    case smAlarm:
    case smIdle:
    case smJog:
    case smRun:
    case smPause:
    case smLimit:
    case smSafetyIdle:
    case smSafety:
    case smRetract:
    // Without the scan activity a scan shows what its probe modes show: the board's tool.
    case smScan3D:
        return gsts_LibraryTool;
    default:
        return gsts_DefaultTool;
    }
}

// Sets only the type, diameter, length and Visible. The rest of Info keeps what it held, so a
// caller wanting a clean record calls Init first, as the fallback in UpdatePositionsAndToolInfo
// does.
void SetGLSceneDefaultTool(TGLSceneToolInfo& ToolInfo) {
    ToolInfo.Info.ToolType = ngctty_Generic;
    ToolInfo.Info.Diameter = DefaultToolDiameter;
    ToolInfo.Info.OffsetZ = DefaultToolLength;
    ToolInfo.Visible = true;
}

void SetGLSceneLibraryTool(TGLSceneToolInfo& ToolInfo, int32_t ToolID, const TNGCTools* Tools) {
    // An id of 0 or a null library gives index -1 without any lookup. An id the library does not
    // know returns a negative index and takes the same default-tool path.
    const int32_t index = ToolID != 0 && Tools ? Tools->GetToolIndex(ToolID) : -1;
    if (index < 0) {
        SetGLSceneDefaultTool(ToolInfo);
        return;
    }
    // The library's record replaces every field of Info.
    ToolInfo.Info = Tools->GetToolInfo(index);
    // A length within 1e-12 of zero counts as none and is drawn 30 mm long. A small real length
    // such as 0.001 is kept.
    if (std::fabs(ToolInfo.Info.OffsetZ) <= 1e-12)
        ToolInfo.Info.OffsetZ = DefaultToolLength;
    ToolInfo.Visible = true;
}

// Joints 0 to 5 fill X to C, offsets 0 to 2 fill OX to OZ, and the tool offsets fill TX to TZ,
// each divided by 1000: a joint at -45250 gives -45.25 mm.
void SetGLSceneBoardPositions(TGLSceneAxesPositions& Positions, const TKavroDataMonitor& Monitor) {
    Positions.X = Monitor.JointPosition(0) / BoardUnitsPerMm;
    Positions.Y = Monitor.JointPosition(1) / BoardUnitsPerMm;
    Positions.Z = Monitor.JointPosition(2) / BoardUnitsPerMm;
    Positions.A = Monitor.JointPosition(3) / BoardUnitsPerMm;
    Positions.B = Monitor.JointPosition(4) / BoardUnitsPerMm;
    Positions.C = Monitor.JointPosition(5) / BoardUnitsPerMm;
    Positions.OX = Monitor.Offset(0) / BoardUnitsPerMm;
    Positions.OY = Monitor.Offset(1) / BoardUnitsPerMm;
    Positions.OZ = Monitor.Offset(2) / BoardUnitsPerMm;
    Positions.TX = Monitor.ToolOffsetX() / BoardUnitsPerMm;
    Positions.TY = Monitor.ToolOffsetY() / BoardUnitsPerMm;
    Positions.TZ = Monitor.ToolOffsetZ() / BoardUnitsPerMm;
    Positions.ToolVisible = true;
}

// Both pointers are stored unchecked and not owned. Most methods dereference them directly, so
// both must stay valid for this object's life.
TDesktopGLScene::TDesktopGLScene(TCNCManager* AManager, TGLSceneFrame* AFrame)
    : FManager(AManager), FFrame(AFrame) {}

// Returns without touching the frame when either the board or the program settings are missing.
void TDesktopGLScene::UpdateMachineConfiguration() {
    const TControllerSettings* board = FManager->ControllerSettings();
    const TProgramSettings* program = FManager->ProgramSettings();
    if (!board || !program)
        return;
    const TGLSceneKinematicsInfo kinematics =
        BuildGLSceneKinematicsInfo(*board, [this, board](int AxisID, int Coordinate) {
            switch (Coordinate) {
            case 0:
                return FManager->GetAxisOriginX(AxisID, *board);
            case 1:
                return FManager->GetAxisOriginY(AxisID, *board);
            default:
                return FManager->GetAxisOriginZ(AxisID, *board);
            }
        });

    // The setters run inside one frame batch. The catch ends the batch before rethrowing, so a
    // throwing setter never leaves the frame stuck in an update.
    FFrame->BeginUpdate();
    try {
        // Anti-aliasing and fog take effect only on a shown view; a hidden one gets them at
        // the next configuration made while it shows.
        const bool visible = FFrame->isVisible();
        if (visible)
            FFrame->SetAntiAliasing(program->SceneAntiAliasing);
        FFrame->SetAxisTextColor(program->AxisTextColor);
        FFrame->SetBackgroundColor(program->BackgroundColor);
        FFrame->SetBackgroundImageFileName(program->BackgroundFileName);
        FFrame->SetGridColor(program->GridColor);
        FFrame->SetGridSize(program->GridSize);
        FFrame->SetGridZPosition(program->GridZPosition);
        FFrame->SetJointsLimitsColor(clMaroon);
        FFrame->SetKinematicsInfo(kinematics);
        FFrame->SetModelColor(program->ModelColor);
        // Places the model from the NGC work offsets inside the same batch.
        UpdateModelOrigin();
        if (visible)
            FFrame->SetNuanceMode(program->SceneNuanceMode);
        // Without a style manager the TCP reference colours stay as the frame had them. The sizes
        // below are set either way.
        if (UIStyleManager) {
            FFrame->SetTCPAxesReferenceXColor(UIStyleManager->SceneViewTCPAxesReferenceXColor);
            FFrame->SetTCPAxesReferenceYColor(UIStyleManager->SceneViewTCPAxesReferenceYColor);
        }
        FFrame->SetTCPAxesReferenceXSize(1.5f);
        FFrame->SetTCPAxesReferenceYSize(1.5f);
        FFrame->SetToolColor(program->ToolColor);
        FFrame->SetToolTipColor(program->ToolTipColor);
        FFrame->SetToolTipSize(program->ToolTipSize);
        FFrame->SetUserMessageTextColor(program->UserMessageTextColor);
        // Limits are integer micrometres: an XMaxLimit of 600000 gives 600 mm.
        FFrame->SetXMaxLimit(Setting(*board, "XMaxLimit") / BoardUnitsPerMm);
        FFrame->SetXMinLimit(Setting(*board, "XMinLimit") / BoardUnitsPerMm);
        FFrame->SetYMaxLimit(Setting(*board, "YMaxLimit") / BoardUnitsPerMm);
        FFrame->SetYMinLimit(Setting(*board, "YMinLimit") / BoardUnitsPerMm);
        FFrame->SetZMaxLimit(Setting(*board, "ZMaxLimit") / BoardUnitsPerMm);
        FFrame->SetZMinLimit(Setting(*board, "ZMinLimit") / BoardUnitsPerMm);
    } catch (...) {
        FFrame->EndUpdate();
        throw;
    }
    FFrame->EndUpdate();
}

// Coordinate-system entries 1, 2 and 3 give the X, Y and Z model origin. Without NGC parameters
// nothing changes. It is also called on every position update, so the model follows offset
// changes.
void TDesktopGLScene::UpdateModelOrigin() {
    const TNGCParameters* parameters = FManager->NGCParameters();
    if (!parameters)
        return;
    FFrame->SetModelOriginX(parameters->GetCoordSystem(1));
    FFrame->SetModelOriginY(parameters->GetCoordSystem(2));
    FFrame->SetModelOriginZ(parameters->GetCoordSystem(3));
}

void TDesktopGLScene::UpdatePositionsAndToolInfo(TGLSceneAxesPositions& Positions,
                                                 TGLSceneToolInfo& ToolInfo) {
    const TKavroDataMonitor* monitor = FManager->KavroDataMonitor();
    try {
        UpdateModelOrigin();
        // A missing monitor is raised as an exception so it takes the same fallback as a failed
        // read.
        if (!monitor)
            throw EException(QStringLiteral("no data monitor"));
        SetGLSceneBoardPositions(Positions, *monitor);
        if (GLSceneToolSourceOf(monitor->StateMachine()) == gsts_LibraryTool)
            SetGLSceneLibraryTool(ToolInfo, monitor->ToolIDInUse(), FManager->NGCTools());
        else
            SetGLSceneDefaultTool(ToolInfo);
    } catch (...) {
        qCWarning(lcDesktop).noquote()
            << "3D view feed: reading the machine raised:" << CurrentExceptionText();
        // Init clears both records. The work offsets are then read again when a monitor exists, so
        // the origin can still be shown.
        Positions.Init();
        ToolInfo.Init();
        if (monitor) {
            Positions.OX = monitor->Offset(0) / BoardUnitsPerMm;
            Positions.OY = monitor->Offset(1) / BoardUnitsPerMm;
            Positions.OZ = monitor->Offset(2) / BoardUnitsPerMm;
        }
        // The fallback always draws the generic tool, visible.
        Positions.ToolVisible = true;
        SetGLSceneDefaultTool(ToolInfo);
    }
}

// Records whether the extents were shown before hiding them, for CompileEnd to restore. The six
// bounds go to zero in one batch.
void TDesktopGLScene::CompileBegin() {
    FWorkExtentsWereVisible = FFrame->WorkExtentsVisible();
    FFrame->BeginUpdate();
    FFrame->SetWorkExtentsMaxX(0);
    FFrame->SetWorkExtentsMaxY(0);
    FFrame->SetWorkExtentsMaxZ(0);
    FFrame->SetWorkExtentsMinX(0);
    FFrame->SetWorkExtentsMinY(0);
    FFrame->SetWorkExtentsMinZ(0);
    FFrame->SetWorkExtentsVisible(false);
    FFrame->EndUpdate();
}

// Does nothing when there is no manager or no project manager.
void TDesktopGLScene::CompileEnd() {
    if (TProjectManager* project = FManager ? FManager->ProjectManager() : nullptr)
        CompileEnd(project->ToolPathInfo());
}

// Takes the feed-move TCP extents. A throwing setter is logged and the batch is still ended, so no
// exception leaves this method.
void TDesktopGLScene::CompileEnd(const TCNCToolPathInfo& Info) {
    // The extents of the cutting moves: the work the program does.
    FFrame->BeginUpdate();
    try {
        FFrame->SetWorkExtentsMaxX(Info.MaxTCPPositionFeed.X());
        FFrame->SetWorkExtentsMaxY(Info.MaxTCPPositionFeed.Y());
        FFrame->SetWorkExtentsMaxZ(Info.MaxTCPPositionFeed.Z());
        FFrame->SetWorkExtentsMinX(Info.MinTCPPositionFeed.X());
        FFrame->SetWorkExtentsMinY(Info.MinTCPPositionFeed.Y());
        FFrame->SetWorkExtentsMinZ(Info.MinTCPPositionFeed.Z());
        // Restores the visibility recorded by CompileBegin. Without a prior CompileBegin it is
        // false, the field's initial value.
        FFrame->SetWorkExtentsVisible(FWorkExtentsWereVisible);
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Desktop: the work extents raised:" << CurrentExceptionText();
    }
    FFrame->EndUpdate();
}
