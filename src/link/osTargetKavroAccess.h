#pragma once
// The program's access point to the board for the whole run: owns the polling
// thread (and through it the connection object and the board lock), keeps a cache
// of subscribed symbol values that screens read without touching the board, and
// offers direct reads and writes with retries under the board lock.
//
// Lock order: board lock -> data lock, board lock -> mode lock. The data and mode
// locks are never held while the board lock is taken.

#include "osThreadTargetKavro.h"

#include <memory>
#include <vector>

enum TSymbolValueState {
    svstOk,
    svstOkSame,
    svstError,
    svstNotEvaluatedYet,
    svstValueNotAvailable,
    svstSymbolNotAvailable,
    svstSymbolNotAddedInList,
    svstInternalConversionError
};

inline bool IsValidSymbolValueState(TSymbolValueState State) {
    return State == svstOk || State == svstOkSame;
}

struct TSymbolInfo {
    QString Symbol;
    TSymbolType SymbolType = jsyt_Simple;
    QString SymbolName;
    int32_t Index = 0;
    int32_t Elements = 0;
    TJzwVariant Data;
    TSymbolValueState State = svstNotEvaluatedYet;

    void Assign(const TSymbolInfo& Source) { *this = Source; }
    void InitArray(const QString& ASymbol, const QString& ASymbolName, int32_t AIndex);
    void InitArrayRange(const QString& ASymbol, const QString& ASymbolName, int32_t AIndex,
                        int32_t AElements);
    void InitDevice(const QString& ASymbol, const QString& ASymbolName);
    void InitSimple(const QString& ASymbol, const QString& ASymbolName);
};
using PSymbolInfo = TSymbolInfo*;

class TBoardLockGuard;

class TTargetKavroAccess {
public:
    TTargetKavroAccess();
    ~TTargetKavroAccess();
    TTargetKavroAccess(const TTargetKavroAccess&) = delete;
    TTargetKavroAccess& operator=(const TTargetKavroAccess&) = delete;

    // What shut-down does before freeing the access: polling off, the refresh-done
    // handler removed, the connection's handlers cleared and the board disconnected
    // under the board lock. Call it without holding the board lock.
    void Detach();

    void DataLock() { FDataLock.Enter(); }
    void DataUnlock() { FDataLock.Leave(); }
    TThreadTargetKavro* Thread() const { return FThreadTargetKavro.get(); }

    int AddSymbol(const QString& Symbol);
    void RemoveSymbol(const QString& Symbol);
    void RemoveSymbols();
    TSymbolValueState GetSymbolData(const QString& Symbol, TJzwVariant& Data);
    TSymbolValueState GetSymbolValue(const QString& Symbol, bool& Value);
    TSymbolValueState GetSymbolValue(const QString& Symbol, int8_t& Value);
    TSymbolValueState GetSymbolValue(const QString& Symbol, int16_t& Value);
    TSymbolValueState GetSymbolValue(const QString& Symbol, int32_t& Value);
    TSymbolValueState GetSymbolValues(const QString& Symbol, JZW_BYTE_DynArray& Values);
    TSymbolValueState GetSymbolValues(const QString& Symbol, JZW_DOUBLE_DynArray& Values);
    TSymbolValueState GetSymbolValues(const QString& Symbol, JZW_WORD_DynArray& Values);
    TSymbolValueState GetSymbolValues(const QString& Symbol, JZW_LONG_DynArray& Values);
    std::unique_ptr<TSymbolInfo> GetSymbolInfo(const QString& Symbol);
    std::unique_ptr<TSymbolInfo> GetSymbolInfo(int Index);
    int SymbolCount();

    bool ReadValue(int8_t& Value, const QString& Symbol, int Retries);
    bool ReadValue(double& Value, const QString& Symbol, int Retries);
    bool ReadValue(int32_t& Value, const QString& Symbol, int Retries);
    bool ReadValues(JZW_BYTE_DynArray& Values, const TSymbolArgs& Args, int Retries);
    bool ReadValues(JZW_DOUBLE_DynArray& Values, const TSymbolArgs& Args, int Retries);
    bool ReadValues(JZW_LONG_DynArray& Values, const TSymbolArgs& Args, int Retries);
    bool WriteValue(int32_t Value, const QString& Symbol, int Retries);
    bool WriteValues(const JZW_BYTE_DynArray& Values, const TSymbolArgs& Args, int Retries);
    bool WriteValues(const JZW_DOUBLE_DynArray& Values, const TSymbolArgs& Args, int Retries);
    bool WriteValues(const JZW_LONG_DynArray& Values, const TSymbolArgs& Args, int Retries);

