#pragma once
// One connection to one control board as the program sees it: connect and
// disconnect, the board's identity, its symbol table (cache file or upload) and
// typed symbol reads and writes with retries, the last error with a translated
// message, and a connection state reported through an event. No lock of its own:
// the run's object is used only under the board lock of the polling thread.

#include "osCNCTypes.h"
#include "osKavroPC.h"

#include <atomic>
#include <functional>
#include <memory>
#include <QString>
#include <variant>
#include <vector>

enum TConnectionPhase { cncp_Information, cncp_Warning, cncp_Error };
// The shape of a symbol access.
enum TSymbolType { jsyt_Array, jsyt_ArrayRange, jsyt_Device, jsyt_Simple };

class TTargetKavro;
using TConnectionStateChangeEvent = std::function<void(TTargetKavro* Sender, TConnectionState State)>;
using TConnectionPhaseLogEvent =
    std::function<void(TTargetKavro* Sender, TConnectionPhase Phase, const QString& Text)>;
using TCheckSymbolsEvent = std::function<void(TTargetKavro* Sender, bool& Valid)>;

struct TApplicationInfo {
    int32_t KavroCPUID = 0;
    int32_t HardwareID = 0;
    QString ProjectID;
    int32_t Version = 0;
    int32_t Release = 0;
    int32_t InterfaceLevel = 0;
    QString Options;
    int32_t SerialNumber = 0;

    void Init() { *this = TApplicationInfo(); }
    void Assign(const TApplicationInfo& Source) { *this = Source; }
};

// One argument of a symbol access: a name, or a 32-bit (or, for a count, 64-bit) number.
using TSymbolArg = std::variant<QString, int32_t, int64_t>;
using TSymbolArgs = std::vector<TSymbolArg>;

class TTargetKavro {
public:
    TTargetKavro();
    ~TTargetKavro();
    TTargetKavro(const TTargetKavro&) = delete;
    TTargetKavro& operator=(const TTargetKavro&) = delete;

    void Connect();
    void Disconnect();
    int ConnectionCheck();
    void UpdateApplicationInfo();
    // The status answer's mode byte, or -1; changes neither error nor state.
    int GetKavroMode();
    int ExecuteCommand(const QString& Command, const QString& Arguments);
    int ExtractInfoFromSymbol(const QString& Symbol, TJzwSymbolInfo& Info) const;
    int ExtractSymbolsFromReference(const QString& Reference, TJzwReferenceSymbols& Symbols) const;
    int LoadSymbols(const QString& FileName, bool TryLoadFromTarget);

    int GetValue(TSymbolType SymbolType, TJzwVariant& Value, const TSymbolArgs& Args);
    int SetValue(TSymbolType SymbolType, const TJzwVariant& Value, const TSymbolArgs& Args);
    int GetValues(TSymbolType SymbolType, TJzwVariant& Values, const TSymbolArgs& Args);
    int SetValues(TSymbolType SymbolType, const TJzwVariant& Values, const TSymbolArgs& Args);

    // Typed forms; 121 when the read succeeded but the value does not convert.
    int GetValue(TSymbolType SymbolType, int8_t& Value, const TSymbolArgs& Args);
    int GetValue(TSymbolType SymbolType, double& Value, const TSymbolArgs& Args);
    int GetValue(TSymbolType SymbolType, bool& Value, const TSymbolArgs& Args);
    int GetValue(TSymbolType SymbolType, int32_t& Value, const TSymbolArgs& Args);
    int GetValue(TSymbolType SymbolType, float& Value, const TSymbolArgs& Args);
    int GetValue(TSymbolType SymbolType, int16_t& Value, const TSymbolArgs& Args);
    int GetValues(TSymbolType SymbolType, JZW_BYTE_DynArray& Values, const TSymbolArgs& Args);
    int GetValues(TSymbolType SymbolType, JZW_WORD_DynArray& Values, const TSymbolArgs& Args);
    int GetValues(TSymbolType SymbolType, JZW_LONG_DynArray& Values, const TSymbolArgs& Args);
    int GetValues(TSymbolType SymbolType, JZW_DOUBLE_DynArray& Values, const TSymbolArgs& Args);
    int SetValue(TSymbolType SymbolType, int8_t Value, const TSymbolArgs& Args);
    int SetValue(TSymbolType SymbolType, bool Value, const TSymbolArgs& Args);
    int SetValue(TSymbolType SymbolType, double Value, const TSymbolArgs& Args);
    int SetValue(TSymbolType SymbolType, int32_t Value, const TSymbolArgs& Args);
    int SetValue(TSymbolType SymbolType, float Value, const TSymbolArgs& Args);
    int SetValue(TSymbolType SymbolType, int16_t Value, const TSymbolArgs& Args);
    int SetValues(TSymbolType SymbolType, const JZW_BYTE_DynArray& Values, const TSymbolArgs& Args);
    int SetValues(TSymbolType SymbolType, const JZW_DOUBLE_DynArray& Values, const TSymbolArgs& Args);
    int SetValues(TSymbolType SymbolType, const JZW_LONG_DynArray& Values, const TSymbolArgs& Args);
    int SetValues(TSymbolType SymbolType, const JZW_WORD_DynArray& Values, const TSymbolArgs& Args);

    // The cache file of the connected board, or empty when there is none yet.
    QString GetSymbolsCacheFileName();

    const TApplicationInfo& ApplicationInfo() const { return FApplicationInfo; }
    int Attempts() const { return FAttempts; }
    void SetAttempts(int Value) {
        if (Value >= 1)
            FAttempts = Value;
    }
    const QString& CachePath() const { return FCachePath; }
    void SetCachePath(const QString& Value);
    bool Connected() const { return FConnected; }
    TConnectionState ConnectionState() const { return FConnectionState; }
    int ErrorCode() const { return FErrorCode; }
    const QString& ErrorMessage() const { return FErrorMessage; }
    TKavroPC* KavroPC() const { return FKavroPC.get(); }
    const QString& TargetDeviceName() const { return FTargetDeviceName; }
    void SetTargetDeviceName(const QString& Value) { FTargetDeviceName = Value; }
    uint32_t PCConfigChecksum() const { return FKavroPC->PrjCkConfig(); }
    uint32_t PCSymbolsChecksum() const { return FKavroPC->PrjCkSymbol(); }
    uint32_t KvrConfigChecksum() const { return FKavroPC->CpuCksConfiguration(); }
    uint32_t KvrSymbolsChecksum() const { return FKavroPC->CpuCksSymbol(); }

    TCheckSymbolsEvent OnCheckSymbols;
    TConnectionPhaseLogEvent OnConnectionPhaseLog;
    TConnectionStateChangeEvent OnConnectionStateChange;

private:
    void SetError(int Code);
    void SetConnectionState(TConnectionState State);
    void Log(TConnectionPhase Phase, const char* Text, const QString& Argument);
    void Log(TConnectionPhase Phase, const char* Text);
    bool IsOpen() const { return FConnectionState == cncs_Connected || FConnectionState == cncs_Error; }
    int Finish(int Result);
    int Retry(const std::function<int()>& Operation);
    void SaveSymbolsCacheFile();

    TApplicationInfo FApplicationInfo;
    int FAttempts = 3;
    QString FCachePath;
    bool FConnected = false;
    // Written under the board lock; read without it by waits that must not stall
    // behind a long exchange.
    std::atomic<TConnectionState> FConnectionState{cncs_Disconnected};
    int FErrorCode = 0;
    QString FErrorMessage;
    std::unique_ptr<TKavroPC> FKavroPC;
    QString FTargetDeviceName;
};
