/*
 * Declares TKavroPC, which owns the TCP device and the symbols manager and keeps the figures
 * parsed from the information answers. The getters return what RefreshIA, RefreshII and RefreshIS
 * stored, or their zero defaults before any refresh. Typed reads and writes send nothing unless
 * LookUp resolves the symbol.
 */
#pragma once
// The board's commands as typed operations: symbol reads and writes ("R", "W"), the
// information commands "IA", "II", "IS", reset and run, and the symbol upload "UA".
// No lock of its own: the owner serialises every call.

#include "osKavroSymbolsManager.h"
#include "osTCPBin01.h"

#include <memory>

// RefreshIS casts the board's error byte straight to this enum, so each constant's position is its
// code; bytes above kver_FlashError become kver_None.
enum TKavroError {
    kver_None,
    kver_BusError,
    kver_ChecksumError,
    kver_IndexOutOfBound,
    kver_ProgramOverRange,
    kver_StepOverRange,
    kver_DivisionByZero,
    kver_SyntaxError,
    kver_WatchDogError,
    kver_StackError,
    kver_FlashError
};

class TKavroPC {
public:
    TKavroPC();
    ~TKavroPC();
    TKavroPC(const TKavroPC&) = delete;
    TKavroPC& operator=(const TKavroPC&) = delete;

    // Thin forwards to the device; the return codes are the device's own.
    int16_t OpenConnection() { return FDevice->OpenConnection(); }
    int16_t CloseCom() { return FDevice->CloseConnection(); }
    int16_t CommCheck() { return FDevice->CheckConnection(); }
    int16_t SendString(const QString& Command, const QString& Arguments);
    // Text of the last answer the device received; the parsers skip its leading characters before
    // decoding.
    QString GetKvrAnsw() const { return FDevice->TargetAnswer(); }

    int16_t ReadSimple(const QString& Name, TJzwVariant& Data);
    int16_t ReadArray(const QString& Name, int32_t Index, TJzwVariant& Data);
    int16_t ReadArrayRng(const QString& Name, int32_t Index, int32_t Elements, TJzwVariant& Data);
    int16_t WriteSimple(const QString& Name, const TJzwVariant& Data);
    int16_t WriteArray(const QString& Name, int32_t Index, const TJzwVariant& Data);
    int16_t WriteArrayRng(const QString& Name, int32_t Index, int32_t Elements, const TJzwVariant& Data);
    // Not available on this board.
    int16_t ReadDevice(const QString& Device, const QString& Name, TJzwVariant& Data);
    int16_t WriteDevice(const QString& Device, const QString& Name, const TJzwVariant& Data);

    int16_t RefreshIA();
    int16_t RefreshII();
    int16_t RefreshIS();
    int16_t Reset();
    int16_t Run();
    int16_t LoadSymbolsFromTarget();
    int16_t LoadSymbolsFromFile(const QString& FileName);

    // How long Reset waits after "GZ" before reopening, and for how long it tries.
    void SetResetTimes(int WaitMs, int ReopenMs) {
        FResetWaitTime = WaitMs;
        FResetReopenTime = ReopenMs;
    }

    const QString& AppTitle() const { return FAppTitle; }
    uint32_t CpuCksCode() const { return FCpuCksCode; }
    uint32_t CpuCksConfiguration() const { return FCpuCksConfiguration; }
    uint32_t CpuCksSource() const { return FCpuCksSource; }
    uint32_t CpuCksSymbol() const { return FCpuCksSymbol; }
    int16_t ErrCode() const { return FErrCode; }
    const QString& ErrMsg() const { return FErrMsg; }
    uint16_t ISActiveTask() const { return FISActiveTask; }
    uint8_t ISFlagActiveTask() const { return FISFlagActiveTask; }
    TKavroError ISKvrErr() const { return FISKvrErr; }
    uint8_t ISKvrMode() const { return FISKvrMode; }
    uint32_t ISKvrTime() const { return FISKvrTime; }
    uint8_t ISKvrWarn() const { return FISKvrWarn; }
    uint16_t ISTasksTime() const { return FISTasksTime; }
    int8_t ISUsedCodeMem() const { return FISUsedCodeMem; }
    int8_t ISUsedDataMem() const { return FISUsedDataMem; }
    // -1 when the last "IS" answer was the 38-character form without this byte.
    int8_t ISUsedRetentiveDataMem() const { return FISUsedRetentiveDataMem; }
    int16_t PortState() const { return FPortState; }
    uint32_t PrjCkCode() const { return FPrjCkCode; }
    uint32_t PrjCkConfig() const { return FPrjCkConfig; }
    uint32_t PrjCkFile() const { return FPrjCkFile; }
    uint32_t PrjCkSymbol() const { return FPrjCkSymbol; }
    // Owned here; the pointers stay valid until this object is destroyed.
    TTCPBin01* Device() const { return FDevice.get(); }
    TKavroSymbolsManager* SymbolsManager() const { return FSymbolsManager.get(); }

private:
    // The manager's int result narrowed to int16_t; 0 means Info is filled.
    int16_t LookUp(const QString& Name, TJzwSymbolInfo& Info) const;

    QString FAppTitle;
    uint32_t FCpuCksCode = 0;
    uint32_t FCpuCksConfiguration = 0;
    uint32_t FCpuCksSource = 0;
    uint32_t FCpuCksSymbol = 0;
    int16_t FErrCode = 0;
    QString FErrMsg;
    uint16_t FISActiveTask = 0;
    uint8_t FISFlagActiveTask = 0;
    TKavroError FISKvrErr = kver_None;
    uint8_t FISKvrMode = 0;
    uint32_t FISKvrTime = 0;
    uint8_t FISKvrWarn = 0;
    uint16_t FISTasksTime = 0;
    int8_t FISUsedCodeMem = 0;
    int8_t FISUsedDataMem = 0;
    int8_t FISUsedRetentiveDataMem = 0;
    int16_t FPortState = 0;
    uint32_t FPrjCkCode = 0;
    uint32_t FPrjCkConfig = 0;
    uint32_t FPrjCkFile = 0;
    uint32_t FPrjCkSymbol = 0;
    std::unique_ptr<TTCPBin01> FDevice;
    std::unique_ptr<TKavroSymbolsManager> FSymbolsManager;
    // Reset can block for about FResetWaitTime plus FResetReopenTime (3.1 s + 10 s with these
    // defaults), plus the connect attempts.
    int FResetWaitTime = 3100;
    int FResetReopenTime = 10000;
};
