/*
 * Moves the controller parameter set between the program and the board through a hand-shake over
 * the board's command register. LoadFromTarget and SaveToTarget first check the board's interface
 * level against the set's version. They then run a table of hand-shake steps through RunHandshake.
 * The data step of that table reads or writes every scalar row with ReadRow or WriteRow, then each
 * parameter array in ParameterArrays order. Any failure, including an exception, becomes a
 * TSettingsTransferFailure that is either handed back to the caller or shown at once, while
 * CheckSymbolsState only compares CRCs and uses no hand-shake.
 */
#include "osControllerSettingsTransfer.h"

#include "osBoardSymbols.h"
#include "osClock.h"
#include "osDialogUtils.h"
#include "osLinkLog.h"
#include "osTranslate.h"

#include <algorithm>
#include <iterator>

namespace {
// The command register: WaitForCommand polls it and WriteCommand sets it during every hand-shake.
const QString CommandSymbol = QString::fromLatin1(BoardSymbols::SysData::Command);
const QString CrcSymbol = QString::fromLatin1(BoardSymbols::SysData::CrcData);

// The scalar row's board name is the edit prefix plus its Symbol, or plus its Name when Symbol is
// empty.
QString RowSymbol(const TControllerSettingsInfo& Info) {
    return QLatin1String(BoardSymbols::SysEdit::Prefix) +
           (Info.Symbol.size() > 0 ? QString(Info.Symbol) : QString(Info.Name));
}

// Polls back to back, with no pause between reads, until the register equals Value. It returns
// false once HandshakeTimeout has passed since entry, or at the first read error, which is not
// retried.
bool WaitForCommand(TTargetKavro& Target, int8_t Value) {
    const int64_t start = MonotonicMilliseconds();
    for (;;) {
        if (MonotonicMilliseconds() - start > settingstransfer::HandshakeTimeout)
            return false;
        int8_t v = 0;
        if (Target.GetValue(jsyt_Simple, v, {CommandSymbol}) != 0)
            return false;
        if (v == Value)
            return true;
    }
}

bool WriteCommand(TTargetKavro& Target, int8_t Value) {
    return Target.SetValue(jsyt_Simple, Value, {CommandSymbol}) == 0;
}

// Size letters: B is a signed byte, F is a bool stored as 1 or 0, L is 32 bits and W is a signed
// 16-bit word. An unknown letter reads nothing, leaves Value as it was and still counts as
// success.
bool ReadRow(TTargetKavro& Target, char Size, const QString& Symbol, int32_t& Value) {
    switch (Size) {
    case 'B': {
        int8_t v;
        if (Target.GetValue(jsyt_Simple, v, {Symbol}) != 0)
            return false;
        // The byte is sign-extended, so a board byte of 0xFF arrives as -1.
        Value = v;
        return true;
    }
    case 'F': {
        bool v;
        if (Target.GetValue(jsyt_Simple, v, {Symbol}) != 0)
            return false;
        Value = v ? 1 : 0;
        return true;
    }
    case 'L':
        return Target.GetValue(jsyt_Simple, Value, {Symbol}) == 0;
    case 'W': {
        int16_t v;
        if (Target.GetValue(jsyt_Simple, v, {Symbol}) != 0)
            return false;
        Value = v;
        return true;
    }
    default:
        return true;
    }
}

bool WriteRow(TTargetKavro& Target, char Size, const QString& Symbol, int32_t Value) {
    switch (Size) {
    case 'B':
        // Only the low byte is sent: a Value of 300 (0x12C) writes 0x2C, which is 44, and -1
        // writes 0xFF.
        return Target.SetValue(jsyt_Simple, int8_t(uint8_t(uint32_t(Value))), {Symbol}) == 0;
    case 'F':
        return Target.SetValue(jsyt_Simple, Value != 0, {Symbol}) == 0;
    case 'L':
        return Target.SetValue(jsyt_Simple, Value, {Symbol}) == 0;
    case 'W':
        // Only the low 16 bits are sent: 70000 is written as 4464, and 40000 is read back later as
        // -25536.
        return Target.SetValue(jsyt_Simple, int16_t(uint16_t(uint32_t(Value))), {Symbol}) == 0;
    default:
        return true;
    }
}

// Covers elements 1 to Count, so Range(Name, 8) addresses elements 1..8 of the board array.
TSymbolArgs Range(const char* Name, int Count) {
    return {QString::fromLatin1(Name), int32_t(1), int32_t(Count)};
}

// One parameter array of the set: its board symbol and how it is read and written.
// Both run over the whole range (first element 1, count = the array's length).
struct TParameterArray {
    const char* Symbol;
    bool (*Read)(TTargetKavro& Target, const char* Symbol, TControllerSettings& Settings);
    bool (*Write)(TTargetKavro& Target, const char* Symbol, const TControllerSettings& Settings);
};

template <class Array, class Value, int (TControllerSettings::*Count)() const,
          Value (TControllerSettings::*Get)(int) const, void (TControllerSettings::*Set)(int, Value)>
constexpr TParameterArray ArrayRow(const char* Symbol) {
    return {Symbol,
            [](TTargetKavro& Target, const char* Name, TControllerSettings& Settings) {
                // An empty or negative count skips the board entirely and counts as success.
                const int n = (Settings.*Count)();
                if (n <= 0)
                    return true;
                Array values;
                // A short or long reply fails before any element is set, so the settings never
                // hold a half-read array.
                if (Target.GetValues(jsyt_ArrayRange, values, Range(Name, n)) != 0 || int(values.size()) != n)
                    return false;
                for (int i = 0; i < n; ++i)
                    (Settings.*Set)(i, values[size_t(i)]);
                return true;
            },
            [](TTargetKavro& Target, const char* Name, const TControllerSettings& Settings) {
                // A non-positive count is clamped to 0, and SetValues is still called with an
                // empty array and a range of 0.
                const int n = qMax((Settings.*Count)(), 0);
                Array values(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i)
                    values[size_t(i)] = (Settings.*Get)(i);
                return Target.SetValues(jsyt_ArrayRange, values, Range(Name, n)) == 0;
            }};
}

using S = TControllerSettings;
// In the order the board expects them.
// clang-format off
const TParameterArray ParameterArrays[] = {
    ArrayRow<JZW_DOUBLE_DynArray, double,  &S::AdvancedParametersCount,       &S::GetAdvancedParameters,       &S::SetAdvancedParameters>      (BoardSymbols::SysEdit::AdvancedParameters),
    ArrayRow<JZW_WORD_DynArray,   int16_t, &S::AUXParametersCount,            &S::GetAUXParameters,            &S::SetAUXParameters>           (BoardSymbols::SysEdit::AUXParameters),
    ArrayRow<JZW_DOUBLE_DynArray, double,  &S::PLCParametersCount,            &S::GetPLCParameters,            &S::SetPLCParameters>           (BoardSymbols::SysEdit::PLCParameters),
    ArrayRow<JZW_DOUBLE_DynArray, double,  &S::RTCPParametersCount,           &S::GetRTCPParameters,           &S::SetRTCPParameters>          (BoardSymbols::SysEdit::RTCPParameters),
    ArrayRow<JZW_LONG_DynArray,   int32_t, &S::ScanLaserLinearizationPsCount, &S::GetScanLaserLinearizationPs, &S::SetScanLaserLinearizationPs>(BoardSymbols::SysEdit::ScanLaserLinearizationPs),
    ArrayRow<JZW_WORD_DynArray,   int16_t, &S::ScanLaserLinearizationMsCount, &S::GetScanLaserLinearizationMs, &S::SetScanLaserLinearizationMs>(BoardSymbols::SysEdit::ScanLaserLinearizationMs),
};
// clang-format on

// The hand-shake over the command register. Each state either waits until the board
// shows a value, writes a value, or moves the parameters; success leads to the next
// state of the row, any failure ends the transfer where it stands (the register is
// left as it is, so a stuck board can be seen and the next transfer waits for 0).
enum THandshakeState {
    hss_AwaitIdle,
    hss_AskRead,
    hss_AwaitReady,
    hss_Announce,
    hss_Data,
    hss_Commit,
    hss_AwaitCommitted,
    hss_Release,
    hss_Done
};
enum THandshakeAction { hsa_WaitFor, hsa_Write, hsa_Data };

struct THandshakeStep {
    THandshakeState State;
    THandshakeAction Action;
    int8_t Command; // the value waited for or written
    THandshakeState Next;
};

// clang-format off
// Reading: the board snapshots its set on 4 and shows 2 when it may be read.
const THandshakeStep LoadHandshake[] = {
    {hss_AwaitIdle,  hsa_WaitFor, 0, hss_AskRead},
    {hss_AskRead,    hsa_Write,   4, hss_AwaitReady},
    {hss_AwaitReady, hsa_WaitFor, 2, hss_Data},
    {hss_Data,       hsa_Data,    0, hss_Release},
    {hss_Release,    hsa_Write,   0, hss_Done},
};
// Writing: 1 opens the board's staging set, 5 commits it and the board shows 2 when done.
const THandshakeStep SaveHandshake[] = {
    {hss_AwaitIdle,      hsa_WaitFor, 0, hss_Announce},
    {hss_Announce,       hsa_Write,   1, hss_Data},
    {hss_Data,           hsa_Data,    0, hss_Commit},
    {hss_Commit,         hsa_Write,   5, hss_AwaitCommitted},
    {hss_AwaitCommitted, hsa_WaitFor, 2, hss_Release},
    {hss_Release,        hsa_Write,   0, hss_Done},
};
// clang-format on

// Runs a hand-shake from its first row to hss_Done; false at the first failed step.
template <size_t N, class Data>
bool RunHandshake(TTargetKavro& Target, const THandshakeStep (&Steps)[N], Data MoveParameters) {
    // Starts at the table's first row and finds each next row by a linear search on its state. A
    // state absent from the table fails the run; for example, hss_Commit is not in LoadHandshake.
    THandshakeState state = Steps[0].State;
    while (state != hss_Done) {
        const THandshakeStep* step =
            std::find_if(std::begin(Steps), std::end(Steps),
                         [state](const THandshakeStep& s) { return s.State == state; });
        if (step == std::end(Steps))
            return false;
        bool ok = false;
        switch (step->Action) {
        case hsa_WaitFor:
            ok = WaitForCommand(Target, step->Command);
            break;
        case hsa_Write:
            ok = WriteCommand(Target, step->Command);
            break;
        case hsa_Data:
            // MoveParameters is the caller's readSet or writeSet lambda.
            ok = MoveParameters();
            break;
        }
        if (!ok)
            return false;
        // A load runs through these states: wait for 0, write 4, wait for 2, read the data, write
        // 0, done. If any step fails, the register keeps whatever value it reached.
        state = step->Next;
    }
    return true;
}

// The texts are translated here. With a Failure pointer the record is only stored and the caller
// decides later. Without one it is shown now, but only when Show is set.
void Fail(TSettingsTransferFailure* Failure, bool Show, const char* Title, const char* Content) {
    TSettingsTransferFailure f;
    f.ShowDialog = Show;
    f.Title = ZTr(Title);
    f.Instruction = ZTr("Press OK button to continue");
    f.Content = ZTr(Content);
    f.Details = ZTr("CNC Board don't reply to PC requests. If problem continue try to reboot CNC Board and "
                    "connect again.");
    if (Failure)
        *Failure = f;
    else
        ShowSettingsTransferFailure(f);
}

// Boards below MinimumTransferInterfaceLevel cannot take part in either transfer.
bool LevelUsable(int Level) {
    return Level >= MinimumTransferInterfaceLevel;
}
} // namespace

