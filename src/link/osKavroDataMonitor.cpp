/*
 * Decodes the board's four monitor symbol blocks into typed readings and keeps an output word area
 * that is written back to the board. UpdateBlock fetches one block through the host's target
 * access and can wait for poll rounds. Getters generated from the field table decode bit fields,
 * gated by the state machine, axis enables and simulator playback. Output setters edit
 * FMonitorIProcMemI under FMonitorILock and wake the link. EvaluateProcessMemory later writes the
 * program duration, the name and the changed span of words, recording what it sent in
 * FMonitorIProcMemO. A reset raised from another thread is only flagged atomically and is applied
 * at the next write-back.
 */
#include "osKavroDataMonitor.h"

#include "osBoardSymbols.h"
#include "osClock.h"
#include "osLinkLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace {

namespace Intfmon = BoardSymbols::Intfmon;

// Bit width of a property type: 1 for bool, otherwise its size in bits, for example 32 for
// int32_t. DecodeField compares this with a field's bit count to decide on sign extension.
template <class T> constexpr uint8_t WidthOf() {
    if constexpr (std::is_same_v<T, bool>)
        return 1;
    else
        return uint8_t(sizeof(T) * 8);
}

// clang-format off
const TMonitorFieldLayout Fields[mf_Count] = {
#define ZC_MONITOR_ROW(Name, Type, Block, Word, First, Count, Guard, Indices) \
    {Block, Word, First, Count, !std::is_same_v<Type, bool>, WidthOf<Type>(), Guard, Indices},
    ZC_MONITOR_INPUT_FIELDS(ZC_MONITOR_ROW)
#undef ZC_MONITOR_ROW
};
// clang-format on

uint32_t FieldMask(int Count) {
    // Returns the low Count bits set, for example 5 gives 0x1F. A count of 32 or more is handled
    // apart because shifting 1u by 32 is undefined.
    return Count >= 32 ? 0xFFFFFFFFu : ((1u << Count) - 1u);
}

// Block words not decoded by the table.
constexpr int WordTCP0 = 0;
// These index 32-bit words in the value blocks. Block A holds TCP, joints, the state, the
// parameter-update bit and aux outputs; block B holds target TCP and custom references; block D
// holds hardware version, checksum and OS name.
constexpr int WordJoint0 = 3;
constexpr int WordState = 36;
constexpr int WordTargetTCP0 = 1;
constexpr int WordCustomValueRef1 = 4;
constexpr int WordParametersUpdate = 9;
constexpr int BitParametersUpdate = 10;
constexpr int WordAuxOutput = 44;
constexpr int WordHardwareVersion = 3;
constexpr int WordOSChecksum = 4;
constexpr int WordOSName0 = 5;

// Output words with their own accessors.
constexpr int OutJogBits = 1;
// These index FMonitorIProcMemI. Word 0 is the keep-alive counter; the custom counter is followed
// by the three custom values in words 18 to 20; seven EV715 words start at 22.
constexpr int OutFeatures = 9;
constexpr int OutCustomCounter = 17;
constexpr int OutEV715 = 22;

} // namespace

// Disconnected takes work origins from the parameters and the listed states take them from the
// board. Any other state, such as smInit, smHoming or smMeasureTool, has no source.
TWorkOriginSource WorkOriginSource(TStateMachine State) {
    switch (State) {
    case smDisconnected:
        return wosParameters;
    case smSimulator:
    case smIdle:
    case smJog:
    case smRun:
    case smPause:
    case smLimit:
    case smScan3D:
    case smSafetyIdle:
    case smChangeTool:
    case smSafety:
    case smRetract:
        return wosBoard;
    default:
        return wosNone;
    }
}

// Both output arrays start as OutputWords zeros, so the first difference scan compares against an
// all-zero sent copy.
TKavroDataMonitor::TKavroDataMonitor(IKavroDataMonitorHost* Host)
    : FHost(Host), FMonitorIProcMemI(OutputWords, 0), FMonitorIProcMemO(OutputWords, 0) {}

TKavroDataMonitor::~TKavroDataMonitor() = default;

// Maps a block to its monitor symbol name. An empty string comes back only for a value outside the
// four enumerators.
QString TKavroDataMonitor::BlockSymbol(TMonitorBlock Block) {
    switch (Block) {
    case mbA:
        return QString::fromLatin1(Intfmon::MonitorOBlockA);
    case mbB:
        return QString::fromLatin1(Intfmon::MonitorOBlockB);
    case mbC:
        return QString::fromLatin1(Intfmon::MonitorOBlockC);
    case mbD:
        return QString::fromLatin1(Intfmon::MonitorOBlockD);
    }
    return QString();
}

// There is no range check: Field must lie in [0, mf_Count).
const TMonitorFieldLayout& TKavroDataMonitor::Layout(int Field) {
    return Fields[Field];
}

