/*
 * Builds the set of operations the operator may use from one TAvailableFeaturesInputs snapshot,
 * applying numbered rules in a fixed order that only ever call Include, so no rule takes back what
 * an earlier one added. Per-axis groups go through IncludeAxes and AvailableFeatureAxes, which
 * translate between axis bits in X, Y, Z, A, B, C order and the A, B, C, X, Y, Z member order
 * following each group's first member. ControlSoftwareAvailableFeaturesBits packs 13 chosen
 * members into one word, and CNCAvailableFeatureName indexes kFeatureNames by member. StateIsInRun
 * also feeds rule 10 and the job rules.
 */
#include "osAvailableFeatures.h"

namespace {

// clang-format off
const char* const kFeatureNames[CNCAvailableFeatureCount] = {
    "cncf_AvailableHoming",
    "cncf_AvailableHomingA",
    "cncf_AvailableHomingB",
    "cncf_AvailableHomingC",
    "cncf_AvailableHomingX",
    "cncf_AvailableHomingY",
    "cncf_AvailableHomingZ",
    "cncf_AxesEnabled",
    "cncf_AxesEnabledA",
    "cncf_AxesEnabledB",
    "cncf_AxesEnabledC",
    "cncf_AxesEnabledX",
    "cncf_AxesEnabledY",
    "cncf_AxesEnabledZ",
    "cncf_CNCParameters",
    "cncf_DefineToolInSpindle",
    "cncf_ExecuteHoming",
    "cncf_ExecuteHomingA",
    "cncf_ExecuteHomingB",
    "cncf_ExecuteHomingC",
    "cncf_ExecuteHomingX",
    "cncf_ExecuteHomingY",
    "cncf_ExecuteHomingZ",
    "cncf_ExecuteJog",
    "cncf_ExecuteJogA",
    "cncf_ExecuteJogB",
    "cncf_ExecuteJogC",
    "cncf_ExecuteJogX",
    "cncf_ExecuteJogY",
    "cncf_ExecuteJogZ",
    "cncf_ExecuteMacro",
    "cncf_ExecuteMDI",
    "cncf_OverrideFastEnabled",
    "cncf_OverrideFastLocked",
    "cncf_OverrideFeedCustom1Enabled",
    "cncf_OverrideFeedCustom1Locked",
    "cncf_OverrideFeedCustom2Enabled",
    "cncf_OverrideFeedCustom2Locked",
    "cncf_OverrideFeedEnabled",
    "cncf_OverrideFeedLocked",
    "cncf_OverrideJogEnabled",
    "cncf_OverrideJogLocked",
    "cncf_OverridePlasmaPowerEnabled",
    "cncf_OverridePlasmaPowerLocked",
    "cncf_OverridePlasmaVoltageEnabled",
    "cncf_OverridePlasmaVoltageLocked",
    "cncf_OverrideSpindleEnabled",
    "cncf_OverrideSpindleLocked",
    "cncf_ProgramAnalysis",
    "cncf_ProgramAnalysisAbort",
    "cncf_ProgramContinue",
    "cncf_ProgramModification",
    "cncf_ProgramPause",
    "cncf_ProgramResume",
    "cncf_ProgramResumeFromLine",
    "cncf_ProgramResumeFromPoint",
    "cncf_ProgramStart",
    "cncf_ProgramStartFromLine",
    "cncf_ProgramStartFromPoint",
    "cncf_ProgramStop",
    "cncf_ScanPlanarityWithLaser",
    "cncf_ScanPlanarityWithProbe",
    "cncf_ScanSurfaceWithLaser",
    "cncf_ScanSurfaceWithProbe",
    "cncf_SetProgramPosition",
    "cncf_SetProgramPositionA",
    "cncf_SetProgramPositionB",
    "cncf_SetProgramPositionC",
    "cncf_SetProgramPositionX",
    "cncf_SetProgramPositionY",
    "cncf_SetProgramPositionZ",
    "cncf_SimulatorAvailable",
    "cncf_SimulatorEnabled",
    "cncf_SimulatorPause",
    "cncf_SimulatorStart",
    "cncf_SimulatorStop",
};
// clang-format on

// The six per-axis members follow their group's first member in the order A, B, C, X,
// Y, Z; axis bits run X, Y, Z, A, B, C.
constexpr int kAxisMemberOffset[6] = {4, 5, 6, 1, 2, 3};

// Bit i of Mask selects member Any + kAxisMemberOffset[i], and the group's first member is added
// as well when any of bits 0 to 5 is set. Example: Mask 9 (X and A) with Any = cncf_ExecuteJog
// adds cncf_ExecuteJogX (offset 4), cncf_ExecuteJogA (offset 1) and cncf_ExecuteJog. Bits 6 and
// above are ignored, so Mask 64 adds nothing.
void IncludeAxes(TCNCAvailableFeatures& Set, int Mask, TCNCAvailableFeature Any) {
    for (int i = 0; i < 6; ++i)
        if (Mask & (1 << i))
            Set.Include(TCNCAvailableFeature(Any + kAxisMemberOffset[i]));
    if (Mask & 63)
        Set.Include(Any);
}

// True when S equals any of States, by a left-to-right fold of ||; with no States it answers
// false.
template <class... T> bool In(TStateMachine S, T... States) {
    return ((S == States) || ...);
}

// The board settings' override control modes that enable an override.
bool OverrideModeEnables(int32_t Mode) {
    // Example: modes 0, 5, 6, 7 and 13 leave the override off.
    return (Mode >= 1 && Mode <= 4) || (Mode >= 8 && Mode <= 12);
}

} // namespace

