/*
 * Feeds the 3D view from a machine control: its configuration, the model origin, positions and
 * tool on each update, the compilation's work extents, and an optional position log. Machine
 * readings go through ISceneFeedMachine. By default TManagerSceneFeedMachine reads the control's
 * status monitor and the scan activity, and SetMachine can put another reader in its place.
 * AttachToView installs a callback that runs OnUpdatePositionsAndToolInfo, which picks the board's
 * library tool, the scan drawing or the generic tool by state, then passes the joints to the
 * position sink. UpdatePositionLog does that hand-off itself when the view's timer is not feeding.
 * The callback captures this, so DetachFromView must run before the feed goes away.
 */
#include "osDesktopSceneFeed.h"

#include "osCNCInterpolator.h"
#include "osControllerSettings.h"
#include "osDesktopLog.h"
#include "osExceptionUtils.h"
#include "osGLSceneFrame.h"
#include "osIMachineControl.h"
#include "osIPositionSink.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osScan3DActivityManager.h"
#include "osScan3DManager.h"
#include "osStartup.h"
#include "osUIStyleManager.h"

#include <QTimer>

#include <cmath>
#include <string_view>

namespace {

// Board lengths are integer micrometres, and dividing by this gives millimetres: 12500 becomes
// 12.5.
constexpr double BoardUnitsPerMm = 1000.0;
// A tool without a length is still drawn, this long (mm).
constexpr double DefaultToolLength = 30.0;
// Diameter in millimetres of the generic tool.
constexpr double DefaultToolDiameter = 1.5;
// The colour handed to the view for joint limits.
constexpr TColor clMaroon = 0x000080;
// The scan modes from the first laser one: 2 maps, 3 follows a surface.
constexpr int ScanModeLaserMapping = 2;
// Modes below 2 are drawn as probe scans, and modes 2 and 3 as laser scans with a beam. Any higher
// mode zeroes the tool offsets and draws no beam.
constexpr int ScanModeLaserSurface = 3;

// Every board setting here is read by name as a signed 32-bit value.
int32_t Setting(const TControllerSettings& Settings, std::string_view Name) {
    return Settings.GetValueByName(Name);
}

// Keeps the lowest 8 bits for the byte-sized enums: 0x0102 becomes 0x02.
uint8_t LowByte(int32_t Value) {
    return uint8_t(Value & 0xFF);
}

// A gantry slave follows its master: it is no rotary axis of its own.
bool RotaryAxisEnabled(int32_t AxisType) {
    // A, B and C are enabled unless their type is disabled or one of the two gantry types. X, Y
    // and Z need only a non-zero type.
    return AxisType != gsat_Disabled && AxisType != gsat_Gantry_1 && AxisType != gsat_Gantry_2;
}

} // namespace

// AxisOrigin gets axis ids 4, 5 and 6 for A, B and C, and coordinate 0, 1 or 2. Each answer is
// divided by 1000.
TGLSceneKinematicsInfo BuildGLSceneKinematicsInfo(const TControllerSettings& Settings,
                                                  const std::function<double(int, int)>& AxisOrigin) {
    TGLSceneKinematicsInfo info;
    info.Model = TGLSceneKinematicsModel(LowByte(Setting(Settings, "KinematicsModel")));
    // The enabled flags test the whole setting. The types below keep only its low byte.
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

    // Each origin arrives in millimetres: 250000 gives 250.0.
    const auto origin = [&](int AxisID, int Coordinate) {
        return AxisOrigin(AxisID, Coordinate) / BoardUnitsPerMm;
    };
    // Any non-zero low byte sets the convention.
    info.AAxisConvention = LowByte(Setting(Settings, "AAxisConvention")) != 0;
    info.AAxisOriginMode = TGLSceneAxisOriginMode(LowByte(Setting(Settings, "AAxisOriginMode")));
    info.AAxisOriginX = origin(4, 0);
    info.AAxisOriginY = origin(4, 1);
    info.AAxisOriginZ = origin(4, 2);
    // ParallelTo is passed through as the full setting.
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
    // RTCP parameters 0 to 2 fill D, and H gets the same triple. Parameters 3 to 5 fill J. All are
    // floats with w set to 0.
    info.D = QVector4D(rtcp(0), rtcp(1), rtcp(2), 0);
    info.H = info.D;
    info.J = QVector4D(rtcp(3), rtcp(4), rtcp(5), 0);
    return info;
}

