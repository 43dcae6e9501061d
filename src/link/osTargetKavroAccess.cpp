/*
 * Keeps a cache of subscribed board symbols for screens to read, and passes direct reads and
 * writes through to the board under its lock. The polling thread calls RefreshData once per pass,
 * and each pass does one step of a round. Step 0 reads the controller mode. Steps 1..N each read
 * one symbol into a private copy and write it back to the list. Screens read the list under the
 * data lock through GetSymbolData and its typed wrappers. The board lock is always taken before
 * the data lock, and FPhaseIndex carries the round from one pass to the next.
 */
#include "osTargetKavroAccess.h"

#include "osClock.h"
#include "osLinkLog.h"

void TSymbolInfo::InitArray(const QString& ASymbol, const QString& ASymbolName, int32_t AIndex) {
    // InitArrayRange sets the type to jsyt_ArrayRange, so the type is overridden only after that
    // call.
    InitArrayRange(ASymbol, ASymbolName, AIndex, 0);
    SymbolType = jsyt_Array;
}

void TSymbolInfo::InitArrayRange(const QString& ASymbol, const QString& ASymbolName, int32_t AIndex,
                                 int32_t AElements) {
    Symbol = ASymbol;
    SymbolType = jsyt_ArrayRange;
    SymbolName = ASymbolName;
    Index = AIndex;
    Elements = AElements;
    Data.Init();
    State = svstNotEvaluatedYet;
}

void TSymbolInfo::InitDevice(const QString& ASymbol, const QString& ASymbolName) {
    InitArrayRange(ASymbol, ASymbolName, 0, 0);
    SymbolType = jsyt_Device;
}

void TSymbolInfo::InitSimple(const QString& ASymbol, const QString& ASymbolName) {
    InitArrayRange(ASymbol, ASymbolName, 0, 0);
    SymbolType = jsyt_Simple;
}

TTargetKavroAccess::TTargetKavroAccess()
    : FRefreshDataInfo(std::make_unique<TSymbolInfo>()),
      FThreadTargetKavro(std::make_unique<TThreadTargetKavro>(true)) {
    // The thread is created suspended, so the handlers and settings below are in place before its
    // first pass. Refresh stays off until a caller enables it.
    FThreadTargetKavro->SetConnectionErrorRecovery(true);
    FThreadTargetKavro->SetOnRefreshData(
        [this](TThreadTargetKavro*, bool& Completed) { RefreshData(Completed); });
    // Runs on the polling thread under the handler lock, which also guards our handler.
    FThreadTargetKavro->SetOnRefreshDataDone([this](void*, TConnectionState State, bool Completed) {
        if (FOnRefreshDataDone)
            FOnRefreshDataDone(this, State, Completed);
    });
    FThreadTargetKavro->SetRefreshDataEnabled(false);
    FThreadTargetKavro->SetThreadSlotTime(100);
    FThreadTargetKavro->Start();
}

TTargetKavroAccess::~TTargetKavroAccess() {
    // Detach comes first: it turns refresh off, drops the outside handler and disconnects, so a
    // pass still running reports to no one.
    Detach();
    // The thread goes first, so nothing polls the list while it is freed.
    FThreadTargetKavro.reset();
    TSmartLockGuard g(FDataLock);
    // Cleared under the data lock, which matches every other access to the list.
    FSymbolsInfoList.clear();
    FRefreshDataInfo.reset();
}

void TTargetKavroAccess::Detach() {
    SetRefreshDataEnabled(false);
    SetOnRefreshDataDone(nullptr);
    // Lock() wakes the polling thread when it is called from another thread. The handlers are
    // cleared before Disconnect, so the disconnect's state change finds them empty.
    TTargetKavro* target = Lock();
    target->OnConnectionStateChange = nullptr;
    target->OnConnectionPhaseLog = nullptr;
    target->OnCheckSymbols = nullptr;
    target->Disconnect();
    Unlock();
}

void TTargetKavroAccess::SetOnRefreshDataDone(TRefreshDataDoneEvent Handler) {
    // Taken under the lock that the thread holds while it calls the wrapper in the constructor.
    // Once this returns, no call of the old handler is running.
    TSmartLockGuard g(FThreadTargetKavro->HandlerLock());
    FOnRefreshDataDone = std::move(Handler);
}

