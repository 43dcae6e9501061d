/*
 * Runs the core library's interpolator over a compiled canon buffer. InitAxisSettings must come
 * first: it replaces the instance, can link it to the compiler, and sets every machine parameter
 * before AllParametersSet. Each run then goes through BeginRun (parameters for the run kind, start
 * position, in-place load, start and feed override commands) and pulls samples with NextSample
 * until the last one, acknowledging each non-motion code. The statistics, simulator and tool path
 * runs differ only in what they do with each sample. Failures inside a run are thrown and caught
 * by its public method, which ends through EndByUserAbort or EndByFailure and answers false.
 */
#include "osCNCInterpolator.h"
#include "osCNCSimulatorManager.h"
#include "osControllerSettings.h"
#include "osExceptionUtils.h"
#include "osNGCTools.h"
#include "osProgramsLog.h"
#include "osProjectManagerTypes.h"
#include "osScan3DUtils.h"
#include "osToolPathManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

// Sample codes that are motion of the interpolator itself; every other code is a
// command the interpolator waits on until we acknowledge it.
bool IsMotionCode(int32_t Code) {
    // Codes 1 to 3, 5 to 12 and 31 count as motion; 4, 13 and the command codes 19 and up are
    // acknowledged after each sample that carries them.
    return Code == 1 || Code == 2 || Code == 3 || (Code >= 5 && Code <= 12) || Code == 31;
}
// Command numbers for InterpolatorSendCmd: start is sent with no arguments, feed override with the
// override as its only argument, and acknowledge with none.
constexpr int32_t CmdStart = 1;
constexpr int32_t CmdFeedOverride = 4;
constexpr int32_t CmdAcknowledge = 5;

// Sample and command codes the runs read.
constexpr int32_t CodeLinearFeed = 5;
constexpr int32_t CodeArcFeed = 6;
constexpr int32_t CodeRapid = 7;
constexpr int32_t CodeSegmentEnd = 11;
constexpr int32_t CodeFeedSegment = 12;
// From here on the codes are commands whose integer arguments come from InterpolatorGetBlockArgs,
// while the motion codes above carry their position in the sample itself.
constexpr int32_t CodeToolChange = 19;
constexpr int32_t CodeOrigin = 43;
constexpr int32_t CodeFeed = 45;
constexpr int32_t CodeToolOffset = 52;
constexpr int32_t CodeToolSet = 55;
constexpr int32_t CodePlcFunction = 61;
constexpr int32_t CodeToolOffsetMode = 62;
constexpr int32_t CodeToolSelect = 63;

// Steps passed to each statistics update; a simulator update passes 0, and the tool path run
// passes ToolPathPoints() to the Cartesian update instead.
constexpr int32_t StatisticsSteps = 100000;
constexpr double PreviewDesamplingBegin = 1000;
constexpr double TraverseMotionMode = -1;

// The index into this array is the axis index given to IsAxisEnabled; the letter prefixes the
// parameter names, and index + 1 is the axis id, so A is 4.
constexpr std::array<char, 6> AxisLetters = {'X', 'Y', 'Z', 'A', 'B', 'C'};

// A call of the library that answered a failure: what ends a run, by name and code.
class ELibraryCallFailed : public EException {
public:
    // Keeps the answered code so that EndByFailure can compare it with the instance's last error.
    ELibraryCallFailed(const char* Call, int32_t Code)
        : EException(QStringLiteral("%1 answered %2").arg(QLatin1String(Call)).arg(Code)), FCode(Code) {}
    int32_t Code() const noexcept { return FCode; }

private:
    int32_t FCode;
};

// Every wrapped call but the updates and CanonGetNextCmd succeeds only with 0; any other result
// ends the run, with the call named in the failure text.
void Check(const char* Call, int32_t Result) {
    if (Result != 0)
        throw ELibraryCallFailed(Call, Result);
}

// Our own check of what the library or the caller gave; Reason says which one failed.
void CheckTrue(bool Value, const char* Reason) {
    // Raises an abort message rather than ELibraryCallFailed, so a run ended here records error
    // code 0 and no library error record.
    if (!Value)
        RaiseAbortMessage(QLatin1String(Reason));
}

int32_t Setting(const TControllerSettings& S, const std::string& Name) {
    // Reads a controller setting by its name as an integer; SetupAxes uses the same name for the
    // interpolator parameter.
    return S.GetValueByName(std::string_view(Name));
}

int Channel(TColor C, int Shift) {
    // One 8-bit colour channel: for C = 0x00336699, shift 8 gives 0x66.
    return (C >> Shift) & 0xFF;
}

} // namespace

// Filled by NextSample; Result is 1 while samples follow and 0 on the last. The Cartesian update
// of a tool path run leaves the joint fields untouched.
struct TCNCInterpolator::TSample {
    int32_t Result = 0;
    int32_t Line = 0;
    int32_t Code = 0;
    int32_t Reserved = 0;
    int32_t Time = 0;
    TCNCAxesData JointsPosition, JointsVelocity, JointsAcceleration;
    TCNCCartesianData TCPPosition;
    double TCPVelocity = 0;
};