// FEnabled changes even when no access is available, so a later call with the same value returns
// early and the symbol is never added for that block.
void TKavroDataMonitor::SetEnabledBlock(TMonitorBlock Block, bool Value) {
    if (FEnabled[Block] == Value)
        return;
    FEnabled[Block] = Value;
    TTargetKavroAccess* access = FHost ? FHost->MonitorTargetKavroAccess() : nullptr;
    if (!access)
        return;
    if (Value)
        access->AddSymbol(BlockSymbol(Block)); // a refusal shows later as svstSymbolNotAddedInList
    else
        access->RemoveSymbol(BlockSymbol(Block));
}

// Reads the block once, and for WaitForUpdateTimes of 0 or above 100 returns that result at once.
// Otherwise it wakes the link and re-reads every 5 ms until the access's update counter has
// advanced by that many rounds. It stops early on a state other than ok, ok-same or
// not-evaluated-yet. It also stops on termination, disabled refresh, a lost connection or the
// UpdateDeadlineMs deadline, and these mark the block not available.
TSymbolValueState TKavroDataMonitor::UpdateBlock(TMonitorBlock Block, uint32_t WaitForUpdateTimes) {
    TTargetKavroAccess* access = FHost ? FHost->MonitorTargetKavroAccess() : nullptr;
    if (!access) {
        FValueBlock[Block].clear();
        FValueState[Block] = svstValueNotAvailable;
        return FValueState[Block];
    }
    const QString symbol = BlockSymbol(Block);
    FValueState[Block] = access->GetSymbolValues(symbol, FValueBlock[Block]);
    if (WaitForUpdateTimes == 0 || WaitForUpdateTimes > 100)
        return FValueState[Block];

    // The start counter is taken after the first fetch, so only rounds completed from here on
    // count.
    const uint32_t start = access->ValuesUpdateCounter();
    const int64_t deadline = MonotonicMilliseconds() + UpdateDeadlineMs;
    for (;;) {
        // The counter stands still while nobody polls: give up instead of waiting forever.
        if (FHost->MonitorTerminationRequested() || !access->RefreshDataEnabled() ||
            access->ConnectionState() != cncs_Connected || MonotonicMilliseconds() >= deadline) {
            // The last fetched words stay in FValueBlock, but the state makes HasValueBlock and
            // the decoders treat the block as absent.
            FValueState[Block] = svstValueNotAvailable;
            break;
        }
        // The rounds waited for come at full pace, not after the link's rest.
        access->Wake();
        SleepMilliseconds(5);
        FValueState[Block] = access->GetSymbolValues(symbol, FValueBlock[Block]);
        const TSymbolValueState s = FValueState[Block];
        if (s != svstOk && s != svstOkSame && s != svstNotEvaluatedYet)
            break;
        if (UpdateCountReached(start, WaitForUpdateTimes, access->ValuesUpdateCounter()))
            break;
    }
    return FValueState[Block];
}

// For example, Start 0xFFFFFFFE, Times 3 and Current 1 give 1 - 0xFFFFFFFE = 3 modulo 2^32, so the
// count is reached.
bool TKavroDataMonitor::UpdateCountReached(uint32_t Start, uint32_t Times, uint32_t Current) {
    // Rounds counted modulo 2^32: comparing Start + Times with Current instead would end
    // the wait at once whenever the sum wraps (or crosses 2^31) before the counter does.
    return uint32_t(Current - Start) >= Times;
}

bool TKavroDataMonitor::HasValueBlock(TMonitorBlock Block) const {
    // Needs both a connected host and a valid state for the block, so stale words after a
    // disconnect do not count.
    return HostConnectionState() == cncs_Connected && IsValidSymbolValueState(FValueState[Block]);
}

TConnectionState TKavroDataMonitor::HostConnectionState() const {
    return FHost ? FHost->MonitorConnectionState() : cncs_Disconnected;
}

bool TKavroDataMonitor::AxisEnabled(int Index) const {
    // Only indexes 0 to 5 are asked of the host; without a host every axis counts as disabled.
    return FHost && Index >= 0 && Index < 6 && FHost->MonitorIsAxisEnabled(Index);
}

bool TKavroDataMonitor::SimulatorPlaying() const {
    // The playback pointer is atomic and may be absent; any playback state other than csst_Idle
    // counts as playing.
    const ISimulatorPlayback* playback = FSimulatorPlayback.load();
    return playback && playback->State() != csst_Idle;
}

// Gives the simulator's value for fields that mgS-guarded decoding serves while simulating.
// Per-axis fields give 0 outside indexes 0 to 5, and fields not listed give 0.
int32_t TKavroDataMonitor::SimulatorField(int Field, int Index) const {
    const ISimulatorPlayback* playback = FSimulatorPlayback.load();
    if (!playback)
        return 0;
    const TCNCSimulatorAxesInfo info = playback->AxesInfo();
    const bool axis = Index >= 0 && Index < 6;
    switch (Field) {
    case mf_OriginID:
        return info.OriginId();
    case mf_Offset:
        return axis ? info.JointOffset(Index) : 0;
    case mf_Velocity: {
        // A speed, whatever the direction.
        const int32_t v = axis ? info.JointVelocity(Index) : 0;
        // std::abs of INT32_MIN is undefined, so that value maps to INT32_MAX; for example -500
        // gives 500.
        return v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : std::abs(v);
    }
    case mf_ToolOffsetX:
        return info.ToolOffsetX();
    case mf_ToolOffsetY:
        return info.ToolOffsetY();
    case mf_ToolOffsetZ:
        return info.ToolOffsetZ();
    case mf_ToolIDInUse:
        return info.ToolId();
    case mf_GCodeLine:
        return info.Line();
    case mf_FeedReference:
        return info.TCPVelocity();
    case mf_FeedProgrammed:
        // A negative programmed feed is reported as 0.
        return std::max(info.ProgrammedFeed(), 0);
    default:
        return 0;
    }
}

