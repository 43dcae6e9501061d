// The query group ("get"): the machine's state, the last compilation, the commands the
// manager allows, parameters and the identity. The main thread's queries read the record
// of the last machine cycle; replies follow fixed templates: member names and order as
// written here, no blanks.

#include "osAPIJSONWriter.h"
#include "osAPIRequests.h"
#include "osBoardDiagnostics.h"
#include "osBoardSymbols.h"
#include "osCNCInterpolatorTypes.h"
#include "osControllerSettings.h"
#include "osExceptionUtils.h"
#include "osIMachineControl.h"
#include "osNGCParameters.h"
#include "osProjectManager.h"
#include "osRemoteLog.h"
#include "osTimeUtils.h"

#include <array>

namespace {

// The blocks of numbered parameters a request may cover, each as a whole.
struct TParameterBlock {
    // The bounds are inclusive, so the block 100 to 499 holds 400 parameters.
    int First;
    int Last;
};
// The blocks do not overlap. A range that crosses a boundary, such as address 4990 with 20
// elements (ending at 5009), lies in no single block and is refused, even though both blocks are
// allowed.
constexpr std::array<TParameterBlock, 4> kParameterBlocks = {
    {{100, 499}, {4000, 4999}, {5000, 5999}, {6000, 6999}}};

// Returns true only when the whole range Address to Address+Count-1 falls inside one block of
// kParameterBlocks.
bool WithinOneParameterBlock(int Address, int Count) {
    // A zero or negative count is refused, so an accepted request always reads at least one
    // parameter.
    if (Count < 1)
        return false;
    // The end is computed in 64 bits so that a large Address plus Count cannot overflow int. For
    // example, address 5000 with count 1000 gives 5999 and is accepted; count 1001 gives 6000 and
    // is refused.
    const qint64 last = qint64(Address) + Count - 1;
    for (const TParameterBlock& block : kParameterBlocks)
        if (Address >= block.First && last <= block.Last)
            return true;
    return false;
}

// Members of "enabled.commands" in their order; an axis mask reads six features.
struct TEnabledCommand {
    // The member name as written in the reply.
    const char* Name;
    TCNCAvailableFeature Feature; // the Boolean, or the X member of a mask
    // When true, the member is an integer holding six axis bits rather than a Boolean.
    bool Mask;
};
// The axis members of a mask in bit order X, Y, Z, A, B, C.
TCNCAvailableFeature MaskMember(TCNCAvailableFeature X, int Bit) {
    // One run lists a command's six per-axis features; its X member is the key used to find it.
    struct TAxisRun {
        TCNCAvailableFeature X, Y, Z, A, B, C;
    };
    // There are three runs, homing, jog and program position, which match the three masked entries
    // of kEnabledCommands.
    static const TAxisRun runs[] = {
        {cncf_ExecuteHomingX, cncf_ExecuteHomingY, cncf_ExecuteHomingZ, cncf_ExecuteHomingA,
         cncf_ExecuteHomingB, cncf_ExecuteHomingC},
        {cncf_ExecuteJogX, cncf_ExecuteJogY, cncf_ExecuteJogZ, cncf_ExecuteJogA, cncf_ExecuteJogB,
         cncf_ExecuteJogC},
        {cncf_SetProgramPositionX, cncf_SetProgramPositionY, cncf_SetProgramPositionZ,
         cncf_SetProgramPositionA, cncf_SetProgramPositionB, cncf_SetProgramPositionC},
    };
    // Bit is used as an index without a range check, so callers must pass 0 to 5, as
    // DoGetEnabledCommands does.
    for (const TAxisRun& run : runs)
        if (run.X == X) {
            const TCNCAvailableFeature members[] = {run.X, run.Y, run.Z, run.A, run.B, run.C};
            return members[Bit];
        }
    // A Feature that starts no run raises. DoGetEnabledCommands does not catch this, so the
    // request is answered false.
    throw EException(QStringLiteral("Not an axis mask feature"));
}

// clang-format off
const TEnabledCommand kEnabledCommands[] = {
    {"cnc.continue",           cncf_ProgramContinue,        false},
    {"cnc.homing",             cncf_ExecuteHomingX,         true},
    {"cnc.jog.command",        cncf_ExecuteJogX,            true},
    {"cnc.mdi.command",        cncf_ExecuteMDI,             false},
    {"cnc.parameters",         cncf_CNCParameters,          false},
    {"cnc.pause",              cncf_ProgramPause,           false},
    {"cnc.resume",             cncf_ProgramResume,          false},
    {"cnc.resume.from.line",   cncf_ProgramResumeFromLine,  false},
    {"cnc.resume.from.point",  cncf_ProgramResumeFromPoint, false},
    {"cnc.start",              cncf_ProgramStart,           false},
    {"cnc.start.from.line",    cncf_ProgramStartFromLine,   false},
    {"cnc.start.from.point",   cncf_ProgramStartFromPoint,  false},
    {"cnc.stop",               cncf_ProgramStop,            false},
    {"program.analysis",       cncf_ProgramAnalysis,        false},
    {"program.analysis.abort", cncf_ProgramAnalysisAbort,   false},
    {"program.gcode.add.text", cncf_ProgramModification,    false},
    {"program.gcode.clear",    cncf_ProgramModification,    false},
    {"program.gcode.set.text", cncf_ProgramModification,    false},
    {"program.load",           cncf_ProgramModification,    false},
    {"program.new",            cncf_ProgramModification,    false},
    {"program.save",           cncf_ProgramModification,    false},
    {"set.program.position",   cncf_SetProgramPositionX,    true},
};
// clang-format on

// On the connection's thread: the features as the control answers them to any thread.
QByteArray DoGetEnabledCommands(const TAPIArguments& Args) {
    // The features are read once into a local value, so every member of the reply comes from the
    // same set.
    const TCNCAvailableFeatures features = Args.Control.AvailableFeatures();
    TAPIJSONWriter w;
    w.BeginObject().Key("res").BeginObject();
    // Members follow the table order. Six entries share cncf_ProgramModification, so they are
    // always true or false together.
    for (const TEnabledCommand& command : kEnabledCommands) {
        w.Key(command.Name);
        if (!command.Mask) {
            w.Bool(features.Contains(command.Feature));
            continue;
        }
        // Bit i is set when axis i's feature is present. With homing allowed on X and Z only, for
        // example, the mask is 1 + 4 = 5.
        int mask = 0;
        for (int bit = 0; bit < 6; ++bit)
            if (features.Contains(MaskMember(command.Feature, bit)))
                mask |= 1 << bit;
        w.Int(mask);
    }
    // Closes the "res" object, then the outer object.
    w.EndObject().EndObject();
    return w.Text();
}

// A list of the six axes' board positions.
template <class F> void AxisPositions(TAPIJSONWriter& w, TUnitsMode Mode, F Value) {
    // Writes six entries. Passing i + 1 gives FormatAxisPosition its 1-based axis number, so
    // entries 3 to 5 are treated as angles in inch mode.
    w.BeginArray();
    for (int i = 0; i < 6; ++i)
        w.Number(FormatAxisPosition(Mode, i + 1, Value(i)));
    w.EndArray();
}

// Every member is taken from the status record's monitor readings and formatted in its units mode.
QByteArray DoGetAxesInfo(const TAPIArguments& Args) {
    const TMachineStatus& status = Args.Control.Status();
    const TKavroDataMonitorReadings& d = status.Monitor;
    const TUnitsMode mode = status.UnitsMode;
    TAPIJSONWriter w;
    w.BeginObject().Key("res").BeginObject();
    w.Key("joint.position");
    AxisPositions(w, mode, [&](int i) { return qint64(d.JointPosition(i)); });
    w.Key("machine.position");
    AxisPositions(w, mode, [&](int i) { return qint64(d.TCPPosition(i)); });
    w.Key("program.position");
    // Readings are widened to qint64 before the offset is subtracted. Program position is machine
    // position minus working offset: TCP 150000 with offset 50000 gives 100000, written "100.0" in
    // millimetre mode.
    AxisPositions(w, mode, [&](int i) { return qint64(d.TCPPosition(i)) - d.Offset(i); });
    w.Key("machine.target.position");
    AxisPositions(w, mode, [&](int i) { return qint64(d.TargetTCP(i)); });
    w.Key("program.target.position");
    AxisPositions(w, mode, [&](int i) { return qint64(d.TargetTCP(i)) - d.Offset(i); });
    // Velocities are written as raw integers, with no unit conversion.
    w.Key("actual.velocity").BeginArray();
    for (int i = 0; i < 6; ++i)
        w.Int(d.Velocity(i));
    w.EndArray();
    w.Key("working.wcs").Int(d.OriginID());
    w.Key("working.offset");
    AxisPositions(w, mode, [&](int i) { return qint64(d.Offset(i)); });
    w.Key("dynamic.offset").BeginArray();
    // Only X, Y and Z carry a dynamic offset, formatted as axes 1 to 3.
    w.Number(FormatAxisPosition(mode, 1, d.CurrentDynamicOffsetX()));
    w.Number(FormatAxisPosition(mode, 2, d.CurrentDynamicOffsetY()));
    w.Number(FormatAxisPosition(mode, 3, d.CurrentDynamicOffsetZ()));
    w.EndArray();
    // "homing.done" is 1 or 0 from AllAxesHomed; "homing.done.mask" is the raw reading.
    w.Key("homing.done").Int(d.AllAxesHomed() ? 1 : 0);
    w.Key("homing.done.mask").Int(d.HomingDone());
    w.EndObject().EndObject();
    return w.Text();
}

// The overrides of "cnc.info", in their order.
struct TOverrideReadout {
    const char* Name;
    // A pointer to a monitor reading that takes an index; DoGetCncInfo always calls it with 0.
    int16_t (TKavroDataMonitorReadings::*Value)(int) const;
    const char* Setting; // "<Setting>Min", "<Setting>Max"
    // The feature reported as "<name>.enabled"; Locked is reported as "<name>.locked".
    TCNCAvailableFeature Enabled;
    TCNCAvailableFeature Locked;
};
// clang-format off
const TOverrideReadout kOverrideReadouts[] = {
    {"jog",            &TKavroDataMonitorReadings::JogOverride,           "JogOverride",           cncf_OverrideJogEnabled,           cncf_OverrideJogLocked},
    {"spindle",        &TKavroDataMonitorReadings::SpindleOverride,       "SpindleOverride",       cncf_OverrideSpindleEnabled,       cncf_OverrideSpindleLocked},
    {"fast",           &TKavroDataMonitorReadings::FastOverride,          "FastOverride",          cncf_OverrideFastEnabled,          cncf_OverrideFastLocked},
    {"feed",           &TKavroDataMonitorReadings::FeedOverride,          "FeedOverride",          cncf_OverrideFeedEnabled,          cncf_OverrideFeedLocked},
    {"feed.custom.1",  &TKavroDataMonitorReadings::XFwOverride,           "XFwOverride",           cncf_OverrideFeedCustom1Enabled,   cncf_OverrideFeedCustom1Locked},
    {"feed.custom.2",  &TKavroDataMonitorReadings::XBwOverride,           "XBwOverride",           cncf_OverrideFeedCustom2Enabled,   cncf_OverrideFeedCustom2Locked},
    {"plasma.power",   &TKavroDataMonitorReadings::PlasmaPowerOverride,   "PlasmaPowerOverride",   cncf_OverridePlasmaPowerEnabled,   cncf_OverridePlasmaPowerLocked},
    {"plasma.voltage", &TKavroDataMonitorReadings::PlasmaVoltageOverride, "PlasmaVoltageOverride", cncf_OverridePlasmaVoltageEnabled, cncf_OverridePlasmaVoltageLocked},
};
// clang-format on

// The tool record of "cnc.info" for the machine state.
struct TToolReadout {
    // The zero defaults are what the reply carries for any state the switch does not list.
    int Id = 0, Slot = 0, Type = 0;
    double Diameter = 0, OffsetX = 0, OffsetY = 0, OffsetZ = 0, Param1 = 0, Param2 = 0, Param3 = 0;
};

// The data source depends on the state. When disconnected, values come from the G-code parameters.
// In the listed connected states they come from the board readings, with the diameter still taken
// from a parameter. Any other state leaves zeros.
TToolReadout ToolReadout(const IMachineControl& Control, const TKavroDataMonitorReadings& d,
                         TStateMachine State) {
    // G-code parameters of the tool in use.
    constexpr int32_t kToolID = 5134, kToolSlot = 5135, kToolType = 5411, kToolDiameter = 5410;
    constexpr int32_t kToolOffsetX = 5401, kToolOffsetY = 5402, kToolOffsetZ = 5403, kToolParam1 = 5412;
    // The offsets are read only when parameter kLengthCompensationMode differs from
    // kLengthCompensationCancelled; otherwise they stay 0.
    constexpr int32_t kLengthCompensationMode = 5108, kLengthCompensationCancelled = 49;
    const TNGCParameters& p = *Control.NGCParameters();
    TToolReadout t;
    switch (State) {
    case smDisconnected:
        t.Id = int(p.GetValue(kToolID));
        t.Slot = int(p.GetValue(kToolSlot));
        t.Type = int(p.GetValue(kToolType));
        t.Diameter = p.GetValue(kToolDiameter);
        if (p.GetValue(kLengthCompensationMode) != kLengthCompensationCancelled) {
            t.OffsetX = p.GetValue(kToolOffsetX);
            t.OffsetY = p.GetValue(kToolOffsetY);
            t.OffsetZ = p.GetValue(kToolOffsetZ);
        }
        t.Param1 = p.GetValue(kToolParam1);
        // Param2 and Param3 are the two parameters that follow kToolParam1.
        t.Param2 = p.GetValue(kToolParam1 + 1);
        t.Param3 = p.GetValue(kToolParam1 + 2);
        break;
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
        // The identity, slot and type are taken from the board's readings of the tool in use.
        t.Id = d.ToolIDInUse();
        t.Slot = d.SlotIDInUse();
        t.Type = d.ActiveToolType();
        t.Diameter = p.GetValue(kToolDiameter);
        // Board offsets and parameters are divided by 1000, so a reading of 12500 becomes 12.5,
        // the same scale as the parameter values of the disconnected branch.
        t.OffsetX = d.ToolOffsetX() / 1000.0;
        t.OffsetY = d.ToolOffsetY() / 1000.0;
        t.OffsetZ = d.ToolOffsetZ() / 1000.0;
        t.Param1 = d.ActiveToolParameter1() / 1000.0;
        t.Param2 = d.ActiveToolParameter2() / 1000.0;
        t.Param3 = d.ActiveToolParameter3() / 1000.0;
        break;
    // Every remaining state leaves the zeroed record.
    default:
        break;
    }
    const TControllerSettings& s = *Control.ControllerSettings();
    // Whichever branch filled the slot, it is reported as 0 when either setting is 0.
    if (s.GetValueByName(std::string_view("ToolChangeType")) == 0 ||
        s.GetValueByName(std::string_view("EnableSlotID")) == 0)
        t.Slot = 0;
    return t;
}

// Builds the "cnc.info" reply from one status record: fixed groups first, then the overrides, then
// the tool record.
QByteArray DoGetCncInfo(const TAPIArguments& Args) {
    const TMachineStatus& status = Args.Control.Status();
    const TKavroDataMonitorReadings& d = status.Monitor;
    const TUnitsMode mode = status.UnitsMode;
    const TStateMachine state = status.State;
    // The features come from the status record here, whereas DoGetEnabledCommands asks the control
    // through AvailableFeatures.
    const TCNCAvailableFeatures& features = status.Features;
    const TControllerSettings& settings = *Args.Control.ControllerSettings();
    TAPIJSONWriter w;
    w.BeginObject().Key("res").BeginObject();
    // Enumerations are written as their integer values.
    w.Key("units.mode").Int(int(mode));
    w.Key("axes.mask").Int(status.AxesEnabledMask);
    w.Key("state.machine").Int(int(state));
    w.Key("gcode.line").Int(d.GCodeLine());
    w.Key("worked.time").String(MillisecondsToHMS(status.ExecutionTimeMs));
    w.Key("coolant").BeginObject().Key("mist").Bool(d.Mist()).Key("flood").Bool(d.Flood()).EndObject();
    w.Key("lube").BeginObject();
    w.Key("axis.cycles.made").Int(d.LubeAxisCyclesMade());
    w.Key("axis.time.to.next.cycle").Int(d.LubeAxisTimeToNextCycle());
    w.Key("spindle.cycles.made").Int(d.LubeSpindleCyclesMade());
    w.Key("spindle.time.to.next.cycle").Int(d.LubeSpindleTimeToNextCycle());
    w.EndObject();
    w.Key("feed").BeginObject();
    w.Key("programmed").Int(d.FeedProgrammed()).Key("target").Int(d.FeedTarget());
    w.Key("reference").Int(d.FeedReference());
    w.EndObject();
    w.Key("spindle").BeginObject();
    w.Key("programmed").Int(d.SpeedProgrammed()).Key("target").Int(d.SpeedTarget());
    w.Key("actual").Int(d.SpeedActual()).Key("load").Int(d.SpindleMotorLoad());
    w.Key("torque").Int(d.SpindleMotorTorque()).Key("status").Int(d.GetSpindleRotation());
    w.EndObject();
    w.Key("override").BeginObject();
    // Each override yields five members. For "jog", these are "jog", "jog.min" and "jog.max" (from
    // the settings "JogOverrideMin" and "JogOverrideMax"), "jog.enabled" and "jog.locked".
    for (const TOverrideReadout& o : kOverrideReadouts) {
        // Key takes a const char*, so the composed names are held in local strings whose c_str()
        // stays valid for the calls below.
        const std::string name = o.Name;
        const std::string setting = o.Setting;
        const std::string min = name + ".min", max = name + ".max";
        const std::string enabled = name + ".enabled", locked = name + ".locked";
        w.Key(o.Name).Int((d.*o.Value)(0));
        w.Key(min.c_str()).Int(settings.GetValueByName(std::string_view(setting + "Min")));
        w.Key(max.c_str()).Int(settings.GetValueByName(std::string_view(setting + "Max")));
        w.Key(enabled.c_str()).Bool(features.Contains(o.Enabled));
        w.Key(locked.c_str()).Bool(features.Contains(o.Locked));
    }
    w.EndObject();
    // The tool record is formatted as lengths: in inch mode, each value is divided by 25.4 and
    // written with 4 decimals.
    const TToolReadout t = ToolReadout(Args.Control, d, state);
    w.Key("tool").BeginObject();
    w.Key("id").Int(t.Id).Key("slot").Int(t.Slot).Key("type").Int(t.Type);
    w.Key("diameter").Number(FormatLengthValue(mode, t.Diameter));
    w.Key("offset.x").Number(FormatLengthValue(mode, t.OffsetX));
    w.Key("offset.y").Number(FormatLengthValue(mode, t.OffsetY));
    w.Key("offset.z").Number(FormatLengthValue(mode, t.OffsetZ));
    w.Key("param.1").Number(FormatLengthValue(mode, t.Param1));
    w.Key("param.2").Number(FormatLengthValue(mode, t.Param2));
    w.Key("param.3").Number(FormatLengthValue(mode, t.Param3));
    w.EndObject();
    w.EndObject().EndObject();
    return w.Text();
}

// The board's input and output arrays (elements 1 to Count), read on the connection's
// thread through the control's board exchanges, which take the board lock inside.
template <class TArray, class F>
QByteArray ReadIOArray(IMachineControl& Control, const char* Symbol, int Count, F Write) {
    // A missing diagnostics interface, or a failed read, answers {"res":false} instead of a list.
    IBoardDiagnostics* board = Control.BoardDiagnostics();
    TArray values;
    if (!board || !board->ReadElements(QString::fromLatin1(Symbol), Count, values, 3))
        return APIReplyBool(false);
    TAPIJSONWriter w;
    w.BeginObject().Key("res").BeginObject().Key("value").BeginArray();
    // Writes exactly Count values, each through the caller's Write function.
    for (int i = 0; i < Count; ++i)
        Write(w, values[size_t(i)]);
    w.EndArray().EndObject().EndObject();
    return w.Text();
}

namespace Io = BoardSymbols::Io;
// 128 digital input states, each written as an integer.
QByteArray DoGetDigitalInputs(const TAPIArguments& Args) {
    return ReadIOArray<JZW_BYTE_DynArray>(Args.Control, Io::DigitalInputsState, 128,
                                          [](TAPIJSONWriter& w, auto v) { w.Int(v); });
}

QByteArray DoGetDigitalOutputs(const TAPIArguments& Args) {
    return ReadIOArray<JZW_BYTE_DynArray>(Args.Control, Io::DigitalOutputsState, 128,
                                          [](TAPIJSONWriter& w, auto v) { w.Int(v); });
}

// 16 analog inputs, each divided by 10 and written with two decimals: 123 becomes "12.30".
QByteArray DoGetAnalogInputs(const TAPIArguments& Args) {
    return ReadIOArray<JZW_DOUBLE_DynArray>(
        Args.Control, Io::AnalogInputsValue, 16,
        [](TAPIJSONWriter& w, double v) { w.Number(QString::number(v / 10.0, 'f', 2)); });
}

// 16 analog outputs, each divided by 100 and written with two decimals: 123 becomes "1.23".
QByteArray DoGetAnalogOutputs(const TAPIArguments& Args) {
    return ReadIOArray<JZW_DOUBLE_DynArray>(
        Args.Control, Io::AnalogOutputsValue, 16,
        [](TAPIJSONWriter& w, double v) { w.Number(QString::number(v / 100.0, 'f', 2)); });
}

QByteArray DoGetScan3DInfo(const TAPIArguments& Args) {
    const TMachineStatus& status = Args.Control.Status();
    const TKavroDataMonitorReadings& d = status.Monitor;
    const TUnitsMode mode = status.UnitsMode;
    TAPIJSONWriter w;
    w.BeginObject().Key("res").BeginObject();
    w.Key("laser.out.bit").Int(d.Scan3DLaserOutbit());
    w.Key("laser.out.umf").Int(d.Scan3DLaserOutUmF());
    // The measured height is formatted as axis 3, so in inch mode it is divided by 25400.
    w.Key("laser.h.measure").Number(FormatAxisPosition(mode, 3, d.Scan3DLaserHMeasure()));
    w.Key("laser.z.position").Number(FormatAxisPosition(mode, 3, 0));
    w.EndObject().EndObject();
    return w.Text();
}

// An extents object: the members "<prefix>.<axis>" for min, max and length in turn.
void Extents(TAPIJSONWriter& w, TUnitsMode Mode, int Axes, const double* Min, const double* Max,
             const double* Len) {
    // Member names by row (min, max, length) and by axis.
    static const char* const kMembers[3][6] = {
        {"min.x", "min.y", "min.z", "min.a", "min.b", "min.c"},
        {"max.x", "max.y", "max.z", "max.a", "max.b", "max.c"},
        {"length.x", "length.y", "length.z", "length.a", "length.b", "length.c"},
    };
    const double* rows[3] = {Min, Max, Len};
    w.BeginObject();
    // All min members come first, then all max, then all length. With Axes 3, only x, y and z are
    // written. Values are floating, so they go through FormatAxisValue rather than
    // FormatAxisPosition.
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < Axes; ++i)
            w.Key(kMembers[r][i]).Number(FormatAxisValue(Mode, i + 1, rows[r][i]));
    w.EndObject();
}