// What a simulator sample carries beside the interpolator's own: the tool, its offsets,
// the origin and the programmed feed, as the commands before it set them.
struct TCNCInterpolator::TSampleState {
    // Starts all zero for each simulator run; JointsOffset comes from an origin command's six
    // arguments, ProgrammedFeed from a feed command divided by 1000, and the tool offsets from
    // offset or offset-mode commands.
    TCNCAxesData JointsOffset;
    double ProgrammedFeed = 0;
    int32_t ToolId = 0, ToolOffsetX = 0, ToolOffsetY = 0, ToolOffsetZ = 0, OriginId = 0;
};

// Owns the simulator manager and the start and resume points for its whole life; there is no
// interpolator instance until InitAxisSettings makes one.
TCNCInterpolator::TCNCInterpolator(ICNCInterpolatorHost* Host)
    : FHost(Host), FSimulatorManager(std::make_unique<TCNCSimulatorManager>()),
      FStartResumePoints(std::make_unique<TCNCStartResumePoints>()) {
    FInfo.Init();
}

TCNCInterpolator::~TCNCInterpolator() {
    // Unlinks before freeing when linked, and ignores both results, where FreeInstance checks
    // them.
    if (FHandle) {
        if (FLinked)
            LinkCompilerAndInterpolator(nullptr);
        InterpolatorFreeHandle(FHandle);
        FHandle = nullptr;
    }
}

bool TCNCInterpolator::AbortRequired() const {
    // The flag is atomic, so another thread may set it while a run is in progress; NextSample
    // reads it before every update.
    return FAbortRequired.load();
}

void TCNCInterpolator::SetAbortRequired(bool Value) {
    FAbortRequired = Value;
}

bool TCNCInterpolator::SetProperty(const QString& Name, double Value) {
    // Answers false instead of throwing: with no instance, with an empty name, or with any nonzero
    // result from the library.
    return FHandle && !Name.isEmpty() && InterpolatorSetParam(FHandle, Name, Value) == 0;
}

bool TCNCInterpolator::GetProperty(const QString& Name, double& Value) {
    return FHandle && !Name.isEmpty() && InterpolatorGetParam(FHandle, Name, Value) == 0;
}

void TCNCInterpolator::SetParam(const char* Name, double Value) {
    // The throwing form used while a run or the set-up is in progress. A failure reads, for
    // example, "InterpolatorSetParam XPulse answered 3"; the temporary std::string lasts until the
    // exception has been built.
    if (!FHandle)
        RaiseAbortMessage(QStringLiteral("no interpolator instance"));
    const int32_t result = InterpolatorSetParam(FHandle, QString::fromLatin1(Name), Value);
    if (result != 0)
        throw ELibraryCallFailed((std::string("InterpolatorSetParam ") + Name).c_str(), result);
}

bool TCNCInterpolator::UpdateInfoFields(TCNCToolPathInfoFields Fields) {
    // Passes the current handle, which may be nullptr; what follows from that is up to FInfo.
    return FInfo.UpdateInfoFields(FHandle, Fields);
}

// Merges a statistics result into this object: From supplies everything except the tool path's own
// fields, which are kept from FInfo. ToolInfos is moved, so FInfo gives it up just before it is
// replaced.
void TCNCInterpolator::TakeStatistics(const TCNCToolPathInfo& From) {
    // The fields a tool path run writes; the rest are the statistics run's.
    TCNCToolPathInfo info = From;
    info.UseToolLengthOffsetLine = FInfo.UseToolLengthOffsetLine;
    info.PathDistanceFast = FInfo.PathDistanceFast;
    info.PathDistanceFeed = FInfo.PathDistanceFeed;
    info.PathDistanceTotal = FInfo.PathDistanceTotal;
    info.ToolInfos = std::move(FInfo.ToolInfos);
    info.ToolInfosCount = FInfo.ToolInfosCount;
    FInfo = std::move(info);
}

bool TCNCInterpolator::ToolPathReadsStatistics(TToolPathMode Mode) {
    // These two colour modes scale by the statistics (the feed's maximum TCP velocity or its TCP z
    // range), so their tool paths need a statistics run.
    return Mode == tpmd_RealVelocity || Mode == tpmd_RealFeedZLevel;
}

bool TCNCInterpolator::UpdateLastErrorInfo() {
    // Clears the record first, so that a missing instance or a 0 answer leaves no stale record;
    // answers true only for a nonzero code.
    FErrorInfo = TCNCErrorInfo();
    if (!FHandle) {
        FErrorCode = 0;
        return false;
    }
    FErrorCode = InterpolatorGetErrorInfo(FHandle, FErrorInfo);
    return FErrorCode != 0;
}

void TCNCInterpolator::FreeInstance() {
    if (!FHandle)
        return;
    // Both calls are made before either result is checked, so the handle is gone and FLinked is
    // cleared even when unlinking fails; an unlink failure is reported ahead of a free failure.
    const int32_t unlinked = FLinked ? LinkCompilerAndInterpolator(nullptr) : 0;
    const int32_t freed = InterpolatorFreeHandle(FHandle);
    FHandle = nullptr;
    FLinked = false;
    Check("LinkCompilerAndInterpolator", unlinked);
    Check("InterpolatorFreeHandle", freed);
}

