#pragma once
// The base of the tool management pages (the tool changer's page and the tools table
// editor). Their frames edit the page's copy of the run's tool table; SAVE hands the copy
// to the desktop, which stores it in the run's table and the tools file; CANCEL and the
// strip's home button ask before dropping unsaved edits. Leaving without the question (by
// another view, or while the machine state forbids saving) puts the edits into the run's
// table, unsaved. A change of the run's table meanwhile (a job's end, a preset) goes into
// what the operator left as it was. A macro the page starts runs on what the page shows:
// the edits go to the run's table first (HandEdits), and dropping them after gives the
// run, and its file, the table back without them.

#include "osButtonsPageFrame.h"
#include "osLibraryPageSession.h"
#include "osToolsLibraryFrame.h"
#include "osToolsLibraryRules.h"

#include <array>
#include <memory>

class IDesktopManager;
class IMachineControl;
class TAggButtonAction;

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
// page's own).
struct TToolsPageActionInfo {
    TToolsPageAction Id;
    const char* Name;
    const char* Caption;
    int LibraryAction;
};
const std::array<TToolsPageActionInfo, tpaCount>& ToolsPageActions();

// Whether a machine uses the changer's slots ("ToolChangeType" and "EnableSlotID").
bool ToolsSlotsInUse(IMachineControl& Control);

class TToolsPageFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    ~TToolsPageFrame() override;

    TToolsLibraryFrame* ToolsLibraryFrame() const { return FLibrary; }
    TAggButtonAction* Action(TToolsPageAction Id) const { return FActions[size_t(Id)]; }
    TToolsPageSession& Session() { return FSession; }
    // Runs a button's action when it is enabled.
    void ExecuteAction(TToolsPageAction Id);
    // The unsaved-changes question; true: the page may go (after Yes the edits are dropped).
    bool QueryLeave();

    void UpdateObjects() override;

protected:
    // LogName names the page in the log.
    TToolsPageFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop, const char* LogName);

    IMachineControl& MachineControl() const { return FControl; }
    // The page's table, which its frames edit.
    TNGCTools& Tools() { return FSession.Copy(); }
    // Makes the library frame over the page's table, its edits reported to the page.
    TToolsLibraryFrame* CreateLibraryFrame(QWidget* Parent);
    // Reports the edits of another frame over the page's table (it has the library frame's
    // EditStarting, ToolEdited and TableRestructured signals).
    template <class TFrame> void WatchEdits(TFrame* Frame) {
        connect(Frame, &TFrame::EditStarting, this, [this] { FoldOutsideChanges(); });
        connect(Frame, &TFrame::ToolEdited, this,
                [this](int Index, int Column) { FLog.Record(Index, Column); });
        connect(Frame, &TFrame::TableRestructured, this, [this] { FLog.RecordStructure(); });
    }
    // The end of a page's constructor: the strip's home button asks, the MAIN view, the
    // configuration, the captions.
    void FinishCreation();
    // The run's table changed: into the copy. Before every edit too, so that an edit made
    // right after a job's end lands on the table that holds the job's changes.
    void FoldOutsideChanges();
    // The page's table becomes the run's, unsaved, through the machine control (a macro is
    // about to run on it); false when the control refused it.
    bool HandEdits();

    // The views SORT... opens and BACK returns to.
    virtual int SortView() const = 0;
    virtual int BackView(int View) const = 0;
    // The page's frames refresh (the library frame's refresh computes CanSave).
    virtual void UpdateFrames() = 0;
    void Retranslate() override;
    void UpdateActions() override;

private:
    void CommitEditor();

    IMachineControl& FControl;
    const char* FLogName;
    TToolsPageSession FSession;
    TToolsEditLog FLog;
    TToolsLibraryFrame* FLibrary = nullptr;
    std::array<TAggButtonAction*, tpaCount> FActions{};
    // SAVE handed the page's table to the desktop, which frees the page when it stored it.
    bool FSaveAsked = false;
};
