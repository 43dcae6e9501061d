#pragma once
// What the screens and the API know of the machine: one record made at the end of every
// 50 ms machine cycle from what the cycle itself read. Everything a screen shows in one
// refresh comes from the same cycle, so a read-out, its enabling and the rules behind it
// never disagree because the board moved between two reads.

#include "osAvailableFeaturesSet.h"
#include "osCNCTypes.h"
#include "osJogManager.h"
#include "osKavroDataMonitorReadings.h"
#include "osMachineControlTypes.h"
#include "osUnitsTypes.h"

#include <QString>

#include <array>
#include <cstdint>

// The machine functions the operator switches (spindles, coolants, torch, THC, jog
// mode, aux outputs) and how.
enum TCNCFunctionStateName {
    cncfsn_SpindleCW,
    cncfsn_SpindleCCW,
    cncfsn_Spindles,
    cncfsn_Mist,
    cncfsn_Flood,
    cncfsn_Coolers,
    cncfsn_Torch,
    cncfsn_THCDisabled,
    cncfsn_JogMode,
    cncfsn_Aux01,
    cncfsn_Aux02,
    cncfsn_Aux03,
    cncfsn_Aux04,
    cncfsn_Aux05,
    cncfsn_Aux06,
    cncfsn_Aux07,
    cncfsn_Aux08,
    cncfsn_Count
};
enum TCNCFunctionStateMode {
    cncfsm_Off,
    cncfsm_On,
    cncfsm_Toogle,
    cncfsm_JogModeDefault,
    cncfsm_JogModeAlongTool,
    cncfsm_JogModeToogle,
};
enum TSpindleDirection { spdrStop, spdrClockwise, spdrCounterClockwise };

// The machine's folders (each with a trailing "/"); fixed for the run.
struct TMachineFolders {
    QString UserData;
    QString Machine;
    QString Backup;
    QString Customize;
    QString Macros;
    QString Media;
    QString Run;
    QString Vm;
    QString Samples;
};

struct TMachineStatus {
    static constexpr int AxisCount = 6;

    // The cycle that made the record (0: none yet) and the program's clock then.
    int64_t Tick = 0;
    int64_t TimeMs = 0;

    // ---- board ----
    TConnectionState ConnectionState = cncs_Disconnected;
    // The state the monitor answered (also smSimulator while the simulator plays).
    TStateMachine State = smDisconnected;
    // Every monitor getter's answer at the cycle.
    TKavroDataMonitorReadings Monitor;
    TCNCSystemInfo SystemInfo;
    bool SystemInfoHasData = false;

    // ---- what the operator may do ----
    TCNCAvailableFeatures Features;
    // What the rules read to make Features.
    TAvailableFeaturesInputs FeaturesInputs;
    std::array<bool, cncfsn_Count> FunctionActive{};
    bool CanExecuteMDI = false;
    bool CanExecuteMacro = false;
    bool CanContinue = false;
    bool CanResume = false;
    bool ProgramIsAligned = false;
    bool DefineToolInSpindleAvailable = false;

    // ---- axes (index 0 X .. 5 C; masks bit 0 X .. bit 5 C) ----
    int AxesEnabledMask = 0;
    int AxesHomingAvailableMask = 0;
    int AxesHomingEnabledMask = 0;
    int AxesJogEnabledMask = 0;
    // Millimetres (degrees for A, B, C).
    std::array<double, AxisCount> TCPProgramPosition{};
    std::array<double, AxisCount> TCPMachinePosition{};
    // What the read-outs show: the target (0 while the simulator plays) and the work
    // offset of the axis for the state.
    std::array<double, AxisCount> TargetPositionReadout{};
    std::array<double, AxisCount> OffsetReadout{};

    // ---- program, compiler, job ----
    bool InRun = false;
    bool InCompiling = false;
    bool InProjectFileLoad = false;
    bool InProjectFileSave = false;
    // True without an editor.
    bool EditorEmpty = true;
    TCompileMode CompileMode = cmmd_None;
    TCompileRuntimeState CompileRuntimeState = crtsInit;
    bool Compiled = false;
    QString ProjectFileName;
    bool ProjectModified = false;
    int StartResumePointCount = 0;
    // Of the last job, pauses included.
    int64_t ExecutionTimeMs = 0;
    QString HUDUserMessage;
    // The last message of a compilation.
    int32_t LastCompileErrorCode = 0;
    int32_t LastCompileErrorCodeLine = 0;
    int32_t LastCompileErrorFileLine = 0;
    QString LastCompileErrorFileName;
    QString LastCompileErrorMessage;

    // ---- modes ----
    TUnitsMode UnitsMode = unmdMM;
    TUserControlMode UserControlMode = ucmdMachine;
    TToolPathMode ToolPathMode = tpmd_ModelTool;
    TJogSpaceMode JogSpaceMode = jsmdDisabled;
    int32_t JogSpaceCustom = 0;

    TMachineFolders Folders;

    bool FunctionStateIsActive(TCNCFunctionStateName Name) const {
        return Name >= 0 && Name < cncfsn_Count && FunctionActive[size_t(Name)];
    }
};
