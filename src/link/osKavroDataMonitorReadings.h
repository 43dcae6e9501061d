/*
 * Holds the plain-value side of the data monitor: machine states, work-origin sources, block and
 * guard identifiers, and two X-macro lists that give every input and output field its block, word
 * and bit span. Each list is written once and expanded several times: here into the field enum and
 * the readings record's getters, and in the monitor into its getter declarations.
 * TKavroDataMonitorReadings stores each input field as up to six 32-bit values, found by the
 * field's enum position, and keeps a 29-word copy of the output area from which it decodes output
 * fields on each call. Only TKavroDataMonitor, as a friend, writes the record's private fields;
 * everyone else reads through the getters.
 */
#pragma once
// What the data monitor answers, as plain values: the machine states, the layout table
// of the monitor's fields and the readings record that freezes every getter's answer
// at one moment. Kept apart from the monitor, so that a screen reads the machine cycle's
// record without the board access behind the monitor.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Stored in one byte; the readings record's FState starts at smDisconnected, so a record that was
// never filled reads as disconnected.
enum TStateMachine : uint8_t {
    smDisconnected,
    smSimulator,
    smInit,
    smInitFieldBus,
    smAlarm,
    smIdle,
    smHoming,
    smJog,
    smRun,
    smPause,
    smLimit,
    smMeasureTool,
    smScan3D,
    smSafetyIdle,
    smChangeTool,
    smSafety,
    smWaitMainPower,
    smRetract
};

// Where the work origin is known in a state: the program's own parameters while
// disconnected, the board in the states it reports it, nowhere while it starts up,
// homes, measures or is in alarm.
enum TWorkOriginSource : uint8_t { wosParameters, wosBoard, wosNone };
TWorkOriginSource WorkOriginSource(TStateMachine State);

// The four values double as array indices: FHasValueBlock here and the monitor's FEnabled,
// FValueState and FValueBlock all have exactly four entries, so any Block passed in must be one of
// these four.
enum TMonitorBlock : uint8_t { mbA, mbB, mbC, mbD };

// Guard letters of a field: what it needs before it answers a decoded value.
enum : uint8_t {
    // The letters are single bits, so a field's Guard combines them with |; Offset, for instance,
    // carries mgS | mgE and needs both its own rule and an enabled axis.
    mgV = 1, // the block is valid
    mgP = 2, // the machine state is neither disconnected nor simulator, and V
    mgS = 4, // disconnected answers 0, the simulator its sample, else V
    mgE = 8  // the axis Index is enabled
};

// One row of the input table in struct form, with the Signed flag and Width added beside the
// table's own columns.
struct TMonitorFieldLayout {
    TMonitorBlock Block;
    uint8_t Word; // counted from 0 within the block
    uint8_t FirstBit;
    uint8_t BitCount;
    bool Signed;   // the field fills a signed property of Width bits
    uint8_t Width; // 1 (Boolean), 8, 16 or 32
    uint8_t Guard;
    // Worked spans from the input table: Offset starts at word 10 with 6 indices, so it covers
    // words 10 to 15; Target then covers 16 to 21 and Velocity 22 to 27. HomingInputStatus is a
    // 1-bit field at word 43, bit 0, so its six indices are bits 0 to 5 of that one word. In block
    // B, HomingCorrection covers words 27 to 32, and MinSwLimitA follows at 33.
    uint8_t Indices; // 0: plain; n: Index 0..n-1 steps one word (or one bit for 1-bit fields)
};