TConnectionState TTargetKavroAccess::ConnectionState() {
    // The state is atomic: no board lock, so a wait checking it is never held up by a
    // polling round on a failing link.
    return FThreadTargetKavro->TargetKavro()->ConnectionState();
}

uint8_t TTargetKavroAccess::KavroMode() {
    TSmartLockGuard g(FKavroModeLock);
    return FKavroMode;
}

uint32_t TTargetKavroAccess::ValuesUpdateCounter() {
    TSmartLockGuard g(FDataLock);
    return FValuesUpdateCounter;
}

int TTargetKavroAccess::ValuesUpdateTime() {
    TSmartLockGuard g(FDataLock);
    return FValuesUpdateTime;
}

// The caller must hold the data lock. AddSymbol never stores a duplicate, so at most one entry
// matches; -1 means absent.
int TTargetKavroAccess::FindSymbol(const QString& Symbol) const {
    for (size_t i = 0; i < FSymbolsInfoList.size(); ++i)
        if (FSymbolsInfoList[i]->Symbol == Symbol)
            return int(i);
    return -1;
}

int TTargetKavroAccess::SymbolCount() {
    TSmartLockGuard g(FDataLock);
    return int(FSymbolsInfoList.size());
}

int TTargetKavroAccess::AddSymbol(const QString& Symbol) {
    // Board lock before data lock, as the lock order requires. The board lock is needed because
    // the symbol lookups below talk to the connection.
    TSmartLockGuard board(FThreadTargetKavro->BoardLock());
    TSmartLockGuard data(FDataLock);
    try {
        int existing = FindSymbol(Symbol);
        // A duplicate is not added again; the caller gets the index of the entry already in the
        // list.
        if (existing >= 0)
            return existing;
        TTargetKavro* target = FThreadTargetKavro->TargetKavro();
        TJzwReferenceSymbols ref;
        TJzwSymbolInfo info;
        if (target->ExtractSymbolsFromReference(Symbol, ref) != 0 ||
            target->ExtractInfoFromSymbol(ref.Base, info) != 0)
            return -1;
        // An index text is accepted only when it is itself a Long constant of the board and also
        // parses as an integer literal.
        auto integerConstant = [target](const QString& Text, int32_t& Value) {
            TJzwSymbolInfo c;
            return target->ExtractInfoFromSymbol(Text, c) == 0 && c.DataGroup == symgr_Const &&
                   c.DataType == symtp_Long && TryParseIntegerLiteral(Text.trimmed(), Value);
        };
        auto entry = std::make_unique<TSymbolInfo>();
        switch (info.DataGroup) {
        case symgr_ArrSys:
        case symgr_ArrGbl: {
            int32_t first, second;
            // An array reference without a first index is refused. With First 3 and no Second, the
            // entry reads element 3.
            if (ref.First.isEmpty() || !integerConstant(ref.First, first))
                return -1;
            if (ref.Second.isEmpty()) {
                entry->InitArray(Symbol, ref.Base, first);
            } else {
                if (!integerConstant(ref.Second, second))
                    return -1;
                // With First 3 and Second 5, the entry gets Index 3 and Elements 5. RefreshData
                // passes both to GetValues.
                entry->InitArrayRange(Symbol, ref.Base, first, second);
            }
            break;
        }
        case symgr_System:
        case symgr_Global:
        case symgr_InputOutput:
            // Simple, global and I/O symbols take no index; a reference that carries one is
            // refused.
            if (!ref.First.isEmpty())
                return -1;
            entry->InitSimple(Symbol, ref.Base);
            break;
        default:
            return -1;
        }
        FSymbolsInfoList.push_back(std::move(entry));
        // The flag tells a refresh read in progress that list positions may have moved, so it does
        // not write its value back.
        FSymbolsInfoListChanged = true;
        return int(FSymbolsInfoList.size()) - 1;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TTargetKavroAccess::AddSymbol:" << CurrentExceptionText();
        return -1;
    }
}

void TTargetKavroAccess::RemoveSymbol(const QString& Symbol) {
    TSmartLockGuard g(FDataLock);
    int i = FindSymbol(Symbol);
    if (i < 0)
        return;
    FSymbolsInfoList.erase(FSymbolsInfoList.begin() + i);
    // Erasing shifts every later entry down by one, hence the flag.
    FSymbolsInfoListChanged = true;
}

void TTargetKavroAccess::RemoveSymbols() {
    TSmartLockGuard g(FDataLock);
    FSymbolsInfoList.clear();
    FSymbolsInfoListChanged = true;
}

