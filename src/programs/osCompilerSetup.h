#pragma once
// What the core compiler is told before every compile call: its options, the named
// parameters G-code programs read, the parameter values that depend on the board, the
// numbered log names and the text dump of a canonical buffer. Pure functions of their
// inputs; the project manager gathers the inputs and calls the library through them.

#include "osCNCTypes.h"
#include "osProgramSettingsTypes.h"
#include "osProjectManagerTypes.h"
#include "osUnitsTypes.h"

#include <cstdint>
#include <QString>
#include <vector>

class TControllerSettings;
class TNGCParameters;
class TProgramSettings;

// ---- Options ----

enum TCompilerOptionKind : uint8_t { cokBoolean, cokInteger, cokReal };

struct TCompilerOption {
    QString Name;
    TCompilerOptionKind Kind = cokBoolean;
    double Value = 0; // 0/1 for Booleans; integers are exact in a double
};

// The option block of each compile step.
enum TCompilerOptionsVariant : uint8_t { cov_FirstStep, cov_NextStep, cov_StopPoint };

struct TCompilerOptionInputs {
    const TProgramSettings* ProgramSettings = nullptr;
    const TControllerSettings* ControllerSettings = nullptr;
    double HomingPosition[6] = {}; // X to C
    uint32_t FirstCmdId = 0;
    uint32_t LastCmdId = 0;
    // Optional subprograms present in the macros folder.
    bool HasPalletShuttleMacro = false;
    bool HasStartMacro = false;
    bool HasRestartMacro = false;
};

// The options of Variant in the order they are sent.
std::vector<TCompilerOption> CompilerOptions(TCompilerOptionsVariant Variant,
                                             const TCompilerOptionInputs& In);
// Sends one option with its kind and text; answers the library's answer.
int32_t SetCompilerOption(const TCompilerOption& Option);
// Sends each option; the first non-zero answer ends the block and is answered.
int32_t SetCompilerOptions(const std::vector<TCompilerOption>& Options);

// ---- Named parameters ----

struct TCompilerNamedParameter {
    QString Name; // lower case
    double Value = 0;
};

struct TCompilerNamedParameterInputs {
    TCNCVersion Version;
    TUnitsMode UnitsMode = unmdMM;
    TCompileMode Mode = cmmd_None;
    uint32_t Line = 0;
    const TControllerSettings* ControllerSettings = nullptr;
};

// Every named parameter in the order it is defined.
std::vector<TCompilerNamedParameter> CompilerNamedParameters(const TCompilerNamedParameterInputs& In);
// Defines each with type 1; the first non-zero answer ends the list and is answered.
int32_t SetCompilerNamedParameters(const std::vector<TCompilerNamedParameter>& Parameters);

// ---- User macro folder ----

// The folder by mode, trimmed, with exactly one trailing "/" when not empty.
QString CompilerUserMacroFolder(TUserMacroPathMode Mode, const QString& ProgramFileName,
                                const QString& UserMacroPath);

// ---- Parameters that depend on the board ----

// What the board showed when the compilation was prepared.
struct TCompilerBoardSnapshot {
    bool Connected = false;        // the connection is up
    bool StateDisconnected = true; // the board's state machine says disconnected
    int32_t OriginID = 1;
    int32_t TCPPosition[6] = {}; // X to C, micrometres
    int SpindleRotation = 0;     // 2 clockwise, 3 counter-clockwise
    bool Mist = false, Flood = false;
    int16_t ToolIDInUse = 0;
    bool AxisEnabled[3] = {true, true, true}; // X, Y, Z
};

// Origin, positions, plane, spindle and coolant into P. Throws (EAbort) when the active
// coordinate system cannot be resolved.
void PrepareCompilerParameters(TNGCParameters& P, TCompileMode Mode, bool OriginOffsetPersistent,
                               const TCompilerBoardSnapshot& Board);
// The tool loaded when the compilation starts. False for a mode without one; the
// resume modes keep Id.
bool CompilerFirstToolIDInUse(TCompileMode Mode, const TNGCParameters& P, const TCompilerBoardSnapshot& Board,
                              int32_t& Id);

// ---- Run-folder names and dumps ----

// "<folder><name>-NNNN<ext>" from Counter, which then advances; empty (Counter kept)
// for an empty name.
QString GetNumberedFileName(const QString& FileName, int32_t& Counter);
// The buffer's words as text in the first free "data-NNNNNN.txt" of Folder: UTF-16
// little-endian without byte-order mark, CR LF, a block header before every 94 words.
// Answers the file written, empty when nothing was written.
QString DumpCanonBuffer(const QString& Folder, const int32_t* Buffer, int32_t Count);
// The dump's content.
QByteArray CanonBufferDumpText(const int32_t* Buffer, int32_t Count);
