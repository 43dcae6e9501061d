#pragma once
// The names of the board symbols the program reads and writes, one constant each, so
// that a misspelt name fails to compile instead of failing on the board. One namespace
// per symbol prefix; Prefix is that namespace's own prefix. A name with an index range
// ("...[1, 49]") is a reference to those elements, as the board access takes it.
//
// Plain text, no Qt: callers wrap a name where they need a QString
// (QString::fromLatin1, QLatin1String). The board emulator keeps its own names.

namespace BoardSymbols {

namespace Intfmon {
inline constexpr char Prefix[] = "INTFMON.";

// The data monitor: the board's image (read in four blocks), the program's image and
// the running program's name and estimated duration.
inline constexpr char MonitorO[] = "INTFMON.MonitorO";
inline constexpr char MonitorOBlockA[] = "INTFMON.MonitorO[1, 49]";
inline constexpr char MonitorOBlockB[] = "INTFMON.MonitorO[50, 49]";
inline constexpr char MonitorOBlockC[] = "INTFMON.MonitorO[99, 49]";
inline constexpr char MonitorOBlockD[] = "INTFMON.MonitorO[148, 49]";
inline constexpr char MonitorI[] = "INTFMON.MonitorI";
inline constexpr char ProgramName[] = "INTFMON.ProgramName";
inline constexpr char EstimatedProgramDuration[] = "INTFMON.EstimatedProgramDuration";

// Job commands and the job's state (longs).
inline constexpr char JobExecutionState[] = "INTFMON.JobExecutionState";
inline constexpr char StartJob[] = "INTFMON.StartJob";
inline constexpr char PauseJob[] = "INTFMON.PauseJob";
inline constexpr char ResumeJob[] = "INTFMON.ResumeJob";
inline constexpr char StopJob[] = "INTFMON.StopJob";
// The go-to: six targets X..C (longs, thousandths), then the axes mask that starts it.
inline constexpr char GoToPositions[] = "INTFMON.GoToPositions";
inline constexpr char GoToCommand[] = "INTFMON.GoToCommand";

// Resets of the alarm and warning lists (longs), and the newest current alarm and
// warning (code, Par1, Par2 each).
inline constexpr char ResetAlarms[] = "INTFMON.ResetAlarms";
inline constexpr char ResetAlarmsHistory[] = "INTFMON.ResetAlarmsHistory";
inline constexpr char ResetWarnings[] = "INTFMON.ResetWarnings";
inline constexpr char ResetWarningsHistory[] = "INTFMON.ResetWarningsHistory";
inline constexpr char AlarmWarningInfoRange[] = "INTFMON.AlarmWarningInfo[1, 6]";

// Machine functions: homing (axes mask), the auxiliary outputs (byte array) and the
// flags of spindle, coolant and plasma.
inline constexpr char StartHoming[] = "INTFMON.StartHoming";
inline constexpr char AuxOutput[] = "INTFMON.AuxOutput";
inline constexpr char SpindleCW[] = "INTFMON.SpindleCW";
inline constexpr char SpindleCCW[] = "INTFMON.SpindleCCW";
inline constexpr char Mist[] = "INTFMON.Mist";
inline constexpr char Flood[] = "INTFMON.Flood";
inline constexpr char PlasmaTorch[] = "INTFMON.PlasmaTorch";
inline constexpr char THCDisable[] = "INTFMON.THCDisable";

// Overrides: the value (word), then its change counter (byte) that makes the board
// take it.
inline constexpr char FastOverride[] = "INTFMON.FastOverride";
inline constexpr char FastOverrideChangeEvent[] = "INTFMON.FastOverrideChangeEvent";
inline constexpr char FeedOverride[] = "INTFMON.FeedOverride";
inline constexpr char FeedOverrideChangeEvent[] = "INTFMON.FeedOverrideChangeEvent";
inline constexpr char JogOverride[] = "INTFMON.JogOverride";
inline constexpr char JogOverrideChangeEvent[] = "INTFMON.JogOverrideChangeEvent";
inline constexpr char SpindleOverride[] = "INTFMON.SpindleOverride";
inline constexpr char SpindleOverrideChangeEvent[] = "INTFMON.SpindleOverrideChangeEvent";
inline constexpr char XFwOverride[] = "INTFMON.XFwOverride";
inline constexpr char XFwOverrideChangeEvent[] = "INTFMON.XFwOverrideChangeEvent";
inline constexpr char XBwOverride[] = "INTFMON.XBwOverride";
inline constexpr char XBwOverrideChangeEvent[] = "INTFMON.XBwOverrideChangeEvent";
inline constexpr char PlasmaPowerOverride[] = "INTFMON.PlasmaPowerOverride";
inline constexpr char PlasmaPowerOverrideChangeEvent[] = "INTFMON.PlasmaPowerOverrideChangeEvent";
inline constexpr char PlasmaVoltageOverride[] = "INTFMON.PlasmaVoltageOverride";
inline constexpr char PlasmaVoltageOverrideChangeEvent[] = "INTFMON.PlasmaVoltageOverrideChangeEvent";

// The operator's plasma trims: an offset word and its change counter each.
inline constexpr char THCVoltageProgrammedOffset[] = "INTFMON.THCVoltageProgrammedOffset";
inline constexpr char THCVoltageProgrammedOffsetChangeEvent[] =
    "INTFMON.THCVoltageProgrammedOffsetChangeEvent";
inline constexpr char THCPiercingDelayOffset[] = "INTFMON.THCPiercingDelayOffset";
inline constexpr char THCPiercingDelayOffsetChangeEvent[] = "INTFMON.THCPiercingDelayOffsetChangeEvent";
inline constexpr char THCPiercingHeightOffset[] = "INTFMON.THCPiercingHeightOffset";
inline constexpr char THCPiercingHeightOffsetChangeEvent[] = "INTFMON.THCPiercingHeightOffsetChangeEvent";
inline constexpr char THCWorkingHeightOffset[] = "INTFMON.THCWorkingHeightOffset";
inline constexpr char THCWorkingHeightOffsetChangeEvent[] = "INTFMON.THCWorkingHeightOffsetChangeEvent";

// User window requests of a running job: what the board asks to show, and the
// program's acknowledgement (Request, then Done).
inline constexpr char UserMediaID[] = "INTFMON.UserMediaID";
inline constexpr char UserMediaWindowType[] = "INTFMON.UserMediaWindowType";
inline constexpr char UserMediaInputArgumentsNum[] = "INTFMON.UserMediaInputArgumentsNum";
inline constexpr char UserMediaRequest[] = "INTFMON.UserMediaRequest";
inline constexpr char UserMediaDone[] = "INTFMON.UserMediaDone";
inline constexpr char UserMessageID[] = "INTFMON.UserMessageID";
inline constexpr char UserMessageWindowType[] = "INTFMON.UserMessageWindowType";
inline constexpr char UserMessageInputArgumentsNum[] = "INTFMON.UserMessageInputArgumentsNum";
inline constexpr char UserMessageRequest[] = "INTFMON.UserMessageRequest";
inline constexpr char UserMessageDone[] = "INTFMON.UserMessageDone";

// Run-time data a running job asks for, and the position of the last stop.
inline constexpr char RuntimeDataRequestType[] = "INTFMON.RuntimeDataRequestType";
inline constexpr char RuntimeDataCmdId[] = "INTFMON.RuntimeDataCmdId";
inline constexpr char RuntimeDataState[] = "INTFMON.RuntimeDataState";
inline constexpr char RuntimeDataValue[] = "INTFMON.RuntimeDataValue";
inline constexpr char RuntimeDataValues[] = "INTFMON.RuntimeDataValues";
inline constexpr char RuntimeDataProbingPosition[] = "INTFMON.RuntimeDataProbingPosition";
inline constexpr char LastStopPosition[] = "INTFMON.LastStopPosition";

// The 3D scan: start values in the board's order, the start command, the block of
// points and its acknowledgement. The point block's name is lower case on the board.
inline constexpr char Scan3DXOrigin[] = "INTFMON.Scan3DXOrigin";
inline constexpr char Scan3DYOrigin[] = "INTFMON.Scan3DYOrigin";
inline constexpr char Scan3DZOrigin[] = "INTFMON.Scan3DZOrigin";
inline constexpr char Scan3DXSize[] = "INTFMON.Scan3DXSize";
inline constexpr char Scan3DYSize[] = "INTFMON.Scan3DYSize";
inline constexpr char Scan3DZSize[] = "INTFMON.Scan3DZSize";
inline constexpr char Scan3DXPrecision[] = "INTFMON.Scan3DXPrecision";
inline constexpr char Scan3DYPrecision[] = "INTFMON.Scan3DYPrecision";
inline constexpr char Scan3DLaserVelInScanning[] = "INTFMON.Scan3DLaserVelInScanning";
inline constexpr char Scan3DLaserVelInRepositioning[] = "INTFMON.Scan3DLaserVelInRepositioning";
inline constexpr char Scan3DMode[] = "INTFMON.Scan3DMode";
inline constexpr char StartScan3D[] = "INTFMON.StartScan3D";
inline constexpr char Scan3DDataRange[] = "INTFMON.scan3DData[1, 49]";
inline constexpr char Scan3DReadBlock[] = "INTFMON.Scan3DReadBlock";

// Block transfer: the checksum of the streamed program (the blocks are under Imed).
inline constexpr char ISOFileCRC[] = "INTFMON.ISOFileCRC";
} // namespace Intfmon

// Block transfer: the hand-shake that streams the compiled program.
namespace Imed {
inline constexpr char Prefix[] = "IMED.";
inline constexpr char SyncroState[] = "IMED.SyncroState";
inline constexpr char TotalBlocks[] = "IMED.TotalBlocks";
inline constexpr char InputBlockIndex[] = "IMED.InputBlockIndex";
inline constexpr char OutputBlockIndex[] = "IMED.OutputBlockIndex";
inline constexpr char DataBlock[] = "IMED.DataBlock";
} // namespace Imed

// Settings transfer: the hand-shake register and the checksum of the board's set.
namespace SysData {
inline constexpr char Prefix[] = "SYS_DATA.";
inline constexpr char Command[] = "SYS_DATA.Command";
inline constexpr char CrcData[] = "SYS_DATA.CrcData";
} // namespace SysData

// The active origin's offsets (longs, thousandths), and the same by axis index.
namespace SysDatr {
inline constexpr char Prefix[] = "SYS_DATR.";
inline constexpr char ActiveOriginOffsetX[] = "SYS_DATR.ActiveOriginOffsetX";
inline constexpr char ActiveOriginOffsetY[] = "SYS_DATR.ActiveOriginOffsetY";
inline constexpr char ActiveOriginOffsetZ[] = "SYS_DATR.ActiveOriginOffsetZ";
inline constexpr char ActiveOriginOffsetA[] = "SYS_DATR.ActiveOriginOffsetA";
inline constexpr char ActiveOriginOffsetB[] = "SYS_DATR.ActiveOriginOffsetB";
inline constexpr char ActiveOriginOffsetC[] = "SYS_DATR.ActiveOriginOffsetC";
// The active origin's number, 1 (G54) .. 9 (G59.3).
inline constexpr char ActiveOriginOffsetID[] = "SYS_DATR.ActiveOriginOffsetID";
// 0 X .. 5 C.
inline constexpr const char* ActiveOriginOffsets[6] = {ActiveOriginOffsetX, ActiveOriginOffsetY,
                                                       ActiveOriginOffsetZ, ActiveOriginOffsetA,
                                                       ActiveOriginOffsetB, ActiveOriginOffsetC};
} // namespace SysDatr

// Settings transfer: the parameter arrays, in the order the board expects them. Each
// parameter row is Prefix followed by the row's symbol (or its name when it has none)
// from the parameter table of the board's version.
namespace SysEdit {
inline constexpr char Prefix[] = "SYS_EDIT.";
inline constexpr char AdvancedParameters[] = "SYS_EDIT.AdvancedParameters";
inline constexpr char AUXParameters[] = "SYS_EDIT.AUXParameters";
inline constexpr char PLCParameters[] = "SYS_EDIT.PLCParameters";
inline constexpr char RTCPParameters[] = "SYS_EDIT.RTCPParameters";
inline constexpr char ScanLaserLinearizationPs[] = "SYS_EDIT.ScanLaserLinearizationPs";
inline constexpr char ScanLaserLinearizationMs[] = "SYS_EDIT.ScanLaserLinearizationMs";
} // namespace SysEdit

// The alarm list and the warning list, one layout: a page of codes with their two
// parameters, the update flags of the current list and of the history, the page.
namespace Alarms {
inline constexpr char Prefix[] = "ALARMS.";
inline constexpr char HmiNum[] = "ALARMS.HmiNum";
inline constexpr char HmiPar1[] = "ALARMS.HmiPar1";
inline constexpr char HmiPar2[] = "ALARMS.HmiPar2";
inline constexpr char AlHmiUpd[] = "ALARMS.AlHmiUpd";
inline constexpr char HistHmiUpd[] = "ALARMS.HistHmiUpd";
inline constexpr char HmiPage[] = "ALARMS.HmiPage";
} // namespace Alarms

namespace Warnings {
inline constexpr char Prefix[] = "WARNINGS.";
inline constexpr char HmiNum[] = "WARNINGS.HmiNum";
inline constexpr char HmiPar1[] = "WARNINGS.HmiPar1";
inline constexpr char HmiPar2[] = "WARNINGS.HmiPar2";
inline constexpr char AlHmiUpd[] = "WARNINGS.AlHmiUpd";
inline constexpr char HistHmiUpd[] = "WARNINGS.HistHmiUpd";
inline constexpr char HmiPage[] = "WARNINGS.HmiPage";
} // namespace Warnings

// The I/O image: digital states (bytes, 128 each) and analog values (doubles, 16 each).
namespace Io {
inline constexpr char Prefix[] = "I_O.";
inline constexpr char DigitalInputsState[] = "I_O.DigitalInputsState";
inline constexpr char DigitalOutputsState[] = "I_O.DigitalOutputsState";
inline constexpr char AnalogInputsValue[] = "I_O.AnalogInputsValue";
inline constexpr char AnalogOutputsValue[] = "I_O.AnalogOutputsValue";
// Forcing (0 none, 1 low, 2 high; analog: a flag and a value) and the MPG inputs (words).
inline constexpr char DigitalInputsForcedState[] = "I_O.DigitalInputsForcedState";
inline constexpr char DigitalOutputsForcedState[] = "I_O.DigitalOutputsForcedState";
inline constexpr char AnalogInputsForced[] = "I_O.AnalogInputsForced";
inline constexpr char AnalogInputsForcedValue[] = "I_O.AnalogInputsForcedValue";
inline constexpr char AnalogOutputsForced[] = "I_O.AnalogOutputsForced";
inline constexpr char AnalogOutputsForcedValue[] = "I_O.AnalogOutputsForcedValue";
inline constexpr char MPGInputsValue[] = "I_O.MPGInputsValue";
} // namespace Io

// The EtherCAT field bus's diagnostics: the network's counters and, per slave, arrays
// from element 1. The slaves' status array has no group on the board.
namespace EcMain {
inline constexpr char Prefix[] = "EC_MAIN.";
inline constexpr char NetState[] = "EC_MAIN.NetState";
inline constexpr char LostFramesCnt[] = "EC_MAIN.LostFramesCnt";
inline constexpr char ActiveSlavesNum[] = "EC_MAIN.ActiveSlavesNum";
inline constexpr char ExpectedSlavesNum[] = "EC_MAIN.ExpectedSlavesNum";
} // namespace EcMain

namespace EcFun {
inline constexpr char Prefix[] = "EC_FUN.";
inline constexpr char aSlaveVendorId[] = "EC_FUN.aSlaveVendorId";
inline constexpr char aSlaveProductCode[] = "EC_FUN.aSlaveProductCode";
inline constexpr char aSlaveSerialNumber[] = "EC_FUN.aSlaveSerialNumber";
inline constexpr char aSlavePortsStatus[] = "EC_FUN.aSlavePortsStatus";
inline constexpr char aSlavePhyAdd[] = "EC_FUN.aSlavePhyAdd";
} // namespace EcFun

namespace EcGlobal {
inline constexpr char Prefix[] = "";
inline constexpr char aSlaveStatus[] = "aSlaveStatus";
} // namespace EcGlobal

} // namespace BoardSymbols