// ---- axis set-up ----

bool TCNCInterpolator::InitAxisSettings(const TCompileInfoManager& CompileInfo, bool LinkCompiler) {
    // Order matters: fresh info, old instance dropped, new instance, optional link, every
    // parameter, and AllParametersSet last. Any failure is logged and answers false, and the new
    // instance may remain.
    try {
        FInfo.Init();
        FreeInstance();
        CheckTrue(FHost != nullptr, "no machine to read the axes from");
        FHandle = InterpolatorGetHandle();
        CheckTrue(FHandle != nullptr, "the library gave no interpolator instance");
        if (LinkCompiler) {
            // FLinked is set only after the link succeeds, so FreeInstance and the destructor
            // unlink only what was linked.
            Check("LinkCompilerAndInterpolator", LinkCompilerAndInterpolator(FHandle));
            FLinked = true;
        }
        SetupAxes(CompileInfo);
        Check("InterpolatorAllParametersSet", InterpolatorAllParametersSet(FHandle));
        return true;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "Interpolator: the axis set-up failed:" << CurrentExceptionText();
        return false;
    }
}

// Sets every machine parameter by name. The helper same copies the controller setting of the same
// name; for instance, the setting "XPulse" becomes the parameter XPulse. Disabled axes get no
// per-axis parameters.
void TCNCInterpolator::SetupAxes(const TCompileInfoManager& CompileInfo) {
    const TControllerSettings& S = CompileInfo.ControllerSettings();
    const auto same = [&](const std::string& Name) { SetParam(Name.c_str(), Setting(S, Name)); };

    SetParam("MaxToolsNum", TNGCTools::MaxTools);
    SetParam("Kinematics:Model", Setting(S, "KinematicsModel"));
    for (char letter : AxisLetters)
        same(std::string(1, letter) + "AxisType");

    for (int index = 0; index < int(AxisLetters.size()); ++index) {
        if (!FHost->IsAxisEnabled(index, 63))
            continue;
        const std::string a(1, AxisLetters[size_t(index)]);
        const QChar letter = QLatin1Char(AxisLetters[size_t(index)]);
        for (const char* name : {"Pulse", "Measure", "MaxVelocity", "Acceleration"})
            same(a + name);
        SetParam((a + "MinLimit").c_str(), FHost->GetFixedMinForAxis(letter));
        SetParam((a + "MaxLimit").c_str(), FHost->GetFixedMaxForAxis(letter));
        // X, Y and Z (indices 0 to 2) stop here; only A, B and C get the rotary parameters below.
        if (index < 3)
            continue;
        const int32_t type = Setting(S, a + "AxisType");
        // Axis types 3 and 4 turn rotary mode on (1); every other type sets 0.
        SetParam((a + "RotaryMode").c_str(), type == 3 || type == 4 ? 1 : 0);
        same(a + "ParallelTo");
        same(a + "AxisConvention");
        const int axisID = index + 1;
        SetParam((a + "AxisOriginX").c_str(), FHost->GetAxisOriginX(axisID, S));
        SetParam((a + "AxisOriginY").c_str(), FHost->GetAxisOriginY(axisID, S));
        SetParam((a + "AxisOriginZ").c_str(), FHost->GetAxisOriginZ(axisID, S));
    }

    // Fixed values that do not come from the controller settings.
    SetParam("SpindleMaxSpeed", 500000);
    // The larger of the two override maxima: 120 and 150 give 150.
    SetParam("MaxOverride", std::max(Setting(S, "FastOverrideMax"), Setting(S, "FeedOverrideMax")));
    SetParam("CircularArcChordErrorThreshold", 1000);
    // The setting is stored times 1000: 500 becomes 0.5.
    SetParam("CotangencyThreshold", Setting(S, "CotangencyThreshold") / 1000.0);
    for (const char* name : {"CorneringMinimumSpeed", "CorneringAccelerationOverride",
                             "BlendingAccelerationOverride", "AllowImmediateDirectionChange"})
        same(name);

    // The RTCP parameters are millimetres; the interpolator takes micrometres.
    const auto rtcp = [&](const char* Name, int Index) { SetParam(Name, S.GetRTCPParameters(Index) * 1000); };
    // Models 0 and 1 set only the rotary feed handling; 2 and 3 set the rotary table offsets; 4
    // and 5 set the tilting spindle's H and J vectors. Any other model aborts, so AllParametersSet
    // is never called.
    switch (Setting(S, "KinematicsModel")) {
    case 0:
        SetParam("EnableRotaryFeedHandling", 0);
        break;
    case 1:
        same("EnableRotaryFeedHandling");
        break;
    case 2:
    case 3:
        // The RTCP setting in millimetres times 1000: 12.5 mm is sent as 12500.
        rtcp("Kinematics:RotaryTable:Offset:X", 0);
        rtcp("Kinematics:RotaryTable:Offset:Y", 1);
        rtcp("Kinematics:RotaryTable:Offset:Z", 2);
        SetParam("InternalOverrideForTraverseMotionWithKinematics",
                 Setting(S, "ExtraOverrideWithKinematics"));
        SetParam("EnableRotaryFeedHandling", 0);
        break;
    case 4:
    case 5:
        rtcp("Kinematics:TiltingSpindle:H:X", 0);
        rtcp("Kinematics:TiltingSpindle:H:Y", 1);
        rtcp("Kinematics:TiltingSpindle:H:Z", 2);
        rtcp("Kinematics:TiltingSpindle:J:X", 3);
        rtcp("Kinematics:TiltingSpindle:J:Y", 4);
        rtcp("Kinematics:TiltingSpindle:J:Z", 5);
        SetParam("InternalOverrideForTraverseMotionWithKinematics",
                 Setting(S, "ExtraOverrideWithKinematics"));
        SetParam("EnableRotaryFeedHandling", 0);
        break;
    default:
        RaiseAbortMessage(QStringLiteral("unknown kinematics model %1").arg(Setting(S, "KinematicsModel")));
    }

    // The post-homing positions are taken from the compile information, not from the controller
    // settings.
    SetParam("XPostHomingPosition", CompileInfo.HomingPositionX());
    SetParam("YPostHomingPosition", CompileInfo.HomingPositionY());
    SetParam("ZPostHomingPosition", CompileInfo.HomingPositionZ());
    SetParam("APostHomingPosition", CompileInfo.HomingPositionA());
    SetParam("BPostHomingPosition", CompileInfo.HomingPositionB());
    SetParam("CPostHomingPosition", CompileInfo.HomingPositionC());
}

