#pragma once
// The tool management edit page: the tools library with ADD, INSERT, DELETE, TOOLS OFF,
// SLOTS OFF, SORT..., SAVE and CANCEL, and the sort view. Saving and leaving as on every
// tools page (osToolsPageFrame.h).

#include "osToolsPageFrame.h"

class TPageToolManagementEditFrame : public TToolsPageFrame {
    Q_OBJECT
public:
    static constexpr int ButtonsViewSort = 2;

    TPageToolManagementEditFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);

    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateTheme() override;

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    QString ButtonsViewTitle(int View) const override;
    int SortView() const override { return ButtonsViewSort; }
    int BackView(int) const override { return ButtonsViewMain; }
    void UpdateFrames() override;
};