// The monitor's readings of the cycle's record, the tools library of the control, and the
// scan activity the desktop made.
class TManagerSceneFeedMachine : public ISceneFeedMachine {
public:
    // The control may be null. Every monitor reading then throws and Tools answers null. There is
    // no scan activity until SetScan.
    explicit TManagerSceneFeedMachine(IMachineControl* AControl) : FControl(AControl) {}

    // Every monitor reading goes through Monitor(), so a missing control surfaces as an exception
    // that the feed's catch paths turn into the fallback picture.
    TStateMachine StateMachine() const override { return Monitor().StateMachine(); }
    int32_t JointPosition(int Index) const override { return Monitor().JointPosition(Index); }
    int32_t Offset(int Index) const override { return Monitor().Offset(Index); }
    // Index 0 reads X, 1 reads Y, and any other index reads Z.
    int32_t ToolOffset(int Index) const override {
        const TKavroDataMonitorReadings& monitor = Monitor();
        switch (Index) {
        case 0:
            return monitor.ToolOffsetX();
        case 1:
            return monitor.ToolOffsetY();
        default:
            return monitor.ToolOffsetZ();
        }
    }
    int32_t ToolIDInUse() const override { return Monitor().ToolIDInUse(); }
    // A null library here leads SetSceneFeedLibraryTool to the generic tool.
    const TNGCTools* Tools() const override { return FControl ? FControl->NGCTools() : nullptr; }

    // False without a scan activity. True while the activity's phase is anything other than
    // scph_None.
    bool ScanPhaseActive() const override { return FScan && FScan->ScanPhase() != scph_None; }
    // Without a scan activity the interface's own ScanMode answers.
    int ScanMode() const override { return FScan ? FScan->ScanMode() : ISceneFeedMachine::ScanMode(); }
    // Without a scan activity the beam height is 0.
    int32_t ScanBeamHeight() const override { return FScan ? FScan->BeamHeight() : 0; }
    // Answers 0 when there is no activity or no scan manager. Index 0 is X, 1 is Y, and any other
    // index is Z.
    int32_t ScanLaserOffset(int Index) const override {
        const TScan3DManager* settings = FScan ? FScan->ScanManager() : nullptr;
        if (!settings)
            return 0;
        switch (Index) {
        case 0:
            return settings->ScanLaserOffsetX;
        case 1:
            return settings->ScanLaserOffsetY;
        default:
            return settings->ScanLaserOffsetZ;
        }
    }

    // Not owned: the caller keeps the activity alive for as long as it is set, or sets it back to
    // null.
    void SetScan(const TScan3DActivityManager* Value) { FScan = Value; }

private:
    // Returns a reference into the control's status and throws when there is no control.
    const TKavroDataMonitorReadings& Monitor() const {
        if (!FControl)
            throw EException(QStringLiteral("no machine control"));
        return FControl->Status().Monitor;
    }

    IMachineControl* FControl;
    const TScan3DActivityManager* FScan = nullptr;
};

// smRun with a scan phase active gives sfs_Scan, and smRun without one gives the library tool.
// smScan3D always gives the scan. Any state not listed gives the generic tool.
TSceneFeedSource SceneFeedSourceOf(TStateMachine State, bool ScanPhaseActive) {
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
        return ScanPhaseActive ? sfs_Scan : sfs_BoardLibraryTool;
    case smScan3D:
        return sfs_Scan;
    default:
        return sfs_BoardDefaultTool;
    }
}

// Sets only the type, diameter, length and Visible. The other fields keep what they held.
void SetSceneFeedDefaultTool(TGLSceneToolInfo& ToolInfo) {
    ToolInfo.Info.ToolType = ngctty_Generic;
    ToolInfo.Info.Diameter = DefaultToolDiameter;
    ToolInfo.Info.OffsetZ = DefaultToolLength;
    ToolInfo.Visible = true;
}

void SetSceneFeedLibraryTool(TGLSceneToolInfo& ToolInfo, int32_t ToolID, const TNGCTools* Tools) {
    // An id of 0 or a null library gives -1 without a lookup. An unknown id's negative index takes
    // the same default path.
    const int32_t index = ToolID != 0 && Tools ? Tools->GetToolIndex(ToolID) : -1;
    if (index < 0) {
        SetSceneFeedDefaultTool(ToolInfo);
        return;
    }
    // The library's record replaces the whole of Info.
    ToolInfo.Info = Tools->GetToolInfo(index);
    // A length within 1e-12 of zero is drawn 30 mm long. Small real lengths such as 0.001 are
    // kept.
    if (std::fabs(ToolInfo.Info.OffsetZ) <= 1e-12)
        ToolInfo.Info.OffsetZ = DefaultToolLength;
    ToolInfo.Visible = true;
}