// Reads the tool-path summary of the last analysis from the project manager. Any exception is
// logged and answered {"res":null}.
QByteArray DoGetMachiningInfo(const TAPIArguments& Args) {
    try {
        const TUnitsMode mode = Args.Control.Status().UnitsMode;
        const TCNCToolPathInfo info = Args.Control.ProjectManager()->ToolPathInfo();
        TAPIJSONWriter w;
        w.BeginObject().Key("res").BeginObject();
        w.Key("tool.path").BeginObject();
        w.Key("in.fast").Number(FormatLengthValue(mode, info.PathDistanceFast));
        w.Key("in.feed").Number(FormatLengthValue(mode, info.PathDistanceFeed));
        w.Key("total.path").Number(FormatLengthValue(mode, info.PathDistanceTotal));
        w.Key("estimated.time").String(MillisecondsToHMS(info.WorkEstimatedTime));
        w.Key("used.tool").BeginArray();
        // The loop stops at the smaller of the stated count and the vector size, so a count larger
        // than the list never indexes past its end.
        for (int i = 0; i < info.ToolInfosCount && i < int(info.ToolInfos.size()); ++i) {
            const TCNCToolInfo& tool = info.ToolInfos[size_t(i)];
            w.BeginObject().Key("id").Int(tool.ID);
            w.Key("in.fast").Number(FormatLengthValue(mode, tool.PathDistanceFast));
            w.Key("in.feed").Number(FormatLengthValue(mode, tool.PathDistanceFeed));
            w.EndObject();
        }
        w.EndArray().EndObject();
        w.Key("tcp.extents.in.fast");
        // TCP extents cover three axes; joint extents below cover six.
        Extents(w, mode, 3, info.MinTCPPositionFast.Data.data(), info.MaxTCPPositionFast.Data.data(),
                info.LenTCPPositionFast.Data.data());
        w.Key("tcp.extents.in.feed");
        Extents(w, mode, 3, info.MinTCPPositionFeed.Data.data(), info.MaxTCPPositionFeed.Data.data(),
                info.LenTCPPositionFeed.Data.data());
        w.Key("joints.in.fast");
        Extents(w, mode, 6, info.MinJointsPositionFast.Data.data(), info.MaxJointsPositionFast.Data.data(),
                info.LenJointsPositionFast.Data.data());
        w.Key("joints.in.feed");
        Extents(w, mode, 6, info.MinJointsPositionFeed.Data.data(), info.MaxJointsPositionFeed.Data.data(),
                info.LenJointsPositionFeed.Data.data());
        w.EndObject().EndObject();
        return w.Text();
    } catch (...) {
        qCWarning(lcRemote).noquote() << "API: DoGetMachiningInfo raised:" << CurrentExceptionText();
        return APIReplyNull();
    }
}

