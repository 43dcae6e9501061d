#pragma once
// The machine model page: the 3D view on the left (the desktop moves it into
// "ContainersAreaClient"), the model editor on the right and the button column with the
// editor's actions. The page is kept: the model, the tree and the button view stay as
// they were when the operator comes back.

#include "osButtonsPageFrame.h"
#include "osVMSetupRules.h"

#include <array>

class IDesktopManager;
class IMachineControl;
class TAggButtonAction;
class TVMManager;
class TVMSetupFrame;

class TPageVMSetupFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    static constexpr int ButtonsViewMoveTo = 2;

    // VM: the 3D view's model (null: the editor shows an empty, disabled model).
    TPageVMSetupFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop, TVMManager* VM);
    ~TPageVMSetupFrame() override;

    TVMSetupFrame* VMSetupFrame() const { return FVMSetupFrame; }
    QWidget* ContainersAreaClient() const { return FContainersAreaClient; }
    QWidget* ContainersAreaRight() const { return FContainersAreaRight; }
    // The page's button of a frame action (none for vmsa_MoveTo's own view switch: it
    // has one too) and BACK.
    TAggButtonAction* PageAction(TVMSetupAction Action) const { return FPageActions[size_t(Action)]; }
    TAggButtonAction* BackAction() const { return FBackAction; }

    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    QString ButtonsViewTitle(int View) const override;
    void UpdateActions() override;

private:
    void Retranslate() override;
    void PageActionExecute(TVMSetupAction Action);

    TVMSetupFrame* FVMSetupFrame = nullptr;
    QWidget* FContainersAreaClient = nullptr;
    QWidget* FContainersAreaRight = nullptr;
    std::array<TAggButtonAction*, VMSetupActionCount> FPageActions{};
    TAggButtonAction* FBackAction = nullptr;
};