TSymbolValueState TTargetKavroAccess::GetSymbolData(const QString& Symbol, TJzwVariant& Data) {
    TSmartLockGuard g(FDataLock);
    int i = FindSymbol(Symbol);
    if (i < 0)
        return svstSymbolNotAddedInList;
    TSymbolInfo& e = *FSymbolsInfoList[size_t(i)];
    // A fresh read is reported as svstOk once and then turns into svstOkSame. RefreshData sets
    // svstOk again after each successful read, even when the value is unchanged. For any other
    // state, Data is left untouched.
    switch (e.State) {
    case svstOk:
        e.State = svstOkSame;
        Data = e.Data;
        return svstOk;
    case svstOkSame:
        Data = e.Data;
        return svstOkSame;
    default:
        return e.State;
    }
}

template <class T> TSymbolValueState TTargetKavroAccess::GetScalar(const QString& Symbol, T& Value) {
    TJzwVariant data;
    TSymbolValueState s = GetSymbolData(Symbol, data);
    // This relies on the enum order: only svstOk and svstOkSame lie below svstError.
    if (s >= svstError)
        return s;
    if (!data.HasData)
        return svstValueNotAvailable;
    // The conversion goes through a local, so Value is left as it was when the conversion fails.
    T v;
    if (!data.Normalized(v))
        return svstInternalConversionError;
    Value = v;
    return s;
}

namespace {
template <class T> constexpr TJzwSymbolType ElementTypeOf() {
    // Any type other than byte, word or long arrays maps to symtp_Double.
    if constexpr (std::is_same_v<T, JZW_BYTE_DynArray>)
        return symtp_Byte;
    else if constexpr (std::is_same_v<T, JZW_WORD_DynArray>)
        return symtp_Word;
    else if constexpr (std::is_same_v<T, JZW_LONG_DynArray>)
        return symtp_Long;
    else
        return symtp_Double;
}
} // namespace

template <class T> TSymbolValueState TTargetKavroAccess::GetArray(const QString& Symbol, T& Values) {
    TJzwVariant data;
    TSymbolValueState s = GetSymbolData(Symbol, data);
    if (s >= svstError)
        return s;
    if (!data.HasData)
        return svstValueNotAvailable;
    // Both the array group and the exact element type must match; a long array is not read as
    // double.
    if (!IsArrayGroup(data.SymbolGroup) || data.SymbolType != ElementTypeOf<T>() || !data.Normalized(Values))
        return svstInternalConversionError;
    return s;
}

TSymbolValueState TTargetKavroAccess::GetSymbolValue(const QString& S, bool& V) {
    return GetScalar(S, V);
}
TSymbolValueState TTargetKavroAccess::GetSymbolValue(const QString& S, int8_t& V) {
    return GetScalar(S, V);
}
TSymbolValueState TTargetKavroAccess::GetSymbolValue(const QString& S, int16_t& V) {
    return GetScalar(S, V);
}
TSymbolValueState TTargetKavroAccess::GetSymbolValue(const QString& S, int32_t& V) {
    return GetScalar(S, V);
}
TSymbolValueState TTargetKavroAccess::GetSymbolValues(const QString& S, JZW_BYTE_DynArray& V) {
    return GetArray(S, V);
}
TSymbolValueState TTargetKavroAccess::GetSymbolValues(const QString& S, JZW_DOUBLE_DynArray& V) {
    return GetArray(S, V);
}
TSymbolValueState TTargetKavroAccess::GetSymbolValues(const QString& S, JZW_WORD_DynArray& V) {
    return GetArray(S, V);
}
TSymbolValueState TTargetKavroAccess::GetSymbolValues(const QString& S, JZW_LONG_DynArray& V) {
    return GetArray(S, V);
}

std::unique_ptr<TSymbolInfo> TTargetKavroAccess::GetSymbolInfo(const QString& Symbol) {
    TSmartLockGuard g(FDataLock);
    int i = FindSymbol(Symbol);
    // A copy is returned, so the caller may keep it without holding the data lock. The result is
    // null when the symbol is absent.
    return i < 0 ? nullptr : std::make_unique<TSymbolInfo>(*FSymbolsInfoList[size_t(i)]);
}

