#pragma once
// The board monitor page: the monitor over a private copy of the custom messages and a
// column of eight empty places, SAVE and CANCEL. Descriptions typed in the monitor change
// only the copy; SAVE hands it to the desktop, which stores it and goes home. The page is
// freed when left, so CANCEL or any other view drops the copy.

#include "osButtonsPageFrame.h"

#include <memory>

class IDesktopManager;
class IMachineControl;
class TAggButtonAction;
class TControllerMonitorFrame;
class TMessagesManager;

class TPageControllerMonitorFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    TPageControllerMonitorFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);
    ~TPageControllerMonitorFrame() override;

    // After the desktop shows the page: the monitor on its first section.
    void OnShow();

    void UpdateObjects() override;

    TControllerMonitorFrame* ControllerMonitorFrame() const { return FControllerMonitorFrame; }
    TMessagesManager* MessagesManager() const { return FMessagesManager.get(); }
    TAggButtonAction* SaveAction() const { return FSaveAction; }
    TAggButtonAction* CancelAction() const { return FCancelAction; }

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    void UpdateActions() override;

private:
    void ActionMainExecute(TAggButtonAction* Action);
    void Save();
    void Retranslate() override;

    IMachineControl& FControl;
    std::unique_ptr<TMessagesManager> FMessagesManager;
    TControllerMonitorFrame* FControllerMonitorFrame = nullptr;
    TAggButtonAction* FSaveAction = nullptr;
    TAggButtonAction* FCancelAction = nullptr;
};
