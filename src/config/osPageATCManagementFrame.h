#pragma once
// The tool changer's page: the slots view and the tools library over the run's tool table,
// a machine read-out, the information strip, the 3D view (moved in by the desktop into
// "ContainersAreaRight") and the button column in three views. Edits reach the run's table
// at once; SAVE stores it in the tools file, CANCEL (or the strip's home button) asks
// before putting back the table the page found.

#include "osButtonsPageFrame.h"
#include "osPageToolManagementEditFrame.h"
#include "osToolsLibraryFrame.h"
#include "osToolsSetupFrame.h"

#include <array>
#include <memory>

class IMachineControl;
class TAggButtonAction;
class TBaseInfoFrame;
class TDROFrame;
class TToolsPageSession;

class TPageATCManagementFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    static constexpr int ButtonsViewLibraryMain = 2;
    static constexpr int ButtonsViewLibrarySort = 3;

    TPageATCManagementFrame(QWidget* Parent, IMachineControl& Control);
    ~TPageATCManagementFrame() override;

    TToolsSetupFrame* ToolsSetupFrame() const { return FSetup; }
    TToolsLibraryFrame* ToolsLibraryFrame() const { return FLibrary; }
    TDROFrame* DROFrame() const { return FDROFrame; }
    TBaseInfoFrame* BaseInfoFrame() const { return FBaseInfoFrame; }
    // The page's buttons (ADD .. CANCEL) and LIBRARY.
    TAggButtonAction* Action(TToolsPageAction Id) const { return FActions[size_t(Id)]; }
    TAggButtonAction* LibraryAction() const { return FLibraryAction; }
    const TToolsPageSession& Session() const { return *FSession; }
    // Runs a button's action when it is enabled.
    void ExecuteAction(TToolsPageAction Id);
    void ShowLibrary();
    // The unsaved-changes question; true: the page may go (after Yes the table is back).
    bool QueryLeave();

    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    QString ButtonsViewTitle(int View) const override;
    void UpdateActions() override;
    void ButtonsViewChanged(int View) override;

private:
    void Retranslate();
    void CommitEditor();
    void FoldBooking();
    void ArrangeReadout();

    IMachineControl& FControl;
    std::unique_ptr<TToolsPageSession> FSession;
    QWidget* FContainersAreaClient = nullptr;
    QWidget* FContainersAreaClientTop = nullptr;
    QWidget* FContainersAreaRight = nullptr;
    QWidget* FContainersAreaRightBottom = nullptr;
    TDROFrame* FDROFrame = nullptr;
    TBaseInfoFrame* FBaseInfoFrame = nullptr;
    TToolsLibraryFrame* FLibrary = nullptr;
    TToolsSetupFrame* FSetup = nullptr;
    std::array<TAggButtonAction*, tpaCount> FActions{};
    TAggButtonAction* FLibraryAction = nullptr;
};