// A failure recorded with ShowDialog false, as from a silent load, stays hidden.
void ShowSettingsTransferFailure(const TSettingsTransferFailure& Failure) {
    if (Failure.ShowDialog)
        ShowErrorMessage(Failure.Title, Failure.Instruction, Failure.Content, Failure.Details);
}

// A failed read gives symsNotAvailable. The CRC is compared as unsigned, so a negative int32 from
// the board matches a CRC32 whose top bit is set.
TSymbolsState CheckSymbolsState(const TControllerSettings& Settings, TTargetKavro& TargetKavro) {
    int32_t crc = 0;
    if (TargetKavro.GetValue(jsyt_Simple, crc, {CrcSymbol}) != 0)
        return symsNotAvailable;
    return uint32_t(crc) == Settings.CRC32() ? symsAligned : symsNotAligned;
}

bool LoadFromTarget(TControllerSettings& Settings, TTargetKavro& TargetKavro, bool SilentMode,
                    TSettingsTransferFailure* Failure, bool PreRelease) {
    // Cleared first, so a successful transfer leaves an empty record behind.
    if (Failure)
        *Failure = TSettingsTransferFailure();
    const int level = TargetKavro.ApplicationInfo().InterfaceLevel;
    // The board's set, read in its own version and migrated by Assign.
    auto readSet = [&]() {
        auto temp = std::make_unique<TControllerSettings>();
        // The temporary set is built at the board's level. If SetVersion cannot reach that level,
        // the read fails before any row is read.
        temp->SetVersion(level);
        if (temp->Version() != level)
            return false;
        for (int i = 0; i < temp->Count(); ++i) {
            TControllerSettingsInfo* info = temp->GetInfo(i);
            int32_t value = 0;
            // Without PreRelease, a single unreadable row fails the whole load.
            if (ReadRow(TargetKavro, info->Size, RowSymbol(*info), value))
                info->Value = value;
            else if (!PreRelease) // a pre-release board may lack rows: they keep their defaults
                return false;
        }
        for (const TParameterArray& a : ParameterArrays)
            if (!a.Read(TargetKavro, a.Symbol, *temp))
                return false;
        // Settings is changed only here, after every row and array was read, so any failure leaves
        // the caller's set untouched.
        temp->PublishValues();
        Settings.Assign(*temp);
        return true;
    };
    bool ok = false;
    try {
        // The board's level may be lower than the set's version, because Assign migrates the
        // values: a set at 7 loads from a board at 6. A board at 8 fails before any hand-shake
        // starts.
        ok = level <= Settings.Version() && LevelUsable(level) &&
             RunHandshake(TargetKavro, LoadHandshake, readSet);
    } catch (...) {
        qCWarning(lcLink).noquote() << "LoadFromTarget:" << CurrentExceptionText();
        ok = false;
    }
    // SilentMode only clears the dialog flag, so the failure is still recorded or returned.
    if (!ok)
        Fail(Failure, !SilentMode, "Error during data LOAD", "Unable to access to internal settings.");
    return ok;
}

