// The data monitor: the word layout as the board fills it, the guards, the
// write-back of the output area and the bounded block waits.

#include "DataMonitorFixture.h"
#include "osKavroDataMonitor.h"
#include "osTargetKavroAccess.h"
#include "ZcTestEnv.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <future>

namespace {

// Board array element (from 1) of word 0 of each block.
constexpr int BlockStart[4] = {1, 50, 99, 148};

// Fixture for the data monitor tests. CopyAllBlocks subscribes all four blocks before polling
// starts, waits two rounds, then copies each block. Its ASSERTs end only the helper, so a test
// that calls it goes on after a failure and then fails on its own checks.
class DataMonitorTest : public DataMonitorFixture {
public:
    // Subscribe all four blocks, poll two rounds and copy them.
    void CopyAllBlocks() {
        for (TMonitorBlock b : {mbA, mbB, mbC, mbD})
            monitor->SetEnabledBlock(b, true);
        access->SetRefreshDataEnabled(true);
        // The blocks are enabled before refresh is switched on, so the two rounds waited for here
        // already include all four subscriptions.
        ASSERT_TRUE(WaitForCycles(2));
        for (TMonitorBlock b : {mbA, mbB, mbC, mbD})
            ASSERT_TRUE(IsValidSymbolValueState(monitor->UpdateBlock(b, 0))) << int(b);
    }
};

// One field as the board's layout places it: block, word, first bit, bit count and
// the width of the property it fills (1 for a Boolean).
struct ExpectedField {
    // Label printed when a field's check fails; ROWI adds the index in brackets, as in
    // "Offset[3]".
    std::string name;
    // Index 0 to 3 into BlockStart, given by the A to D enum in ExpectedLayout.
    int block;
    // Word offset inside the block, counted from 0; ExpectedValue adds it to the block's first
    // element.
    int word;
    // Lowest bit of the field inside its 32-bit word.
    int first;
    // Number of bits the field takes, 1 to 32.
    int count;
    // Width of the property the getter returns. 1 means a Boolean. A field with count equal to
    // width is read as signed. A narrower field, such as ToolIDInUse (15 of 16 bits), stays
    // unsigned.
    int width;
    // Calls the monitor getter under test, widened to int64_t so every field compares against
    // ExpectedValue the same way.
    std::function<int64_t(const TKavroDataMonitor&)> get;
};

// clang-format off
#define ROW(Name, Block, Word, First, Count, Width) \
    ExpectedField{#Name, Block, Word, First, Count, Width, [](const TKavroDataMonitor& m) { return int64_t(m.Name()); }}
// Same as ROW for indexed getters. The index is passed to the getter and pasted into the name.
#define ROWI(Name, Index, Block, Word, First, Count, Width)                 \
    ExpectedField{#Name "[" #Index "]", Block, Word, First, Count, Width, \
                  [](const TKavroDataMonitor& m) { return int64_t(m.Name(Index)); }}
// clang-format on

std::vector<ExpectedField> ExpectedLayout() {
    // A to D are 0 to 3, the indexes BlockStart uses. They are unscoped, so they convert to the
    // int block member.
    enum { A, B, C, D };
    // clang-format off
    std::vector<ExpectedField> t = {
        ROWI(TCPPosition, 0, A, 0, 0, 32, 32), ROWI(TCPPosition, 1, A, 1, 0, 32, 32),
        ROWI(TCPPosition, 2, A, 2, 0, 32, 32), ROWI(TCPPosition, 3, A, 6, 0, 32, 32),
        ROWI(TCPPosition, 4, A, 7, 0, 32, 32), ROWI(TCPPosition, 5, A, 8, 0, 32, 32),
        ROWI(JointPosition, 0, A, 3, 0, 32, 32), ROWI(JointPosition, 1, A, 4, 0, 32, 32),
        ROWI(JointPosition, 2, A, 5, 0, 32, 32), ROWI(JointPosition, 3, A, 6, 0, 32, 32),
        ROWI(JointPosition, 4, A, 7, 0, 32, 32), ROWI(JointPosition, 5, A, 8, 0, 32, 32),
        ROW(OriginID, A, 9, 0, 4, 8), ROW(RunInvalidationChangeEvent, A, 9, 4, 3, 8),
        ROW(JobExecutionState, A, 9, 7, 2, 8), ROW(AllAxesHomed, A, 9, 9, 1, 1),
        ROW(ParametersUpdateAllowed, A, 9, 10, 1, 1), ROW(StartAllowed, A, 9, 11, 1, 1),
        ROW(JogStatus, A, 9, 12, 2, 8), ROW(SpindleOverrideIsEnabled, A, 9, 14, 1, 1),
        ROW(FastOverrideIsEnabled, A, 9, 15, 1, 1), ROW(FeedOverrideIsEnabled, A, 9, 16, 1, 1),
        ROW(ProgramExecutionEndedSuccesfully, A, 9, 17, 1, 1), ROW(RuntimeDataType, A, 9, 22, 8, 32),
        ROWI(Offset, 0, A, 10, 0, 32, 32), ROWI(Offset, 1, A, 11, 0, 32, 32), ROWI(Offset, 2, A, 12, 0, 32, 32),
        ROWI(Offset, 3, A, 13, 0, 32, 32), ROWI(Offset, 4, A, 14, 0, 32, 32), ROWI(Offset, 5, A, 15, 0, 32, 32),
        ROWI(Target, 0, A, 16, 0, 32, 32), ROWI(Target, 1, A, 17, 0, 32, 32), ROWI(Target, 2, A, 18, 0, 32, 32),
        ROWI(Target, 3, A, 19, 0, 32, 32), ROWI(Target, 4, A, 20, 0, 32, 32), ROWI(Target, 5, A, 21, 0, 32, 32),
        ROWI(Velocity, 0, A, 22, 0, 32, 32), ROWI(Velocity, 1, A, 23, 0, 32, 32),
        ROWI(Velocity, 2, A, 24, 0, 32, 32), ROWI(Velocity, 3, A, 25, 0, 32, 32),
        ROWI(Velocity, 4, A, 26, 0, 32, 32), ROWI(Velocity, 5, A, 27, 0, 32, 32),
        ROW(ToolOffsetX, A, 28, 0, 32, 32), ROW(ToolOffsetY, A, 29, 0, 32, 32), ROW(ToolOffsetZ, A, 30, 0, 32, 32),
        ROW(ToolIDInUse, A, 31, 0, 15, 16), ROW(SlotIDInUse, A, 31, 16, 15, 16),
        ROW(FastOverride, A, 32, 0, 16, 16), ROW(FeedOverride, A, 32, 16, 16, 16),
        ROW(JogOverride, A, 33, 0, 16, 16), ROW(SpindleOverride, A, 33, 16, 16, 16),
        ROW(XBwOverride, A, 34, 0, 16, 16), ROW(XFwOverride, A, 34, 16, 16, 16), ROW(FeedTarget, A, 35, 0, 32, 32),
        ROW(FieldBusProgress, A, 36, 8, 8, 8), ROW(FieldBusMessage, A, 36, 16, 8, 8),
        ROW(MacroInputIsRequest, A, 36, 24, 4, 8), ROW(EnableJogInterpolatedDistanceMode, A, 36, 28, 1, 1),
        ROW(HasFieldBus, A, 36, 29, 1, 1), ROW(ThereAreAlarmsInBuffer, A, 36, 30, 1, 1),
        ROW(ThereAreWarningsInBuffer, A, 36, 31, 1, 1), ROW(CurrentDynamicOffsetX, A, 37, 0, 32, 32),
        ROW(CurrentDynamicOffsetY, A, 38, 0, 32, 32), ROW(CurrentDynamicOffsetZ, A, 39, 0, 32, 32),
        ROW(GCodeLine, A, 40, 0, 32, 32), ROW(GCodeCanonCmdId, A, 41, 0, 32, 32),
        ROW(BufferLevel, A, 42, 0, 8, 8), ROW(ProgramTransferred, A, 42, 8, 8, 8),
        ROW(ParsedCanonsAtSecond, A, 42, 16, 16, 16),
        ROWI(HomingInputStatus, 0, A, 43, 0, 1, 1), ROWI(HomingInputStatus, 1, A, 43, 1, 1, 1),
        ROWI(HomingInputStatus, 2, A, 43, 2, 1, 1), ROWI(HomingInputStatus, 3, A, 43, 3, 1, 1),
        ROWI(HomingInputStatus, 4, A, 43, 4, 1, 1), ROWI(HomingInputStatus, 5, A, 43, 5, 1, 1),
        ROW(HomingDone, A, 43, 12, 6, 8), ROW(ZeroIsRequest, A, 43, 18, 6, 8), ROW(ActiveJogMode, A, 43, 24, 2, 8),
        ROW(PlasmaTorch, A, 43, 26, 1, 1), ROW(THCIsControllingZAxis, A, 43, 27, 1, 1),
        ROW(SpindleCW, A, 43, 28, 1, 1), ROW(SpindleCCW, A, 43, 29, 1, 1), ROW(Flood, A, 43, 30, 1, 1),
        ROW(Mist, A, 43, 31, 1, 1), ROW(SyncroState, A, 45, 0, 4, 8), ROW(JobCanContinue, A, 45, 4, 1, 1),
        ROW(JobContinueIsRequest, A, 45, 5, 1, 1), ROW(IsWaitingForATransferBlock, A, 45, 6, 1, 1),
        ROW(ChangeToolIsRequest, A, 45, 7, 1, 1), ROW(IsWaitingForSpindle, A, 45, 8, 1, 1),
        ROW(SpindleNotReady, A, 45, 10, 1, 1), ROW(THCControlDisabledState, A, 45, 11, 1, 1),
        ROW(ProbeInputStatus, A, 45, 16, 1, 1), ROW(UserMediaIsRequest, A, 45, 17, 1, 1),
        ROW(UserMessageIsRequest, A, 45, 18, 1, 1), ROW(JobStartIsRequest, A, 45, 19, 1, 1),
        ROW(CurrentKinematicsRTCPMode, A, 45, 20, 4, 8), ROW(JogNoSoftLimitMask, A, 45, 24, 8, 8),
        ROW(SpeedTarget, A, 46, 0, 32, 32), ROW(SpeedActual, A, 47, 0, 32, 32),
        ROW(SpindleMotorTorque, A, 48, 0, 15, 16), ROW(SpindleMotorLoad, A, 48, 16, 15, 16),

        ROW(FileCRC, B, 0, 0, 32, 32), ROWI(TargetTCP, 0, B, 1, 0, 32, 32), ROWI(TargetTCP, 1, B, 2, 0, 32, 32),
        ROWI(TargetTCP, 2, B, 3, 0, 32, 32), ROWI(TargetTCP, 4, A, 20, 0, 32, 32),
        ROWI(CustomValueRef, 1, B, 4, 0, 32, 32), ROWI(CustomValueRef, 2, B, 5, 0, 32, 32),
        ROWI(CustomValueRef, 3, B, 6, 0, 32, 32), ROW(RTCPToolID, B, 7, 0, 32, 32),
        ROW(SpeedProgrammed, B, 8, 0, 32, 32), ROW(FeedReference, B, 9, 0, 32, 32),
        ROW(FeedProgrammed, B, 10, 0, 32, 32), ROW(CustomStates, B, 11, 0, 8, 8),
        ROW(OverrideMpgInput1, B, 12, 0, 16, 16), ROW(OverrideMpgInput2, B, 12, 16, 16, 16),
        ROW(OverrideMpgInput3, B, 13, 0, 16, 16), ROW(OverrideMpgInput4, B, 13, 16, 16, 16),
        ROW(Scan3DLaserOutUmF, B, 14, 0, 16, 16), ROW(Scan3DLaserOutbit, B, 14, 16, 16, 16),
        ROW(Scan3DLaserHMeasure, B, 15, 0, 32, 32), ROW(JogControllerHandwheelEncoder, B, 16, 0, 32, 32),
        ROW(JogControllerInputsImage, B, 17, 0, 11, 32), ROW(ResumeIsRequest, B, 17, 30, 1, 1),
        ROW(SafetyGuardActive, B, 17, 31, 1, 1), ROW(SpindleVoltage, B, 18, 0, 16, 16),
        ROW(SpindleStatus, B, 18, 16, 3, 8), ROW(SpindleShaft, B, 18, 19, 1, 8),
        ROW(ActiveToolType, B, 19, 0, 32, 32), ROW(ActiveToolParameter1, B, 20, 0, 32, 32),
        ROW(ActiveToolParameter2, B, 21, 0, 32, 32), ROW(ActiveToolParameter3, B, 22, 0, 32, 32),
        ROWI(HomingCorrection, 0, B, 27, 0, 32, 32), ROWI(HomingCorrection, 1, B, 28, 0, 32, 32),
        ROWI(HomingCorrection, 2, B, 29, 0, 32, 32), ROWI(HomingCorrection, 3, B, 30, 0, 32, 32),
        ROWI(HomingCorrection, 4, B, 31, 0, 32, 32), ROWI(HomingCorrection, 5, B, 32, 0, 32, 32),
        ROW(MinSwLimitA, B, 33, 0, 32, 32), ROW(MaxSwLimitA, B, 34, 0, 32, 32),
        ROW(MinSwLimitB, B, 35, 0, 32, 32), ROW(MaxSwLimitB, B, 36, 0, 32, 32),
        ROW(MinSwLimitC, B, 37, 0, 32, 32), ROW(MaxSwLimitC, B, 38, 0, 32, 32),
        ROW(CustomerID, B, 39, 0, 32, 32), ROW(FeatureInfo1, B, 40, 0, 32, 32), ROW(FeatureInfo2, B, 41, 0, 32, 32),
        ROW(SwLimitState, B, 42, 0, 6, 8), ROW(MinSwLimitX, B, 43, 0, 32, 32), ROW(MaxSwLimitX, B, 44, 0, 32, 32),
        ROW(MinSwLimitY, B, 45, 0, 32, 32), ROW(MaxSwLimitY, B, 46, 0, 32, 32),
        ROW(MinSwLimitZ, B, 47, 0, 32, 32), ROW(MaxSwLimitZ, B, 48, 0, 32, 32),

        ROW(PlasmaPowerOverride, C, 0, 0, 16, 16), ROW(PlasmaVoltageOverride, C, 0, 16, 16, 16),
        ROW(THCVoltageActual, C, 1, 0, 16, 16), ROW(THCVoltageReference, C, 1, 16, 16, 16),
        ROW(THCControlMode, C, 2, 0, 8, 8), ROW(THCPhaseOperation, C, 2, 16, 16, 16),
        ROW(THCVoltageProgrammed, C, 3, 0, 32, 32), ROW(THCPiercingDelay, C, 4, 0, 32, 32),
        ROW(THCPiercingHeight, C, 5, 0, 32, 32), ROW(THCWorkingHeight, C, 6, 0, 32, 32),
        ROW(THCVoltageProgrammedOffset, C, 7, 0, 16, 16), ROW(THCPiercingDelayOffset, C, 7, 16, 16, 16),
        ROW(THCPiercingHeightOffset, C, 8, 0, 16, 16), ROW(THCWorkingHeightOffset, C, 8, 16, 16, 16),
        ROW(THCPiercingCounter, C, 9, 0, 32, 32), ROW(THCControlDisabledStateReason, C, 10, 0, 8, 8),
        ROW(PlasmaTorchUpInputState, C, 10, 8, 1, 1), ROW(PlasmaTorchDownInputState, C, 10, 9, 1, 1),
        ROW(PlasmaTorchArcOkInputState, C, 10, 10, 1, 1), ROW(PlasmaTorchAntiCollInputState, C, 10, 11, 1, 1),
        ROW(ThereAreAlarmsHistoryInBuffer, C, 11, 0, 1, 1), ROW(ThereAreWarningsHistoryInBuffer, C, 11, 1, 1, 1),
        ROW(LubeAxisTimeToNextCycle, C, 12, 0, 16, 16), ROW(LubeAxisCyclesMade, C, 12, 16, 16, 16),
        ROW(LubeSpindleTimeToNextCycle, C, 13, 0, 16, 16), ROW(LubeSpindleCyclesMade, C, 13, 16, 16, 16),

        ROW(CncSerialNumber, D, 0, 0, 32, 32), ROW(CncPartNumber, D, 1, 0, 32, 32),
        ROW(CncCustomizationNumber, D, 2, 0, 32, 32), ROW(CncFirmwareOSMinorRelease, D, 5, 8, 8, 8),
        ROW(CncFirmwareOSMajorRelease, D, 5, 16, 8, 8), ROW(CncFirmwareOSVersion, D, 5, 24, 8, 8),
        ROW(CncPldMajorRelease, D, 8, 0, 8, 8), ROW(CncPldVersion, D, 8, 8, 8, 8),
        ROW(CncApplicationRelease, D, 9, 0, 16, 16), ROW(CncApplicationVersion, D, 9, 16, 16, 16),
        ROW(CncApplicationInterfaceLevel, D, 10, 0, 16, 16),
    };
    // clang-format on
    // Auxiliary output n is bit n - 1 of block A word 44.
    for (int n = 1; n <= 32; ++n)
        t.push_back({"AuxOutput[" + std::to_string(n) + "]", A, 44, n - 1, 1, 1,
                     [n](const TKavroDataMonitor& m) { return int64_t(m.AuxOutput(n)); }});
    // The rows let several getters read one word. TCPPosition and JointPosition indexes 3 to 5
    // both read block A words 6 to 8, and TargetTCP[4] reads block A word 20, the same word as
    // Target[4].
    return t;
}

// Computes, from the raw board words alone, the value a field's getter must return, so the table
// is checked without the monitor's own decoding.
int64_t ExpectedValue(const ExpectedField& f, const std::vector<int32_t>& words) {
    // BlockStart counts from 1, so the array index is BlockStart - 1 + word. Block B word 0 gives
    // 50 - 1 + 0 = 49, and block A word 36 gives 36.
    const uint32_t w = uint32_t(words[size_t(BlockStart[f.block] - 1 + f.word)]);
    // The shift is done in 64 bits so a 32-bit field gets mask 0xFFFFFFFF instead of an undefined
    // 32-bit shift by 32.
    const uint64_t mask = (uint64_t(1) << f.count) - 1;
    int64_t v = int64_t((w >> f.first) & mask);
    // Boolean fields compare as 0 or 1, whatever the bit position.
    if (f.width == 1)
        return v != 0;
    // Sign extension applies only when the field fills the whole property. A 16-bit FeedOverride
    // of 0xFFFF gives 65535 - 65536 = -1, and a 32-bit word with bit 31 set gives a value below
    // zero.
    if (f.count == f.width && (v >> (f.count - 1)) & 1)
        v -= int64_t(1) << f.count;
    return v;
}

// Distinct bits in every word; board state byte (block A word 36, bits 0-7) = 3 (idle).
std::vector<int32_t> Pattern(bool inverted) {
    // 196 words are four blocks of 49, matching BlockStart's steps of 49.
    std::vector<int32_t> words(196);
    uint32_t x = 0x12345u;
    for (auto& w : words) {
        // A linear congruential step from a fixed seed, so every run sees the same words. The
        // shifted XOR mixes high bits into the low ones, so narrow low fields also vary.
        x = x * 1664525u + 1013904223u;
        w = int32_t(x ^ (x >> 13));
        if (inverted)
            w = ~w;
    }
    // Only the low byte of word 36 is overwritten. The rest of the word keeps its pattern bits, so
    // the fields in bits 8 to 31 of that word are still checked.
    words[36] = int32_t((uint32_t(words[36]) & ~0xFFu) | 3u);
    return words;
}

} // namespace

// Checks every row of ExpectedLayout against ExpectedValue for one pattern and its complement. The
// board state byte stays 3 in both, since the complement is taken before word 36 is set.
TEST_F(DataMonitorTest, EveryFieldOfTheLayoutDecodesFromTheBoardWords) {
    const auto table = ExpectedLayout();
    for (TMonitorBlock b : {mbA, mbB, mbC, mbD})
        monitor->SetEnabledBlock(b, true);
    access->SetRefreshDataEnabled(true);
    // A pattern and its complement: every bit of every field is seen both set and clear.
    for (bool inverted : {false, true}) {
        const std::vector<int32_t> words = Pattern(inverted);
        SetMonitorWords(words);
        ASSERT_TRUE(WaitForCycles(2));
        for (TMonitorBlock b : {mbA, mbB, mbC, mbD})
            ASSERT_TRUE(IsValidSymbolValueState(monitor->UpdateBlock(b, 0)));
        // The state must be idle first, since guarded getters may answer 0 in other states. On
        // failure the message shows both the decoded field and the board's raw element 37, which
        // is block A word 36.
        ASSERT_EQ(int(monitor->StateMachine()), int(smIdle))
            << monitor->DecodeField(0, 0) << " " << board().Values("INTFMON.MonitorO", 37, 1)->at(0);
        // EXPECT, not ASSERT, so one run lists every field that decodes wrongly.
        for (const auto& f : table)
            EXPECT_EQ(f.get(*monitor), ExpectedValue(f, words)) << f.name << (inverted ? " (inverted)" : "");
    }
}

// What one machine cycle reads: every getter's answer, frozen while the board moves on.
TEST_F(DataMonitorTest, ReadingsAnswerAsTheGettersAndStayAsTaken) {
    // Same pattern as the layout test, with the AUX word and host settings chosen so the indexed
    // and guarded getters have non-trivial answers.
    std::vector<int32_t> words = Pattern(false);
    words[44] = 0x5; // AUX 1 and 3
    SetMonitorWords(words);
    CopyAllBlocks();
    // The host settings are changed after the copy but before Readings, so the snapshot must apply
    // the axis and AUX guards in force when it is taken.
    host.aux = 3;
    // 63 sets six axis bits, and clearing bit 2 leaves 59.
    host.axes = 63 & ~4; // Z off: its guarded fields answer 0
    const TKavroDataMonitorReadings r = monitor->Readings();
    EXPECT_EQ(r.StateMachine(), monitor->StateMachine());
// Expanded once per input field by ZC_MONITOR_INPUT_FIELDS. Indexes run from -1 to one past the
// last, so the out-of-range answers of Readings must also match the monitor's.
#define ZC_EXPECT_READING(Name, Type, Block, Word, First, Count, Guard, Indices)                             \
    for (int i = -1; i <= Indices; ++i)                                                                      \
        EXPECT_EQ(r.Name(i), monitor->Name(i)) << #Name << "(" << i << ")";
    ZC_MONITOR_INPUT_FIELDS(ZC_EXPECT_READING)
#undef ZC_EXPECT_READING
    for (int i = -1; i <= 6; ++i) {
        EXPECT_EQ(r.JointPosition(i), monitor->JointPosition(i)) << i;
        EXPECT_EQ(r.TCPPosition(i), monitor->TCPPosition(i)) << i;
        EXPECT_EQ(r.TargetTCP(i), monitor->TargetTCP(i)) << i;
    }
    // AUX outputs count from 1, so 0 and 33 test both outer edges.
    for (int i = 0; i <= 33; ++i)
        EXPECT_EQ(r.AuxOutput(i), monitor->AuxOutput(i)) << i;
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(r.CustomValueRef(i), monitor->CustomValueRef(i)) << i;
    EXPECT_EQ(r.ParametersUpdateAllowed(), monitor->ParametersUpdateAllowed());
    EXPECT_EQ(r.GetSpindleRotation(), monitor->GetSpindleRotation());
    EXPECT_EQ(r.IsCompensationActive(), monitor->IsCompensationActive());
    for (TMonitorBlock b : {mbA, mbB, mbC, mbD})
        EXPECT_EQ(r.HasValueBlock(b), monitor->HasValueBlock(b));
    // Readings taken after an output-area setter show the new JogPulseDistance, so the snapshot
    // includes output values, not only block copies.
    monitor->SetJogPulseDistance(-7);
    EXPECT_EQ(monitor->Readings().JogPulseDistance(), -7);

    // The board moves on: the monitor follows, the readings taken before do not.
    const int16_t feed = r.FeedOverride();
    // Only the high half of word 32 (FeedOverride) is replaced, and the low half (FastOverride) is
    // kept. The uint16_t cast wraps 32767 + 1 to 0x8000, which the getter reads as -32768, equal
    // to int16_t(feed + 1).
    words[32] = int32_t((uint32_t(words[32]) & 0xFFFFu) | (uint32_t(uint16_t(feed + 1)) << 16));
    SetMonitorWords(words);
    ASSERT_TRUE(WaitForCycles(2));
    // Only block A is copied again, which is enough because FeedOverride lives there.
    ASSERT_TRUE(IsValidSymbolValueState(monitor->UpdateBlockA(0)));
    EXPECT_EQ(monitor->FeedOverride(), int16_t(feed + 1));
    // The snapshot r keeps the value from before the change, while the monitor now answers feed +
    // 1.
    EXPECT_EQ(r.FeedOverride(), feed);
}

// Each case fills block D words 3 to 7 and checks the three text getters built from them. Every
// other word is zero.
TEST_F(DataMonitorTest, IdentityTextsOfBlockD) {
    struct Case {
        int32_t w3, w4, w5, w6, w7;
        const char* hardware;
        const char* checksum;
        const char* osName;
    };
    // The checksum text is eight upper-case hex digits of word 4. 0xFFFFFFFF, stored as -1, still
    // prints as FFFFFFFF, and 0 is padded to eight zeros.
    const Case cases[] = {
        {0x5A433031, 0x00AB12CD, 65, int32_t(0x42430000), 0x44454647, "ZC01", "00AB12CD", "ABC"},
        {0x41424344, int32_t(0xFFFFFFFF), 0x4B, 0x45524E45, 0x4C313233, "ABCD", "FFFFFFFF", "KERNEL123"},
        {0x41424344, 0, 0x100, 0x42434445, 0x46474849, "ABCD", "00000000", ""}, // first byte zero
    };
    monitor->SetEnabledBlockD(true);
    access->SetRefreshDataEnabled(true);
    for (const Case& c : cases) {
        std::vector<int32_t> words(196, 0);
        // Element 148 is block D word 0, so block D word k is array index 147 + k.
        words[147 + 3] = c.w3;
        words[147 + 4] = c.w4;
        words[147 + 5] = c.w5;
        words[147 + 6] = c.w6;
        words[147 + 7] = c.w7;
        SetMonitorWords(words);
        ASSERT_TRUE(WaitForCycles(2));
        ASSERT_TRUE(IsValidSymbolValueState(monitor->UpdateBlockD(0)));
        EXPECT_EQ(monitor->CncHardwareVersion().toStdString(), c.hardware);
        EXPECT_EQ(monitor->CncFirmwareOSChecksum().toStdString(), c.checksum);
        EXPECT_EQ(monitor->CncFirmwareOSName().toStdString(), c.osName);
    }
    // After unsubscribing, the update reports the symbol as not in the list, and the getters no
    // longer answer from the block's last copy.
    monitor->SetEnabledBlockD(false);
    EXPECT_EQ(monitor->UpdateBlockD(0), svstSymbolNotAddedInList);
    EXPECT_TRUE(monitor->CncHardwareVersion().isEmpty());
    EXPECT_TRUE(monitor->CncFirmwareOSName().isEmpty());
    EXPECT_EQ(monitor->CncSerialNumber(), 0);
}

// Each case sets the board state byte, the block A subscription, the host connection and the axis
// mask, then checks which getters still answer their words and which fall back to 0 or a default.
TEST_F(DataMonitorTest, GuardsFollowConnectionBlockStateAndAxes) {
    // Each word holds one known non-zero field, so a guard that blanks a getter shows as 0 instead
    // of the stored value.
    std::vector<int32_t> words(196, 0);
    words[9] = int32_t((1u << 10) | (1u << 11)); // ParametersUpdateAllowed, StartAllowed
    words[11] = 111;                             // Offset[1]
    words[16] = 222;                             // Target[0]
    words[28] = 333;                             // ToolOffsetX
    words[32] = int32_t(77u << 16);              // FeedOverride
    // Both spindle bits set. With block A copied, GetSpindleRotation answers 2 in every case
    // below. Without the block it answers 1, the same as a new monitor.
    words[43] = int32_t(3u << 28);               // SpindleCW and SpindleCCW
    words[44] = 0x6;                             // AUX 2 and 3

    struct Case {
        const char* what;
        TConnectionState connection;
        bool blockA;
        int axes;
        uint8_t boardState;
        TStateMachine state;
        int feedOverride; // V
        int target0;      // P, E
        int toolOffsetX;  // S
        int offset1;      // S, E
        bool parametersUpdateAllowed;
        bool startAllowed;
        int spindleRotation;
    };
    // FeedOverride survives a lost connection but not a missing block A copy.
    // ParametersUpdateAllowed stays true even without block A, while StartAllowed turns false.
    const Case cases[] = {
        {"connected idle", cncs_Connected, true, 63, 3, smIdle, 77, 222, 333, 111, true, true, 2},
        {"connected running", cncs_Connected, true, 63, 6, smRun, 77, 222, 333, 111, true, true, 2},
        {"axis Y off", cncs_Connected, true, 63 & ~2, 3, smIdle, 77, 222, 333, 0, true, true, 2},
        {"axis X off", cncs_Connected, true, 63 & ~1, 3, smIdle, 77, 0, 333, 111, true, true, 2},
        {"disconnected", cncs_Disconnected, true, 63, 3, smDisconnected, 77, 0, 0, 0, true, true, 2},
        {"link error", cncs_Error, true, 63, 6, smDisconnected, 77, 0, 0, 0, true, true, 2},
        {"block A not read", cncs_Connected, false, 63, 3, smDisconnected, 0, 0, 0, 0, true, false, 1},
        {"unknown board state", cncs_Connected, true, 63, 200, smInit, 77, 222, 333, 111, true, true, 2},
        {"board state 0", cncs_Connected, true, 63, 0, smInit, 77, 222, 333, 111, true, true, 2},
        // Plus 2 in 8 bits these would read as disconnected and simulator.
        {"board state 254", cncs_Connected, true, 63, 254, smInit, 77, 222, 333, 111, true, true, 2},
        {"board state 255", cncs_Connected, true, 63, 255, smInit, 77, 222, 333, 111, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole of word 36 is replaced, so bits 8 to 31 of the word are zero in these cases.
        words[36] = c.boardState;
        SetMonitorWords(words);
        // In the "block A not read" case polling stays on but the block is unsubscribed, so
        // UpdateBlockA must report an invalid state.
        monitor->SetEnabledBlockA(c.blockA);
        access->SetRefreshDataEnabled(true);
        ASSERT_TRUE(WaitForCycles(2));
        const TSymbolValueState s = monitor->UpdateBlockA(0);
        ASSERT_EQ(IsValidSymbolValueState(s), c.blockA);
        // Connection and axes are set after the copy, so the guards are applied when a getter is
        // called, not when the block is read.
        host.state = c.connection;
        host.axes = c.axes;
        // Board states 0, 200, 254 and 255 all map to smInit. A link error maps to smDisconnected
        // even with a running board state.
        EXPECT_EQ(int(monitor->StateMachine()), int(c.state));
        EXPECT_EQ(monitor->FeedOverride(), c.feedOverride);
        EXPECT_EQ(monitor->Target(0), c.target0);
        EXPECT_EQ(monitor->ToolOffsetX(), c.toolOffsetX);
        EXPECT_EQ(monitor->Offset(1), c.offset1);
        EXPECT_EQ(monitor->ParametersUpdateAllowed(), c.parametersUpdateAllowed);
        EXPECT_EQ(monitor->StartAllowed(), c.startAllowed);
        EXPECT_EQ(monitor->GetSpindleRotation(), c.spindleRotation);
        // A copy counts as present only while connected and subscribed.
        EXPECT_EQ(monitor->HasValueBlockA(), c.connection == cncs_Connected && c.blockA);
        // The cases share one monitor, so the host is restored to connected with all six axes
        // before the next case.
        host.state = cncs_Connected;
        host.axes = 63;
    }
}

// Checks the index limits of the indexed getters and the position fallback used when the host is
// not connected.
TEST_F(DataMonitorTest, IndexedEdgesAndTheDisconnectedFallback) {
    std::vector<int32_t> words(196, 0);
    words[36] = 3;
    words[20] = 4444;                // block A word 20 = Target[4]
    // Every AUX bit is set, so any false answer can only come from the index limit.
    words[44] = int32_t(0xFFFFFFFF); // every AUX bit set
    SetMonitorWords(words);
    CopyAllBlocks();
    // With four AUX outputs configured, only indexes 1 to 4 answer from word 44.
    host.aux = 4;
    EXPECT_FALSE(monitor->AuxOutput(0));
    EXPECT_TRUE(monitor->AuxOutput(4));
    EXPECT_FALSE(monitor->AuxOutput(5)); // beyond the AUX count
    EXPECT_EQ(monitor->TargetTCP(4), 4444);
    EXPECT_EQ(monitor->TargetTCP(-1), 0);
    // CustomValueRef answers only indexes 1 to 3, the ones with rows in the layout.
    EXPECT_EQ(monitor->CustomValueRef(0), 0);
    EXPECT_EQ(monitor->CustomValueRef(4), 0);
    EXPECT_EQ(monitor->Target(6), 0);

    // Not connected: positions come from the settings, truncated toward zero.
    host.state = cncs_Disconnected;
    host.positions[1] = 12.3456;
    host.positions[2] = -1.0009;
    // Settings positions are scaled by 1000 and truncated toward zero: 12.3456 gives 12345, and
    // -1.0009 gives -1000, not -1001.
    EXPECT_EQ(monitor->JointPosition(1), 12345);
    EXPECT_EQ(monitor->TCPPosition(2), -1000);
    // A damaged setting gives no undefined conversion.
    host.positions[0] = std::nan("");
    host.positions[3] = 1e12;
    host.positions[4] = -1e12;
    EXPECT_EQ(monitor->JointPosition(0), 0);
    // Out-of-range settings clamp to the int32 limits. The minimum is written as -2147483647 - 1
    // because 2147483648 does not fit in an int literal.
    EXPECT_EQ(monitor->JointPosition(3), 2147483647);
    EXPECT_EQ(monitor->JointPosition(4), -2147483647 - 1);
    // Clearing bit 1 turns off the axis at index 1, and the fallback position is then 0 as well.
    host.axes = 63 & ~2;
    EXPECT_EQ(monitor->JointPosition(1), 0);
}

TEST_F(DataMonitorTest, ANewMonitorAnswersNothing) {
    // A monitor that has read nothing answers disconnected, zero values and a rotation of 1, and
    // has no process memory state.
    TKavroDataMonitor fresh(&host);
    EXPECT_EQ(fresh.StateMachine(), smDisconnected);
    EXPECT_EQ(fresh.ValueStateBlockA(), svstNotEvaluatedYet);
    EXPECT_EQ(fresh.FeedOverride(), 0);
    EXPECT_FALSE(fresh.StartAllowed());
    EXPECT_EQ(fresh.Target(0), 0);
    EXPECT_TRUE(fresh.CncFirmwareOSName().isEmpty());
    EXPECT_EQ(fresh.GetSpindleRotation(), 1);
    EXPECT_EQ(fresh.ProcessMemoryState(), pmstUndefined);
    // Built without a host, the update returns svstValueNotAvailable, and the state stays
    // disconnected.
    TKavroDataMonitor orphan(nullptr);
    EXPECT_EQ(orphan.UpdateBlockA(2), svstValueNotAvailable);
    EXPECT_EQ(orphan.StateMachine(), smDisconnected);
}

TEST_F(DataMonitorTest, SubscribingTwiceAddsOnce) {
    // A second enable with the same value leaves one symbol subscribed. A single disable then
    // removes it.
    monitor->SetEnabledBlockA(true);
    monitor->SetEnabledBlockA(true);
    EXPECT_EQ(access->SymbolCount(), 1);
    monitor->SetEnabledBlockA(false);
    EXPECT_EQ(access->SymbolCount(), 0);
    EXPECT_EQ(monitor->UpdateBlockA(0), svstSymbolNotAddedInList);
}

// Each write is found in the board log by symbol name. Element indexes count from 1, so element n
// holds output word n - 1.
TEST_F(DataMonitorTest, WriteBackSendsEverythingAfterAResetAndThenOnlyTheChangedSpan) {
    board().ClearLog();
    // After construction: all 29 words, neither name nor duration.
    monitor->SetJogDistance(5);
    // The first write-back after construction sends all 29 words from element 1.
    ASSERT_TRUE(monitor->EvaluateProcessMemory(*access));
    auto w = Writes("INTFMON.MonitorI");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].index, 1);
    EXPECT_EQ(w[0].count, 29);
    EXPECT_EQ(Writes("INTFMON.ProgramName").size(), 0u);
    EXPECT_EQ(Writes("INTFMON.EstimatedProgramDuration").size(), 0u);
    // Element 3 is word 2, where SetJogDistance stores its value.
    EXPECT_EQ(board().Values("INTFMON.MonitorI", 3, 1)->at(0), 5);

