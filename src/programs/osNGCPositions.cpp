/*
 * Reads the positions of the six axes from the board's data monitor, converts between machine,
 * program and joint positions, and carries out the commands that set or zero an axis's program
 * position. Board values are thousandths and are divided by 1000 on the way out. The commands
 * refresh block A, plan which coordinate system parameter changes, and write the board's active
 * origin offset. Only then do they update the parameters library through ApplyChange. Finish
 * always invalidates the compilation and saves the parameters file when asked, and the read-outs
 * go through ReadOut, which turns any failure into 0.
 */
#include "osNGCPositions.h"

#include "cnccore_params.h"
#include "osBoardSymbols.h"
#include "osICNCManager.h"
#include "osKavroDataMonitor.h"
#include "osNGCParameters.h"
#include "osProgramsLog.h"
#include "osProjectManager.h"
#include "osSetPositionsView.h"
#include "osTargetKavroAccess.h"

#include <cmath>
#include <limits>

namespace {

// The active coordinate system and the G92 offsets (1 to 6 from 5211).
constexpr int32_t kActiveCoordSystem = 5220;

// Axes are numbered 1..6 here, while the monitor and board symbol arrays are indexed from 0, hence
// the AxisID - 1 throughout.
bool ValidAxis(int AxisID) {
    return AxisID >= 1 && AxisID <= 6;
}

// While the board is not up, the offsets are the parameters library's.
bool OffsetsFromParameters(TStateMachine State) {
    // In these states JointOffset adds the G92 offset and the coordinate system value from the
    // parameters instead of reading the board.
    return State == smDisconnected || State == smInit || State == smInitFieldBus || State == smWaitMainPower;
}

// Checks that a 64-bit sum still fits the 32-bit offset written to the board.
bool FitsLong(int64_t Value) {
    return Value >= std::numeric_limits<int32_t>::min() && Value <= std::numeric_limits<int32_t>::max();
}

// A value in millimetre units as the board takes it: thousandths, truncated toward zero.
// A decimal that names whole thousandths (a typed 1.005) is taken as those: its nearest
// double may lie a hair below (1004.9999...), which truncation would cost a micrometre.
bool ToThousandths(double Value, int64_t& Out) {
    // 1.005 scales to 1004.9999999999999, lies within 1e-6 of 1005 and is taken as 1005. 1.0004
    // scales to 1000.4 and truncates to 1000, and -1.0004 truncates toward zero to -1000.
    const double scaled = Value * 1000.0;
    const double nearest = std::round(scaled);
    const double t = std::fabs(scaled - nearest) < 1e-6 ? nearest : std::trunc(scaled);
    // NaN and infinities fail the finiteness check, and any magnitude above the largest 32-bit
    // value is refused, so Out always fits int32.
    if (!std::isfinite(t) || std::fabs(t) > double(std::numeric_limits<int32_t>::max()))
        return false;
    Out = int64_t(t);
    return true;
}

// The read-outs answer 0 while there is no data monitor or parameters library (yet) and
// for an axis or a coordinate system out of range; any other failure also leaves a warning.
template <class F> double ReadOut(const char* Where, F&& Read) {
    try {
        return Read();
    } catch (const EAbortMessage&) {
        return 0;
    } catch (const EAbort&) {
        return 0;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << Where << CurrentExceptionText();
        return 0;
    }
}

void LogFailure(const char* Command, int AxisID, const char* What) {
    qCWarning(lcPrograms).noquote() << "TNGCPositions::" << Command << "axis" << AxisID << "failed:" << What;
}

} // namespace

TNGCPositions::TNGCPositions(ICNCManager* ACNCManager, TProjectManager* ProjectManager)
    : FCNCManager(ACNCManager), FProjectManager(ProjectManager) {}

TNGCPositions::~TNGCPositions() = default;

// Raises the abort message when the manager or its monitor is missing; the read-outs then answer 0
// without a warning.
TKavroDataMonitor& TNGCPositions::Monitor() const {
    TKavroDataMonitor* monitor = FCNCManager ? FCNCManager->KavroDataMonitor() : nullptr;
    if (!monitor)
        RaiseAbortMessage(QStringLiteral("no data monitor"));
    return *monitor;
}

