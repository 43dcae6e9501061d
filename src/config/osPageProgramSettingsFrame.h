#pragma once
// The page of the program settings: private copies of the running settings and custom
// texts, the editor over them, and a button column to save, cancel, start a remote
// support tool that is installed or open the macros folder. The desktop frees the page when it is left,
// so every visit starts from fresh copies.

#include "osButtonsPageFrame.h"

#include <QString>

#include <memory>

class IDesktopManager;
class IMachineControl;
class TAccessLevelManager;
class TAggButtonAction;
class TMessagesManager;
class TProgramSettings;
class TProgramSettingsFrame;

// CHECK FOR UPDATES: no compilation running and the running access level reaches
// feature 1.
bool ProgramSettingsUpdateEnabled(bool InCompiling, const TAccessLevelManager& Levels);

// The remote support tools: fixed names in the program's folder, which the installer
// links to programs of his choice. None ships with the program.
struct TSupportToolInfo {
    const char* FileName;
    const char* Name; // shown in capitals after "SUPPORT WITH"
    const char* Icon;
};
const TSupportToolInfo* SupportTools(); // three
// The tool's file in Folder is an executable file (or a link to one).
bool SupportToolInstalled(const QString& Folder, int Index);

class TPageProgramSettingsFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    TPageProgramSettingsFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);
    ~TPageProgramSettingsFrame() override;

    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    TProgramSettingsFrame* Editor() const { return FProgramSettingsFrame; }
    TProgramSettings& EditedSettings() const { return *FProgramSettings; }

    // clang-format off
    TAggButtonAction* UpdateProgramAction() const { return FUpdateProgramAction; }
    TAggButtonAction* QuickSupportToolAction(int Index) const { return FQuickSupportToolActions[Index]; }
    TAggButtonAction* OpenMacrosFolderInExplorerAction() const { return FOpenMacrosFolderAction; }
    TAggButtonAction* SaveAction() const { return FSaveAction; }
    TAggButtonAction* CancelAction() const { return FCancelAction; }
    // clang-format on

    // The folder the remote support tools are looked up in; the program's folder
    // unless a test sets another. Only the tools found there get a button: the place of
    // a missing one stays blank.
    QString SupportToolsFolder() const { return FSupportToolsFolder; }
    void SetSupportToolsFolder(const QString& Folder);

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    void UpdateActions() override;

private:
    void ActionMainExecute(TAggButtonAction* Action);
    void Save();
    void StartSupportTool(int Index);
    void Retranslate() override;

    IMachineControl& FControl;
    QString FSupportToolsFolder;
    std::unique_ptr<TMessagesManager> FMessagesManager;
    std::unique_ptr<TProgramSettings> FProgramSettings;
    TProgramSettingsFrame* FProgramSettingsFrame = nullptr;
    TAggButtonAction* FUpdateProgramAction = nullptr;
    TAggButtonAction* FQuickSupportToolActions[3] = {};
    TAggButtonAction* FOpenMacrosFolderAction = nullptr;
    TAggButtonAction* FSaveAction = nullptr;
    TAggButtonAction* FCancelAction = nullptr;
};
