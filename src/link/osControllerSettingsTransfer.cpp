#include "osControllerSettingsTransfer.h"

#include "osClock.h"
#include "osDialogUtils.h"
#include "osLinkLog.h"
#include "osTranslate.h"

namespace {
const QString CommandSymbol = QStringLiteral("SYS_DATA.Command");
const QString CrcSymbol = QStringLiteral("SYS_DATA.CrcData");

QString RowSymbol(const TControllerSettingsInfo& Info) {
    return QStringLiteral("SYS_EDIT.") + (Info.Symbol.size() > 0 ? QString(Info.Symbol) : QString(Info.Name));
}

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

bool ReadRow(TTargetKavro& Target, char Size, const QString& Symbol, int32_t& Value) {
    switch (Size) {
    case 'B': {
        int8_t v;
        if (Target.GetValue(jsyt_Simple, v, {Symbol}) != 0)
            return false;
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
        return Target.SetValue(jsyt_Simple, int8_t(uint8_t(uint32_t(Value))), {Symbol}) == 0;
    case 'F':
        return Target.SetValue(jsyt_Simple, Value != 0, {Symbol}) == 0;
    case 'L':
        return Target.SetValue(jsyt_Simple, Value, {Symbol}) == 0;
    case 'W':
        return Target.SetValue(jsyt_Simple, int16_t(uint16_t(uint32_t(Value))), {Symbol}) == 0;
    default:
        return true;
    }
}

TSymbolArgs Range(const char* Name, int Count) { return {QString::fromLatin1(Name), int32_t(1), int32_t(Count)}; }

// Reads one array of the board into the set through its setter.
template <class Array, class Setter>
bool ReadArray(TTargetKavro& Target, const char* Name, int Count, Setter Set) {
    if (Count <= 0)
        return true;
    Array values;
    if (Target.GetValues(jsyt_ArrayRange, values, Range(Name, Count)) != 0 || int(values.size()) != Count)
        return false;
    for (int i = 0; i < Count; ++i)
        Set(i, values[size_t(i)]);
    return true;
}

template <class Array, class Getter>
bool WriteArray(TTargetKavro& Target, const char* Name, int Count, Getter Get) {
    Array values(size_t(qMax(Count, 0)));
    for (int i = 0; i < Count; ++i)
        values[size_t(i)] = Get(i);
    return Target.SetValues(jsyt_ArrayRange, values, Range(Name, qMax(Count, 0))) == 0;
}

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

bool LevelUsable(int Level) { return Level >= MinimumTransferInterfaceLevel; }
} // namespace

void ShowSettingsTransferFailure(const TSettingsTransferFailure& Failure) {
    if (Failure.ShowDialog)
        ShowErrorMessage(Failure.Title, Failure.Instruction, Failure.Content, Failure.Details);
}

TSymbolsState CheckSymbolsState(const TControllerSettings& Settings, TTargetKavro& TargetKavro) {
    int32_t crc = 0;
    if (TargetKavro.GetValue(jsyt_Simple, crc, {CrcSymbol}) != 0)
        return symsNotAvailable;
    return uint32_t(crc) == Settings.CRC32() ? symsAligned : symsNotAligned;
}

bool LoadFromTarget(TControllerSettings& Settings, TTargetKavro& TargetKavro, bool SilentMode,
                    TSettingsTransferFailure* Failure, bool PreRelease) {
    if (Failure)
        *Failure = TSettingsTransferFailure();
    const int level = TargetKavro.ApplicationInfo().InterfaceLevel;
    bool ok = false;
    try {
        do {
            if (level > Settings.Version() || !LevelUsable(level))
                break;
            if (!WaitForCommand(TargetKavro, 0) || !WriteCommand(TargetKavro, 4) || !WaitForCommand(TargetKavro, 2))
                break;
            auto temp = std::make_unique<TControllerSettings>();
            temp->SetVersion(level);
            if (temp->Version() != level)
                break;
            bool rowsOk = true;
            for (int i = 0; i < temp->Count() && rowsOk; ++i) {
                TControllerSettingsInfo* info = temp->GetInfo(i);
                int32_t value = 0;
                if (ReadRow(TargetKavro, info->Size, RowSymbol(*info), value))
                    info->Value = value;
                else if (!PreRelease)
                    rowsOk = false;
            }
            if (!rowsOk)
                break;
            TControllerSettings& t = *temp;
            if (!ReadArray<JZW_DOUBLE_DynArray>(TargetKavro, "SYS_EDIT.AdvancedParameters", t.AdvancedParametersCount(),
                                                [&t](int i, double v) { t.SetAdvancedParameters(i, v); }) ||
                !ReadArray<JZW_WORD_DynArray>(TargetKavro, "SYS_EDIT.AUXParameters", t.AUXParametersCount(),
                                              [&t](int i, int16_t v) { t.SetAUXParameters(i, v); }) ||
                !ReadArray<JZW_DOUBLE_DynArray>(TargetKavro, "SYS_EDIT.PLCParameters", t.PLCParametersCount(),
                                                [&t](int i, double v) { t.SetPLCParameters(i, v); }) ||
                !ReadArray<JZW_DOUBLE_DynArray>(TargetKavro, "SYS_EDIT.RTCPParameters", t.RTCPParametersCount(),
                                                [&t](int i, double v) { t.SetRTCPParameters(i, v); }) ||
                !ReadArray<JZW_LONG_DynArray>(TargetKavro, "SYS_EDIT.ScanLaserLinearizationPs",
                                              t.ScanLaserLinearizationPsCount(),
                                              [&t](int i, int32_t v) { t.SetScanLaserLinearizationPs(i, v); }) ||
                !ReadArray<JZW_WORD_DynArray>(TargetKavro, "SYS_EDIT.ScanLaserLinearizationMs",
                                              t.ScanLaserLinearizationMsCount(),
                                              [&t](int i, int16_t v) { t.SetScanLaserLinearizationMs(i, v); }))
                break;
            t.PublishValues();
            Settings.Assign(t);
            temp.reset();
            if (!WriteCommand(TargetKavro, 0))
                break;
            ok = true;
        } while (false);
    } catch (...) {
        qCWarning(lcLink).noquote() << "LoadFromTarget:" << CurrentExceptionText();
        ok = false;
    }
    if (!ok)
        Fail(Failure, !SilentMode, "Error during data LOAD", "Unable to access to internal settings.");
    return ok;
}

bool SaveToTarget(const TControllerSettings& Settings, TTargetKavro& TargetKavro, TSettingsTransferFailure* Failure,
                  bool PreRelease) {
    if (Failure)
        *Failure = TSettingsTransferFailure();
    const int level = TargetKavro.ApplicationInfo().InterfaceLevel;
    bool ok = false;
    try {
        do {
            if (level != Settings.Version() || !LevelUsable(level))
                break;
            if (!WaitForCommand(TargetKavro, 0) || !WriteCommand(TargetKavro, 1))
                break;
            bool rowsOk = true;
            for (int i = 0; i < Settings.Count() && rowsOk; ++i) {
                const TControllerSettingsInfo* info = Settings.GetInfo(i);
                if (!WriteRow(TargetKavro, info->Size, RowSymbol(*info), info->Value) && !PreRelease)
                    rowsOk = false;
            }
            if (!rowsOk)
                break;
            const TControllerSettings& s = Settings;
            if (!WriteArray<JZW_DOUBLE_DynArray>(TargetKavro, "SYS_EDIT.AdvancedParameters", s.AdvancedParametersCount(),
                                                 [&s](int i) { return s.GetAdvancedParameters(i); }) ||
                !WriteArray<JZW_WORD_DynArray>(TargetKavro, "SYS_EDIT.AUXParameters", s.AUXParametersCount(),
                                               [&s](int i) { return s.GetAUXParameters(i); }) ||
                !WriteArray<JZW_DOUBLE_DynArray>(TargetKavro, "SYS_EDIT.PLCParameters", s.PLCParametersCount(),
                                                 [&s](int i) { return s.GetPLCParameters(i); }) ||
                !WriteArray<JZW_DOUBLE_DynArray>(TargetKavro, "SYS_EDIT.RTCPParameters", s.RTCPParametersCount(),
                                                 [&s](int i) { return s.GetRTCPParameters(i); }) ||
                !WriteArray<JZW_LONG_DynArray>(TargetKavro, "SYS_EDIT.ScanLaserLinearizationPs",
                                               s.ScanLaserLinearizationPsCount(),
                                               [&s](int i) { return s.GetScanLaserLinearizationPs(i); }) ||
                !WriteArray<JZW_WORD_DynArray>(TargetKavro, "SYS_EDIT.ScanLaserLinearizationMs",
                                               s.ScanLaserLinearizationMsCount(),
                                               [&s](int i) { return s.GetScanLaserLinearizationMs(i); }))
                break;
            if (!WriteCommand(TargetKavro, 5) || !WaitForCommand(TargetKavro, 2) || !WriteCommand(TargetKavro, 0))
                break;
            ok = true;
        } while (false);
    } catch (...) {
        qCWarning(lcLink).noquote() << "SaveToTarget:" << CurrentExceptionText();
        ok = false;
    }
    if (!ok)
        Fail(Failure, true, "Error during settings write", "Error during CNC Board settings writting !");
    return ok;
}