    // Nothing changed: nothing sent.
    board().ClearLog();
    // False means nothing was sent, which this check confirms against the log.
    EXPECT_FALSE(monitor->EvaluateProcessMemory(*access));
    EXPECT_EQ(Writes("INTFMON.MonitorI").size(), 0u);

    // Words 3 and 20 changed: one write from element 4 of 18 words.
    monitor->SetJogPulseDistance(-7);
    // Custom value n lives in word 17 + n, and every write also raises the counter in word 17.
    monitor->SetCustomValue(3, 99); // word 20 (and its counter, word 17)
    ASSERT_TRUE(monitor->EvaluateProcessMemory(*access));
    w = Writes("INTFMON.MonitorI");
    ASSERT_EQ(w.size(), 1u);
    // The span runs from the lowest changed word (3) to the highest (20): it starts at element 3 +
    // 1 = 4 and is 20 - 3 + 1 = 18 words long.
    EXPECT_EQ(w[0].index, 4);
    EXPECT_EQ(w[0].count, 18);
    // All 29 elements are read back from element 1, so vector index equals word number.
    const auto board20 = board().Values("INTFMON.MonitorI", 1, 29);
    ASSERT_TRUE(board20);
    EXPECT_EQ((*board20)[3], -7);
    EXPECT_EQ((*board20)[20], 99);
    EXPECT_EQ((*board20)[17], 1);