// Joints 0 to 5 fill X to C, offsets 0 to 2 fill OX to OZ, and the tool offsets fill TX to TZ,
// each divided by 1000: -45250 gives -45.25.
void SetSceneFeedBoardPositions(TGLSceneAxesPositions& Positions, const ISceneFeedMachine& Machine) {
    Positions.X = Machine.JointPosition(0) / BoardUnitsPerMm;
    Positions.Y = Machine.JointPosition(1) / BoardUnitsPerMm;
    Positions.Z = Machine.JointPosition(2) / BoardUnitsPerMm;
    Positions.A = Machine.JointPosition(3) / BoardUnitsPerMm;
    Positions.B = Machine.JointPosition(4) / BoardUnitsPerMm;
    Positions.C = Machine.JointPosition(5) / BoardUnitsPerMm;
    Positions.OX = Machine.Offset(0) / BoardUnitsPerMm;
    Positions.OY = Machine.Offset(1) / BoardUnitsPerMm;
    Positions.OZ = Machine.Offset(2) / BoardUnitsPerMm;
    Positions.TX = Machine.ToolOffset(0) / BoardUnitsPerMm;
    Positions.TY = Machine.ToolOffset(1) / BoardUnitsPerMm;
    Positions.TZ = Machine.ToolOffset(2) / BoardUnitsPerMm;
    Positions.ToolVisible = true;
}

// The board positions come first, and the scan mode then decides the tool and which offsets the
// view applies.
void SetSceneFeedScan(TGLSceneAxesPositions& Positions, TGLSceneToolInfo& ToolInfo,
                      const ISceneFeedMachine& Machine) {
    SetSceneFeedBoardPositions(Positions, Machine);
    const int mode = Machine.ScanMode();
    // Modes 0 and 1, anything below 2, are probe scans.
    if (mode < ScanModeLaserMapping) {
        // A touch probe is a tool of the library, measured like any other: the board's
        // tool offsets stay.
        SetSceneFeedLibraryTool(ToolInfo, Machine.ToolIDInUse(), Machine.Tools());
        return;
    }
    // For every laser mode and above, the board's tool offsets are cleared first. A mode above 3
    // therefore keeps them at zero, and ToolInfo keeps its earlier fields with only Visible set.
    Positions.TX = Positions.TY = Positions.TZ = 0;
    if (mode <= ScanModeLaserSurface) {
        // The laser sits beside the spindle: the view draws it at its own offsets, not
        // taken off as a tool length.
        ToolInfo.Mode = sctm_ScanAnalog;
        // Beam height in micrometres goes to millimetres as a float: 15000 gives 15.0.
        ToolInfo.LaserBeamHeight = float(Machine.ScanBeamHeight() / BoardUnitsPerMm);
        Positions.TX = Machine.ScanLaserOffset(0) / BoardUnitsPerMm;
        Positions.TY = Machine.ScanLaserOffset(1) / BoardUnitsPerMm;
        Positions.TZ = Machine.ScanLaserOffset(2) / BoardUnitsPerMm;
    }
    ToolInfo.Visible = true;
}