// Input fields: name, property type, block, word, first bit, bit count, guard, indices.
// The indexed ones take Index (0 based) as their argument.
#define ZC_MONITOR_INPUT_FIELDS(F)                                                                           \
    F(OriginID, int8_t, mbA, 9, 0, 4, mgS, 0)                                                                \
    F(RunInvalidationChangeEvent, int8_t, mbA, 9, 4, 3, mgV, 0)                                              \
    F(JobExecutionState, int8_t, mbA, 9, 7, 2, mgV, 0)                                                       \
    F(AllAxesHomed, bool, mbA, 9, 9, 1, mgV, 0)                                                              \
    F(StartAllowed, bool, mbA, 9, 11, 1, mgV, 0)                                                             \
    F(JogStatus, int8_t, mbA, 9, 12, 2, mgV, 0)                                                              \
    F(SpindleOverrideIsEnabled, bool, mbA, 9, 14, 1, mgV, 0)                                                 \
    F(FastOverrideIsEnabled, bool, mbA, 9, 15, 1, mgV, 0)                                                    \
    F(FeedOverrideIsEnabled, bool, mbA, 9, 16, 1, mgV, 0)                                                    \
    F(ProgramExecutionEndedSuccesfully, bool, mbA, 9, 17, 1, mgV, 0)                                         \
    F(RuntimeDataType, int32_t, mbA, 9, 22, 8, mgV, 0)                                                       \
    F(Offset, int32_t, mbA, 10, 0, 32, mgS | mgE, 6)                                                         \
    F(Target, int32_t, mbA, 16, 0, 32, mgP | mgE, 6)                                                         \
    F(Velocity, int32_t, mbA, 22, 0, 32, mgS | mgE, 6)                                                       \
    F(ToolOffsetX, int32_t, mbA, 28, 0, 32, mgS, 0)                                                          \
    F(ToolOffsetY, int32_t, mbA, 29, 0, 32, mgS, 0)                                                          \
    F(ToolOffsetZ, int32_t, mbA, 30, 0, 32, mgS, 0)                                                          \
    F(ToolIDInUse, int16_t, mbA, 31, 0, 15, mgS, 0)                                                          \
    F(SlotIDInUse, int16_t, mbA, 31, 16, 15, mgP, 0)                                                         \
    F(FastOverride, int16_t, mbA, 32, 0, 16, mgV, 0)                                                         \
    F(FeedOverride, int16_t, mbA, 32, 16, 16, mgV, 0)                                                        \
    F(JogOverride, int16_t, mbA, 33, 0, 16, mgV, 0)                                                          \
    F(SpindleOverride, int16_t, mbA, 33, 16, 16, mgV, 0)                                                     \
    F(XBwOverride, int16_t, mbA, 34, 0, 16, mgV, 0)                                                          \
    F(XFwOverride, int16_t, mbA, 34, 16, 16, mgV, 0)                                                         \
    F(FeedTarget, int32_t, mbA, 35, 0, 32, mgP, 0)                                                           \
    F(FieldBusProgress, int8_t, mbA, 36, 8, 8, mgV, 0)                                                       \
    F(FieldBusMessage, int8_t, mbA, 36, 16, 8, mgV, 0)                                                       \
    F(MacroInputIsRequest, int8_t, mbA, 36, 24, 4, mgV, 0)                                                   \
    F(EnableJogInterpolatedDistanceMode, bool, mbA, 36, 28, 1, mgV, 0)                                       \
    F(HasFieldBus, bool, mbA, 36, 29, 1, mgV, 0)                                                             \
    F(ThereAreAlarmsInBuffer, bool, mbA, 36, 30, 1, mgV, 0)                                                  \
    F(ThereAreWarningsInBuffer, bool, mbA, 36, 31, 1, mgV, 0)                                                \
    F(CurrentDynamicOffsetX, int32_t, mbA, 37, 0, 32, mgV, 0)                                                \
    F(CurrentDynamicOffsetY, int32_t, mbA, 38, 0, 32, mgV, 0)                                                \
    F(CurrentDynamicOffsetZ, int32_t, mbA, 39, 0, 32, mgV, 0)                                                \
    F(GCodeLine, int32_t, mbA, 40, 0, 32, mgS, 0)                                                            \
    F(GCodeCanonCmdId, int32_t, mbA, 41, 0, 32, mgP, 0)                                                      \
    F(BufferLevel, int8_t, mbA, 42, 0, 8, mgV, 0)                                                            \
    F(ProgramTransferred, int8_t, mbA, 42, 8, 8, mgV, 0)                                                     \
    F(ParsedCanonsAtSecond, int16_t, mbA, 42, 16, 16, mgV, 0)                                                \
    F(HomingInputStatus, bool, mbA, 43, 0, 1, mgP | mgE, 6)                                                  \
    F(HomingDone, int8_t, mbA, 43, 12, 6, mgV, 0)                                                            \
    F(ZeroIsRequest, int8_t, mbA, 43, 18, 6, mgV, 0)                                                         \
    F(ActiveJogMode, int8_t, mbA, 43, 24, 2, mgV, 0)                                                         \
    F(PlasmaTorch, bool, mbA, 43, 26, 1, mgV, 0)                                                             \
    F(THCIsControllingZAxis, bool, mbA, 43, 27, 1, mgV, 0)                                                   \
    F(SpindleCW, bool, mbA, 43, 28, 1, mgV, 0)                                                               \
    F(SpindleCCW, bool, mbA, 43, 29, 1, mgV, 0)                                                              \
    F(Flood, bool, mbA, 43, 30, 1, mgV, 0)                                                                   \
    F(Mist, bool, mbA, 43, 31, 1, mgV, 0)                                                                    \
    F(SyncroState, int8_t, mbA, 45, 0, 4, mgV, 0)                                                            \
    F(JobCanContinue, bool, mbA, 45, 4, 1, mgV, 0)                                                           \
    F(JobContinueIsRequest, bool, mbA, 45, 5, 1, mgV, 0)                                                     \
    F(IsWaitingForATransferBlock, bool, mbA, 45, 6, 1, mgV, 0)                                               \
    F(ChangeToolIsRequest, bool, mbA, 45, 7, 1, mgV, 0)                                                      \
    F(IsWaitingForSpindle, bool, mbA, 45, 8, 1, mgV, 0)                                                      \
    F(SpindleNotReady, bool, mbA, 45, 10, 1, mgV, 0)                                                         \
    F(THCControlDisabledState, bool, mbA, 45, 11, 1, mgV, 0)                                                 \
    F(ProbeInputStatus, bool, mbA, 45, 16, 1, mgV, 0)                                                        \
    F(UserMediaIsRequest, bool, mbA, 45, 17, 1, mgV, 0)                                                      \
    F(UserMessageIsRequest, bool, mbA, 45, 18, 1, mgV, 0)                                                    \
    F(JobStartIsRequest, bool, mbA, 45, 19, 1, mgV, 0)                                                       \
    F(CurrentKinematicsRTCPMode, int8_t, mbA, 45, 20, 4, mgV, 0)                                             \
    F(JogNoSoftLimitMask, int8_t, mbA, 45, 24, 8, mgV, 0)                                                    \
    F(SpeedTarget, int32_t, mbA, 46, 0, 32, mgP, 0)                                                          \
    F(SpeedActual, int32_t, mbA, 47, 0, 32, mgP, 0)                                                          \
    F(SpindleMotorTorque, int16_t, mbA, 48, 0, 15, mgP, 0)                                                   \
    F(SpindleMotorLoad, int16_t, mbA, 48, 16, 15, mgP, 0)                                                    \
    F(FileCRC, int32_t, mbB, 0, 0, 32, mgV, 0)                                                               \
    F(RTCPToolID, int32_t, mbB, 7, 0, 32, mgP, 0)                                                            \
    F(SpeedProgrammed, int32_t, mbB, 8, 0, 32, mgP, 0)                                                       \
    F(FeedReference, int32_t, mbB, 9, 0, 32, mgS, 0)                                                         \
    F(FeedProgrammed, int32_t, mbB, 10, 0, 32, mgS, 0)                                                       \
    F(CustomStates, int8_t, mbB, 11, 0, 8, mgV, 0)                                                           \
    F(OverrideMpgInput1, int16_t, mbB, 12, 0, 16, mgV, 0)                                                    \
    F(OverrideMpgInput2, int16_t, mbB, 12, 16, 16, mgV, 0)                                                   \
    F(OverrideMpgInput3, int16_t, mbB, 13, 0, 16, mgV, 0)                                                    \
    F(OverrideMpgInput4, int16_t, mbB, 13, 16, 16, mgV, 0)                                                   \
    F(Scan3DLaserOutUmF, int16_t, mbB, 14, 0, 16, mgV, 0)                                                    \
    F(Scan3DLaserOutbit, int16_t, mbB, 14, 16, 16, mgV, 0)                                                   \
    F(Scan3DLaserHMeasure, int32_t, mbB, 15, 0, 32, mgV, 0)                                                  \
    F(JogControllerHandwheelEncoder, int32_t, mbB, 16, 0, 32, mgV, 0)                                        \
    F(JogControllerInputsImage, int32_t, mbB, 17, 0, 11, mgV, 0)                                             \
    F(ResumeIsRequest, bool, mbB, 17, 30, 1, mgV, 0)                                                         \
    F(SafetyGuardActive, bool, mbB, 17, 31, 1, mgV, 0)                                                       \
    F(SpindleVoltage, int16_t, mbB, 18, 0, 16, mgV, 0)                                                       \
    F(SpindleStatus, int8_t, mbB, 18, 16, 3, mgV, 0)                                                         \
    F(SpindleShaft, int8_t, mbB, 18, 19, 1, mgV, 0)                                                          \
    F(ActiveToolType, int32_t, mbB, 19, 0, 32, mgV, 0)                                                       \
    F(ActiveToolParameter1, int32_t, mbB, 20, 0, 32, mgV, 0)                                                 \
    F(ActiveToolParameter2, int32_t, mbB, 21, 0, 32, mgV, 0)                                                 \
    F(ActiveToolParameter3, int32_t, mbB, 22, 0, 32, mgV, 0)                                                 \
    F(HomingCorrection, int32_t, mbB, 27, 0, 32, mgP | mgE, 6)                                               \
    F(MinSwLimitA, int32_t, mbB, 33, 0, 32, mgV, 0)                                                          \
    F(MaxSwLimitA, int32_t, mbB, 34, 0, 32, mgV, 0)                                                          \
    F(MinSwLimitB, int32_t, mbB, 35, 0, 32, mgV, 0)                                                          \
    F(MaxSwLimitB, int32_t, mbB, 36, 0, 32, mgV, 0)                                                          \
    F(MinSwLimitC, int32_t, mbB, 37, 0, 32, mgV, 0)                                                          \
    F(MaxSwLimitC, int32_t, mbB, 38, 0, 32, mgV, 0)                                                          \
    F(CustomerID, int32_t, mbB, 39, 0, 32, mgV, 0)                                                           \
    F(FeatureInfo1, int32_t, mbB, 40, 0, 32, mgV, 0)                                                         \
    F(FeatureInfo2, int32_t, mbB, 41, 0, 32, mgV, 0)                                                         \
    F(SwLimitState, int8_t, mbB, 42, 0, 6, mgV, 0)                                                           \
    F(MinSwLimitX, int32_t, mbB, 43, 0, 32, mgV, 0)                                                          \
    F(MaxSwLimitX, int32_t, mbB, 44, 0, 32, mgV, 0)                                                          \
    F(MinSwLimitY, int32_t, mbB, 45, 0, 32, mgV, 0)                                                          \
    F(MaxSwLimitY, int32_t, mbB, 46, 0, 32, mgV, 0)                                                          \
    F(MinSwLimitZ, int32_t, mbB, 47, 0, 32, mgV, 0)                                                          \
    F(MaxSwLimitZ, int32_t, mbB, 48, 0, 32, mgV, 0)                                                          \
    F(PlasmaPowerOverride, int16_t, mbC, 0, 0, 16, mgV, 0)                                                   \
    F(PlasmaVoltageOverride, int16_t, mbC, 0, 16, 16, mgV, 0)                                                \
    F(THCVoltageActual, int16_t, mbC, 1, 0, 16, mgP, 0)                                                      \
    F(THCVoltageReference, int16_t, mbC, 1, 16, 16, mgP, 0)                                                  \
    F(THCControlMode, int8_t, mbC, 2, 0, 8, mgP, 0)                                                          \
    F(THCPhaseOperation, int16_t, mbC, 2, 16, 16, mgP, 0)                                                    \
    F(THCVoltageProgrammed, int32_t, mbC, 3, 0, 32, mgP, 0)                                                  \
    F(THCPiercingDelay, int32_t, mbC, 4, 0, 32, mgP, 0)                                                      \
    F(THCPiercingHeight, int32_t, mbC, 5, 0, 32, mgP, 0)                                                     \
    F(THCWorkingHeight, int32_t, mbC, 6, 0, 32, mgP, 0)                                                      \
    F(THCVoltageProgrammedOffset, int16_t, mbC, 7, 0, 16, mgP, 0)                                            \
    F(THCPiercingDelayOffset, int16_t, mbC, 7, 16, 16, mgP, 0)                                               \
    F(THCPiercingHeightOffset, int16_t, mbC, 8, 0, 16, mgP, 0)                                               \
    F(THCWorkingHeightOffset, int16_t, mbC, 8, 16, 16, mgP, 0)                                               \
    F(THCPiercingCounter, int32_t, mbC, 9, 0, 32, mgP, 0)                                                    \
    F(THCControlDisabledStateReason, int8_t, mbC, 10, 0, 8, mgP, 0)                                          \
    F(PlasmaTorchUpInputState, bool, mbC, 10, 8, 1, mgV, 0)                                                  \
    F(PlasmaTorchDownInputState, bool, mbC, 10, 9, 1, mgV, 0)                                                \
    F(PlasmaTorchArcOkInputState, bool, mbC, 10, 10, 1, mgV, 0)                                              \
    F(PlasmaTorchAntiCollInputState, bool, mbC, 10, 11, 1, mgV, 0)                                           \
    F(ThereAreAlarmsHistoryInBuffer, bool, mbC, 11, 0, 1, mgV, 0)                                            \
    F(ThereAreWarningsHistoryInBuffer, bool, mbC, 11, 1, 1, mgV, 0)                                          \
    F(LubeAxisTimeToNextCycle, int16_t, mbC, 12, 0, 16, mgV, 0)                                              \
    F(LubeAxisCyclesMade, int16_t, mbC, 12, 16, 16, mgV, 0)                                                  \
    F(LubeSpindleTimeToNextCycle, int16_t, mbC, 13, 0, 16, mgV, 0)                                           \
    F(LubeSpindleCyclesMade, int16_t, mbC, 13, 16, 16, mgV, 0)                                               \
    F(CncSerialNumber, int32_t, mbD, 0, 0, 32, mgV, 0)                                                       \
    F(CncPartNumber, int32_t, mbD, 1, 0, 32, mgV, 0)                                                         \
    F(CncCustomizationNumber, int32_t, mbD, 2, 0, 32, mgV, 0)                                                \
    F(CncFirmwareOSMinorRelease, int8_t, mbD, 5, 8, 8, mgV, 0)                                               \
    F(CncFirmwareOSMajorRelease, int8_t, mbD, 5, 16, 8, mgV, 0)                                              \
    F(CncFirmwareOSVersion, int8_t, mbD, 5, 24, 8, mgV, 0)                                                   \
    F(CncPldMajorRelease, int8_t, mbD, 8, 0, 8, mgV, 0)                                                      \
    F(CncPldVersion, int8_t, mbD, 8, 8, 8, mgV, 0)                                                           \
    F(CncApplicationRelease, int16_t, mbD, 9, 0, 16, mgV, 0)                                                 \
    F(CncApplicationVersion, int16_t, mbD, 9, 16, 16, mgV, 0)                                                \
    F(CncApplicationInterfaceLevel, int16_t, mbD, 10, 0, 16, mgV, 0)