std::unique_ptr<TSymbolInfo> TTargetKavroAccess::GetSymbolInfo(int Index) {
    TSmartLockGuard g(FDataLock);
    if (Index < 0 || size_t(Index) >= FSymbolsInfoList.size())
        return nullptr;
    return std::make_unique<TSymbolInfo>(*FSymbolsInfoList[size_t(Index)]);
}

template <class F> bool TTargetKavroAccess::Tries(int Retries, F&& Attempt) {
    // A count below 1 fails without taking the board lock.
    if (Retries < 1)
        return false;
    // Another thread's exchange: what it changes on the board is polled at once.
    if (!FThreadTargetKavro->OnPollingThread())
        FThreadTargetKavro->Wake();
    // The lock is held across every attempt, so no polling pass runs between retries.
    TSmartLockGuard board(FThreadTargetKavro->BoardLock());
    try {
        TTargetKavro* t = FThreadTargetKavro->TargetKavro();
        // An attempt returning 0 is success, and the loop stops at the first one. An exception
        // ends all remaining attempts and yields false.
        for (int i = 0; i < Retries; ++i)
            if (Attempt(*t) == 0)
                return true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TTargetKavroAccess::Tries:" << CurrentExceptionText();
    }
    return false;
}

bool TTargetKavroAccess::ReadValue(int8_t& V, const QString& S, int R) {
    return Tries(R, [&](TTargetKavro& t) { return t.GetValue(jsyt_Simple, V, {S}); });
}
bool TTargetKavroAccess::ReadValue(double& V, const QString& S, int R) {
    return Tries(R, [&](TTargetKavro& t) { return t.GetValue(jsyt_Simple, V, {S}); });
}
bool TTargetKavroAccess::ReadValue(int32_t& V, const QString& S, int R) {
    return Tries(R, [&](TTargetKavro& t) { return t.GetValue(jsyt_Simple, V, {S}); });
}
bool TTargetKavroAccess::ReadValues(JZW_BYTE_DynArray& V, const TSymbolArgs& A, int R) {
    return Tries(R, [&](TTargetKavro& t) { return t.GetValues(jsyt_ArrayRange, V, A); });
}
bool TTargetKavroAccess::ReadValues(JZW_DOUBLE_DynArray& V, const TSymbolArgs& A, int R) {
    return Tries(R, [&](TTargetKavro& t) { return t.GetValues(jsyt_ArrayRange, V, A); });
}
bool TTargetKavroAccess::ReadValues(JZW_LONG_DynArray& V, const TSymbolArgs& A, int R) {
    return Tries(R, [&](TTargetKavro& t) { return t.GetValues(jsyt_ArrayRange, V, A); });
}
bool TTargetKavroAccess::WriteValue(int32_t V, const QString& S, int R) {
    return Tries(R, [&](TTargetKavro& t) { return t.SetValue(jsyt_Simple, V, {S}); });
}
bool TTargetKavroAccess::WriteValues(const JZW_BYTE_DynArray& V, const TSymbolArgs& A, int R) {
    return Tries(R, [&](TTargetKavro& t) { return t.SetValues(jsyt_ArrayRange, V, A); });
}
bool TTargetKavroAccess::WriteValues(const JZW_DOUBLE_DynArray& V, const TSymbolArgs& A, int R) {
    return Tries(R, [&](TTargetKavro& t) { return t.SetValues(jsyt_ArrayRange, V, A); });
}
bool TTargetKavroAccess::WriteValues(const JZW_LONG_DynArray& V, const TSymbolArgs& A, int R) {
    return Tries(R, [&](TTargetKavro& t) { return t.SetValues(jsyt_ArrayRange, V, A); });
}

void TTargetKavroAccess::TakeCycleTime() {
    const int64_t now = MonotonicMilliseconds();
    // The first call, with FElapsedTime still 0, gives 0. If the previous call was at 1000 and now
    // is 1350, the result is 350 ms. Callers hold the data lock.
    FValuesUpdateTime = FElapsedTime != 0 ? int(now - FElapsedTime) : 0;
    FElapsedTime = now;
}

void TTargetKavroAccess::EndCycle(bool& Completed) {
    // Completed tells the thread that a round ended; the counter goes up once per round.
    ++FValuesUpdateCounter;
    Completed = true;
    TakeCycleTime();
}

