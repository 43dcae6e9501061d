/*
 * Implements the board diagnostics as thin forwards to the manager's board access and data
 * monitor. Both are fetched again on each call, so when one is missing a call does nothing or
 * gives a failing or default result. Cached reads go through Values, which treats any non-valid
 * state as failure. Direct exchanges go through Exchange, which takes the board lock for one call
 * and counts only a 0 answer as success. Element reads and writes go through Read and Write, which
 * also require the manager to report cncs_Connected and pass Retries on to the access.
 */
#include "osBoardDiagnostics.h"

#include "osExceptionUtils.h"
#include "osICNCManager.h"
#include "osLinkLog.h"
#include "osTargetKavroAccess.h"

void TBoardDiagnostics::AddSymbol(const QString& Symbol) {
    if (TTargetKavroAccess* access = FManager.TargetKavroAccess())
        access->AddSymbol(Symbol);
}

void TBoardDiagnostics::RemoveSymbol(const QString& Symbol) {
    if (TTargetKavroAccess* access = FManager.TargetKavroAccess())
        access->RemoveSymbol(Symbol);
}

// Shared by the three SymbolValues overloads. Having no access, or any state that
// IsValidSymbolValueState rejects, empties Values, so a caller never reads stale elements after a
// false.
template <class Array> bool TBoardDiagnostics::Values(const QString& Symbol, Array& Values) {
    TTargetKavroAccess* access = FManager.TargetKavroAccess();
    if (!access || !IsValidSymbolValueState(access->GetSymbolValues(Symbol, Values))) {
        Values.clear();
        return false;
    }
    return true;
}

bool TBoardDiagnostics::SymbolValues(const QString& Symbol, JZW_BYTE_DynArray& V) {
    return Values(Symbol, V);
}
bool TBoardDiagnostics::SymbolValues(const QString& Symbol, JZW_DOUBLE_DynArray& V) {
    return Values(Symbol, V);
}
bool TBoardDiagnostics::SymbolValues(const QString& Symbol, JZW_WORD_DynArray& V) {
    return Values(Symbol, V);
}

// Unlike SymbolValues, the array is not cleared here. Without access the answer is
// svstSymbolNotAddedInList, the same state as an unsubscribed symbol, so a caller cannot tell the
// two apart.
TSymbolValueState TBoardDiagnostics::SymbolValuesState(const QString& Symbol, JZW_LONG_DynArray& V) {
    TTargetKavroAccess* access = FManager.TargetKavroAccess();
    return access ? access->GetSymbolValues(Symbol, V) : svstSymbolNotAddedInList;
}

// The guard holds the board lock for the whole of Call. When the guard tests false, Call is
// skipped and the result is false. Any answer from the board other than 0 is also false.
template <class F> bool TBoardDiagnostics::Exchange(F&& Call) {
    TTargetKavroAccess* access = FManager.TargetKavroAccess();
    if (!access)
        return false;
    const TBoardLockGuard board(*access);
    return board && Call(*board) == 0;
}

bool TBoardDiagnostics::WriteValue(const QString& Symbol, int8_t Value) {
    return Exchange([&](TTargetKavro& B) { return B.SetValue(jsyt_Simple, Value, {Symbol}); });
}
bool TBoardDiagnostics::WriteValue(const QString& Symbol, bool Value) {
    return Exchange([&](TTargetKavro& B) { return B.SetValue(jsyt_Simple, Value, {Symbol}); });
}

bool TBoardDiagnostics::ReadValue(const QString& Symbol, bool& Value) {
    return Exchange([&](TTargetKavro& B) { return B.GetValue(jsyt_Simple, Value, {Symbol}); });
}

// The length check turns a short answer into failure. With First 5 and Count 10, an exchange that
// answers 0 but fills only 8 values still returns false. Values keeps whatever arrived.
bool TBoardDiagnostics::ReadRange(const QString& Symbol, int First, int Count, JZW_LONG_DynArray& Values) {
    return Exchange([&](TTargetKavro& B) {
               return B.GetValues(jsyt_ArrayRange, Values, {Symbol, int32_t(First), int32_t(Count)});
           }) &&
           Values.size() >= size_t(Count);
}