    // After a disconnection: duration, name and all 29 words.
    monitor->SetProgramName(QStringLiteral("  part.ngc\t"));
    monitor->SetProgramDuration(3600);
    // After a reset the next write-back sends the duration, the name and all 29 words, even though
    // the words match what the board already holds.
    monitor->ResetProcessMemoryState();
    board().ClearLog();
    ASSERT_TRUE(monitor->EvaluateProcessMemory(*access));
    w = Writes("INTFMON.MonitorI");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].index, 1);
    EXPECT_EQ(w[0].count, 29);
    EXPECT_EQ(board().Value("INTFMON.EstimatedProgramDuration"), 3600);
    auto name = Writes("INTFMON.ProgramName");
    ASSERT_EQ(name.size(), 1u);
    // Board values come back as doubles, so the expected bytes are stored as doubles too.
    const std::vector<double> expectedName = {'p', 'a', 'r', 't', '.', 'n', 'g', 'c', 0};
    EXPECT_EQ(name[0].values, expectedName);
    EXPECT_EQ(name[0].index, 1);
}

TEST_F(DataMonitorTest, AFailedWriteResendsEverythingNextTime) {
    // The first write-back sends everything, and the second must find nothing changed.
    monitor->SetProgramName(QStringLiteral("a"));
    ASSERT_TRUE(monitor->EvaluateProcessMemory(*access));
    ASSERT_TRUE(monitor->EvaluateProcessMemory(*access) == false);
    // A change to word 0 forces a write, which the fault then makes fail.
    monitor->SetKeepAlive(1);
    // Every board request keyed "W" gets an error answer, so the write-back fails and the state
    // falls back to undefined.
    board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["W"] = "?e"; });
    EXPECT_FALSE(monitor->EvaluateProcessMemory(*access));
    EXPECT_EQ(monitor->ProcessMemoryState(), pmstUndefined);
    board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer.clear(); });
    board().ClearLog();
    // Once the fault is cleared, the undefined state makes the monitor send all words plus name
    // and duration again, not just word 0.
    ASSERT_TRUE(monitor->EvaluateProcessMemory(*access));
    auto w = Writes("INTFMON.MonitorI");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].count, 29);
    EXPECT_EQ(Writes("INTFMON.ProgramName").size(), 1u);
    EXPECT_EQ(Writes("INTFMON.EstimatedProgramDuration").size(), 1u);
    // With no count given, Value reads element 1, which is word 0 holding the keep-alive of 1.
    EXPECT_EQ(board().Value("INTFMON.MonitorI"), 1);
}

