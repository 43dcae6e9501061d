#pragma once
// What the project manager knows about one compilation beyond the compiled buffer:
// its arguments, the hashes of its input files and clones of everything it depended
// on (board settings, program settings, tools, parameters, the run-time answers). The
// record is written to the run folder's "board.xci", so that a job stopped before a
// restart of the program resumes with exactly the same inputs.

#include "osCNCInterpolatorTypes.h"
#include "osIMemento.h"
#include "osMachineControlTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <QString>

class TCompileRuntimeDataManager;
class TControllerSettings;
class TNGCParameters;
class TNGCTools;
class TProgramSettings;
class TProjectManager;
struct TCompileHashes;

// The project manager's source events (the compile events are the machine control's).
using TGCodeGetSourcesEvent = std::function<void(TProjectManager* Sender, QString& Code)>;
using TGCodeSetSourcesEvent = std::function<void(TProjectManager* Sender, const QString& Code)>;
// The loaded program file's text as UTF-8 bytes, for an editor that keeps UTF-8 itself.
using TGCodeSetSourcesUtf8Event = std::function<void(TProjectManager* Sender, const QByteArray& Code)>;

// The arguments of one compilation.
struct TCompileArguments {
    TCompileMode Mode = cmmd_None;
    // The MDI text in MDI mode, the macro file's name in macro mode, else empty.
    QString Code;
    // Start position of the interpolation: joint values, micrometres on linear axes.
    double X = 0, Y = 0, Z = 0, A = 0, B = 0, C = 0;
    TToolPathMode ToolPathMode = tpmd_ModelTool;
    uint32_t Line = 0;       // program line at which the compilation starts
    uint32_t FirstCmdId = 0; // first canonical command identifier forced on the compiler
    uint32_t LastLine = 0;   // last line reached, for a resume
    uint32_t LastCmdId = 0;  // last command identifier reached, for a resume

    void Init() { *this = TCompileArguments(); }
    void Init(TCompileMode AMode, const QString& ACode, double AX, double AY, double AZ, double AA, double AB,
              double AC, TToolPathMode AToolPathMode, uint32_t ALine, uint32_t AFirstCmdId,
              uint32_t ALastLine, uint32_t ALastCmdId);
    void Assign(const TCompileArguments& Source) { *this = Source; }
    void Assign(const TCompileArguments* Source) {
        if (Source)
            *this = *Source;
    }
    // The child "compile_arguments" (version 1) of Memento. A failed load leaves Init.
    bool LoadFromMemento(const IMementoPtr& Memento);
    bool SaveToMemento(const IMementoPtr& Memento) const;
};
using PCompileArguments = TCompileArguments*;

// One compilation and everything it depended on. Not locked: its owner serialises
// access.
class TCompileInfoManager {
public:
    static constexpr int32_t FileVersion = 2;

    TCompileInfoManager();
    ~TCompileInfoManager();
    TCompileInfoManager(const TCompileInfoManager&) = delete;
    TCompileInfoManager& operator=(const TCompileInfoManager&) = delete;

    // Empty again: the owned settings and libraries are replaced by fresh defaults, so
    // nothing of an earlier compilation survives.
    void Clear();
    void Assign(const TCompileInfoManager& Source);

    // Writes the whole "board.xci" atomically; false on any failure, the old file
    // then stays as it was, and ErrorText, when given, says why.
    bool SaveToFile(const QString& FileName, QString* ErrorText = nullptr) const;
    // Refuses another root, a "compile_info" version other than 1 or 2 and any missing
    // element or attribute; a refused file leaves the instance cleared and ErrorText,
    // when given, says why. A missing file is only that: false, and no warning.
    bool LoadFromFile(const QString& FileName, QString* ErrorText = nullptr);
    // False when the file could not be deleted (a missing file included).
    static bool DeleteFile(const QString& FileName);

    TCompileArguments& Arguments() { return *FArguments; }
    const TCompileArguments& Arguments() const { return *FArguments; }
    TControllerSettings& ControllerSettings() { return *FControllerSettings; }
    const TControllerSettings& ControllerSettings() const { return *FControllerSettings; }
    TCompileHashes& Hashes() { return *FHashes; }
    const TCompileHashes& Hashes() const { return *FHashes; }
    TNGCParameters& NGCParameters() { return *FNGCParameters; }
    const TNGCParameters& NGCParameters() const { return *FNGCParameters; }
    TNGCTools& NGCTools() { return *FNGCTools; }
    const TNGCTools& NGCTools() const { return *FNGCTools; }
    TProgramSettings& ProgramSettings() { return *FProgramSettings; }
    const TProgramSettings& ProgramSettings() const { return *FProgramSettings; }
    TCompileRuntimeDataManager& RuntimeDataManager() { return *FRuntimeDataManager; }
    const TCompileRuntimeDataManager& RuntimeDataManager() const { return *FRuntimeDataManager; }

    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& Value) { FFileName = Value; }
    int32_t FirstToolIDInUse() const { return FFirstToolIDInUse; }
    void SetFirstToolIDInUse(int32_t Value) { FFirstToolIDInUse = Value; }
    bool HasData() const { return FHasData; }
    void SetHasData(bool Value) { FHasData = Value; }
    bool HasResumeData() const { return FHasResumeData; }
    void SetHasResumeData(bool Value) { FHasResumeData = Value; }
    // Post-homing position of each axis; not a number when unknown.
    double HomingPositionX() const { return FHomingPositionX; }
    double HomingPositionY() const { return FHomingPositionY; }
    double HomingPositionZ() const { return FHomingPositionZ; }
    double HomingPositionA() const { return FHomingPositionA; }
    double HomingPositionB() const { return FHomingPositionB; }
    double HomingPositionC() const { return FHomingPositionC; }
    void SetHomingPositionX(double Value) { FHomingPositionX = Value; }
    void SetHomingPositionY(double Value) { FHomingPositionY = Value; }
    void SetHomingPositionZ(double Value) { FHomingPositionZ = Value; }
    void SetHomingPositionA(double Value) { FHomingPositionA = Value; }
    void SetHomingPositionB(double Value) { FHomingPositionB = Value; }
    void SetHomingPositionC(double Value) { FHomingPositionC = Value; }

private:
    void ClearFields();
    void ReadFile(const QString& FileName);

    std::unique_ptr<TCompileArguments> FArguments;
    std::unique_ptr<TControllerSettings> FControllerSettings;
    QString FFileName;
    int32_t FFirstToolIDInUse = 0;
    bool FHasData = false;
    std::unique_ptr<TCompileHashes> FHashes;
    bool FHasResumeData = false;
    double FHomingPositionA = 0, FHomingPositionB = 0, FHomingPositionC = 0;
    double FHomingPositionX = 0, FHomingPositionY = 0, FHomingPositionZ = 0;
    std::unique_ptr<TNGCParameters> FNGCParameters;
    std::unique_ptr<TNGCTools> FNGCTools;
    std::unique_ptr<TProgramSettings> FProgramSettings;
    std::unique_ptr<TCompileRuntimeDataManager> FRuntimeDataManager;
};