// Writes the one element at index Element with a count of 1. Unlike Exchange, it checks the
// connection state and catches every exception. A thrown exception becomes false plus a warning
// carrying its text. A plain false from WriteValues logs the same warning with an empty raised
// part.
template <class Array>
bool TBoardDiagnostics::Write(const QString& Symbol, int Element, const Array& Values, int Retries) {
    TTargetKavroAccess* access = FManager.TargetKavroAccess();
    if (!access || FManager.GetConnectionState() != cncs_Connected)
        return false;
    bool written = false;
    QString raised;
    try {
        written = access->WriteValues(Values, {Symbol, int32_t(Element), int32_t(1)}, Retries);
    } catch (...) {
        raised = QStringLiteral("raised: ") + CurrentExceptionText();
        written = false;
    }
    if (!written)
        qCWarning(lcLink).noquote() << "Board write failed:" << Symbol << "element" << Element << raised;
    return written;
}

bool TBoardDiagnostics::WriteElement(const QString& Symbol, int Element, int8_t Value, int Retries) {
    // The single value is wrapped in a one-element array so the template can send it as a range of
    // length 1.
    return Write(Symbol, Element, JZW_BYTE_DynArray{Value}, Retries);
}
bool TBoardDiagnostics::WriteElement(const QString& Symbol, int Element, double Value, int Retries) {
    return Write(Symbol, Element, JZW_DOUBLE_DynArray{Value}, Retries);
}

// Always reads from element 1, and Count sets the length. Unlike Write, exceptions from ReadValues
// are not caught here. As in ReadRange, fewer than Count values counts as failure.
template <class Array>
bool TBoardDiagnostics::Read(const QString& Symbol, int Count, Array& Values, int Retries) {
    TTargetKavroAccess* access = FManager.TargetKavroAccess();
    if (!access || FManager.GetConnectionState() != cncs_Connected)
        return false;
    return access->ReadValues(Values, {Symbol, int32_t(1), int32_t(Count)}, Retries) &&
           Values.size() >= size_t(Count);
}

bool TBoardDiagnostics::ReadElements(const QString& Symbol, int Count, JZW_BYTE_DynArray& Values,
                                     int Retries) {
    return Read(Symbol, Count, Values, Retries);
}
bool TBoardDiagnostics::ReadElements(const QString& Symbol, int Count, JZW_DOUBLE_DynArray& Values,
                                     int Retries) {
    return Read(Symbol, Count, Values, Retries);
}

void TBoardDiagnostics::SetEnabledBlockD(bool Value) {
    if (TKavroDataMonitor* monitor = FManager.KavroDataMonitor())
        monitor->SetEnabledBlockD(Value);
}

// With no monitor this answers false, so block D appears switched off rather than failing.
bool TBoardDiagnostics::EnabledBlockD() const {
    TKavroDataMonitor* monitor = FManager.KavroDataMonitor();
    return monitor && monitor->EnabledBlockD();
}

// When block D is enabled, UpdateBlockD(0) runs before the readings are copied, so they include
// it. Without a monitor the default readings come back, with BlockBValid false and empty texts.
TBoardMonitorReadings TBoardDiagnostics::ReadMonitor() {
    TBoardMonitorReadings r;
    TKavroDataMonitor* monitor = FManager.KavroDataMonitor();
    if (!monitor)
        return r;
    if (monitor->EnabledBlockD())
        monitor->UpdateBlockD(0);
    r.Monitor = monitor->Readings();
    r.BlockBValid = IsValidSymbolValueState(monitor->ValueStateBlockB());
    r.HardwareVersion = monitor->CncHardwareVersion();
    r.OSName = monitor->CncFirmwareOSName();
    r.OSChecksum = monitor->CncFirmwareOSChecksum();
    return r;
}

// The guard is held while the record is copied out. A guard that tests false gives a default
// record.
TApplicationInfo TBoardDiagnostics::ApplicationInfo() {
    TTargetKavroAccess* access = FManager.TargetKavroAccess();
    if (!access)
        return {};
    TBoardLockGuard board(*access);
    return board ? board->ApplicationInfo() : TApplicationInfo();
}

// Data is cleared when there is no access, so no earlier reading survives a false. Otherwise the
// work and StopRequested are handed to AcquireEtherCATDiagnostics.
bool TBoardDiagnostics::AcquireEtherCAT(TEtherCATDiagnisticData& Data,
                                        const std::function<bool()>& StopRequested) {
    TTargetKavroAccess* access = FManager.TargetKavroAccess();
    if (!access) {
        Data.Clear();
        return false;
    }
    return AcquireEtherCATDiagnostics(*access, Data, StopRequested);
}