// ---- the runs ----

int32_t TCNCInterpolator::ToolPathResolution() const {
    // Truncates the preview resolution to micrometres: 0.25 gives 250 and 0.0014 gives 1.
    return int32_t(std::trunc(ToolPathPreviewResolution * 1000));
}

// With SetPointsForBlock, 100 / PointsForBlock in integer division: 10 gives 10, 30 gives 3 and
// 100 gives 1; a value outside 10..100 gives 0. Without it, the resolution is used.
int32_t TCNCInterpolator::ToolPathPoints() const {
    if (!SetPointsForBlock)
        return ToolPathResolution();
    return PointsForBlock >= 10 && PointsForBlock <= 100 ? 100 / PointsForBlock : 0;
}

// Resets the abort state, sets the run's parameters, then loads Data in place. Data must therefore
// stay alive and unchanged until the next load, because the instance reads it there during every
// update.
void TCNCInterpolator::BeginRun(std::span<const int32_t> Data, const TStartPosition& Start, uint32_t FeedOVR,
                                TRunKind Kind, TToolPathMode Mode) {
    SetAbortRequired(false);
    FAbortedByUser = false;
    FFailReason.clear();
    CheckTrue(!Data.empty(), "no compiled blocks to run");

    // Only the tool path run uses this: desampling mode 2 with points per block, otherwise 0.
    const double desampling = SetPointsForBlock ? 2 : 0;
    switch (Kind) {
    case TRunKind::Statistics:
    case TRunKind::Simulator:
        SetParam("ForceMotionMode", TraverseMotionMode);
        // Desampling is set to PreviewDesamplingBegin and then to 0, in that order, for every run
        // except the model-tool tool path, which sets it to the resolution instead.
        SetParam("EnablePreviewModeDesampling", PreviewDesamplingBegin);
        SetParam("EnablePreviewModeDesampling", 0);
        SetParam("DesamplingMode", Kind == TRunKind::Statistics ? 0 : 1);
        SetParam("DisableSegmentsSampling", Kind == TRunKind::Statistics ? 1 : 0);
        break;
    case TRunKind::ToolPath:
        if (Mode == tpmd_ModelTool) {
            SetParam("ForceMotionMode", 0);
            SetParam("DisableSegmentsSampling", 1);
            SetParam("DesamplingMode", desampling);
            SetParam("EnablePreviewModeDesampling", ToolPathResolution());
        } else {
            SetParam("ForceMotionMode", TraverseMotionMode);
            SetParam("EnablePreviewModeDesampling", PreviewDesamplingBegin);
            SetParam("EnablePreviewModeDesampling", 0);
            SetParam("DesamplingMode", desampling);
            SetParam("DisableSegmentsSampling", 0);
        }
        break;
    }

    TCNCAxesData start;
    // Start position in the AxisLetters order, X to C, in micrometres.
    start.Data = {Start.X, Start.Y, Start.Z, Start.A, Start.B, Start.C};
    Check("InterpolatorSetInitialPosition", InterpolatorSetInitialPosition(FHandle, start));
    Check("InterpolatorLoadCanonArray", InterpolatorLoadCanonArray(FHandle, Data, true));
    const std::vector<int32_t> feedOverride{int32_t(FeedOVR)};
    const auto sendStart = [&] {
        Check("InterpolatorSendCmd start", InterpolatorSendCmd(FHandle, CmdStart));
    };
    const auto sendFeedOverride = [&] {
        Check("InterpolatorSendCmd feed override",
              InterpolatorSendCmd(FHandle, CmdFeedOverride, feedOverride));
    };
    // The statistics run sends start before the feed override; the other runs send the override
    // first.
    if (Kind == TRunKind::Statistics) {
        sendStart();
        sendFeedOverride();
    } else {
        sendFeedOverride();
        sendStart();
    }
}

