#pragma once
// The tool management edit page: the tools library over the run's tool table, with ADD,
// INSERT, DELETE, TOOLS OFF, SLOTS OFF, SORT..., SAVE and CANCEL, and the sort view. Edits
// reach the run's table at once; SAVE stores it in the tools file, CANCEL (or the strip's
// home button) asks before putting back the table the page found.

#include "osButtonsPageFrame.h"
#include "osToolsLibraryFrame.h"

#include <array>
#include <memory>

class IMachineControl;
class TAggButtonAction;
class TToolsPageSession;

// The page buttons that run the library frame's actions, and the page's own.
enum TToolsPageAction {
    tpaAdd,
    tpaInsert,
    tpaDelete,
    tpaToolsOff,
    tpaSlotsOff,
    tpaSort,
    tpaSortToolID,
    tpaSortSlotID,
    tpaSortToolType,
    tpaSortDiameter,
    tpaSortLength,
    tpaBack,
    tpaSave,
    tpaCancel,
    tpaCount
};

// A page button: its object name, caption and the library frame's action it runs (-1: the
// page's own). Shared by the pages that host the tools library.
struct TToolsPageActionInfo {
    TToolsPageAction Id;
    const char* Name;
    const char* Caption;
    int LibraryAction;
};
const std::array<TToolsPageActionInfo, tpaCount>& ToolsPageActions();

// Whether a machine uses the changer's slots ("ToolChangeType" and "EnableSlotID").
bool ToolsSlotsInUse(IMachineControl& Control);

// Takes a job's end that booked the tools into a page's session (the run's table then holds
// the operator's table with the job's changes); Page names the page in the log.
void FoldToolsBooking(TToolsPageSession& Session, IMachineControl& Control, const char* Page);

class TPageToolManagementEditFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    static constexpr int ButtonsViewSort = 2;

    TPageToolManagementEditFrame(QWidget* Parent, IMachineControl& Control);
    ~TPageToolManagementEditFrame() override;

    TToolsLibraryFrame* ToolsLibraryFrame() const { return FLibrary; }
    TAggButtonAction* Action(TToolsPageAction Id) const { return FActions[size_t(Id)]; }
    const TToolsPageSession& Session() const { return *FSession; }
    // Runs a button's action when it is enabled.
    void ExecuteAction(TToolsPageAction Id);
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

private:
    void Retranslate();
    void CommitEditor();

    IMachineControl& FControl;
    std::unique_ptr<TToolsPageSession> FSession;
    TToolsLibraryFrame* FLibrary = nullptr;
    std::array<TAggButtonAction*, tpaCount> FActions{};
};