QByteArray DoGetSystemInfo(const TAPIArguments& Args) {
    const TCNCSystemInfo& info = Args.Control.Status().SystemInfo;
    // clang-format off
    const std::pair<const char*, QString> members[] = {
        {"cnc.control.software",     info.CNCControlSoftware},
        {"cnc.core.version",         info.CNCCoreVersion},
        {"api.server.version",       QStringLiteral("1.4")},
        {"firmware.version",         info.FirmwareVersion},
        {"firmware.version.tag",     info.FirmwareVersionTag},
        {"firmware.interface.level", info.FirmwareInterfaceLevel},
        {"order.code",               info.OrderCode},
        {"customer.id",              info.CustomerID},
        {"serial.number",            info.SerialNumber},
        {"part.number",              info.PartNumber},
        {"customization.number",     info.CustomizationNumber},
        {"hardware.version",         info.HardwareVersion},
        {"operative.system",         info.OperativeSystem},
        {"operative.system.crc",     info.OperativeSystemCRC},
        {"pld.version",              info.PLDVersion},
    };
    // clang-format on
    TAPIJSONWriter w;
    w.BeginObject().Key("res").BeginObject();
    for (const auto& [name, value] : members)
        w.Key(name).String(value);
    w.EndObject().EndObject();
    return w.Text();
}