TNGCParameters& TNGCPositions::Parameters() const {
    TNGCParameters* parameters = FCNCManager ? FCNCManager->NGCParameters() : nullptr;
    if (!parameters)
        RaiseAbortMessage(QStringLiteral("no parameters library"));
    return *parameters;
}

// ---- conversions ----

double TNGCPositions::GetTCPMachinePosition(int AxisID) const {
    return ReadOut("TNGCPositions::GetTCPMachinePosition:",
                   [&] { return Monitor().TCPPosition(AxisID - 1) / 1000.0; });
}

double TNGCPositions::GetTCPProgramPosition(int AxisID) const {
    return ReadOut("TNGCPositions::GetTCPProgramPosition:",
                   [&] { return double(ProgramPositionUm(AxisID)) / 1000.0; });
}

double TNGCPositions::GetTCPTargetPosition(int AxisID) const {
    return ReadOut("TNGCPositions::GetTCPTargetPosition:", [&] {
        const TKavroDataMonitor& monitor = Monitor();
        // The target is widened to 64 bits before the offset is subtracted, so the difference is
        // taken in 64-bit arithmetic.
        return double(int64_t(monitor.TargetTCP(AxisID - 1)) - monitor.Offset(AxisID - 1)) / 1000.0;
    });
}

int64_t TNGCPositions::ProgramPositionUm(int AxisID) const {
    const TKavroDataMonitor& monitor = Monitor();
    // The program position is TCP minus the active origin offset, in thousandths; callers divide
    // by 1000 or compare it with the entered value.
    return int64_t(monitor.TCPPosition(AxisID - 1)) - monitor.Offset(AxisID - 1);
}

double TNGCPositions::JointOffset(int AxisID) const {
    const TKavroDataMonitor& monitor = Monitor();
    if (OffsetsFromParameters(monitor.StateMachine())) {
        const TNGCParameters& parameters = Parameters();
        return parameters.GetG92Offset(AxisID) + parameters.GetCoordSystem(AxisID);
    }
    // With the board up, the origin offset is added to the tool offset for X, Y and Z. For
    // example, an offset of 12000 and a Z tool offset of 500 give 12.5 for axis 3.
    int64_t offset = monitor.Offset(AxisID - 1);
    switch (AxisID) {
    case 1:
        offset += monitor.ToolOffsetX();
        break;
    case 2:
        offset += monitor.ToolOffsetY();
        break;
    case 3:
        offset += monitor.ToolOffsetZ();
        break;
    default:
        break; // rotary axes have no tool offset
    }
    return double(offset) / 1000.0;
}

double TNGCPositions::GetJointMachinePosition(int AxisID, double ProgramPosition) const {
    return ReadOut("TNGCPositions::GetJointMachinePosition:",
                   [&] { return ProgramPosition + JointOffset(AxisID); });
}

double TNGCPositions::GetJointProgramPosition(int AxisID, double MachinePosition) const {
    return ReadOut("TNGCPositions::GetJointProgramPosition:",
                   [&] { return MachinePosition - JointOffset(AxisID); });
}

// ---- commands ----

bool TNGCPositions::RefreshBlockA() const {
    // Each command calls this before reading positions and stops when the update does not report a
    // valid state.
    return IsValidSymbolValueState(Monitor().UpdateBlockA(0));
}

TNGCPositions::TAxisChange TNGCPositions::PlanChange(int AxisID) const {
    TAxisChange change;
    // The board's current origin number is what ApplyChange later writes to 5220.
    change.Origin = Monitor().OriginID();
    const TNGCParameters& parameters = Parameters();
    // The active system once 5220 holds the board's origin; a number outside 1 to 9
    // leaves it as it is. The silent abort for an axis or a system out of range.
    if (change.Origin >= 1 && change.Origin <= 9 && ValidAxis(AxisID))
        change.Index = zcparams::CoordSystemIndex(change.Origin, AxisID);
    else
        change.Index = parameters.GetCoordSystemIndex(AxisID);
    // The current value of the chosen parameter; ShiftAxis adds to it and ZeroAxis replaces it.
    change.Value = parameters.GetValue(change.Index);
    return change;
}