int32_t TCNCInterpolator::NextSample(TRunKind Kind, TSample& s) {
    // Any of the three abort flags ends the run as a user abort before the library is called
    // again; FStepAbort and FRunStop may be null.
    if (AbortRequired() || (FStepAbort && FStepAbort->load()) || (FRunStop && FRunStop->load()))
        RaiseAbortByUser();
    switch (Kind) {
    case TRunKind::Statistics:
    case TRunKind::Simulator:
        s.Result = InterpolatorUpdate(FHandle, Kind == TRunKind::Statistics ? StatisticsSteps : 0, s.Line,
                                      s.Code, s.Reserved, s.Time, s.JointsPosition, s.JointsVelocity,
                                      s.JointsAcceleration, s.TCPPosition, s.TCPVelocity);
        break;
    case TRunKind::ToolPath:
        s.Result = InterpolatorUpdateCartesian(FHandle, ToolPathPoints(), s.Line, s.Code, s.Reserved, s.Time,
                                               s.TCPPosition, s.TCPVelocity);
        break;
    }
    // Only 1 and 0 continue; any other answer is thrown with the name of the update that failed.
    if (s.Result != 0 && s.Result != 1)
        throw ELibraryCallFailed(
            Kind == TRunKind::ToolPath ? "InterpolatorUpdateCartesian" : "InterpolatorUpdate", s.Result);
    return s.Result;
}

void TCNCInterpolator::ReadBlockArgs(uint32_t Expected) {
    // FBlockArgs is cleared and refilled for the command just sampled. The count must match
    // exactly: an origin command expects 7, and a count of 6 aborts the run.
    InitCanonIntegerArgs(FBlockArgs);
    Check("InterpolatorGetBlockArgs", InterpolatorGetBlockArgs(FHandle, FBlockArgs));
    if (FBlockArgs.Count != Expected)
        RaiseAbortMessage(QStringLiteral("a block of %1 arguments where %2 were expected")
                              .arg(FBlockArgs.Count)
                              .arg(Expected));
}

// Offset mode (62) reads 10 arguments and returns them. Tool select (63) reads 1 and answers
// nullptr, and so does every other code, without reading anything.
const int32_t* TCNCInterpolator::ReadToolModeArgs(int32_t Code) {
    switch (Code) {
    case CodeToolOffsetMode:
        ReadBlockArgs(10);
        return FBlockArgs.Values.data();
    case CodeToolSelect:
        ReadBlockArgs(1);
        break;
    default:
        break;
    }
    return nullptr;
}

void TCNCInterpolator::EndByUserAbort() {
    // A user abort is not a failure: the error code, record and reason are cleared, and the
    // statistics are reset.
    FAbortedByUser = true;
    FErrorCode = 0;
    FErrorInfo = TCNCErrorInfo();
    FFailReason.clear();
    FInfo.Init();
}

// Must be called only from a catch handler: the bare throw rethrows the exception in flight to
// recover its code, and with no exception in flight it calls std::terminate.
void TCNCInterpolator::EndByFailure(const char* Run) {
    int32_t callCode = 0;
    try {
        throw;
    } catch (const ELibraryCallFailed& e) {
        callCode = e.Code();
    } catch (...) {
    }
    FFailReason = CurrentExceptionText();
    FErrorCode = 0;
    FErrorInfo = TCNCErrorInfo();
    // The library's last error describes the failure only when it is the code the call
    // answered; otherwise it is left over from an earlier one. A failure of ours or an
    // exception leaves no library error at all.
    if (callCode != 0) {
        FErrorCode = callCode;
        TCNCErrorInfo info;
        // Suppose the call answered 7. If the instance's last error is also 7, its record is kept;
        // if it is 3, FErrorCode is still 7 but the record stays cleared.
        if (FHandle && InterpolatorGetErrorInfo(FHandle, info) == callCode)
            FErrorInfo = info;
    }
    qCWarning(lcPrograms).noquote() << "Interpolator:" << Run << "ended early:" << FFailReason;
}

void TCNCInterpolator::Acknowledge(const TSample& s) {
    // The interpolator waits on a command until we have handled it.
    if (!IsMotionCode(s.Code))
        Check("InterpolatorSendCmd acknowledge", InterpolatorSendCmd(FHandle, CmdAcknowledge));
}

// A statistics run with the model-tool parameters. Its only product here is the estimated time; an
// abort or failure resets FInfo and answers false.
bool TCNCInterpolator::CalculateToolPathInfo(std::span<const int32_t> Data, const TStartPosition& Start,
                                             uint32_t FeedOVR) {
    try {
        FInfo.Init();
        BeginRun(Data, Start, FeedOVR, TRunKind::Statistics, tpmd_ModelTool);
        TSample s;
        do {
            NextSample(TRunKind::Statistics, s);
            Acknowledge(s);
        } while (s.Result == 1);
        // The time carried by the last sample, the one whose Result is 0.
        FInfo.WorkEstimatedTime = uint32_t(s.Time);
        return true;
    } catch (const EAbortByUser&) {
        EndByUserAbort();
    } catch (...) {
        EndByFailure("the statistics run");
        FInfo.Init();
    }
    return false;
}