// Reports the last compilation's error fields and runtime state. As in DoGetMachiningInfo, an
// exception is logged and answered null.
QByteArray DoGetCompileInfo(const TAPIArguments& Args) {
    try {
        const TMachineStatus& status = Args.Control.Status();
        TAPIJSONWriter w;
        w.BeginObject().Key("res").BeginObject();
        w.Key("code").Int(status.LastCompileErrorCode);
        w.Key("code.line").Int(status.LastCompileErrorCodeLine);
        w.Key("file.line").Int(status.LastCompileErrorFileLine);
        w.Key("file.name").String(status.LastCompileErrorFileName);
        w.Key("message").String(status.LastCompileErrorMessage);
        w.Key("state").Int(int(status.CompileRuntimeState));
        w.EndObject().EndObject();
        return w.Text();
    } catch (...) {
        qCWarning(lcRemote).noquote() << "API: DoGetCompileInfo raised:" << CurrentExceptionText();
        return APIReplyNull();
    }
}

// The table gives this request no arguments, so "address" and "elements" are read directly from
// the request. A missing feature, a missing or non-integer argument, or a range outside one block
// each answer null.
QByteArray DoGetCncParameters(const TAPIArguments& Args) {
    try {
        if (!Args.Control.Status().Features.Contains(cncf_CNCParameters))
            return APIReplyNull();
        int address = 0;
        int count = 0;
        if (!APIIntegerValue(Args.Request.value(QLatin1String("address")), address) ||
            !APIIntegerValue(Args.Request.value(QLatin1String("elements")), count) ||
            !WithinOneParameterBlock(address, count))
            return APIReplyNull();
        const TNGCParameters& parameters = *Args.Control.NGCParameters();
        TAPIJSONWriter w;
        w.BeginObject().Key("res").BeginObject().Key("parameters").BeginArray();
        for (int i = 0; i < count; ++i)
            w.Number(QString::number(parameters.GetValue(address + i), 'g', 15));
        w.EndArray().EndObject().EndObject();
        return w.Text();
    } catch (...) {
        qCWarning(lcRemote).noquote() << "API: DoGetCncParameters raised:" << CurrentExceptionText();
        return APIReplyNull();
    }
}