// Any failure resets both records and draws the generic tool. The offsets are tried once more in
// their own try, so the origin survives a failure that came from somewhere else, such as the tool
// library.
void FeedPositionsAndToolInfo(const ISceneFeedMachine& Machine, TGLSceneAxesPositions& Positions,
                              TGLSceneToolInfo& ToolInfo) {
    try {
        switch (SceneFeedSourceOf(Machine.StateMachine(), Machine.ScanPhaseActive())) {
        case sfs_BoardLibraryTool:
            SetSceneFeedBoardPositions(Positions, Machine);
            SetSceneFeedLibraryTool(ToolInfo, Machine.ToolIDInUse(), Machine.Tools());
            break;
        case sfs_Scan:
            SetSceneFeedScan(Positions, ToolInfo, Machine);
            break;
        case sfs_BoardDefaultTool:
            SetSceneFeedBoardPositions(Positions, Machine);
            SetSceneFeedDefaultTool(ToolInfo);
            break;
        }
    } catch (...) {
        qCWarning(lcDesktop).noquote()
            << "3D view feed: reading the machine raised:" << CurrentExceptionText();
        Positions.Init();
        ToolInfo.Init();
        // If the monitor itself is the cause, this throws again and the inner catch leaves the
        // origin at zero.
        try {
            Positions.OX = Machine.Offset(0) / BoardUnitsPerMm;
            Positions.OY = Machine.Offset(1) / BoardUnitsPerMm;
            Positions.OZ = Machine.Offset(2) / BoardUnitsPerMm;
        } catch (...) {
            // Without a monitor the origin stays at zero.
            qCWarning(lcDesktop).noquote()
                << "3D view feed: reading the origin raised:" << CurrentExceptionText();
            Positions.OX = Positions.OY = Positions.OZ = 0;
        }
        Positions.ToolVisible = true;
        SetSceneFeedDefaultTool(ToolInfo);
    }
}

// The feed owns its default machine, built over the same control. The control and the view are not
// owned.
TDesktopSceneFeed::TDesktopSceneFeed(IMachineControl* AControl, TGLSceneFrame* AView)
    : FControl(AControl), FView(AView),
      FManagerMachine(std::make_unique<TManagerSceneFeedMachine>(AControl)) {}

// The view may be gone already: the desktop detaches the feed before it frees the view.
TDesktopSceneFeed::~TDesktopSceneFeed() = default;

// Replaces any handler the view had. The lambda captures this, so the feed must outlive the
// attachment.
void TDesktopSceneFeed::AttachToView() {
    if (!FView)
        return;
    FView->SetOnUpdatePositionsAndToolInfo(
        [this](QObject* Sender, TGLSceneAxesPositions& Positions, TGLSceneToolInfo& ToolInfo) {
            OnUpdatePositionsAndToolInfo(Sender, Positions, ToolInfo);
        });
}

// Clears the handler so the view stops calling into this feed.
void TDesktopSceneFeed::DetachFromView() {
    if (FView)
        FView->SetOnUpdatePositionsAndToolInfo(nullptr);
}

// Returns early when the control, either settings object or the view is missing.
void TDesktopSceneFeed::UpdateMachineConfiguration() {
    const TControllerSettings* board = FControl ? FControl->ControllerSettings() : nullptr;
    const TProgramSettings* program = FControl ? FControl->ProgramSettings() : nullptr;
    if (!board || !program || !FView)
        return;
    // The rotary axes' origins are the manager's axis rule, which the control does not
    // offer: the manager answers it as the interpolator's host.
    const auto* axes = dynamic_cast<const ICNCInterpolatorHost*>(FControl);
    // When the control is no interpolator host, every rotary origin is 0.
    const TGLSceneKinematicsInfo kinematics =
        BuildGLSceneKinematicsInfo(*board, [axes, board](int AxisID, int Coordinate) {
            if (!axes)
                return 0.0;
            switch (Coordinate) {
            case 0:
                return axes->GetAxisOriginX(AxisID, *board);
            case 1:
                return axes->GetAxisOriginY(AxisID, *board);
            default:
                return axes->GetAxisOriginZ(AxisID, *board);
            }
        });

    // Setters are batched, and the catch ends the batch before rethrowing so the view is never
    // left inside an update.
    FView->BeginUpdate();
    try {
        // Anti-aliasing and fog take effect only on a shown view; a hidden one gets them at
        // the next configuration made while it shows.
        const bool visible = FView->isVisible();
        if (visible)
            FView->SetAntiAliasing(program->SceneAntiAliasing);
        FView->SetAxisTextColor(program->AxisTextColor);
        FView->SetBackgroundColor(program->BackgroundColor);
        FView->SetBackgroundImageFileName(program->BackgroundFileName);
        FView->SetGridColor(program->GridColor);
        FView->SetGridSize(program->GridSize);
        FView->SetGridZPosition(program->GridZPosition);
        FView->SetJointsLimitsColor(clMaroon);
        FView->SetKinematicsInfo(kinematics);
        FView->SetModelColor(program->ModelColor);
        // Places the model from the work offsets inside the same batch.
        UpdateModelOrigin();
        if (visible)
            FView->SetNuanceMode(program->SceneNuanceMode);
        // Without a style manager the reference colours stay as they were. The sizes are set
        // either way.
        if (UIStyleManager) {
            FView->SetTCPAxesReferenceXColor(UIStyleManager->SceneViewTCPAxesReferenceXColor);
            FView->SetTCPAxesReferenceYColor(UIStyleManager->SceneViewTCPAxesReferenceYColor);
        }
        FView->SetTCPAxesReferenceXSize(1.5f);
        FView->SetTCPAxesReferenceYSize(1.5f);
        FView->SetToolColor(program->ToolColor);
        FView->SetToolTipColor(program->ToolTipColor);
        FView->SetToolTipSize(program->ToolTipSize);
        FView->SetUserMessageTextColor(program->UserMessageTextColor);
        // Limits are in micrometres: 600000 gives 600 mm.
        FView->SetXMaxLimit(Setting(*board, "XMaxLimit") / BoardUnitsPerMm);
        FView->SetXMinLimit(Setting(*board, "XMinLimit") / BoardUnitsPerMm);
        FView->SetYMaxLimit(Setting(*board, "YMaxLimit") / BoardUnitsPerMm);
        FView->SetYMinLimit(Setting(*board, "YMinLimit") / BoardUnitsPerMm);
        FView->SetZMaxLimit(Setting(*board, "ZMaxLimit") / BoardUnitsPerMm);
        FView->SetZMinLimit(Setting(*board, "ZMinLimit") / BoardUnitsPerMm);
    } catch (...) {
        FView->EndUpdate();
        throw;
    }
    FView->EndUpdate();
}