// ProgramNameBytes caps the result at 255 bytes. A name of 254 characters or fewer gets a zero
// terminator, and a longer one is cut with none.
TEST(DataMonitorNameBytes, TrimCutAndTerminator) {
    struct Case {
        QString name;
        size_t size;
        int lastByte;
    };
    const Case cases[] = {
        {QString(300, QLatin1Char('x')), 255, 'x'}, // cut, no terminator
        {QString(254, QLatin1Char('x')), 255, 0},
        {QStringLiteral("   "), 2, 0}, // one blank and the terminator
        {QStringLiteral("\x01job\n"), 4, 0},
    };
    for (const Case& c : cases) {
        const auto bytes = TKavroDataMonitor::ProgramNameBytes(c.name);
        ASSERT_EQ(bytes.size(), c.size) << c.name.size();
        EXPECT_EQ(int(bytes.back()), c.lastByte);
        EXPECT_NE(int(bytes.front()), 0);
    }
    EXPECT_EQ(TKavroDataMonitor::ProgramNameBytes(QStringLiteral(" "))[0], ' ');
    // Each character is cut to its low 8 bits, so U+0141 gives 0x41.
    EXPECT_EQ(TKavroDataMonitor::ProgramNameBytes(QString(QChar(0x141)))[0], int8_t(0x41)); // low 8 bits
}

