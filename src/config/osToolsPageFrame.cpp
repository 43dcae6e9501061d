/*
 * Runs the tool management pages' buttons and guards the page's copy of the run's tool table, held
 * by FSession. The constructor makes one action per entry of kPageActions; ExecuteAction passes
 * the entries tied to a library action to the library frame and handles SORT..., BACK, SAVE and
 * CANCEL itself. FoldOutsideChanges brings changes of the run's table into the copy before edits,
 * questions, refreshes and the page's end. HandEdits gives the copy to the run before a macro,
 * QueryLeave asks about unsaved edits and restores the run's table after Yes, and the destructor
 * hands unsaved edits to the run when the page goes without the question.
 */
#include "osToolsPageFrame.h"

#include "osAggButtons.h"
#include "osConfigLog.h"
#include "osControllerSettings.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osMachineStatus.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osTranslate.h"
#include "osUserQuestionView.h"

#include <QApplication>
#include <QPointer>

namespace {

// clang-format off
const std::array<TToolsPageActionInfo, tpaCount> kPageActions = {{
    {tpaAdd,          "AddToolAction",         "ADD",        tlaAdd},
    {tpaInsert,       "InsertToolAction",      "INSERT",     tlaInsert},
    {tpaDelete,       "DeleteToolAction",      "DELETE",     tlaDelete},
    {tpaToolsOff,     "DisableAllToolsAction", "TOOLS OFF",  tlaDisableAllTools},
    {tpaSlotsOff,     "DisableAllSlotsAction", "SLOTS OFF",  tlaDisableAllSlots},
    {tpaSort,         "SortAction",            "SORT...",    tlaSort},
    {tpaSortToolID,   "SortToolIDAction",      "TOOL ID",    tlaSortToolID},
    {tpaSortSlotID,   "SortSlotIDAction",      "SLOT ID",    tlaSortSlotID},
    {tpaSortToolType, "SortToolTypeAction",    "TOOL TYPE",  tlaSortToolType},
    {tpaSortDiameter, "SortDiameterAction",    "DIAMETER",   tlaSortDiameter},
    {tpaSortLength,   "SortLengthAction",      "LENGTH",     tlaSortLength},
    {tpaBack,         "BackAction",            "BACK",       -1},
    {tpaSave,         "SaveAction",            "SAVE",       -1},
    {tpaCancel,       "CancelAction",          "CANCEL",     -1},
}};
// clang-format on

QString Tr(const char* Text) {
    return ZTr(Text);
}

} // namespace

const std::array<TToolsPageActionInfo, tpaCount>& ToolsPageActions() {
    return kPageActions;
}

// Slots count only when both controller settings are non-zero; with no controller settings at all
// the page works without slots.
bool ToolsSlotsInUse(IMachineControl& Control) {
    const TControllerSettings* board = Control.ControllerSettings();
    return board && board->GetValueByName(std::string_view("ToolChangeType")) != 0 &&
           board->GetValueByName(std::string_view("EnableSlotID")) != 0;
}

// FSession starts from the run's table, so the control's NGCTools is dereferenced here and must
// exist. Each trigger captures its id, so one ExecuteAction serves every button, and FActions is
// indexed by that id.
TToolsPageFrame::TToolsPageFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop,
                                 const char* LogName)
    : TButtonsPageFrame(Control, Desktop, Parent), FControl(Control), FLogName(LogName),
      FSession(*Control.NGCTools()) {
    for (const TToolsPageActionInfo& a : kPageActions) {
        auto* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1String(a.Name));
        const TToolsPageAction id = a.Id;
        connect(action, &QAction::triggered, this, [this, id] { ExecuteAction(id); });
        FActions[size_t(a.Id)] = action;
    }
}

TToolsPageFrame::~TToolsPageFrame() {
    // The home query captures this page, so it is cleared before anything else goes.
    AlarmsWarningsFrame()->OnGoToMainHomeQuery = nullptr;
    SetButtonsView(ButtonsViewNone, false);
    // The library goes before the table its edits land in.
    delete FLibrary;
    FLibrary = nullptr;
    // Folding before the handover puts a job's end that came meanwhile into the copy the run gets.
    FoldOutsideChanges();
    // The unsaved edits stay in the run's table, as the page showed them; during a job the
    // control keeps the table the job reads.
    if (FSession.Unhanded() && !FControl.UseNGCTools(FSession.Copy()))
        qCInfo(lcConfig).noquote() << FLogName << ": the run's table kept; edits dropped in rows"
                                   << (FLog.Empty() ? QStringLiteral("-") : FLog.RowsText());
    // FSaveAsked is still true when the desktop frees the page from inside SAVE's call, so a save
    // in progress is not logged as unsaved edits.
    if (FSession.Edited() && !FSaveAsked)
        qCInfo(lcConfig).noquote() << FLogName << ": left with unsaved edits in rows"
                                   << (FLog.Empty() ? QStringLiteral("-") : FLog.RowsText());
}

TToolsLibraryFrame* TToolsPageFrame::CreateLibraryFrame(QWidget* Parent) {
    // The state is passed as a callback, so the library frame reads the current machine state each
    // time it asks; the destructor deletes this frame before the session goes.
    FLibrary = new TToolsLibraryFrame(
        FSession.Copy(), ToolsSlotsInUse(FControl), [this] { return FControl.Status().State; }, Parent);
    FLibrary->setFocusPolicy(Qt::NoFocus);
    WatchEdits(FLibrary);
    return FLibrary;
}