    // Forwarded to the thread. ConnectionState does not take the board lock.
    TConnectionState ConnectionState();
    bool KeepAliveEnabled() { return FThreadTargetKavro->KeepAliveEnabled(); }
    void SetKeepAliveEnabled(bool Value) { FThreadTargetKavro->SetKeepAliveEnabled(Value); }
    QString KeepAliveSymbol() { return FThreadTargetKavro->KeepAliveSymbol(); }
    void SetKeepAliveSymbol(const QString& Value) { FThreadTargetKavro->SetKeepAliveSymbol(Value); }
    uint32_t KeepAliveTime() { return FThreadTargetKavro->KeepAliveTime(); }
    void SetKeepAliveTime(uint32_t Value) { FThreadTargetKavro->SetKeepAliveTime(Value); }
    bool RefreshDataEnabled() const { return FThreadTargetKavro->RefreshDataEnabled(); }
    void SetRefreshDataEnabled(bool Value) { FThreadTargetKavro->SetRefreshDataEnabled(Value); }
    int ThreadSlotTime() const { return FThreadTargetKavro->ThreadSlotTime(); }
    void SetThreadSlotTime(int Value) { FThreadTargetKavro->SetThreadSlotTime(Value); }
    // The link's rest (see the thread). Every exchange of another thread wakes it.
    int RestTime() const { return FThreadTargetKavro->RestTime(); }
    void SetRestTime(int Value) { FThreadTargetKavro->SetRestTime(Value); }
    void RestAfterThisRound() { FThreadTargetKavro->RestAfterThisRound(); }
    void BackToBackNextRound() { FThreadTargetKavro->BackToBackNextRound(); }
    void Wake() { FThreadTargetKavro->Wake(); }
    // Installed and removed under the handler lock (never while holding the board
    // lock): once a removal returns, no call of the old handler is running.
    void SetOnRefreshDataDone(TRefreshDataDoneEvent Handler);
    uint32_t KavroModeUpdateTime() const { return FKavroModeUpdateTime; }
    void SetKavroModeUpdateTime(uint32_t Value) { FKavroModeUpdateTime = Value; }
    // The controller mode of the last read; 255 while unknown.
    uint8_t KavroMode();
    uint32_t ValuesUpdateCounter();
    int ValuesUpdateTime();

private:
    // Only TBoardLockGuard takes and gives back the board lock.
    friend class TBoardLockGuard;
    TTargetKavro* Lock() { return FThreadTargetKavro->Lock(); }
    void Unlock() { FThreadTargetKavro->Unlock(); }

    void RefreshData(bool& Completed);
    void EndCycle(bool& Completed);
    void TakeCycleTime();
    int FindSymbol(const QString& Symbol) const;
    template <class T> TSymbolValueState GetScalar(const QString& Symbol, T& Value);
    template <class T> TSymbolValueState GetArray(const QString& Symbol, T& Values);
    template <class F> bool Tries(int Retries, F&& Attempt);

    TSmartCriticalSection FDataLock;
    int64_t FElapsedTime = 0;
    TRefreshDataDoneEvent FOnRefreshDataDone; // guarded by the thread's handler lock
    int FPhaseIndex = 0;
    uint8_t FKavroMode = 255;
    TSmartCriticalSection FKavroModeLock;
    std::atomic<uint32_t> FKavroModeUpdateTime{0};
    int64_t FKavroModeUpdateTimer = 0;
    std::unique_ptr<TSymbolInfo> FRefreshDataInfo;
    std::vector<std::unique_ptr<TSymbolInfo>> FSymbolsInfoList;
    bool FSymbolsInfoListChanged = false;
    std::unique_ptr<TThreadTargetKavro> FThreadTargetKavro;
    uint32_t FValuesUpdateCounter = 0;
    int FValuesUpdateTime = 0;
};

// The board lock for one exchange with the board: taken on construction, given back
// however the scope ends, and the only way to reach the locked connection. Never wait
// for the main thread while holding it (Release() hands it back for such a wait).
class [[nodiscard]] TBoardLockGuard {
public:
    explicit TBoardLockGuard(TTargetKavroAccess& Access) : FAccess(Access), FTarget(Access.Lock()) {}
    ~TBoardLockGuard() {
        if (FHeld)
            FAccess.Unlock();
    }
    TBoardLockGuard(const TBoardLockGuard&) = delete;
    TBoardLockGuard& operator=(const TBoardLockGuard&) = delete;

    TTargetKavro& Target() const { return *FTarget; }
    explicit operator bool() const { return FTarget != nullptr; }
    TTargetKavro* operator->() const { return FTarget; }
    TTargetKavro& operator*() const { return *FTarget; }

    // Leaves the lock for the life of the answered object and takes it again at its end,
    // also when an exception passes.
    class [[nodiscard]] TReleased {
    public:
        explicit TReleased(TBoardLockGuard& Guard) : FGuard(Guard) {
            FGuard.FAccess.Unlock();
            FGuard.FHeld = false;
        }
        ~TReleased() {
            FGuard.FAccess.Lock();
            FGuard.FHeld = true;
        }
        TReleased(const TReleased&) = delete;
        TReleased& operator=(const TReleased&) = delete;

    private:
        TBoardLockGuard& FGuard;
    };
    TReleased Release() { return TReleased(*this); }

private:
    TTargetKavroAccess& FAccess;
    TTargetKavro* FTarget;
    bool FHeld = true;
};