void TNGCPositions::ApplyChange(const TAxisChange& Change) {
    TNGCParameters& parameters = Parameters();
    // Records the board's origin as the active system and clears all six G92 offsets. The
    // coordinate value is written last, so the shift lands in the coordinate system only.
    parameters.SetValue(kActiveCoordSystem, Change.Origin);
    for (int axis = 1; axis <= 6; ++axis)
        parameters.SetValue(parameters.GetG92OffsetIndex(axis), 0);
    parameters.SetValue(Change.Index, Change.Value);
}

bool TNGCPositions::ShiftAxis(int AxisID, int64_t P, double Value) {
    TAxisChange change = PlanChange(AxisID);
    int64_t entered = 0;
    if (!ToThousandths(Value, entered)) {
        LogFailure("ProgramPositionSet", AxisID, "value out of range");
        return false;
    }
    // d is how far the program position must move. P = 10000 (10.000) and an entered 4.0 give d =
    // 6000, so the coordinate value grows by 6.0 and the board offset by 6000.
    const int64_t d = P - entered;
    change.Value += double(d) / 1000.0;

    TTargetKavroAccess* access = FCNCManager->TargetKavroAccess();
    const QString symbol = QLatin1String(BoardSymbols::SysDatr::ActiveOriginOffsets[AxisID - 1]);
    int32_t offset = 0;
    // The board offset is read fresh from the board rather than from the monitor. On any failure
    // the parameters stay untouched, because ApplyChange runs only after the write.
    if (!access || !access->ReadValue(offset, symbol, BoardAttempts)) {
        LogFailure("ProgramPositionSet", AxisID, "origin offset not read");
        return false;
    }
    const int64_t moved = int64_t(offset) + d;
    // The sum is range-checked before narrowing, so an offset past the 32-bit limit fails the
    // command instead of wrapping.
    if (!FitsLong(moved) || !access->WriteValue(int32_t(moved), symbol, BoardAttempts)) {
        LogFailure("ProgramPositionSet", AxisID, "origin offset not written");
        return false;
    }
    ApplyChange(change);
    return true;
}

bool TNGCPositions::ZeroAxis(int AxisID) {
    TAxisChange change = PlanChange(AxisID);
    // Writing the TCP position itself as the origin offset makes the program position, TCP minus
    // offset, zero. The coordinate value is replaced by that position rather than shifted.
    const int32_t t = Monitor().TCPPosition(AxisID - 1);
    change.Value = t / 1000.0;
    TTargetKavroAccess* access = FCNCManager->TargetKavroAccess();
    if (!access ||
        !access->WriteValue(t, QLatin1String(BoardSymbols::SysDatr::ActiveOriginOffsets[AxisID - 1]),
                            BoardAttempts)) {
        LogFailure("ProgramPositionZero", AxisID, "origin offset not written");
        return false;
    }
    ApplyChange(change);
    return true;
}

bool TNGCPositions::Finish(bool Succeeded, bool SaveToFile) {
    // Compilation is invalidated whatever the outcome, before the result is looked at.
    if (FProjectManager)
        FProjectManager->InvalidateCompilation();
    if (!Succeeded)
        return false;
    if (!SaveToFile)
        return true;
    // A missing project manager counts as a failed save.
    if (!FProjectManager || !Parameters().SaveToFile(FProjectManager->GCodeParametersFileName())) {
        qCWarning(lcPrograms) << "TNGCPositions: the parameters file was not saved";
        return false;
    }
    return true;
}

bool TNGCPositions::ProgramPositionSet(int AxisID, double Value, bool SaveToFile) {
    bool ok = false;
    try {
        // The checks short-circuit: an invalid axis or a failed refresh skips the shift, and the
        // program position is read only after the refresh.
        ok = ValidAxis(AxisID) && RefreshBlockA() && ShiftAxis(AxisID, ProgramPositionUm(AxisID), Value);
    } catch (...) {
        // Any exception is logged and leaves ok false, so Finish still runs.
        LogFailure("ProgramPositionSet", AxisID, qPrintable(CurrentExceptionText()));
    }
    return Finish(ok, SaveToFile);
}