void TToolsPageFrame::FinishCreation() {
    // The strip's home button goes through QueryLeave; a No leaves Accepted false and the page
    // stays.
    AlarmsWarningsFrame()->OnGoToMainHomeQuery = [this](QObject*, bool& Accepted) {
        Accepted = QueryLeave();
    };
    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    RegisterRetranslate();
    Retranslate();
}

void TToolsPageFrame::FoldOutsideChanges() {
    const TNGCTools* live = FControl.NGCTools();
    // Refresh reports whether the run's table had changed; a line is logged only when that change
    // met rows the operator had already edited.
    if (live && FSession.Refresh(*live) && !FLog.Empty())
        qCInfo(lcConfig).noquote() << FLogName << ": the run's tools changed; edits kept in rows"
                                   << FLog.RowsText();
}

// Nothing unhanded counts as success. After the control takes the copy, Handed gives the session
// the live table as it now stands; a refusal returns false with the session unchanged.
bool TToolsPageFrame::HandEdits() {
    FoldOutsideChanges();
    if (!FSession.Unhanded())
        return true;
    if (!FControl.UseNGCTools(FSession.Copy()))
        return false;
    if (const TNGCTools* live = FControl.NGCTools())
        FSession.Handed(*live);
    return true;
}

void TToolsPageFrame::Retranslate() {
    // A caption is set only when its translation differs from the text already shown.
    for (const TToolsPageActionInfo& a : kPageActions)
        if (Action(a.Id)->text() != Tr(a.Caption))
            Action(a.Id)->setText(Tr(a.Caption));
    UpdateButtonsViewReport();
}

void TToolsPageFrame::UpdateActions() {
    if (!FLibrary)
        return;
    FLibrary->UpdateActions();
    // Buttons tied to a library action copy that action's enabling, refreshed just above; SAVE
    // follows ToolsPageSaveEnabled, and BACK and CANCEL stay enabled.
    for (const TToolsPageActionInfo& a : kPageActions) {
        bool enabled = true;
        if (a.LibraryAction >= 0)
            enabled = FLibrary->Action(TToolsLibraryAction(a.LibraryAction))->isEnabled();
        else if (a.Id == tpaSave)
            enabled = ToolsPageSaveEnabled(FLibrary->CanSave(), !FSession.Edited());
        if (Action(a.Id)->isEnabled() != enabled)
            Action(a.Id)->setEnabled(enabled);
    }
}

void TToolsPageFrame::CommitEditor() {
    // An open cell editor or field commits when it loses the focus.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

bool TToolsPageFrame::QueryLeave() {
    // The open editor is committed and the library refreshed first, so CanSave and Edited include
    // the last typed value before deciding whether to ask.
    CommitEditor();
    FLibrary->UpdateObjects();
    FoldOutsideChanges();
    if (!ToolsPageLeaveAsks(FLibrary->CanSave(), !FSession.Edited()))
        return true;
    if (AskUserQuestion(window(), LibraryLeaveQuestionHTML(Tr), usqmYesNo) != QDialog::Accepted)
        return false;
    // A job may have ended while the question waited.
    FoldOutsideChanges();
    if (FSession.Restore()) {
        // A macro ran on the edits and its job's end stored them in the file too: the run
        // gets its table and its file back.
        QString failure;
        // A failed restore is only logged; the page still leaves with its edits dropped.
        if (FControl.ApplyNGCTools(FSession.Copy(), failure)) {
            if (const TNGCTools* live = FControl.NGCTools())
                FSession.Handed(*live);
        } else {
            qCWarning(lcConfig).noquote() << FLogName << ": the tools file was not restored:" << failure;
        }
    }
    // The edits are dropped, so their log goes too; QueryLeave returns false only on No.
    FLog = TToolsEditLog();
    UpdateFrames();
    return true;
}

void TToolsPageFrame::ExecuteAction(TToolsPageAction Id) {
    // SAVE commits an open editor first so the typed value is part of what is saved.
    if (Id == tpaSave)
        CommitEditor();
    UpdateObjects();
    // UpdateObjects recomputes the enabling first, so a button that has just become disabled does
    // nothing.
    if (!Action(Id)->isEnabled())
        return;
    // kPageActions is indexed by Id, which holds because its entries follow the enum's order.
    const TToolsPageActionInfo& info = kPageActions[size_t(Id)];
    // SORT... has a library action only for its enabling; here it opens the sort view instead of
    // running it.
    if (info.LibraryAction >= 0 && Id != tpaSort) {
        FLibrary->ExecuteAction(TToolsLibraryAction(info.LibraryAction));
        UpdateActions();
        return;
    }
    switch (Id) {
    case tpaSort:
        SetButtonsView(SortView(), false);
        break;
    case tpaBack:
        SetButtonsView(BackView(ButtonsView()), false);
        break;
    case tpaSave: {
        // A stored table frees the page before the call returns.
        const QPointer<TToolsPageFrame> page(this);
        FSaveAsked = true;
        Desktop().ApplyNGCTools(FSession.Copy());
        // When the page was freed during the call, QPointer is null and nothing of it is touched;
        // otherwise the flag drops so the destructor logs later unsaved edits.
        if (page)
            FSaveAsked = false;
        break;
    }
    case tpaCancel:
        // The view goes home only after QueryLeave agreed.
        if (QueryLeave())
            Desktop().SetViewMode(vwmd_Home);
        break;
    default:
        break;
    }
}

void TToolsPageFrame::UpdateObjects() {
    if (!FLibrary)
        return;
    // Without a library frame nothing refreshes; the fold comes before the base refresh so every
    // frame draws the merged table.
    FoldOutsideChanges();
    TButtonsPageFrame::UpdateObjects();
    UpdateFrames();
    UpdateActions();
}