// Checks that each output setter changes only its own bits of a shared word and that out-of-range
// indexes change nothing. MonitorIWords is read without any board.
TEST(DataMonitorOutput, FieldsReplaceOnlyTheirBits) {
    TKavroDataMonitor m(nullptr);
    m.SetJogMovementFw(2, true);
    m.SetJogMovementBw(8, true);
    m.SetJogMovementFw(9, true); // out of range: nothing
    m.SetJogSpaceStopMode(jssmStopSpaceAtRelease);
    // JogMode keeps two bits, so 7 is stored as 3 in bits 30 and 31 of word 1.
    m.SetJogMode(7); // masked to its two bits
    m.SetCompilationID(-1);
    m.SetCompilingMode(5);
    // Word 5 holds three fields. The ID -1 fills its 10 bits at bit 22, mode 5 sits at bit 19, and
    // the error code -2 is 0xFFFE in the low 16 bits. CompilerErrorCode reads it back as -2.
    m.SetCompilerErrorCode(-2);
    // Only the bits 0x1101 of this value reach word 9.
    m.SetControlSoftwareAvailableFeaturesBits(0xFFFFF101u);
    m.SetCustomValue(2, 8);
    m.SetCustomValue(2, 8);
    // The ignored index 4 does not raise the counter, which therefore stays at 2.
    m.SetCustomValue(4, 8); // out of range: nothing
    const auto w = m.MonitorIWords();
    EXPECT_EQ(uint32_t(w[1]), (1u << 5) | (1u << 16) | (1u << 28) | (3u << 30));
    EXPECT_EQ(uint32_t(w[5]), (0x3FFu << 22) | (5u << 19) | 0xFFFEu);
    EXPECT_EQ(w[9], 0x1101);
    EXPECT_EQ(w[17], 2); // raised on every write, even of the same value
    EXPECT_EQ(w[19], 8);
    EXPECT_TRUE(m.JogMovementFw(2));
    EXPECT_FALSE(m.JogMovementBw(2));
    EXPECT_FALSE(m.JogMovementFw(9));
    EXPECT_EQ(m.JogSpaceStopMode(), jssmStopSpaceAtRelease);
    EXPECT_EQ(m.JogMode(), 3);
    EXPECT_EQ(m.CompilerErrorCode(), -2);
    EXPECT_EQ(m.CompilingMode(), 5);
    EXPECT_EQ(m.CustomValue(2), 8);
    EXPECT_EQ(m.CustomValue(0), 0);
}