// Motion codes 5, 6, 7 and 12 become simulator samples stamped with the current state. Command
// codes update the state from their block arguments. Answers false only when the simulator's Add
// refuses a sample; code 11 falls through to default and records nothing.
bool TCNCInterpolator::RecordSample(const TSample& s, TSampleState& State) {
    const int32_t* args = FBlockArgs.Values.data();
    switch (s.Code) {
    case CodeLinearFeed:
    case CodeArcFeed:
    case CodeFeedSegment:
    case CodeRapid:
        // The feed is -1 for a rapid and the programmed feed otherwise.
        return FSimulatorManager->Add(s.Line, State.ToolId, State.ToolOffsetX, State.ToolOffsetY,
                                      State.ToolOffsetZ, State.OriginId, s.JointsPosition, State.JointsOffset,
                                      s.JointsVelocity, s.JointsAcceleration, s.TCPPosition, s.TCPVelocity,
                                      s.Code == CodeRapid ? -1 : State.ProgrammedFeed);
    case CodeToolChange:
    case CodeToolSet:
        ReadBlockArgs(2);
        State.ToolId = args[1];
        break;
    case CodeOrigin:
        ReadBlockArgs(7);
        State.OriginId = args[0];
        for (size_t i = 0; i < 6; ++i)
            State.JointsOffset.Data[i] = args[i + 1];
        break;
    case CodeFeed:
        ReadBlockArgs(1);
        // For example, 1500000 becomes 1500.
        State.ProgrammedFeed = args[0] / 1000.0;
        break;
    case CodeToolOffset:
        ReadBlockArgs(3);
        State.ToolOffsetX = args[0], State.ToolOffsetY = args[1], State.ToolOffsetZ = args[2];
        break;
    default:
        if (const int32_t* modeArgs = ReadToolModeArgs(s.Code)) {
            // Arguments 2 to 4 are the offsets for modes 2 and 4; mode 3 clears them; modes 0 and
            // 1 leave them; a mode above 4 aborts the run.
            const int8_t mode = int8_t(modeArgs[0]);
            if (mode > 4)
                RaiseAbortMessage(QStringLiteral("unknown tool offset mode %1").arg(mode));
            if (mode == 2 || mode == 4)
                State.ToolOffsetX = modeArgs[2], State.ToolOffsetY = modeArgs[3],
                State.ToolOffsetZ = modeArgs[4];
            else if (mode == 3)
                State.ToolOffsetX = State.ToolOffsetY = State.ToolOffsetZ = 0;
        }
        break;
    }
    return true;
}

bool TCNCInterpolator::GenerateSimulatorData(std::span<const int32_t> Data, const TStartPosition& Start,
                                             uint32_t FeedOVR) {
    TCNCSimulatorManager& sim = *FSimulatorManager;
    // Every change to the simulator is bracketed by AddBegin and AddEnd; this bracket stays open
    // for the whole run and is closed right after it, whatever the outcome.
    sim.AddBegin();
    sim.Clear();
    bool ok = false, aborted = false;
    try {
        TSampleState state;
        BeginRun(Data, Start, FeedOVR, TRunKind::Simulator, tpmd_ModelTool);
        TSample s;
        do {
            NextSample(TRunKind::Simulator, s);
            if (!RecordSample(s, state))
                RaiseAbortMessage(QStringLiteral("the simulator refused the sample of line %1").arg(s.Line));
            Acknowledge(s);
        } while (s.Result == 1);
        ok = true;
    } catch (const EAbortByUser&) {
        aborted = true;
    } catch (...) {
        EndByFailure("the simulator run");
    }
    sim.AddEnd();
    // After a user abort, the samples made so far stay; after a failure, a second bracket clears
    // them.
    if (aborted) {
        EndByUserAbort();
    } else if (!ok) {
        // No partial samples stay.
        sim.AddBegin();
        sim.Clear();
        sim.AddEnd();
    }
    return ok;
}