// Output fields: name, property type, word, first bit, bit count.
#define ZC_MONITOR_OUTPUT_FIELDS(F)                                                                          \
    F(KeepAlive, int32_t, 0, 0, 32)                                                                          \
    F(JogMode, int8_t, 1, 30, 2)                                                                             \
    F(JogDistance, int32_t, 2, 0, 32)                                                                        \
    F(JogPulseDistance, int32_t, 3, 0, 32)                                                                   \
    F(JogInterpolatedVelocity, int32_t, 4, 0, 32)                                                            \
    F(CompilerErrorCode, int16_t, 5, 0, 16)                                                                  \
    F(CompilingInternalPhase, int8_t, 5, 16, 3)                                                              \
    F(CompilingMode, int8_t, 5, 19, 3)                                                                       \
    F(CompilationID, int16_t, 5, 22, 10)                                                                     \
    F(CompilerErrorLineNumber, int32_t, 6, 0, 32)                                                            \
    F(CompiledFileLastWriteDate, int32_t, 7, 0, 32)                                                          \
    F(CompiledFileLastWriteTime, int32_t, 8, 0, 32)                                                          \
    F(JogInterpolatedDistanceMode, int32_t, 10, 0, 32)                                                       \
    F(JogInterpolatedDistanceX, int32_t, 11, 0, 32)                                                          \
    F(JogInterpolatedDistanceY, int32_t, 12, 0, 32)                                                          \
    F(JogInterpolatedDistanceZ, int32_t, 13, 0, 32)                                                          \
    F(JogInterpolatedDistanceA, int32_t, 14, 0, 32)                                                          \
    F(JogInterpolatedDistanceB, int32_t, 15, 0, 32)                                                          \
    F(JogInterpolatedDistanceC, int32_t, 16, 0, 32)                                                          \
    F(EV715ConnectedAndValidData, bool, 21, 0, 1)