bool SaveToTarget(const TControllerSettings& Settings, TTargetKavro& TargetKavro,
                  TSettingsTransferFailure* Failure, bool PreRelease) {
    if (Failure)
        *Failure = TSettingsTransferFailure();
    const int level = TargetKavro.ApplicationInfo().InterfaceLevel;
    // Mirrors readSet in the same order. Under PreRelease a failed row is skipped, but a failed
    // array still fails the save.
    auto writeSet = [&]() {
        for (int i = 0; i < Settings.Count(); ++i) {
            const TControllerSettingsInfo* info = Settings.GetInfo(i);
            if (!WriteRow(TargetKavro, info->Size, RowSymbol(*info), info->Value) && !PreRelease)
                return false;
        }
        for (const TParameterArray& a : ParameterArrays)
            if (!a.Write(TargetKavro, a.Symbol, Settings))
                return false;
        return true;
    };
    bool ok = false;
    try {
        // A save needs an exact level match, because nothing migrates the set into an older board
        // layout.
        ok = level == Settings.Version() && LevelUsable(level) &&
             RunHandshake(TargetKavro, SaveHandshake, writeSet);
    } catch (...) {
        qCWarning(lcLink).noquote() << "SaveToTarget:" << CurrentExceptionText();
        ok = false;
    }
    // A failed save always requests the dialog, whatever mode the load used.
    if (!ok)
        Fail(Failure, true, "Error during settings write", "Error during CNC Board settings writting !");
    return ok;
}