// The inverse of IncludeAxes over the six per-axis members only; the group's first member is not
// tested. Example: a set holding only cncf_ExecuteJogY (offset 5, bit 1) answers 2.
int AvailableFeatureAxes(const TCNCAvailableFeatures& Features, TCNCAvailableFeature Any) {
    int mask = 0;
    for (int i = 0; i < 6; ++i)
        if (Features.Contains(TCNCAvailableFeature(Any + kAxisMemberOffset[i])))
            mask |= 1 << i;
    return mask;
}

const char* CNCAvailableFeatureName(TCNCAvailableFeature Member) {
    // Members at or past CNCAvailableFeatureCount answer "?" rather than index past the table.
    return Member < CNCAvailableFeatureCount ? kFeatureNames[Member] : "?";
}

uint32_t ControlSoftwareAvailableFeaturesBits(const TCNCAvailableFeatures& Features) {
    // clang-format off
    static const TCNCAvailableFeature sent[13] = {
        cncf_ExecuteMDI,       cncf_ExecuteMacro,     cncf_SimulatorStart,  cncf_SimulatorStop,
        cncf_SimulatorPause,   cncf_SimulatorEnabled, cncf_SimulatorAvailable, cncf_ProgramAnalysis,
        cncf_ProgramStart,     cncf_ProgramStop,      cncf_ProgramPause,    cncf_ProgramContinue,
        cncf_ProgramResume};
    // clang-format on
    uint32_t bits = 0;
    // Bit i carries sent[i], so the order of sent is the word's layout: cncf_ExecuteMDI is bit 0,
    // cncf_ProgramResume bit 12, and bits 13 to 31 stay zero. Example: a set with cncf_ExecuteMDI
    // and cncf_ProgramStop gives 1 + 512 = 513.
    for (int i = 0; i < 13; ++i)
        if (Features.Contains(sent[i]))
            bits |= 1u << i;
    return bits;
}

bool StateIsInRun(TStateMachine State) {
    return In(State, smSimulator, smHoming, smJog, smRun, smPause, smMeasureTool, smScan3D, smChangeTool,
              smRetract);
}

// Any state not listed, smRun, smJog and smPause among them, answers false.
bool LibraryCanSave(TStateMachine State) {
    switch (State) {
    case smDisconnected:
    case smInit:
    case smInitFieldBus:
    case smAlarm:
    case smIdle:
    case smLimit:
    case smSafetyIdle:
    case smSafety:
    case smWaitMainPower:
        return true;
    default:
        return false;
    }
}