// On the connection's thread: the point list locks itself.
QByteArray DoGetProgrammedPoints(const TAPIArguments& Args) {
    // The line numbers are copied into a local vector before the reply is written.
    const std::vector<int32_t> lines = Args.Control.ProjectManager()->StartResumePoints().Lines();
    TAPIJSONWriter w;
    w.BeginObject().Key("res").BeginObject().Key("points").BeginArray();
    for (int32_t line : lines)
        w.Int(line);
    w.EndArray().EndObject().EndObject();
    return w.Text();
}

} // namespace

// The table is a function-local static, built once on the first call. Entries marked true run on
// the connection's thread; the rest are handed to the main thread. "vm.geometry.info" is handled
// by DoGetVMGeometryInfo, declared in osAPIRequests.h.
const std::vector<TAPIRequestInfo>& APIGetRequests() {
    static const std::vector<TAPIRequestInfo> table = {
        {"analog.inputs", {}, DoGetAnalogInputs, true},
        {"analog.outputs", {}, DoGetAnalogOutputs, true},
        {"axes.info", {}, DoGetAxesInfo},
        {"cnc.info", {}, DoGetCncInfo},
        {"cnc.parameters", {}, DoGetCncParameters},
        {"compile.info", {}, DoGetCompileInfo},
        {"digital.inputs", {}, DoGetDigitalInputs, true},
        {"digital.outputs", {}, DoGetDigitalOutputs, true},
        {"enabled.commands", {}, DoGetEnabledCommands, true},
        {"machining.info", {}, DoGetMachiningInfo},
        {"programmed.points", {}, DoGetProgrammedPoints, true},
        {"scan3d.info", {}, DoGetScan3DInfo},
        {"system.info", {}, DoGetSystemInfo},
        {"vm.geometry.info", {}, DoGetVMGeometryInfo},
    };
    return table;
}
