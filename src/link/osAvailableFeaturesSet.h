#pragma once
// The set of what the operator may use right now, and what its rules read: plain values
// the machine cycle's record carries to every screen. The rules that make the set are the
// manager's (osAvailableFeatures.h).

#include "osCNCTypes.h"
#include "osKavroDataMonitorReadings.h"
#include "osMachineControlTypes.h"

#include <array>
#include <cstdint>
#include <initializer_list>

// The members in their stored order (member n is bit n % 8 of byte n / 8).
enum TCNCAvailableFeature : uint8_t {
    cncf_AvailableHoming,
    cncf_AvailableHomingA,
    cncf_AvailableHomingB,
    cncf_AvailableHomingC,
    cncf_AvailableHomingX,
    cncf_AvailableHomingY,
    cncf_AvailableHomingZ,
    cncf_AxesEnabled,
    cncf_AxesEnabledA,
    cncf_AxesEnabledB,
    cncf_AxesEnabledC,
    cncf_AxesEnabledX,
    cncf_AxesEnabledY,
    cncf_AxesEnabledZ,
    cncf_CNCParameters,
    cncf_DefineToolInSpindle,
    cncf_ExecuteHoming,
    cncf_ExecuteHomingA,
    cncf_ExecuteHomingB,
    cncf_ExecuteHomingC,
    cncf_ExecuteHomingX,
    cncf_ExecuteHomingY,
    cncf_ExecuteHomingZ,
    cncf_ExecuteJog,
    cncf_ExecuteJogA,
    cncf_ExecuteJogB,
    cncf_ExecuteJogC,
    cncf_ExecuteJogX,
    cncf_ExecuteJogY,
    cncf_ExecuteJogZ,
    cncf_ExecuteMacro,
    cncf_ExecuteMDI,
    cncf_OverrideFastEnabled,
    cncf_OverrideFastLocked,
    cncf_OverrideFeedCustom1Enabled,
    cncf_OverrideFeedCustom1Locked,
    cncf_OverrideFeedCustom2Enabled,
    cncf_OverrideFeedCustom2Locked,
    cncf_OverrideFeedEnabled,
    cncf_OverrideFeedLocked,
    cncf_OverrideJogEnabled,
    cncf_OverrideJogLocked,
    cncf_OverridePlasmaPowerEnabled,
    cncf_OverridePlasmaPowerLocked,
    cncf_OverridePlasmaVoltageEnabled,
    cncf_OverridePlasmaVoltageLocked,
    cncf_OverrideSpindleEnabled,
    cncf_OverrideSpindleLocked,
    cncf_ProgramAnalysis,
    cncf_ProgramAnalysisAbort,
    cncf_ProgramContinue,
    cncf_ProgramModification,
    cncf_ProgramPause,
    cncf_ProgramResume,
    cncf_ProgramResumeFromLine,
    cncf_ProgramResumeFromPoint,
    cncf_ProgramStart,
    cncf_ProgramStartFromLine,
    cncf_ProgramStartFromPoint,
    cncf_ProgramStop,
    cncf_ScanPlanarityWithLaser,
    cncf_ScanPlanarityWithProbe,
    cncf_ScanSurfaceWithLaser,
    cncf_ScanSurfaceWithProbe,
    cncf_SetProgramPosition,
    cncf_SetProgramPositionA,
    cncf_SetProgramPositionB,
    cncf_SetProgramPositionC,
    cncf_SetProgramPositionX,
    cncf_SetProgramPositionY,
    cncf_SetProgramPositionZ,
    cncf_SimulatorAvailable,
    cncf_SimulatorEnabled,
    cncf_SimulatorPause,
    cncf_SimulatorStart,
    cncf_SimulatorStop,
};
inline constexpr int CNCAvailableFeatureCount = cncf_SimulatorStop + 1;

// The set as the screens, the API and the board see it: 10 bytes.
class TCNCAvailableFeatures {
public:
    static constexpr int ByteCount = 10;
    using TBytes = std::array<uint8_t, ByteCount>;

    TCNCAvailableFeatures() = default;
    TCNCAvailableFeatures(std::initializer_list<TCNCAvailableFeature> Members) {
        for (TCNCAvailableFeature m : Members)
            Include(m);
    }

    void Include(TCNCAvailableFeature Member) { FBytes[Member / 8] |= uint8_t(1u << (Member % 8)); }
    void Exclude(TCNCAvailableFeature Member) { FBytes[Member / 8] &= uint8_t(~(1u << (Member % 8))); }
    bool Contains(TCNCAvailableFeature Member) const { return (FBytes[Member / 8] >> (Member % 8)) & 1; }
    bool Empty() const { return FBytes == TBytes{}; }
    void Clear() { FBytes = TBytes{}; }
    const TBytes& Bytes() const { return FBytes; }

    bool operator==(const TCNCAvailableFeatures& Other) const = default;

private:
    TBytes FBytes{};
};

// Everything the rules read, taken once per computation. Axis masks have bit 0 X to
// bit 5 C.
struct TAvailableFeaturesInputs {
    int AxesEnabled = 0;
    int AxesHomingAvailable = 0;
    int AxesHomingEnabled = 0;
    int AxesJogEnabled = 0;
    TStateMachine State = smDisconnected;
    TUserControlMode UserControlMode = ucmdMachine;
    bool Compiling = false;
    bool ProjectFileLoadingOrSaving = false;
    // A job start was written and the monitor has not shown the board after it yet.
    bool JobStarting = false;
    bool EditorEmpty = true;
    // Board: block A.
    bool StartAllowed = false;
    int JobExecutionState = 0;
    int JogStatus = 0;
    bool FastOverrideIsEnabled = false;
    bool FeedOverrideIsEnabled = false;
    bool SpindleOverrideIsEnabled = false;
    // Board: block B valid with bit 8 of feature information 1 (laser scanning).
    bool LaserScanOffered = false;
    // Board settings.
    int32_t ToolChangeType = 0;
    int32_t FastOverrideControlMode = 0;
    int32_t FeedOverrideControlMode = 0;
    int32_t PlasmaPowerOverrideControlMode = 0;
    int32_t PlasmaVoltageOverrideControlMode = 0;
    int32_t SpindleOverrideControlMode = 0;
    int32_t XFwOverrideControlMode = 0;
    int32_t XBwOverrideControlMode = 0;
    // Project manager.
    TCompileRuntimeState CompileRuntimeState = crtsInit;
    int StartResumePointCount = 0;
    bool CanContinue = false;
    bool CanResume = false;
};
