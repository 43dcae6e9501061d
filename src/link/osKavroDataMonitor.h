#pragma once
// The program's image of the board's monitor interface: four input blocks copied
// from the polling cache, an output area written back in changed spans, and the
// program name and duration sent apart. Every getter decodes its field from one
// layout table, so a wrong bit position is wrong in exactly one place.

#include "osISimulatorPlayback.h"
#include "osKavroDataMonitorReadings.h"
#include "osSettingsTypes.h"
#include "osSmartXTQManager.h"
#include "osSysUtils.h"
#include "osTargetKavroAccess.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>

enum TProcessMemoryState { pmstUndefined, pmstUpdated };

// What the monitor needs from its owner (the manager, or a test).
class IKavroDataMonitorHost {
public:
    virtual TConnectionState MonitorConnectionState() const = 0;
    virtual TTargetKavroAccess* MonitorTargetKavroAccess() const = 0;
    virtual bool MonitorIsAxisEnabled(int Index) const = 0;
    // The disconnected fallback position of an axis, millimetres.
    virtual double MonitorDisconnectedPosition(int Index) const = 0;
    virtual int MonitorAuxParametersCount() const = 0;
    // Ends block waits early (shut-down).
    virtual bool MonitorTerminationRequested() const { return false; }

protected:
    ~IKavroDataMonitorHost() = default;
};

class TKavroDataMonitor {
public:
    static constexpr int BlockWords = 49;
    static constexpr int OutputWords = 29;
    // How long a waiting block copy may take at most, on the program's clock.
    static constexpr int64_t UpdateDeadlineMs = 3000;

    // Host may be null: the monitor then behaves as disconnected.
    explicit TKavroDataMonitor(IKavroDataMonitorHost* Host);
    ~TKavroDataMonitor();
    TKavroDataMonitor(const TKavroDataMonitor&) = delete;
    TKavroDataMonitor& operator=(const TKavroDataMonitor&) = delete;

    static QString BlockSymbol(TMonitorBlock Block);
    static const TMonitorFieldLayout& Layout(int Field);

    bool EnabledBlock(TMonitorBlock Block) const { return FEnabled[Block]; }
    void SetEnabledBlock(TMonitorBlock Block, bool Value);
    bool EnabledBlockA() const { return FEnabled[mbA]; }
    void SetEnabledBlockA(bool Value) { SetEnabledBlock(mbA, Value); }
    bool EnabledBlockB() const { return FEnabled[mbB]; }
    void SetEnabledBlockB(bool Value) { SetEnabledBlock(mbB, Value); }
    bool EnabledBlockC() const { return FEnabled[mbC]; }
    void SetEnabledBlockC(bool Value) { SetEnabledBlock(mbC, Value); }
    bool EnabledBlockD() const { return FEnabled[mbD]; }
    void SetEnabledBlockD(bool Value) { SetEnabledBlock(mbD, Value); }

    TSymbolValueState UpdateBlock(TMonitorBlock Block, uint32_t WaitForUpdateTimes);
    TSymbolValueState UpdateBlockA(uint32_t WaitForUpdateTimes) {
        return UpdateBlock(mbA, WaitForUpdateTimes);
    }
    TSymbolValueState UpdateBlockB(uint32_t WaitForUpdateTimes) {
        return UpdateBlock(mbB, WaitForUpdateTimes);
    }
    TSymbolValueState UpdateBlockC(uint32_t WaitForUpdateTimes) {
        return UpdateBlock(mbC, WaitForUpdateTimes);
    }
    TSymbolValueState UpdateBlockD(uint32_t WaitForUpdateTimes) {
        return UpdateBlock(mbD, WaitForUpdateTimes);
    }
    TSymbolValueState ValueStateBlock(TMonitorBlock Block) const { return FValueState[Block]; }
    TSymbolValueState ValueStateBlockA() const { return FValueState[mbA]; }
    TSymbolValueState ValueStateBlockB() const { return FValueState[mbB]; }
    TSymbolValueState ValueStateBlockC() const { return FValueState[mbC]; }
    TSymbolValueState ValueStateBlockD() const { return FValueState[mbD]; }
    bool HasValueBlock(TMonitorBlock Block) const;
    bool HasValueBlockA() const { return HasValueBlock(mbA); }
    bool HasValueBlockB() const { return HasValueBlock(mbB); }
    bool HasValueBlockC() const { return HasValueBlock(mbC); }
    bool HasValueBlockD() const { return HasValueBlock(mbD); }

    // Reading the state may stop the simulator: a board that starts to move ends a
    // running or paused playback.
    TStateMachine StateMachine() const;

    // The simulator whose playback the state and the S-guarded fields follow (null:
    // none). Install and remove it on the main thread while no other thread reads.
    void SetSimulatorPlayback(ISimulatorPlayback* Playback) { FSimulatorPlayback = Playback; }
    ISimulatorPlayback* SimulatorPlayback() const { return FSimulatorPlayback.load(); }

    // Input getters, generated from the layout table.
#define ZC_MONITOR_DECLARE_GETTER(Name, Type, Block, Word, First, Count, Guard, Indices)                     \
    Type Name(int Index = 0) const;
    ZC_MONITOR_INPUT_FIELDS(ZC_MONITOR_DECLARE_GETTER)
#undef ZC_MONITOR_DECLARE_GETTER