// A single statistics-planned run that also records simulator samples while it can. Recording
// stops at the first sample later than SamplesUpToMs or when the simulator refuses or throws; the
// samples are then dropped and the run goes on for statistics alone. SamplesMade tells whether the
// samples were kept.
bool TCNCInterpolator::CalculateToolPathInfoWithSamples(std::span<const int32_t> Data,
                                                        const TStartPosition& Start, int64_t SamplesUpToMs,
                                                        bool& SamplesMade) {
    TCNCSimulatorManager& sim = *FSimulatorManager;
    SamplesMade = false;
    sim.AddBegin();
    sim.Clear();
    bool samples = true;
    // The samples are dropped as a failed or too long simulator run leaves none.
    const auto dropSamples = [&] {
        samples = false;
        sim.AddEnd();
        sim.AddBegin();
        sim.Clear();
        sim.AddEnd();
    };
    try {
        FInfo.Init();
        // A statistics run: the statistics and the samples come from the same planning whatever
        // number of samples each update passes over.
        BeginRun(Data, Start, DefaultFeedOverride, TRunKind::Statistics, tpmd_ModelTool);
        TSampleState state;
        TSample s;
        do {
            if (samples) {
                // While samples are recorded, each update passes 0 steps; after they are dropped,
                // each passes StatisticsSteps.
                NextSample(TRunKind::Simulator, s);
                // With SamplesUpToMs at 60000, a sample at 60004 ms drops every sample, and the
                // run continues without recording.
                if (s.Time > SamplesUpToMs) {
                    dropSamples();
                } else {
                    // A failure while recording ends only the samples; the statistics run
                    // continues.
                    try {
                        if (!RecordSample(s, state)) {
                            qCWarning(lcPrograms).noquote()
                                << "Interpolator: the simulator refused the sample of line" << s.Line;
                            dropSamples();
                        }
                    } catch (...) {
                        qCWarning(lcPrograms).noquote()
                            << "Interpolator: the simulator's samples ended early:" << CurrentExceptionText();
                        dropSamples();
                    }
                }
            } else {
                NextSample(TRunKind::Statistics, s);
            }
            Acknowledge(s);
        } while (s.Result == 1);
        FInfo.WorkEstimatedTime = uint32_t(s.Time);
        if (samples)
            sim.AddEnd();
        SamplesMade = samples;
        return true;
    } catch (const EAbortByUser&) {
        if (samples)
            dropSamples();
        EndByUserAbort();
    } catch (...) {
        if (samples)
            dropSamples();
        EndByFailure("the statistics run");
        FInfo.Init();
    }
    return false;
}

bool TCNCInterpolator::GenerateToolPath(std::span<const int32_t> Data, const TStartPosition& Start,
                                        uint32_t FeedOVR, TToolPathMode Mode, TToolPathManager& Model) {
    try {
        // The mode is checked before BeginRun, so the abort state that BeginRun would reset is
        // reset here too, and this failure does not carry over a user abort from an earlier run.
        if (Mode < tpmd_ModelTool || Mode > tpmd_RealFeedZLevel) {
            SetAbortRequired(false);
            FAbortedByUser = false;
            RaiseAbortMessage(QStringLiteral("unknown tool path mode %1").arg(int(Mode)));
        }
        BeginRun(Data, Start, FeedOVR, TRunKind::ToolPath, Mode);
        Model.UpdateInternals();
        // Positions are in micrometres and the model takes millimetres: 12500 becomes 12.5.
        Model.SetStartingValues(Start.X / 1000, Start.Y / 1000, Start.Z / 1000);

        int32_t lastLine = 0, tool = 0;
        double feed = 0;
        bool lastWasFeed = false;
        TSample s;
        // Reads FBlockArgs as each ReadBlockArgs refills it for the current command.
        const int32_t* args = FBlockArgs.Values.data();
        const auto addLine = [&](bool Feed) {
            const double x = s.TCPPosition.Data[0], y = s.TCPPosition.Data[1], z = s.TCPPosition.Data[2];
            if (Feed)
                Model.AddLine(x / 1000, y / 1000, z / 1000, mvmd_Feed,
                              FeedSegmentColor(Mode, FInfo, s.TCPVelocity, feed, z));
            else
                Model.AddLine(x / 1000, y / 1000, z / 1000, mvmd_Fast, clNone);
        };
        do {
            NextSample(TRunKind::ToolPath, s);
            // The model's line changes only when a sample comes from a different program line.
            if (s.Line != lastLine) {
                Model.SetLine(s.Line);
                lastLine = s.Line;
            }
            switch (s.Code) {
            case CodeLinearFeed:
            case CodeArcFeed:
            case CodeFeedSegment:
                lastWasFeed = true;
                addLine(true);
                break;
            case CodeRapid:
                lastWasFeed = false;
                addLine(false);
                break;
            case CodeSegmentEnd:
                // A segment end repeats the last motion kind at the current position, but only
                // after the model already holds a vertex.
                if (Model.ToolPathVertexCount() > 0)
                    addLine(lastWasFeed);
                break;
            case CodeToolChange:
            case CodeToolSet:
                ReadBlockArgs(2);
                Model.AddTool(args[1]);
                tool = args[1];
                break;
            case CodeFeed:
                ReadBlockArgs(1);
                feed = args[0] / 1000.0;
                Model.AddFeedRateInfo(tool, s.Line, args[0]);
                break;
            case CodeToolOffset:
                // Only the first nonzero tool offset on a line above 0 is recorded, and its
                // arguments are read only while none has been recorded yet.
                if (s.Line > 0 && FInfo.UseToolLengthOffsetLine == 0) {
                    ReadBlockArgs(3);
                    if (args[0] != 0 || args[1] != 0 || args[2] != 0)
                        FInfo.UseToolLengthOffsetLine = s.Line;
                }
                break;
            default:
                // Only offset mode (62) returns arguments; any nonzero offset among them sets the
                // line again, whether or not one was recorded before.
                if (const int32_t* modeArgs = ReadToolModeArgs(s.Code);
                    modeArgs && (modeArgs[2] != 0 || modeArgs[3] != 0 || modeArgs[4] != 0))
                    FInfo.UseToolLengthOffsetLine = s.Line;
                break;
            }
            Acknowledge(s);
        } while (s.Result == 1);
        // The distances are read after the last sample, and a failure to read them fails the whole
        // run.
        CheckTrue(FInfo.UpdateInfoFields(FHandle, ToolPathInfoField(tpif_ToolPathDistances)),
                  "the tool path distances could not be read");
        return true;
    } catch (const EAbortByUser&) {
        EndByUserAbort();
    } catch (...) {
        EndByFailure("the tool path run");
    }
    return false;
}

