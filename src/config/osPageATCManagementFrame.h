#pragma once
// The tool changer's page: the slots view and the tools library over the run's tool table,
// a machine read-out, the information strip, the 3D view (moved in by the desktop into
// "ContainersAreaRight") and the button column in three views. Saving and leaving as on
// every tools page (osToolsPageFrame.h); both frames edit the page's table.

#include "osToolsPageFrame.h"
#include "osToolsSetupFrame.h"

class TBaseInfoFrame;
class TDROFrame;

class TPageATCManagementFrame : public TToolsPageFrame {
    Q_OBJECT
public:
    static constexpr int ButtonsViewLibraryMain = 2;
    static constexpr int ButtonsViewLibrarySort = 3;

    TPageATCManagementFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);
    ~TPageATCManagementFrame() override;

    TToolsSetupFrame* ToolsSetupFrame() const { return FSetup; }
    TDROFrame* DROFrame() const { return FDROFrame; }
    TBaseInfoFrame* BaseInfoFrame() const { return FBaseInfoFrame; }
    TAggButtonAction* LibraryAction() const { return FLibraryAction; }
    void ShowLibrary();

    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateTheme() override;

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    QString ButtonsViewTitle(int View) const override;
    void UpdateActions() override;
    void ButtonsViewChanged(int View) override;
    int SortView() const override { return ButtonsViewLibrarySort; }
    int BackView(int View) const override;
    void UpdateFrames() override;
    void Retranslate() override;

private:
    void ArrangeReadout();

    QWidget* FContainersAreaClient = nullptr;
    QWidget* FContainersAreaClientTop = nullptr;
    QWidget* FContainersAreaRight = nullptr;
    QWidget* FContainersAreaRightBottom = nullptr;
    TDROFrame* FDROFrame = nullptr;
    TBaseInfoFrame* FBaseInfoFrame = nullptr;
    TToolsSetupFrame* FSetup = nullptr;
    TAggButtonAction* FLibraryAction = nullptr;
};