    // Input getters with their own rules.
    int32_t JointPosition(int Index) const;
    int32_t TCPPosition(int Index) const;
    int32_t TargetTCP(int Index) const;
    bool ParametersUpdateAllowed() const;
    bool AuxOutput(int Index) const;
    int32_t CustomValueRef(int Index) const;
    bool IsCompensationActive() const;
    int GetSpindleRotation() const;
    QString CncHardwareVersion() const;
    QString CncFirmwareOSChecksum() const;
    QString CncFirmwareOSName() const;
    // Every input getter's answer now, and the output area, in one record (main thread:
    // reading the state may stop the simulator, as StateMachine does).
    TKavroDataMonitorReadings Readings() const;

    // Output area.
    void MonitorILock() {
        FMonitorILock.Enter();
    }
    void MonitorIUnLock() {
        FMonitorILock.Leave();
    }
#define ZC_MONITOR_DECLARE_OUTPUT(Name, Type, Word, First, Count)                                            \
    Type Name() const;                                                                                       \
    void Set##Name(Type Value);
    ZC_MONITOR_OUTPUT_FIELDS(ZC_MONITOR_DECLARE_OUTPUT)
#undef ZC_MONITOR_DECLARE_OUTPUT
    TJogSpaceStopMode JogSpaceStopMode() const;
    void SetJogSpaceStopMode(TJogSpaceStopMode Value);
    bool JogMovementBw(int Index) const;
    void SetJogMovementBw(int Index, bool Value);
    bool JogMovementFw(int Index) const;
    void SetJogMovementFw(int Index, bool Value);
    int32_t CustomValue(int Index) const;
    void SetCustomValue(int Index, int32_t Value);
    // Word 9 as a whole; only bits 0 to 12 carry features.
    void SetControlSoftwareAvailableFeaturesBits(uint32_t Bits);
    // The hand panel's record packed into words 22 to 28; read back, its serial
    // number is empty.
    TSmartXTQInputData EV715Data() const;
    void SetEV715Data(const TSmartXTQInputData& Value);
    // The hand panel's seven packed words (22 to 28).
    std::array<int32_t, 7> EV715Words() const;
    void SetEV715Words(const std::array<int32_t, 7>& Words);
    // A copy of the output area as the setters left it.
    JZW_LONG_DynArray MonitorIWords() const;

    QString ProgramName() const;
    void SetProgramName(const QString& Value);
    int32_t ProgramDuration() const;
    void SetProgramDuration(int32_t Value);

    // The write-back, on the polling thread after each completed round while
    // connected. Never call it while holding the board lock.
    bool EvaluateProcessMemory(TTargetKavroAccess& TargetKavroAccess);
    // After every pass while not connected: the next write-back sends everything.
    // Takes no lock, so the polling thread may call it while it holds the board lock.
    void ResetProcessMemoryState();
    // For the refresh-done handler after a completed round while connected: raises
    // KeepAlive by one when 500 ms of the program's clock have passed since the last
    // rise (or none happened yet); answers whether it rose.
    bool KeepAliveTick();
    static constexpr int64_t KeepAliveIntervalMs = 500;
    TProcessMemoryState ProcessMemoryState() const;

    // The bytes sent for a program name.
    static JZW_BYTE_DynArray ProgramNameBytes(const QString& Name);

    // The raw decode of one field of the last copy, without any guard.
    int32_t DecodeField(int Field, int Index) const;

    // Whether a block wait of Times polling rounds begun at update counter Start is
    // over at Current; the counter wraps at 2^32.
    static bool UpdateCountReached(uint32_t Start, uint32_t Times, uint32_t Current);

private:
    int32_t GuardedField(int Field, int Index) const;
    TConnectionState HostConnectionState() const;
    bool AxisEnabled(int Index) const;
    bool SimulatorPlaying() const;
    // The S-guarded field's value in the simulator's current sample.
    int32_t SimulatorField(int Field, int Index) const;
    int32_t OutputBits(int Word, int First, int Count) const;
    void SetOutputBits(int Word, int First, int Count, uint32_t Value);
    void WakeLink() const;
    // Under the output-area lock: applies a reset asked for since the last write-back.
    void TakePendingReset();

    IKavroDataMonitorHost* FHost;
    std::atomic<ISimulatorPlayback*> FSimulatorPlayback{nullptr};
    std::array<bool, 4> FEnabled{};
    mutable TSmartCriticalSection FMonitorILock;
    JZW_LONG_DynArray FMonitorIProcMemI;
    JZW_LONG_DynArray FMonitorIProcMemO;
    TProcessMemoryState FMonitorIProcMemState = pmstUndefined;
    std::atomic<bool> FResetPending{false};
    int32_t FProgramDuration = 0;
    bool FProgramDurationChanged = false;
    QString FProgramName;
    bool FProgramNameChanged = false;
    bool FKeepAliveRisen = false;
    int64_t FKeepAliveLast = 0;
    std::array<JZW_LONG_DynArray, 4> FValueBlock;
    std::array<TSymbolValueState, 4> FValueState{svstNotEvaluatedYet, svstNotEvaluatedYet,
                                                 svstNotEvaluatedYet, svstNotEvaluatedYet};
};