// UpdateBlockB's argument is a number of polling rounds to wait. The test covers the cached
// answer, a wait that ends on the counter, and a long wait ended by each of four stoppers.
TEST_F(DataMonitorTest, BlockWaitsEndOnCyclesAndOtherwiseOnTheirStoppers) {
    monitor->SetEnabledBlockB(true);
    access->SetRefreshDataEnabled(true);
    ASSERT_TRUE(WaitForCycles(1));
    // Without waiting: the cached state at once.
    access->SetRefreshDataEnabled(false);
    // With polling off, both calls return the cached valid state and do not block.
    EXPECT_TRUE(IsValidSymbolValueState(monitor->UpdateBlockB(0)));
    EXPECT_TRUE(IsValidSymbolValueState(monitor->UpdateBlockB(101)));
    access->SetRefreshDataEnabled(true);
    const uint32_t before = access->ValuesUpdateCounter();
    // A wait of two rounds returns only after the shared update counter has moved at least two
    // steps.
    EXPECT_TRUE(IsValidSymbolValueState(monitor->UpdateBlockB(2)));
    EXPECT_GE(access->ValuesUpdateCounter(), before + 2);

    // Slow rounds: a wait of 100 cycles would take minutes unless something ends it.
    access->SetThreadSlotTime(1500);
    ASSERT_TRUE(WaitForCycles(1));
    struct Case {
        const char* what;
        std::function<void()> stop;
        std::function<void()> undo;
    };
    // "link down" is last because it has no undo, and any case after it would start on a
    // disconnected board.
    const Case cases[] = {
        {"deadline", [] { AdvanceManualClock(TKavroDataMonitor::UpdateDeadlineMs + 1); }, [] {}},
        {"termination", [this] { host.terminate = true; }, [this] { host.terminate = false; }},
        {"polling off", [this] { access->SetRefreshDataEnabled(false); },
         [this] { access->SetRefreshDataEnabled(true); }},
        {"link down",
         [this] {
             {
                 TBoardLockGuard t(*access);
                 t->Disconnect();
             }
         },
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The wait runs on its own thread, so the test can check that it is still blocked and then
        // trigger the stopper.
        auto result = std::async(std::launch::async, [this] { return monitor->UpdateBlockB(100); });
        // Still waiting after 200 ms shows that the wait was really blocking before the stopper
        // ran.
        EXPECT_EQ(result.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        c.stop();
        ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_FALSE(IsValidSymbolValueState(result.get()));
        // A wait ended early leaves block B unread, so its getters answer 0.
        EXPECT_EQ(monitor->FileCRC(), 0);
        c.undo();
    }
}

// UpdateCountReached is true once current - start, taken modulo 2^32, reaches times. For start
// 0xFFFFFFF0 the difference at 0x50 is 0x10 + 0x50 = 96, which is under 100. At 0x54 it is exactly
// 100.
TEST(DataMonitorBlockWait, RoundsAreCountedAcrossTheCounterWrap) {
    struct Case {
        uint32_t start, times, current;
        bool over;
    };
    const Case cases[] = {
        {100, 2, 100, false},
        {100, 2, 101, false},
        {100, 2, 102, true},
        {100, 2, 5000, true},
        // Start + times crosses 2^31: not over before two rounds.
        {2147483646u, 2, 2147483646u, false},
        {2147483646u, 2, 2147483647u, false},
        {2147483646u, 2, 2147483648u, true},
        // Start + times wraps past 2^32.
        {0xFFFFFFFFu, 2, 0xFFFFFFFFu, false},
        {0xFFFFFFFFu, 2, 0, false},
        {0xFFFFFFFFu, 2, 1, true},
        {0xFFFFFFF0u, 100, 0x50u, false},
        {0xFFFFFFF0u, 100, 0x54u, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TKavroDataMonitor::UpdateCountReached(c.start, c.times, c.current), c.over)
            << c.start << " + " << c.times << " at " << c.current;
}

// The reset runs on another thread while the test thread holds the output-area lock. It must still
// finish within 5 seconds.
TEST_F(DataMonitorTest, AResetNeverWaitsForTheOutputAreaLock) {
    monitor->SetProgramName(QStringLiteral("a"));
    monitor->SetProgramDuration(5);
    ASSERT_TRUE(monitor->EvaluateProcessMemory(*access));
    ASSERT_EQ(monitor->ProcessMemoryState(), pmstUpdated);
    // The polling thread reports a broken link while it holds the board lock; a setter
    // on another thread may hold the output-area lock meanwhile.
    monitor->MonitorILock();
    auto reset = std::async(std::launch::async, [this] {
        {
            TBoardLockGuard lock(*access);
            monitor->ResetProcessMemoryState();
        }
    });
    const bool returned = reset.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // The lock is released before reset.wait(), so a reset that does block still ends and lets the
    // test finish instead of hanging.
    monitor->MonitorIUnLock();
    reset.wait();
    EXPECT_TRUE(returned);
    EXPECT_EQ(monitor->ProcessMemoryState(), pmstUndefined);
    // The next write-back sends everything once, then nothing.
    board().ClearLog();
    ASSERT_TRUE(monitor->EvaluateProcessMemory(*access));
    const auto w = Writes("INTFMON.MonitorI");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].count, 29);
    EXPECT_EQ(Writes("INTFMON.ProgramName").size(), 1u);
    EXPECT_EQ(Writes("INTFMON.EstimatedProgramDuration").size(), 1u);
    // After the full resend the state is updated again, and a second call has nothing to send.
    EXPECT_FALSE(monitor->EvaluateProcessMemory(*access));
}

// With the manual clock, KeepAliveTick returns true and adds one to the keep-alive only when no
// rise has happened in the last 500 ms. The first call always rises.
TEST(DataMonitorKeepAlive, RisesAtMostOncePer500Ms) {
    UseManualClock();
    TKavroDataMonitor m(nullptr);
    struct Step {
        int64_t advanceMs;
        bool rises;
        int32_t keepAlive;
    };
    // clang-format off
    const Step steps[] = {
        {0, true, 1},   // the first call rises at once
        {0, false, 1},  // never twice within 500 ms
        {499, false, 1},
        {1, true, 2},   // 500 ms after the last rise
        {300, false, 2},
        {1200, true, 3}, // a long gap still rises by one only
        {0, false, 3},
    };
    // clang-format on
    for (const Step& s : steps) {
        AdvanceManualClock(s.advanceMs);
        EXPECT_EQ(m.KeepAliveTick(), s.rises);
        EXPECT_EQ(m.KeepAlive(), s.keepAlive);
    }
    // Reached even after failed EXPECTs, so later tests get the real clock back.
    UseRealClock();
}

// With fillMonitor set, the emulated machine fills the monitor area itself. The test polls until
// its state byte decodes as idle.
TEST_F(DataMonitorTest, TheEmulatedMachineIsIdleWithFullOverrides) {
    boardsim::MachineSettings s = board().machine().Settings();
    s.fillMonitor = true;
    board().machine().SetSettings(s);
    CopyAllBlocks();
    // Block A is copied again on each try, since a single copy may still show the state from
    // before the machine filled it.
    ASSERT_TRUE(zctest::WaitUntil([&] {
        monitor->UpdateBlockA(0);
        return monitor->StateMachine() == smIdle;
    }));
    EXPECT_EQ(monitor->FeedOverride(), 100);
    EXPECT_EQ(monitor->SpindleOverride(), 100);
    EXPECT_EQ(monitor->SyncroState(), 0);
}

// Packs a hand-panel record into output words 22 to 28. Each analog pair shares a word, low half
// first.
TEST(DataMonitorOutput, HandPanelRecordPacksIntoWords22To28) {
    TKavroDataMonitor m(nullptr);
    TSmartXTQInputData d;
    d.SerialNumber = QStringLiteral("V15-00000001");
    d.D01 = d.D13 = d.D24 = true;
    d.E1A = d.E3B = d.E4B = true;
    d.A1 = -2;
    d.A2 = 32767;
    d.A7 = 5;
    d.A8 = -32768;
    d.ENC1 = 0xFFFF;
    d.ENC4 = 0x1234;
    m.SetKeepAlive(9);
    m.SetEV715ConnectedAndValidData(true);
    m.SetEV715Data(d);
    const auto w = m.MonitorIWords();
    EXPECT_EQ(uint32_t(w[22]), (1u << 0) | (1u << 12) | (1u << 23) | (1u << 24) | (1u << 29) | (1u << 31));
    // A1 = -2 fills the low half as 0xFFFE, and A2 = 32767 fills the high half as 0x7FFF, giving
    // 0x7FFFFFFE.
    EXPECT_EQ(uint32_t(w[23]), 0x7FFFFFFEu);
    // The analog values A3 to A6 are left at zero, so words 24 and 25 stay 0.
    EXPECT_EQ(w[24], 0);
    EXPECT_EQ(w[25], 0);
    // A7 = 5 fills the low half of word 26, and A8 = -32768 fills the high half as 0x8000.
    EXPECT_EQ(uint32_t(w[26]), 0x80000005u);
    EXPECT_EQ(uint32_t(w[27]), 0x0000FFFFu);
    // ENC1 takes the low half of word 27 and ENC4 the high half of word 28.
    EXPECT_EQ(uint32_t(w[28]), 0x12340000u);
    // Its neighbours keep their values.
    EXPECT_EQ(w[0], 9);
    EXPECT_EQ(w[21], 1);
    // Read back: everything but the serial number.
    TSmartXTQInputData expected = d;
    // The words hold no serial number, so the read-back record is expected to match the input with
    // an empty serial.
    expected.SerialNumber.clear();
    EXPECT_TRUE(m.EV715Data() == expected);
}