TStateMachine TKavroDataMonitor::StateMachine() const {
    // Block A must have a valid state and exactly BlockWords words before its state word is
    // trusted.
    const bool blockA =
        IsValidSymbolValueState(FValueState[mbA]) && int(FValueBlock[mbA].size()) == BlockWords;
    if (HostConnectionState() == cncs_Connected && blockA) {
        // Only the low byte of the state word counts. A board byte b becomes state b + 2, so byte
        // 0 gives enum value 2.
        const uint8_t board = uint8_t(FValueBlock[mbA][WordState] & 0xFF);
        // A state byte beyond the known ones: not ready, but not moving either. Taken
        // before the offset, since 254 and 255 plus 2 in 8 bits would read as
        // disconnected or simulator while the board is connected.
        const TStateMachine state = board > smRetract - 2 ? smInit : TStateMachine(board + 2);
        // In the listed active states the board's state wins and any running simulation is
        // stopped, even though this is a const getter. In other states a playing simulation is
        // reported instead.
        switch (state) {
        case smHoming:
        case smJog:
        case smRun:
        case smPause:
        case smMeasureTool:
        case smScan3D:
        case smChangeTool:
        case smRetract:
            if (SimulatorPlaying())
                FSimulatorPlayback.load()->ProgramStop();
            return state;
        default:
            return SimulatorPlaying() ? smSimulator : state;
        }
    }
    // Without a connected host and a complete block A, the result is smSimulator while playback
    // runs and smDisconnected otherwise.
    return SimulatorPlaying() ? smSimulator : smDisconnected;
}

// For indexed fields, a one-bit field steps one bit per index and a wider field steps one word per
// index. For example, Index 3 of a bit at FirstBit 4 reads bit 7, and Index 2 of a 16-bit field at
// word 10 reads word 12. An index out of range or a word past the block's end gives 0.
int32_t TKavroDataMonitor::DecodeField(int Field, int Index) const {
    const TMonitorFieldLayout& f = Fields[Field];
    const JZW_LONG_DynArray& block = FValueBlock[f.Block];
    int word = f.Word;
    int first = f.FirstBit;
    if (f.Indices) {
        if (Index < 0 || Index >= f.Indices)
            return 0;
        if (f.BitCount == 1)
            first += Index;
        else
            word += Index;
    }
    if (word >= int(block.size()))
        return 0;
    uint32_t raw = (uint32_t(block[word]) >> first) & FieldMask(f.BitCount);
    // A field as wide as its signed property carries the sign in its top bit.
    if (f.Signed && f.BitCount == f.Width && f.BitCount < 32 && (raw & (1u << (f.BitCount - 1))))
        raw |= ~FieldMask(f.BitCount);
    return int32_t(raw);
}

// Guards are applied in order. mgE needs the axis enabled; mgP gives 0 when disconnected or
// simulating; mgS gives 0 when disconnected and the simulator's value when simulating. Otherwise
// the word is decoded only when its block's state is valid. Each StateMachine call here can stop
// playback as it does there.
int32_t TKavroDataMonitor::GuardedField(int Field, int Index) const {
    const TMonitorFieldLayout& f = Fields[Field];
    const bool valid = IsValidSymbolValueState(FValueState[f.Block]);
    if ((f.Guard & mgE) && !AxisEnabled(Index))
        return 0;
    if (f.Guard & mgP) {
        const TStateMachine s = StateMachine();
        if (s == smDisconnected || s == smSimulator)
            return 0;
    }
    if (f.Guard & mgS) {
        const TStateMachine s = StateMachine();
        if (s == smDisconnected)
            return 0;
        if (s == smSimulator)
            return SimulatorField(Field, Index);
    }
    return valid ? DecodeField(Field, Index) : 0;
}