// The input fields by their place in the layout table.
enum TMonitorInputField : uint16_t {
// Turns each input row into the enumerator mf_<Name>, numbered in table order from 0; the trailing
// mf_Count is therefore the number of input fields and sizes FValues.
#define ZC_MONITOR_ENUM(Name, Type, Block, Word, First, Count, Guard, Indices) mf_##Name,
    // Adding, removing or reordering a row renumbers every later enumerator, and FValues follows,
    // since it is indexed only by these numbers.
    ZC_MONITOR_INPUT_FIELDS(ZC_MONITOR_ENUM)
#undef ZC_MONITOR_ENUM
        mf_Count
};

// Everything the monitor's getters answered at one moment, frozen: what one machine
// cycle reads agrees with itself however the board moves meanwhile. The getters keep
// the monitor's names and index rules (an index out of range answers 0).
class TKavroDataMonitorReadings {
public:
    // The largest Indices value in the input table is 6, so one row of FValues holds every index
    // of any field; the per-axis arrays use the same bound.
    static constexpr int MaxIndices = 6;
    // AuxOutput is addressed 1 to 32, one flag per output, kept in FAuxOutput.
    static constexpr int AuxOutputs = 32;
    // Equal to TKavroDataMonitor::OutputWords, so FOutput holds the whole output area word for
    // word; every Word in the output table is at most 21, inside this range.
    static constexpr int OutputWords = 29;

