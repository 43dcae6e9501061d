#pragma once
// The plain types the machine control's operations, events and status record speak in:
// how a compilation runs and where it stands, who asked for a command, how the tool
// path is drawn. Their owners (the project manager, the simulator) live above the
// screens' folders; the types stay here, below them.

#include <QString>

#include <cstdint>
#include <functional>

class TCNCSimulatorManager;
class TProjectManager;

// How the tool path is built and coloured.
enum TToolPathMode {
    tpmd_ModelTool,      // programmed path at preview resolution, tool colours
    tpmd_RealTool,       // the path as the machine moves, tool colours
    tpmd_RealFeed,       // coloured by velocity against the programmed feed
    tpmd_RealVelocity,   // coloured by velocity
    tpmd_RealFeedZLevel, // coloured by height
};

// Ordinals are stored in "board.xci".
enum TCompileMode {
    cmmd_None = 0,
    cmmd_MDI = 1,
    cmmd_Macro = 2,
    cmmd_Program = 3,
    cmmd_ProgramFromLine = 4,
    cmmd_ProgramForResume = 5,
    cmmd_ProgramForResumeFromLine = 6,
    cmmd_ProgramForAnalysis = 7,
};

// Ordinals go to the board in the output area.
enum TCompileRuntimeState {
    crtsInit = 0,
    crtsReady = 1,
    crtsError = 2,
    crtsFirstStep = 3,
    crtsFirstStepRunning = 4,
    crtsWaitingForData = 5,
    crtsWaitingForDataRunning = 6,
    crtsFinished = 7,
};

// Who asked for a command or a compilation. The operator (a screen, the hand panel, the
// board's own buttons) may be shown a window and asked; a client of the API never is:
// its answer says what came of it, and what the operator should know goes to the
// message line and the log. Passed with each call, never held for the next one.
enum class TCommandOrigin { Operator, Client };

// The project manager's compile events.
using TCompileBeginEvent = std::function<void(TProjectManager* Sender, TCompileMode Mode)>;
using TCompileClearEvent = std::function<void(TProjectManager* Sender)>;
using TCompileEndEvent = std::function<void(TProjectManager* Sender, TCompileMode Mode)>;
using TCompileMessageEvent =
    std::function<void(TProjectManager* Sender, int32_t Line, int32_t Code, int32_t FileLine,
                       const QString& FileName, const QString& Msg)>;
using TCompileProgressEvent = std::function<void(TProjectManager* Sender, int32_t Progress)>;

// The simulator's playback commands, as the simulator page's buttons give them.
enum class TSimulatorCommand { Start, Pause, Stop, Continue, StepBackward, StepForward };

// Every playback update of the simulator.
using TCNCSimulatorUpdateEvent = std::function<void(TCNCSimulatorManager* Sender, int64_t DataIndex)>;