// Walks the commands of Data without sampling, adding a point for each PLC function whose first
// argument truncates to 0. This needs an instance, and it loads Data in place. FStepAbort ends the
// walk with the points cleared and answers false; any failure clears them too.
bool TCNCInterpolator::EvaluateProgrammedStartResumePoints(std::span<const int32_t> Data) {
    try {
        CheckTrue(!Data.empty(), "no compiled blocks to read");
        Check("InterpolatorLoadCanonArray", InterpolatorLoadCanonArray(FHandle, Data, true));
        FStartResumePoints->Clear();
        std::vector<double> args;
        for (;;) {
            if (FStepAbort && FStepAbort->load()) {
                FStartResumePoints->Clear();
                return false;
            }
            int32_t line = 0, code = 0, id = 0, reserved = 0;
            const int32_t result = InterpolatorCanonGetNextCmd(FHandle, line, code, id, reserved, args);
            if (result == 0)
                return true;
            if (result != 1)
                throw ELibraryCallFailed("InterpolatorCanonGetNextCmd", result);
            // The wrapper resizes args to 20 doubles before each call, so args[0] always exists.
            if (code == CodePlcFunction && std::trunc(args[0]) == 0)
                FStartResumePoints->AddPoint(line, id);
        }
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "Interpolator: reading the start and resume points failed:" << CurrentExceptionText();
        FStartResumePoints->Clear();
    }
    return false;
}

// ---- colours ----

TColor TCNCInterpolator::Blend(TColor A, TColor B, double T) {
    // Blends each of the low three channels separately and truncates; the top byte of the result
    // is 0. With A = 0, B = 0xFF and T = 0.5, the result is 127.
    TColor result = 0;
    for (int shift : {0, 8, 16}) {
        const int a = Channel(A, shift), b = Channel(B, shift);
        result |= (int(std::trunc((b - a) * T + a)) & 0xFF) << shift;
    }
    return result;
}

TColor TCNCInterpolator::FeedSegmentColor(TToolPathMode Mode, const TCNCToolPathInfo& Info, double V,
                                          double F, double Z) const {
    // A ratio outside 0..1 or not a number takes the nearer end (NaN: the minimum).
    const auto scale = [](double r, bool Spectral, int32_t WMin, int32_t WMax, TColor CMin, TColor CMax) {
        // In spectral mode a wavelength is taken linearly between WMin and WMax; otherwise the
        // colour is a blend between CMin and CMax.
        const bool low = std::isnan(r) || r < 0, high = !low && r > 1;
        if (Spectral) {
            const double w = low ? WMin : high ? WMax : r * (WMax - WMin) + WMin;
            return WavelengthToColor(w);
        }
        return low ? CMin : high ? CMax : Blend(CMin, CMax, r);
    };
    switch (Mode) {
    case tpmd_RealFeed: {
        // The threshold is RFThreshold percent of F. With F = 1000 and a threshold of 10, e is
        // 100: V = 1050 blends equal toward upper at 0.5, V at or above 1100 is upper, V = 950
        // blends lower toward equal at 0.5, and V at or below 900 is lower.
        const double e = RFThreshold * F / 100;
        if (V == F)
            return RFThresholdColorEqual;
        if (V > F)
            return V >= F + e ? RFThresholdColorUpper
                              : Blend(RFThresholdColorEqual, RFThresholdColorUpper, (V - F) / e);
        return V > F - e ? Blend(RFThresholdColorLower, RFThresholdColorEqual, 1 - (F - V) / e)
                         : RFThresholdColorLower;
    }
    case tpmd_RealVelocity: {
        // When the statistics hold no positive maximum, velocities are divided by 1 instead.
        const double vMax = Info.MaxTCPVelocityFeed > 0 ? Info.MaxTCPVelocityFeed : 1;
        return scale(V / vMax, RVColorMode == rvcmSpectral, RVWavelengthMin, RVWavelengthMax,
                     RVGradientColorMin, RVGradientColorMax);
    }
    case tpmd_RealFeedZLevel: {
        // Z arrives in micrometres and is divided by 1000 before being compared with the
        // statistics' z. With zMax 10 and zMin 0, Z = 5000 gives 0.5; a zero range yields NaN or
        // an infinity, which scale clamps.
        const double zMax = Info.MaxTCPPositionFeed.Data[2];
        const double zRange = zMax - Info.MinTCPPositionFeed.Data[2];
        return scale(1 - (zMax - Z / 1000) / zRange, RZColorMode == rzcmSpectral, RZWavelengthMin,
                     RZWavelengthMax, RZGradientColorMin, RZGradientColorMax);
    }
    default:
        return clNone;
    }
}
