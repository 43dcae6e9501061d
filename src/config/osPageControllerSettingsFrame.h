#pragma once
// The board settings page: the editor over private copies of the live board parameter
// set and the custom messages, and the page's button column. IMPORT and EXPORT work on
// the copy; SAVE hands both copies and the tool-change macro to the desktop, which sends
// them to the board and the files; CANCEL goes home. The page is freed on leaving, so
// nothing edited is kept.

#include "osButtonsPageFrame.h"

#include <memory>

class IDesktopManager;
class IMachineControl;
class TAggButtonAction;
class TControllerSettings;
class TControllerSettingsFrame;
class TMessagesManager;

class TPageControllerSettingsFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    TPageControllerSettingsFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);
    ~TPageControllerSettingsFrame() override;

    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    TControllerSettingsFrame* ControllerSettingsFrame() const { return FControllerSettingsFrame; }
    TControllerSettings* ControllerSettings() const { return FControllerSettings.get(); }
    TMessagesManager* MessagesManager() const { return FMessagesManager.get(); }
    TAggButtonAction* ImportAction() const { return FImportAction; }
    TAggButtonAction* ExportAction() const { return FExportAction; }
    TAggButtonAction* SaveAction() const { return FSaveAction; }
    TAggButtonAction* CancelAction() const { return FCancelAction; }

    void ActionMainExecute(TAggButtonAction* Action);

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    void UpdateActions() override;
    void hideEvent(QHideEvent* Event) override;

private:
    void Retranslate() override;
    void Save();

    IMachineControl& FControl;
    std::unique_ptr<TControllerSettings> FControllerSettings;
    std::unique_ptr<TMessagesManager> FMessagesManager;
    TControllerSettingsFrame* FControllerSettingsFrame = nullptr;
    TAggButtonAction* FImportAction = nullptr;
    TAggButtonAction* FExportAction = nullptr;
    TAggButtonAction* FSaveAction = nullptr;
    TAggButtonAction* FCancelAction = nullptr;
};