TCNCAvailableFeatures EvaluateAvailableFeatures(const TAvailableFeaturesInputs& Inputs) {
    // A job the board was told to start runs, as far as the rules go, until the board is
    // seen after the start: no second start, no edit of its program, but its stop.
    TAvailableFeaturesInputs in = Inputs;
    // Seen as smRun, the later rules withhold parameters, tool definition, jog, scans, program
    // positions, analysis and editing, and machine mode offers only stop and pause; the homing
    // mask is cleared because rule 5 reads it without any state test.
    if (in.JobStarting && in.State == smIdle) {
        in.State = smRun;
        in.AxesHomingEnabled = 0;
    }
    // Every rule below reads s, the possibly substituted state, never Inputs.State.
    const TStateMachine s = in.State;
    TCNCAvailableFeatures f;

    // 1. Axes enabled.
    IncludeAxes(f, in.AxesEnabled, cncf_AxesEnabled);

    // 2. Board parameters may be edited only while the board cannot be running a job.
    if (In(s, smDisconnected, smInit, smInitFieldBus, smSafetyIdle, smSafety) ||
        (In(s, smAlarm, smIdle, smLimit, smWaitMainPower) &&
         (in.CompileRuntimeState == crtsReady || in.CompileRuntimeState == crtsError ||
          in.CompileRuntimeState == crtsFinished) &&
         in.JobExecutionState == 0))
        f.Include(cncf_CNCParameters);

    // 3. Tool in spindle.
    if (!in.Compiling && in.StartAllowed && s == smIdle && in.ToolChangeType != 0)
        f.Include(cncf_DefineToolInSpindle);

    // 4., 5. Homing.
    IncludeAxes(f, in.AxesHomingAvailable, cncf_AvailableHoming);
    // Homing execution depends on AxesHomingEnabled alone here, with no state test of its own.
    IncludeAxes(f, in.AxesHomingEnabled, cncf_ExecuteHoming);

    // 6. Jog.
    if (In(s, smIdle, smJog, smLimit, smSafetyIdle, smSafety))
        IncludeAxes(f, in.AxesJogEnabled, cncf_ExecuteJog);

    // 7. Overrides.
    if (!In(s, smDisconnected, smSimulator)) {
        // jogIdle lacks smSafety, which rule 6 allows for jogging, so in smSafety no jog override
        // is offered in either control mode.
        const bool jogIdle = In(s, smIdle, smLimit, smSafetyIdle);
        // ucmdSafe gives the jog override enabled and locked together. ucmdMachine locks it in
        // smJog unless JogStatus is 2, locks it at rest with JogStatus 1 and leaves it unlocked at
        // rest with JogStatus 2. Any other JogStatus at rest, or ucmdDisabled, gives neither
        // member.
        switch (in.UserControlMode) {
        case ucmdSafe:
            if (s == smJog || (jogIdle && (in.JogStatus == 1 || in.JogStatus == 2))) {
                f.Include(cncf_OverrideJogEnabled);
                f.Include(cncf_OverrideJogLocked);
            }
            break;
        case ucmdMachine:
            if (s == smJog) {
                f.Include(cncf_OverrideJogEnabled);
                if (in.JogStatus != 2)
                    f.Include(cncf_OverrideJogLocked);
            } else if (jogIdle && in.JogStatus == 1) {
                f.Include(cncf_OverrideJogEnabled);
                f.Include(cncf_OverrideJogLocked);
            } else if (jogIdle && in.JogStatus == 2) {
                f.Include(cncf_OverrideJogEnabled);
            }
            break;
        case ucmdDisabled:
            break;
        }
        // clang-format off
        const struct { int32_t Mode; TCNCAvailableFeature Enabled; } enabled[] = {
            {in.FastOverrideControlMode,          cncf_OverrideFastEnabled},
            {in.FeedOverrideControlMode,          cncf_OverrideFeedEnabled},
            {in.PlasmaPowerOverrideControlMode,   cncf_OverridePlasmaPowerEnabled},
            {in.PlasmaVoltageOverrideControlMode, cncf_OverridePlasmaVoltageEnabled},
            {in.SpindleOverrideControlMode,       cncf_OverrideSpindleEnabled},
            {in.XFwOverrideControlMode,           cncf_OverrideFeedCustom1Enabled},
            {in.XBwOverrideControlMode,           cncf_OverrideFeedCustom2Enabled},
        };
        // clang-format on
        for (const auto& e : enabled)
            if (OverrideModeEnables(e.Mode))
                f.Include(e.Enabled);
        // Locked is decided apart from Enabled: ucmdSafe locks all seven overrides, otherwise only
        // fast, feed and spindle are locked, each when its IsEnabled input is false, and the two
        // custom feed and two plasma overrides stay unlocked.
        if (in.UserControlMode == ucmdSafe) {
            for (TCNCAvailableFeature m :
                 {cncf_OverrideFastLocked, cncf_OverrideFeedLocked, cncf_OverrideSpindleLocked,
                  cncf_OverrideFeedCustom1Locked, cncf_OverrideFeedCustom2Locked,
                  cncf_OverridePlasmaPowerLocked, cncf_OverridePlasmaVoltageLocked})
                f.Include(m);
        } else {
            if (!in.FastOverrideIsEnabled)
                f.Include(cncf_OverrideFastLocked);
            if (!in.FeedOverrideIsEnabled)
                f.Include(cncf_OverrideFeedLocked);
            if (!in.SpindleOverrideIsEnabled)
                f.Include(cncf_OverrideSpindleLocked);
        }
    }

    // 8. Scans need X, Y and Z.
    if (s == smIdle && (in.AxesEnabled & 7) == 7) {
        // Reached only in smIdle with X, Y and Z all enabled (bits 0 to 2); a mask of 5, X and Z
        // only, gives 5 & 7 = 5 and no scan.
        f.Include(cncf_ScanPlanarityWithProbe);
        f.Include(cncf_ScanSurfaceWithProbe);
        if (in.LaserScanOffered) {
            f.Include(cncf_ScanPlanarityWithLaser);
            f.Include(cncf_ScanSurfaceWithLaser);
        }
    }

    // 9. Program positions.
    if (In(s, smIdle, smLimit, smSafetyIdle, smSafety))
        IncludeAxes(f, in.AxesEnabled, cncf_SetProgramPosition);

    // 10. Analysis and editing.
    const bool inRun = StateIsInRun(s);
    // editable is false in any run state, during a compilation and during a project file load or
    // save; the start rule of smIdle reuses it.
    const bool editable = !inRun && !in.Compiling && !in.ProjectFileLoadingOrSaving;
    // Analysis also needs program text, while modification is offered with an empty editor too.
    if (editable && !in.EditorEmpty)
        f.Include(cncf_ProgramAnalysis);
    if (in.Compiling)
        f.Include(cncf_ProgramAnalysisAbort);
    if (editable)
        f.Include(cncf_ProgramModification);

    // 11. Job functions.
    if (in.UserControlMode == ucmdMachine) {
        // Job commands come only in ucmdMachine; ucmdSafe and ucmdDisabled get none, whatever the
        // state.
        switch (s) {
        case smIdle:
            // MDI and macros need what a start needs: start allowed in idle.
            if (in.StartAllowed) {
                f.Include(cncf_ExecuteMDI);
                f.Include(cncf_ExecuteMacro);
            }
            // Starts need the StartAllowed that MDI needs plus an editable, non-empty program; the
            // from-point variants also need at least one start/resume point, and every resume
            // variant needs CanResume.
            if (editable && !in.EditorEmpty && in.StartAllowed) {
                const bool points = in.StartResumePointCount > 0;
                f.Include(cncf_ProgramStart);
                f.Include(cncf_ProgramStartFromLine);
                if (points)
                    f.Include(cncf_ProgramStartFromPoint);
                if (in.CanResume) {
                    f.Include(cncf_ProgramResume);
                    f.Include(cncf_ProgramResumeFromLine);
                    if (points)
                        f.Include(cncf_ProgramResumeFromPoint);
                }
            }
            break;
        // Motions that are not a program run can only be stopped.
        case smHoming:
        case smJog:
        case smMeasureTool:
        case smScan3D:
        case smChangeTool:
            f.Include(cncf_ProgramStop);
            break;
        case smRun:
        case smRetract:
            f.Include(cncf_ProgramStop);
            f.Include(cncf_ProgramPause);
            break;
        // Paused, a job can always be stopped; continuing also needs CanContinue.
        case smPause:
            f.Include(cncf_ProgramStop);
            if (in.CanContinue)
                f.Include(cncf_ProgramContinue);
            break;
        // Other states, smAlarm, smLimit, smSafety and smSimulator among them, get no job command.
        default:
            break;
        }
    }
    // 12. The simulator members are the simulator panel's own.
    return f;
}