    // The state frozen with the rest of the record; unlike the monitor's StateMachine, reading it
    // here never touches the simulator.
    TStateMachine StateMachine() const { return FState; }
    // Block indexes a four-entry array without a range check, so it must be mbA to mbD.
    bool HasValueBlock(TMonitorBlock Block) const { return FHasValueBlock[Block]; }
    bool HasValueBlockA() const { return FHasValueBlock[mbA]; }
    bool HasValueBlockB() const { return FHasValueBlock[mbB]; }
    bool HasValueBlockC() const { return FHasValueBlock[mbC]; }
    bool HasValueBlockD() const { return FHasValueBlock[mbD]; }

// Expands into one inline getter per input row, passing the row's own Indices literal to Value.
// Boolean fields answer whether the stored value is non-zero; the rest convert the stored int32_t
// to the row's type. No guard letter is looked at here: the getter answers whatever value was
// stored for that field.
#define ZC_MONITOR_READING_GETTER(Name, Type, Block, Word, First, Count, Guard, Indices)                     \
    Type Name(int Index = 0) const {                                                                         \
        if constexpr (std::is_same_v<Type, bool>)                                                            \
            return Value(mf_##Name, Indices, Index) != 0;                                                    \
        else                                                                                                 \
            return Type(Value(mf_##Name, Indices, Index));                                                   \
    }
    // With the expansion, every input field of the table gets a getter here under the same name as
    // in the monitor.
    ZC_MONITOR_INPUT_FIELDS(ZC_MONITOR_READING_GETTER)
#undef ZC_MONITOR_READING_GETTER

    int32_t JointPosition(int Index) const {
        // Index 0 to 5 answers the frozen joint position; anything outside answers 0.
        return Axis(FJointPosition, Index);
    }
    int32_t TCPPosition(int Index) const {
        // Same index rule as JointPosition, over the frozen TCP positions.
        return Axis(FTCPPosition, Index);
    }
    int32_t TargetTCP(int Index) const {
        // Only indices 0 to 2 have their own frozen values; any other index falls through to
        // Target. There, 3 to 5 answer Target's stored values, and anything outside 0 to 5 answers
        // 0. Worked: TargetTCP(1) reads FTargetTCP[1], TargetTCP(4) reads Target(4), and
        // TargetTCP(7) and TargetTCP(-1) both end as 0.
        return Index >= 0 && Index < 3 ? FTargetTCP[size_t(Index)] : Target(Index);
    }
    bool ParametersUpdateAllowed() const {
        // A single frozen flag, false in a record that was never filled.
        return FParametersUpdateAllowed;
    }
    // Index 1 to 32.
    bool AuxOutput(int Index) const {
        // One-based: AuxOutput(1) reads FAuxOutput[0] and AuxOutput(32) reads FAuxOutput[31],
        // while 0, 33 or a negative index answers false without touching the array.
        return Index >= 1 && Index <= AuxOutputs && FAuxOutput[size_t(Index - 1)];
    }
    // Index 1 to 3.
    int32_t CustomValueRef(int Index) const {
        // One-based like AuxOutput: 1 to 3 map to entries 0 to 2, and every other index answers 0.
        return Index >= 1 && Index <= 3 ? FCustomValueRef[size_t(Index - 1)] : 0;
    }
    bool IsCompensationActive() const {
        // Derived from the three frozen tool offsets instead of being stored: it is true when any
        // one of them is non-zero, so all three must be 0 for false.
        return ToolOffsetX() != 0 || ToolOffsetY() != 0 || ToolOffsetZ() != 0;
    }
    int GetSpindleRotation() const {
        // Starts at 1, not 0, so a record that was never filled answers 1 here.
        return FSpindleRotation;
    }

    // The output area as the program's setters left it.
#define ZC_MONITOR_READING_OUTPUT(Name, Type, Word, First, Count)                                            \
    Type Name() const {                                                                                      \
        if constexpr (std::is_same_v<Type, bool>)                                                            \
            return OutputBits(Word, First, Count) != 0;                                                      \
        else                                                                                                 \
            return Type(OutputBits(Word, First, Count));                                                     \
    }
    // Each output getter decodes its span from FOutput on every call; nothing per output field is
    // stored apart from the copied words, and the output table has no setters here.
    ZC_MONITOR_OUTPUT_FIELDS(ZC_MONITOR_READING_OUTPUT)
#undef ZC_MONITOR_READING_OUTPUT

private:
    // Lets the monitor fill the private arrays and flags below directly, since the record itself
    // offers getters only.
    friend class TKavroDataMonitor;
    // Indices comes from the table row through the getter macro, not from a lookup on Field, so
    // the two always agree.
    int32_t Value(TMonitorInputField Field, int Indices, int Index) const {
        // A plain field ignores Index entirely: OriginID(3) answers the same as OriginID(), the
        // value in slot 0.
        if (Indices == 0)
            return FValues[Field][0];
        // The range check comes before the size_t cast, so a negative Index answers 0 instead of
        // wrapping to a huge array position.
        return Index >= 0 && Index < Indices ? FValues[Field][size_t(Index)] : 0;
    }
    // Shared by the joint and TCP position arrays; any index outside 0 to 5 answers 0.
    static int32_t Axis(const std::array<int32_t, MaxIndices>& Values, int Index) {
        return Index >= 0 && Index < MaxIndices ? Values[size_t(Index)] : 0;
    }
    int32_t OutputBits(int Word, int First, int Count) const {
        // The Count >= 32 branch is needed because shifting 1u by 32 is undefined in C++;
        // full-word fields such as KeepAlive take the all-ones mask instead. Worked: JogMode has
        // Count 2, giving mask 3; CompilationID has Count 10, giving mask 0x3FF.
        const uint32_t mask = Count >= 32 ? 0xFFFFFFFFu : ((1u << Count) - 1u);
        // Shifts on the unsigned form, so the sign bit of the stored word never spreads down into
        // the field. Worked: JogMode shifts word 1 right by 30 and keeps 2 bits, so a word with
        // its top two bits set answers 3. CompilationID shifts word 5 right by 22 and keeps 10
        // bits.
        return int32_t((uint32_t(FOutput[size_t(Word)]) >> First) & mask);
    }

    TStateMachine FState = smDisconnected;
    std::array<bool, 4> FHasValueBlock{};
    // One row per input field in enum order and six slots per row; a plain field uses only slot 0.
    // All slots start at 0.
    std::array<std::array<int32_t, MaxIndices>, mf_Count> FValues{};
    // Six frozen joint positions, read only through Axis.
    std::array<int32_t, MaxIndices> FJointPosition{};
    std::array<int32_t, MaxIndices> FTCPPosition{};
    // Only three frozen values; TargetTCP answers indices 3 to 5 from Target instead.
    std::array<int32_t, 3> FTargetTCP{};
    bool FParametersUpdateAllowed = false;
    // Entry 0 holds output 1, entry 31 holds output 32, matching AuxOutput's one-based index.
    std::array<bool, AuxOutputs> FAuxOutput{};
    // Entry 0 holds CustomValueRef(1), entry 2 holds CustomValueRef(3).
    std::array<int32_t, 3> FCustomValueRef{};
    int FSpindleRotation = 1;
    // The output area copied whole as 29 words; the output getters decode their bit spans from
    // this copy on every call.
    std::array<int32_t, OutputWords> FOutput{};
};