// Defines one getter per table row. A bool field is true for any nonzero decoded value, and other
// types are cast from the 32-bit result.
#define ZC_MONITOR_DEFINE_GETTER(Name, Type, Block, Word, First, Count, Guard, Indices)                      \
    Type TKavroDataMonitor::Name(int Index) const {                                                          \
        if constexpr (std::is_same_v<Type, bool>)                                                            \
            return GuardedField(mf_##Name, Index) != 0;                                                      \
        else                                                                                                 \
            return Type(GuardedField(mf_##Name, Index));                                                     \
    }
ZC_MONITOR_INPUT_FIELDS(ZC_MONITOR_DEFINE_GETTER)
#undef ZC_MONITOR_DEFINE_GETTER

int32_t TKavroDataMonitor::JointPosition(int Index) const {
    // Disconnected: the host's stored position times 1000 for enabled axes, for example 12.3456
    // becomes 12345. Simulating: the playback joint. Connected: block A words 3 to 8, needing a
    // valid state and enough words.
    if (Index < 0 || Index > 5)
        return 0;
    const TStateMachine s = StateMachine();
    if (s == smDisconnected) {
        if (!AxisEnabled(Index))
            return 0;
        const double um = FHost->MonitorDisconnectedPosition(Index) * 1000.0;
        // A damaged setting must not turn into an undefined conversion.
        if (!std::isfinite(um))
            return 0;
        return int32_t(std::clamp(um, -2147483648.0, 2147483647.0)); // truncated toward zero
    }
    if (s == smSimulator) {
        const ISimulatorPlayback* playback = FSimulatorPlayback.load();
        return playback ? playback->AxesInfo().JointPosition(Index) : 0;
    }
    if (!IsValidSymbolValueState(FValueState[mbA]) || !AxisEnabled(Index) ||
        int(FValueBlock[mbA].size()) <= WordJoint0 + Index)
        return 0;
    return FValueBlock[mbA][WordJoint0 + Index];
}

// Disconnected falls back to JointPosition. Otherwise indexes 0 to 2 are TCP coordinates and 3 to
// 5 are joints, from playback or from block A words 0 to 2 and 6 to 8. The board path needs block
// A at full size and the axis enabled.
int32_t TKavroDataMonitor::TCPPosition(int Index) const {
    if (Index < 0 || Index > 5)
        return 0;
    const TStateMachine s = StateMachine();
    if (s == smDisconnected)
        return JointPosition(Index);
    if (s == smSimulator) {
        const ISimulatorPlayback* playback = FSimulatorPlayback.load();
        if (!playback)
            return 0;
        const TCNCSimulatorAxesInfo info = playback->AxesInfo();
        return Index < 3 ? info.TCPPosition(Index) : info.JointPosition(Index);
    }
    if (!IsValidSymbolValueState(FValueState[mbA]) || !AxisEnabled(Index) ||
        int(FValueBlock[mbA].size()) != BlockWords)
        return 0;
    return Index < 3 ? FValueBlock[mbA][WordTCP0 + Index] : FValueBlock[mbA][WordJoint0 + Index];
}

int32_t TKavroDataMonitor::TargetTCP(int Index) const {
    // Indexes outside 0 to 2 are handed to Target; the rest come from block B words 1 to 3 and are
    // 0 while disconnected, simulating, disabled or with block B incomplete.
    if (Index < 0 || Index > 2)
        return Target(Index);
    const TStateMachine s = StateMachine();
    if (s == smDisconnected || s == smSimulator || !AxisEnabled(Index) ||
        !IsValidSymbolValueState(FValueState[mbB]) || int(FValueBlock[mbB].size()) != BlockWords)
        return 0;
    return FValueBlock[mbB][WordTargetTCP0 + Index];
}

// A disconnected controller always allows parameter updates and a simulation never does. On the
// board the answer is bit 10 of block A word 9, and false without a complete block A.
bool TKavroDataMonitor::ParametersUpdateAllowed() const {
    const TStateMachine s = StateMachine();
    if (s == smDisconnected)
        return true;
    if (s == smSimulator)
        return false;
    if (!IsValidSymbolValueState(FValueState[mbA]) || int(FValueBlock[mbA].size()) != BlockWords)
        return false;
    return (uint32_t(FValueBlock[mbA][WordParametersUpdate]) >> BitParametersUpdate) & 1u;
}

// Index runs 1 to 32 and must not exceed the host's aux count. Index n reads bit n - 1 of block A
// word 44, so Index 3 reads bit 2.
bool TKavroDataMonitor::AuxOutput(int Index) const {
    if (Index < 1 || Index > 32 || !FHost || Index > FHost->MonitorAuxParametersCount())
        return false;
    if (!IsValidSymbolValueState(FValueState[mbA]) || int(FValueBlock[mbA].size()) != BlockWords)
        return false;
    return (uint32_t(FValueBlock[mbA][WordAuxOutput]) >> (Index - 1)) & 1u;
}

int32_t TKavroDataMonitor::CustomValueRef(int Index) const {
    // Index 1 to 3 reads block B words 4 to 6, and 0 otherwise.
    if (Index < 1 || Index > 3 || !IsValidSymbolValueState(FValueState[mbB]) ||
        int(FValueBlock[mbB].size()) != BlockWords)
        return 0;
    return FValueBlock[mbB][WordCustomValueRef1 + Index - 1];
}

bool TKavroDataMonitor::IsCompensationActive() const {
    // Each tool offset goes through guarded decoding, so simulator offsets count while simulating.
    return ToolOffsetX() != 0 || ToolOffsetY() != 0 || ToolOffsetZ() != 0;
}

// Returns 1 when block A is invalid or neither direction is set, 2 for clockwise and 3 for
// counter-clockwise. Clockwise is tested first, so both bits set gives 2.
int TKavroDataMonitor::GetSpindleRotation() const {
    if (!IsValidSymbolValueState(FValueState[mbA]))
        return 1;
    if (SpindleCW())
        return 2;
    if (SpindleCCW())
        return 3;
    return 1;
}

QString TKavroDataMonitor::CncHardwareVersion() const {
    if (!IsValidSymbolValueState(FValueState[mbD]) || int(FValueBlock[mbD].size()) != BlockWords)
        return QString();
    // The top byte becomes the first of four characters. A zero byte yields a NUL character rather
    // than ending the text.
    const uint32_t w = uint32_t(FValueBlock[mbD][WordHardwareVersion]);
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += QChar(char16_t((w >> shift) & 0xFF));
    return text;
}

QString TKavroDataMonitor::CncFirmwareOSChecksum() const {
    if (!IsValidSymbolValueState(FValueState[mbD]) || int(FValueBlock[mbD].size()) != BlockWords)
        return QString();
    // Eight uppercase hex digits, zero-padded, so 0x1A2B gives 00001A2B.
    return QStringLiteral("%1")
        .arg(uint32_t(FValueBlock[mbD][WordOSChecksum]), 8, 16, QLatin1Char('0'))
        .toUpper();
}

QString TKavroDataMonitor::CncFirmwareOSName() const {
    if (!IsValidSymbolValueState(FValueState[mbD]) || int(FValueBlock[mbD].size()) != BlockWords)
        return QString();
    const JZW_LONG_DynArray& d = FValueBlock[mbD];
    // Nine bytes: the low byte of word 5, then words 6 and 7 each from the high byte down. The
    // name ends at the first zero byte.
    uint8_t bytes[9];
    bytes[0] = uint8_t(uint32_t(d[WordOSName0]) & 0xFF);
    for (int w = 0; w < 2; ++w)
        for (int b = 0; b < 4; ++b)
            bytes[1 + w * 4 + b] = uint8_t((uint32_t(d[WordOSName0 + 1 + w]) >> (24 - 8 * b)) & 0xFF);
    QString name;
    for (uint8_t c : bytes) {
        if (c == 0)
            break;
        name += QChar(char16_t(c));
    }
    return name;
}

// Builds a snapshot by calling the same getters, so StateMachine is evaluated again by each one.
// Fields without indices fill only slot 0. The output words are copied under the output lock.
TKavroDataMonitorReadings TKavroDataMonitor::Readings() const {
    TKavroDataMonitorReadings r;
    r.FState = StateMachine();
    for (TMonitorBlock block : {mbA, mbB, mbC, mbD})
        r.FHasValueBlock[block] = HasValueBlock(block);
    for (int field = 0; field < mf_Count; ++field) {
        const int indices = std::max<int>(1, Fields[field].Indices);
        for (int index = 0; index < indices; ++index)
            r.FValues[size_t(field)][size_t(index)] = GuardedField(field, index);
    }
    for (int i = 0; i < TKavroDataMonitorReadings::MaxIndices; ++i) {
        r.FJointPosition[size_t(i)] = JointPosition(i);
        r.FTCPPosition[size_t(i)] = TCPPosition(i);
    }
    for (int i = 0; i < 3; ++i) {
        r.FTargetTCP[size_t(i)] = TargetTCP(i);
        r.FCustomValueRef[size_t(i)] = CustomValueRef(i + 1);
    }
    r.FParametersUpdateAllowed = ParametersUpdateAllowed();
    for (int i = 1; i <= TKavroDataMonitorReadings::AuxOutputs; ++i)
        r.FAuxOutput[size_t(i - 1)] = AuxOutput(i);
    r.FSpindleRotation = GetSpindleRotation();
    {
        std::lock_guard guard(FMonitorILock);
        for (int w = 0; w < OutputWords && w < int(FMonitorIProcMemI.size()); ++w)
            r.FOutput[size_t(w)] = FMonitorIProcMemI[size_t(w)];
    }
    return r;
}

// ---- output area ----

int32_t TKavroDataMonitor::OutputBits(int Word, int First, int Count) const {
    // Word is not range-checked, so callers pass table positions within OutputWords.
    std::lock_guard guard(FMonitorILock);
    return int32_t((uint32_t(FMonitorIProcMemI[Word]) >> First) & FieldMask(Count));
}

// Value is shifted and masked, so bits beyond Count are dropped. For example, Count 2, First 28
// and Value 1 give mask 0x30000000, setting bit 28 and clearing bit 29. The link is woken only
// when the word actually changed.
void TKavroDataMonitor::SetOutputBits(int Word, int First, int Count, uint32_t Value) {
    bool changed;
    {
        std::lock_guard guard(FMonitorILock);
        const uint32_t mask = FieldMask(Count) << First;
        const uint32_t old = uint32_t(FMonitorIProcMemI[Word]);
        FMonitorIProcMemI[Word] = int32_t((old & ~mask) | ((Value << First) & mask));
        changed = uint32_t(FMonitorIProcMemI[Word]) != old;
    }
    if (changed)
        WakeLink();
}

void TKavroDataMonitor::WakeLink() const {
    // A request for the board (a jog, an override) goes with the next round, not after
    // the link's rest.
    if (TTargetKavroAccess* access = FHost ? FHost->MonitorTargetKavroAccess() : nullptr)
        access->Wake();
}

// Defines a getter and setter pair per output row. The setter converts to uint32_t, so a negative
// value keeps its low Count bits.
#define ZC_MONITOR_DEFINE_OUTPUT(Name, Type, Word, First, Count)                                             \
    Type TKavroDataMonitor::Name() const {                                                                   \
        if constexpr (std::is_same_v<Type, bool>)                                                            \
            return OutputBits(Word, First, Count) != 0;                                                      \
        else                                                                                                 \
            return Type(OutputBits(Word, First, Count));                                                     \
    }                                                                                                        \
    void TKavroDataMonitor::Set##Name(Type Value) {                                                          \
        SetOutputBits(Word, First, Count, uint32_t(Value));                                                  \
    }
ZC_MONITOR_OUTPUT_FIELDS(ZC_MONITOR_DEFINE_OUTPUT)
#undef ZC_MONITOR_DEFINE_OUTPUT

TJogSpaceStopMode TKavroDataMonitor::JogSpaceStopMode() const {
    // Any nonzero value in bits 28 and 29 reads as stop-at-release, while the setter only ever
    // writes 0 or 1.
    return OutputBits(OutJogBits, 28, 2) == 0 ? jssmFullSpaceAtRelease : jssmStopSpaceAtRelease;
}

void TKavroDataMonitor::SetJogSpaceStopMode(TJogSpaceStopMode Value) {
    SetOutputBits(OutJogBits, 28, 2, Value == jssmStopSpaceAtRelease ? 1u : 0u);
}

// Axis Index uses bit 2*Index for backward and 2*Index+1 for forward, over indexes 0 to 8, so
// Index 4 uses bits 8 and 9. Other indexes read false and are ignored on set.
bool TKavroDataMonitor::JogMovementBw(int Index) const {
    return Index >= 0 && Index <= 8 && OutputBits(OutJogBits, 2 * Index, 1) != 0;
}

void TKavroDataMonitor::SetJogMovementBw(int Index, bool Value) {
    if (Index >= 0 && Index <= 8)
        SetOutputBits(OutJogBits, 2 * Index, 1, Value ? 1u : 0u);
}

bool TKavroDataMonitor::JogMovementFw(int Index) const {
    return Index >= 0 && Index <= 8 && OutputBits(OutJogBits, 2 * Index + 1, 1) != 0;
}

void TKavroDataMonitor::SetJogMovementFw(int Index, bool Value) {
    if (Index >= 0 && Index <= 8)
        SetOutputBits(OutJogBits, 2 * Index + 1, 1, Value ? 1u : 0u);
}

int32_t TKavroDataMonitor::CustomValue(int Index) const {
    // Index 1 to 3 reads words 18 to 20 in full.
    if (Index < 1 || Index > 3)
        return 0;
    return OutputBits(OutCustomCounter + Index, 0, 32);
}

// The value and the counter change under one lock, and the link is woken even when the value is
// unchanged.
void TKavroDataMonitor::SetCustomValue(int Index, int32_t Value) {
    if (Index < 1 || Index > 3)
        return;
    {
        std::lock_guard guard(FMonitorILock);
        FMonitorIProcMemI[OutCustomCounter + Index] = Value;
        // The counter makes the board see a write even of the same value.
        FMonitorIProcMemI[OutCustomCounter] = int32_t(uint32_t(FMonitorIProcMemI[OutCustomCounter]) + 1u);
    }
    WakeLink();
}

void TKavroDataMonitor::SetControlSoftwareAvailableFeaturesBits(uint32_t Bits) {
    bool changed;
    {
        std::lock_guard guard(FMonitorILock);
        // Only the low 13 bits are kept, and the link is woken only when the stored word changes.
        changed = FMonitorIProcMemI[OutFeatures] != int32_t(Bits & 0x1FFFu);
        FMonitorIProcMemI[OutFeatures] = int32_t(Bits & 0x1FFFu);
    }
    if (changed)
        WakeLink();
}

std::array<int32_t, 7> TKavroDataMonitor::EV715Words() const {
    // The seven words are copied under one lock. The setter does not wake the link, unlike
    // SetOutputBits.
    std::lock_guard guard(FMonitorILock);
    std::array<int32_t, 7> words{};
    for (int i = 0; i < 7; ++i)
        words[i] = FMonitorIProcMemI[OutEV715 + i];
    return words;
}

void TKavroDataMonitor::SetEV715Words(const std::array<int32_t, 7>& Words) {
    std::lock_guard guard(FMonitorILock);
    for (int i = 0; i < 7; ++i)
        FMonitorIProcMemI[OutEV715 + i] = Words[i];
}

JZW_LONG_DynArray TKavroDataMonitor::MonitorIWords() const {
    // Returns a copy taken under the lock, so callers never see a half-updated area.
    std::lock_guard guard(FMonitorILock);
    return FMonitorIProcMemI;
}

QString TKavroDataMonitor::ProgramName() const {
    std::lock_guard guard(FMonitorILock);
    return FProgramName;
}

// An equal name changes nothing. A new one is flagged for the next EvaluateProcessMemory, as is a
// new duration below.
void TKavroDataMonitor::SetProgramName(const QString& Value) {
    std::lock_guard guard(FMonitorILock);
    if (Value == FProgramName)
        return;
    FProgramName = Value;
    FProgramNameChanged = true;
}

int32_t TKavroDataMonitor::ProgramDuration() const {
    std::lock_guard guard(FMonitorILock);
    return FProgramDuration;
}

void TKavroDataMonitor::SetProgramDuration(int32_t Value) {
    std::lock_guard guard(FMonitorILock);
    if (Value == FProgramDuration)
        return;
    FProgramDuration = Value;
    FProgramDurationChanged = true;
}

TProcessMemoryState TKavroDataMonitor::ProcessMemoryState() const {
    std::lock_guard guard(FMonitorILock);
    // A pending reset already reads as undefined before the next write-back applies it.
    return FResetPending.load() ? pmstUndefined : FMonitorIProcMemState;
}

// Trims characters at or below space from both ends, turns an empty result into a single space and
// cuts it to 255 characters. Each character keeps its low 8 bits. A zero terminator follows only
// when shorter than 255, so "  P1 " gives three bytes: P, 1, 0.
JZW_BYTE_DynArray TKavroDataMonitor::ProgramNameBytes(const QString& Name) {
    int b = 0;
    int e = int(Name.size());
    while (b < e && Name[b].unicode() <= ' ')
        ++b;
    while (e > b && Name[e - 1].unicode() <= ' ')
        --e;
    QString text = Name.mid(b, e - b);
    if (text.isEmpty())
        text = QStringLiteral(" ");
    if (text.size() > 255)
        text.truncate(255);
    JZW_BYTE_DynArray bytes;
    bytes.reserve(size_t(text.size()) + 1);
    for (QChar c : text)
        bytes.push_back(int8_t(uint8_t(c.unicode() & 0xFF)));
    if (text.size() < 255)
        bytes.push_back(0);
    return bytes;
}

// Runs under the output lock. It applies a pending reset, then writes the duration and the name
// when flagged, then the output words. Any failed write or exception goes through fail, which
// relocks if needed, flags duration and name again and marks the area undefined, so the next call
// rewrites everything.
bool TKavroDataMonitor::EvaluateProcessMemory(TTargetKavroAccess& TargetKavroAccess) {
    std::unique_lock guard(FMonitorILock);
    TakePendingReset();
    auto fail = [this](std::unique_lock<TSmartCriticalSection>& g) {
        if (!g.owns_lock())
            g.lock();
        FProgramNameChanged = true;
        FProgramDurationChanged = true;
        FMonitorIProcMemState = pmstUndefined;
        return false;
    };
    try {
        if (FProgramDurationChanged) {
            if (!TargetKavroAccess.WriteValue(FProgramDuration,
                                              QString::fromLatin1(Intfmon::EstimatedProgramDuration), 3))
                return fail(guard);
            FProgramDurationChanged = false;
        }
        if (FProgramNameChanged) {
            const JZW_BYTE_DynArray bytes = ProgramNameBytes(FProgramName);
            const TSymbolArgs args{QString::fromLatin1(Intfmon::ProgramName), int32_t(1),
                                   int32_t(bytes.size())};
            if (!TargetKavroAccess.WriteValues(bytes, args, 3))
                return fail(guard);
            FProgramNameChanged = false;
        }
        // first and last are 1-based symbol indexes. An undefined area sends words 1 to
        // OutputWords in full.
        int first = 1;
        int last = OutputWords;
        // After a successful write only the span from the first to the last changed word is sent.
        // For example, differences in words 3 and 7 give first 4 and last 8, five words.
        if (FMonitorIProcMemState == pmstUpdated) {
            first = 0;
            for (int i = 0; i < OutputWords; ++i)
                if (FMonitorIProcMemI[i] != FMonitorIProcMemO[i]) {
                    if (first == 0)
                        first = i + 1;
                    last = i + 1;
                }
            // When nothing differs, nothing is written and false is returned, with the state left
            // as updated.
            if (first == 0)
                return false;
        }
        JZW_LONG_DynArray words(FMonitorIProcMemI.begin() + (first - 1), FMonitorIProcMemI.begin() + last);
        // The sent copy is recorded before unlocking, so setters running during the write are
        // compared against what was actually sent.
        std::copy(words.begin(), words.end(), FMonitorIProcMemO.begin() + (first - 1));
        // The board write runs without the lock, so setters and readers are not blocked while
        // waiting for the board.
        guard.unlock();
        const TSymbolArgs args{QString::fromLatin1(Intfmon::MonitorI), int32_t(first),
                               int32_t(last - first + 1)};
        if (!TargetKavroAccess.WriteValues(words, args, 3))
            return fail(guard);
        guard.lock();
        FMonitorIProcMemState = pmstUpdated;
        return true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroDataMonitor::EvaluateProcessMemory:" << CurrentExceptionText();
        return fail(guard);
    }
}

void TKavroDataMonitor::ResetProcessMemoryState() {
    // No output-area lock here: a broken link is reported from the polling thread, which
    // must not wait for a write-back that itself waits for the board. The next write-back
    // applies it.
    FResetPending.store(true);
}

// Called with the lock held. The exchange clears the flag, so one reset request is applied once.
void TKavroDataMonitor::TakePendingReset() {
    if (!FResetPending.exchange(false))
        return;
    FProgramNameChanged = true;
    FProgramDurationChanged = true;
    FMonitorIProcMemState = pmstUndefined;
}

// Advances word 0 at most once per KeepAliveIntervalMs; the first call always does. Returns true
// when it advanced and does not wake the link.
bool TKavroDataMonitor::KeepAliveTick() {
    std::lock_guard guard(FMonitorILock);
    const int64_t now = MonotonicMilliseconds();
    if (FKeepAliveRisen && now - FKeepAliveLast < KeepAliveIntervalMs)
        return false;
    FKeepAliveRisen = true;
    FKeepAliveLast = now;
    FMonitorIProcMemI[0] = int32_t(uint32_t(FMonitorIProcMemI[0]) + 1u);
    return true;
}

// Word 0 gives D01 to D24 from bits 0 to 23 and E1A to E4B from bits 24 to 31. Words 1 to 4 each
// hold two signed 16-bit analogs, low half first, and words 5 and 6 hold the encoders. For
// example, word 1 of 0x0002FFFF gives A1 = -1 and A2 = 2.
TSmartXTQInputData TKavroDataMonitor::EV715Data() const {
    const std::array<int32_t, 7> w = EV715Words();
    TSmartXTQInputData d;
    const uint32_t bits = uint32_t(w[0]);
    bool* const digital[24] = {&d.D01, &d.D02, &d.D03, &d.D04, &d.D05, &d.D06, &d.D07, &d.D08,
                               &d.D09, &d.D10, &d.D11, &d.D12, &d.D13, &d.D14, &d.D15, &d.D16,
                               &d.D17, &d.D18, &d.D19, &d.D20, &d.D21, &d.D22, &d.D23, &d.D24};
    bool* const phases[8] = {&d.E1A, &d.E1B, &d.E2A, &d.E2B, &d.E3A, &d.E3B, &d.E4A, &d.E4B};
    for (int i = 0; i < 24; ++i)
        *digital[i] = (bits >> i) & 1u;
    for (int i = 0; i < 8; ++i)
        *phases[i] = (bits >> (24 + i)) & 1u;
    auto low = [](int32_t word) { return uint16_t(uint32_t(word) & 0xFFFFu); };
    auto high = [](int32_t word) { return uint16_t(uint32_t(word) >> 16); };
    int16_t* const analog[8] = {&d.A1, &d.A2, &d.A3, &d.A4, &d.A5, &d.A6, &d.A7, &d.A8};
    for (int i = 0; i < 8; ++i)
        *analog[i] = int16_t(i % 2 == 0 ? low(w[1 + i / 2]) : high(w[1 + i / 2]));
    d.ENC1 = low(w[5]);
    d.ENC2 = high(w[5]);
    d.ENC3 = low(w[6]);
    d.ENC4 = high(w[6]);
    return d;
}

// Packs the same layout in reverse. Analogs go through uint16_t, so negative values keep their low
// 16 bits.
void TKavroDataMonitor::SetEV715Data(const TSmartXTQInputData& Value) {
    const bool digital[24] = {Value.D01, Value.D02, Value.D03, Value.D04, Value.D05, Value.D06,
                              Value.D07, Value.D08, Value.D09, Value.D10, Value.D11, Value.D12,
                              Value.D13, Value.D14, Value.D15, Value.D16, Value.D17, Value.D18,
                              Value.D19, Value.D20, Value.D21, Value.D22, Value.D23, Value.D24};
    const bool phases[8] = {Value.E1A, Value.E1B, Value.E2A, Value.E2B,
                            Value.E3A, Value.E3B, Value.E4A, Value.E4B};
    uint32_t bits = 0;
    for (int i = 0; i < 24; ++i)
        bits |= uint32_t(digital[i]) << i;
    for (int i = 0; i < 8; ++i)
        bits |= uint32_t(phases[i]) << (24 + i);
    auto pack = [](uint16_t low, uint16_t high) { return int32_t(uint32_t(low) | (uint32_t(high) << 16)); };
    const std::array<int32_t, 7> words = {int32_t(bits),
                                          pack(uint16_t(Value.A1), uint16_t(Value.A2)),
                                          pack(uint16_t(Value.A3), uint16_t(Value.A4)),
                                          pack(uint16_t(Value.A5), uint16_t(Value.A6)),
                                          pack(uint16_t(Value.A7), uint16_t(Value.A8)),
                                          pack(Value.ENC1, Value.ENC2),
                                          pack(Value.ENC3, Value.ENC4)};
    // One locked write of all seven words: the board never sees half a report.
    SetEV715Words(words);
}
