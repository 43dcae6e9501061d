#pragma once
// The desktop shell as the folders below it see it: pages, strips, dialogs and the 3D
// view call up through it. The desktop hands itself to what it makes, in the makers'
// constructors; none owns it. The operations keep the shell's slot order.

#include "osDesktopTypes.h"
#include "osUnitsTypes.h"

#include <QString>

#include <cstdint>

class TControllerSettings;
class TMessagesManager;
class TNGCParameters;
class TNGCTools;
class TProgramSettings;
enum TUIStyleMode : uint8_t;

class IDesktopManager {
public:
    // Retranslates every registered frame after switching the catalogs to Language
    // (a language code).
    virtual void ChangeLanguage(const QString& Language) = 0;

    // The apply operations of the editing pages: each stores what the page edited,
    // reconfigures the frames and goes home; a failure keeps the page.
    virtual void ApplyMessages(TMessagesManager& Messages) = 0;
    virtual void ApplyNGCParameters(TNGCParameters& Parameters) = 0;
    virtual void ApplyNGCTools(TNGCTools& Tools) = 0;
    // A null ToolChangeMacro leaves "tool_change.ngc" as it is.
    virtual void ApplyControllerSettings(TControllerSettings& Settings, TMessagesManager& Messages,
                                         const QString& ToolChangeMacro) = 0;
    virtual void ApplyProgramSettings(TProgramSettings& Settings, TMessagesManager& Messages) = 0;
    virtual void CheckForUpdates() = 0;
    // Closes the board link; under a running job (not the simulator) only after the
    // operator agreed to stop it, and the job is stopped first. False when he kept it.
    virtual bool DisconnectBoard() = 0;

    // File commands; ReturnView is the view the file pages go back to.
    virtual void FileNew() = 0;
    virtual void FileOpen(TViewMode ReturnView) = 0;
    virtual bool FileSave() = 0;
    virtual void FileSaveAs(TViewMode ReturnView) = 0;
    virtual void LastFiles(TViewMode View) = 0;
    virtual bool CanFileNew() = 0;
    virtual bool CanFileOpen() = 0;
    virtual bool CanFileSave() = 0;
    virtual bool CanFileSaveAs() = 0;
    virtual bool CanLastFiles() = 0;

    // The program line of the last compile error; 0 when none.
    virtual int GetCompileErrorLine() const = 0;
    // The text of the last compile message; it begins with "[" for a compiler error.
    virtual QString GetCompileMessage() const = 0;
    // The coordinates every read-out shows.
    virtual TCoordinatesMode GetCoordinatesMode() const = 0;
    // False while no update manager runs.
    virtual bool GetHasUpdate() const = 0;
    virtual TGoToMainHomeQueryEvent GetOnGoToMainHomeQuery() const = 0;
    // The surface scan's start and stop, carried out by the machine control; false without
    // the scan or when refused.
    virtual bool ScanStart() = 0;
    virtual bool ScanStop() = 0;
    virtual TUIStyleMode GetStyleMode() const = 0;
    // The view the open-file and save-file pages go back to.
    virtual TViewMode GetViewModeStack() const = 0;

    virtual bool ProjectFileLoad(const QString& FileName, bool Repaint) = 0;
    virtual void ProjectNew() = 0;
    virtual bool ProjectFileSave(const QString& FileName) = 0;

    virtual void SetCoordinatesMode(TCoordinatesMode Value) = 0;
    virtual void SetOnGoToMainHomeQuery(TGoToMainHomeQueryEvent Value) = 0;
    virtual void SetStyleMode(TUIStyleMode Value) = 0;
    virtual void SetViewMode(TViewMode Value) = 0;
    // Asks the operator which tool sits in the spindle (modal).
    virtual void DefineToolInSpindle() = 0;
    virtual void GoToPosition() = 0;

protected:
    ~IDesktopManager() = default;
};