// Entries 1, 2 and 3 of the coordinate system give the X, Y and Z origin. Without the control, the
// parameters or the view, nothing changes.
void TDesktopSceneFeed::UpdateModelOrigin() {
    const TNGCParameters* parameters = FControl ? FControl->NGCParameters() : nullptr;
    if (!parameters || !FView)
        return;
    FView->SetModelOriginX(parameters->GetCoordSystem(1));
    FView->SetModelOriginY(parameters->GetCoordSystem(2));
    FView->SetModelOriginZ(parameters->GetCoordSystem(3));
}

// A model-origin failure is only logged and does not stop the positions. FeedPositionsAndToolInfo
// catches its own failures, so the joints it leaves, fallback zeros included, always reach the
// position log.
void TDesktopSceneFeed::OnUpdatePositionsAndToolInfo(QObject*, TGLSceneAxesPositions& Positions,
                                                     TGLSceneToolInfo& ToolInfo) {
    try {
        UpdateModelOrigin();
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "3D view feed: the model origin raised:" << CurrentExceptionText();
    }
    FeedPositionsAndToolInfo(Machine(), Positions, ToolInfo);
    HandToPositionLog(Positions);
}

bool TDesktopSceneFeed::ViewFeeds() const {
    // The view's cycle does nothing while it is hidden, and runs only on its timer (and
    // before its frames, which a stopped timer does not ask for either).
    return FView && FView->isVisible() && FView->UpdateTimer()->isActive();
}

// Runs only with a sink and while the view is not feeding, because the view's cycle already passes
// the joints on. Only the first read failure in a row is logged, and FRefreshReadFailed clears
// once a read succeeds again.
void TDesktopSceneFeed::UpdatePositionLog() {
    if (!FPositionSink || ViewFeeds())
        return;
    TGLSceneAxesPositions positions;
    try {
        SetSceneFeedBoardPositions(positions, Machine());
    } catch (...) {
        if (!FRefreshReadFailed)
            qCWarning(lcDesktop).noquote()
                << "Position log: reading the board positions raised:" << CurrentExceptionText();
        FRefreshReadFailed = true;
        return;
    }
    FRefreshReadFailed = false;
    HandToPositionLog(positions);
}

// Failures in the sink are logged and never propagate to the caller.
void TDesktopSceneFeed::HandToPositionLog(const TGLSceneAxesPositions& Positions) {
    if (!FPositionSink)
        return;
    try {
        FPositionSink->SetJoints(Positions.X, Positions.Y, Positions.Z, Positions.A, Positions.B,
                                 Positions.C);
    } catch (...) {
        qCWarning(lcDesktop).noquote()
            << "Position log: handing the positions raised:" << CurrentExceptionText();
    }
}