void TTargetKavroAccess::RefreshData(bool& Completed) {
    TSmartLockGuard board(FThreadTargetKavro->BoardLock());
    try {
        TTargetKavro* target = FThreadTargetKavro->TargetKavro();
        // While the board is not connected, each pass runs this branch.
        if (target->ConnectionState() != cncs_Connected) {
            {
                TSmartLockGuard m(FKavroModeLock);
                // With the timer reset, the mode is read on the first connected pass instead of
                // waiting out the period.
                FKavroModeUpdateTimer = 0;
                FKavroMode = 255;
            }
            TSmartLockGuard d(FDataLock);
            // The counter goes up on every pass while not connected, so readers of the counter
            // still see change.
            ++FValuesUpdateCounter;
            for (auto& e : FSymbolsInfoList)
                e->State = svstNotEvaluatedYet;
            // Every value is forgotten: the next round starts from the first, so that a
            // completed round has read them all again.
            FPhaseIndex = 0;
            TakeCycleTime();
            return;
        }
        if (FPhaseIndex == 0) {
            // Step 0 always moves on to step 1, also when the mode is not due yet.
            FPhaseIndex = 1;
            const int64_t now = MonotonicMilliseconds();
            const uint32_t period = FKavroModeUpdateTime;
            // A period of 0 reads the mode every round. With a period of 500 and a read at 1000,
            // the timer is 1500, so a step 0 at 1200 makes no exchange.
            if (period > 0 && now <= FKavroModeUpdateTimer)
                return;
            FKavroModeUpdateTimer = now + period;
            const uint8_t mode = uint8_t(target->GetKavroMode() & 0xFF);
            {
                TSmartLockGuard m(FKavroModeLock);
                FKavroMode = mode;
            }
            // An unknown mode of 255 triggers a connection check.
            if (mode == 255)
                target->ConnectionCheck();
            return;
        }
        {
            TSmartLockGuard d(FDataLock);
            // The list may have shrunk since the last pass, or it may be empty. With an empty
            // list, rounds alternate a mode pass and this end-of-round pass.
            if (size_t(FPhaseIndex) > FSymbolsInfoList.size()) {
                EndCycle(Completed);
                FPhaseIndex = 0;
            } else {
                // The read works on a copy, so screens are not held on the data lock during the
                // exchange.
                FRefreshDataInfo->Assign(*FSymbolsInfoList[size_t(FPhaseIndex - 1)]);
            }
            // Cleared at copy time, so only changes made during this read are caught below.
            FSymbolsInfoListChanged = false;
        }
        TSymbolInfo& w = *FRefreshDataInfo;
        // Entries in svstSymbolNotAvailable are neither read nor written back.
        if (FPhaseIndex != 0 && w.State != svstSymbolNotAvailable) {
            int r = 1;
            bool read = true;
            switch (w.SymbolType) {
            case jsyt_Array:
                r = target->GetValue(jsyt_Array, w.Data, {w.SymbolName, w.Index});
                break;
            case jsyt_ArrayRange:
                r = target->GetValues(jsyt_ArrayRange, w.Data, {w.SymbolName, w.Index, w.Elements});
                break;
            case jsyt_Simple:
                r = target->GetValue(jsyt_Simple, w.Data, {w.SymbolName});
                break;
            default:
                // Other types, such as jsyt_Device, are not read, and their state stays as it was.
                read = false;
                break;
            }
            if (read) {
                w.State = r == 0 ? svstOk : svstError;
                // A failed read clears the value, so stale data is never served as current.
                if (r != 0)
                    w.Data.Init();
            }
        }
        TSmartLockGuard d(FDataLock);
        if (FPhaseIndex != 0) {
            // A list changed during the read would put the value at a shifted place.
            if (w.State != svstSymbolNotAvailable && !FSymbolsInfoListChanged &&
                size_t(FPhaseIndex) <= FSymbolsInfoList.size())
                FSymbolsInfoList[size_t(FPhaseIndex - 1)]->Assign(w);
            ++FPhaseIndex;
            // With 3 symbols, a round takes 4 passes: the mode step, then steps 1, 2 and 3. After
            // step 3 the index becomes 4, which is more than 3, so the round ends and the index
            // goes back to 0.
            if (size_t(FPhaseIndex) > FSymbolsInfoList.size()) {
                EndCycle(Completed);
                FPhaseIndex = 0;
            }
        }
    } catch (...) {
        // FPhaseIndex may be left unchanged here, and the next pass then repeats the same step.
        qCWarning(lcLink).noquote() << "TTargetKavroAccess::RefreshData:" << CurrentExceptionText();
    }
}