bool TNGCPositions::ProgramPositionZero(int AxisID, bool SaveToFile) {
    bool ok = false;
    try {
        ok = ValidAxis(AxisID) && RefreshBlockA() && ZeroAxis(AxisID);
    } catch (...) {
        LogFailure("ProgramPositionZero", AxisID, qPrintable(CurrentExceptionText()));
    }
    return Finish(ok, SaveToFile);
}

bool TNGCPositions::ProgramPositionZeroAll(bool SaveToFile) {
    bool ok = FCNCManager != nullptr;
    try {
        // Each axis is zeroed with SaveToFile false so the file is written once, by the final
        // Finish. The loop stops at the first failure and leaves the earlier axes zeroed.
        for (int index = 0; ok && index < 6; ++index)
            if (FCNCManager->IsAxisEnabled(index, 63))
                ok = ProgramPositionZero(index + 1, false);
    } catch (...) {
        LogFailure("ProgramPositionZeroAll", 0, qPrintable(CurrentExceptionText()));
        ok = false;
    }
    return Finish(ok, SaveToFile);
}

bool TNGCPositions::ShowView(TSetPositionsRequest& Request, int Left, int Top) {
    // FViewRunner, when set, replaces the dialog; either way a false answer makes the caller
    // return true without shifting, invalidating or saving.
    return FViewRunner ? FViewRunner(Request, Left, Top) : RunSetPositionsView(Request, Left, Top);
}

bool TNGCPositions::SetAllPositions(int Left, int Top, bool SaveToFile) {
    bool ok = false;
    try {
        // Enabled axes are read once, so the values shown and the shifts applied cover the same
        // axes.
        std::array<bool, 6> enabled{};
        for (int index = 0; index < 6; ++index)
            enabled[std::size_t(index)] = FCNCManager->IsAxisEnabled(index, 63);
        TSetPositionsRequest request;
        request.Mode = spmd_AxisAll;
        request.AxesEnabledMask = FCNCManager->GetAxesEnabledMask(63);
        // An empty mask leaves ok false, and Finish reports failure.
        if (request.AxesEnabledMask != 0 && RefreshBlockA()) {
            for (int index = 0; index < 6; ++index)
                if (enabled[std::size_t(index)])
                    request.Values[std::size_t(index)] = double(ProgramPositionUm(index + 1)) / 1000.0;
            if (!ShowView(request, Left, Top))
                return true;
            ok = true;
            for (int index = 0; ok && index < 6; ++index)
                if (enabled[std::size_t(index)])
                    ok = ShiftAxis(index + 1, ProgramPositionUm(index + 1),
                                   request.Values[std::size_t(index)]);
        }
    } catch (...) {
        LogFailure("SetAllPositions", 0, qPrintable(CurrentExceptionText()));
        ok = false;
    }
    return Finish(ok, SaveToFile);
}

bool TNGCPositions::SetPosition(int AxisID, int Left, int Top, bool SaveToFile) {
    bool ok = false;
    try {
        if (ValidAxis(AxisID) && RefreshBlockA()) {
            const int64_t p = ProgramPositionUm(AxisID);
            TSetPositionsRequest request;
            request.Mode = spmd_AxisSingle;
            // Only the chosen axis is offered: axis 3 gives the mask 4.
            request.AxesEnabledMask = 1 << (AxisID - 1);
            request.Values[std::size_t(AxisID - 1)] = double(p) / 1000.0;
            if (!ShowView(request, Left, Top))
                return true;
            // p was read before the view opened, so the entered value is measured against the
            // position that was shown.
            ok = ShiftAxis(AxisID, p, request.Values[std::size_t(AxisID - 1)]);
        }
    } catch (...) {
        LogFailure("SetPosition", AxisID, qPrintable(CurrentExceptionText()));
        ok = false;
    }
    return Finish(ok, SaveToFile);
}