// Needs the command-line switch and a file name, and keeps an existing sink. A creation failure
// and a null result are both logged.
void TDesktopSceneFeed::CreatePositionLog() {
    if (FPositionSink || !CommandLineSwitches.LogCNCInfoFile || CNCInfoLogFileName.isEmpty())
        return;
    try {
        FPositionSink = CreatePositionSink(CNCInfoLogFileName);
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Position log: creating it raised:" << CurrentExceptionText();
    }
    if (!FPositionSink)
        qCWarning(lcDesktop).noquote() << "Position log: the program has none to write" << CNCInfoLogFileName;
}

void TDesktopSceneFeed::FreePositionLog() {
    // Resetting frees the sink.
    FPositionSink.reset();
}

void TDesktopSceneFeed::SetPositionSink(std::unique_ptr<IPositionSink> Sink) {
    // Replaces the sink and frees the previous one.
    FPositionSink = std::move(Sink);
}

void TDesktopSceneFeed::SetScanActivity(const TScan3DActivityManager* Activity) {
    // The scan activity goes only to the feed's own machine. A reader set by SetMachine does not
    // receive it.
    FManagerMachine->SetScan(Activity);
}

void TDesktopSceneFeed::SetMachine(const ISceneFeedMachine* AMachine) {
    // Not owned. Null returns the feed to the control-backed machine.
    FMachine = AMachine;
}

const ISceneFeedMachine& TDesktopSceneFeed::Machine() const {
    // A machine set by SetMachine takes precedence over the feed's own.
    return FMachine ? *FMachine : *FManagerMachine;
}

// Does nothing when the extents are already hidden with all six bounds at zero. Otherwise the
// seven setters run under one TGLSceneUpdateGuard.
void SetWorkExtentsNone(TGLSceneFrame* View) {
    if (!View)
        return;
    // Already none (a load cleared them, the compilation's start clears them again): the
    // view's batch would redraw the scene for nothing.
    if (!View->WorkExtentsVisible() && View->WorkExtentsMaxX() == 0 && View->WorkExtentsMaxY() == 0 &&
        View->WorkExtentsMaxZ() == 0 && View->WorkExtentsMinX() == 0 && View->WorkExtentsMinY() == 0 &&
        View->WorkExtentsMinZ() == 0)
        return;
    const TGLSceneUpdateGuard batch(View);
    View->SetWorkExtentsMaxX(0);
    View->SetWorkExtentsMaxY(0);
    View->SetWorkExtentsMaxZ(0);
    View->SetWorkExtentsMinX(0);
    View->SetWorkExtentsMinY(0);
    View->SetWorkExtentsMinZ(0);
    View->SetWorkExtentsVisible(false);
}

void TDesktopSceneFeed::CompileBegin() {
    if (!FView)
        return;
    // Records the visibility before SetWorkExtentsNone hides it, for CompileEnd to restore.
    FWorkExtentsWereVisible = FView->WorkExtentsVisible();
    SetWorkExtentsNone(FView);
}

void TDesktopSceneFeed::CompileEnd() {
    // Without a control, a project or its info, the extents stay cleared.
    const TProjectManager* project = FControl ? FControl->ProjectManager() : nullptr;
    if (project && project->HasInfo())
        CompileEnd(project->ToolPathInfo());
}

// Takes the feed-move TCP extents. A throwing setter is logged and the batch is still ended.
void TDesktopSceneFeed::CompileEnd(const TCNCToolPathInfo& Info) {
    if (!FView)
        return;
    // The extents of the cutting moves: the work the program does.
    FView->BeginUpdate();
    try {
        FView->SetWorkExtentsMaxX(Info.MaxTCPPositionFeed.X());
        FView->SetWorkExtentsMaxY(Info.MaxTCPPositionFeed.Y());
        FView->SetWorkExtentsMaxZ(Info.MaxTCPPositionFeed.Z());
        FView->SetWorkExtentsMinX(Info.MinTCPPositionFeed.X());
        FView->SetWorkExtentsMinY(Info.MinTCPPositionFeed.Y());
        FView->SetWorkExtentsMinZ(Info.MinTCPPositionFeed.Z());
        // Restores the visibility recorded by CompileBegin, which is false if CompileBegin never
        // ran.
        FView->SetWorkExtentsVisible(FWorkExtentsWereVisible);
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Desktop: the work extents raised:" << CurrentExceptionText();
    }
    FView->EndUpdate();
}
