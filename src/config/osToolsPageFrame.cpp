#include "osToolsPageFrame.h"

#include "osAggButtons.h"
#include "osConfigLog.h"
#include "osControllerSettings.h"
#include "osGNUGetTextUtils.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osMachineStatus.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osTranslate.h"
#include "osUserQuestionView.h"

#include <QApplication>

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

bool ToolsSlotsInUse(IMachineControl& Control) {
    const TControllerSettings* board = Control.ControllerSettings();
    return board && board->GetValueByName(std::string_view("ToolChangeType")) != 0 &&
           board->GetValueByName(std::string_view("EnableSlotID")) != 0;
}

TToolsPageFrame::TToolsPageFrame(QWidget* Parent, IMachineControl& Control, const char* LogName)
    : TButtonsPageFrame(Control.CNCManagerInterface(), Parent), FControl(Control), FLogName(LogName),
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
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
    AlarmsWarningsFrame()->OnGoToMainHomeQuery = nullptr;
    SetButtonsView(ButtonsViewNone, false);
    // The library goes before the table its edits land in.
    delete FLibrary;
    FLibrary = nullptr;
    FoldOutsideChanges();
    if (!FSession.Edited())
        return;
    if (TNGCTools* live = FControl.NGCTools())
        live->Assign(FSession.Copy());
    qCInfo(lcConfig).noquote() << FLogName << ": left with unsaved edits in rows"
                               << (FLog.Empty() ? QStringLiteral("-") : FLog.RowsText());
}

TToolsLibraryFrame* TToolsPageFrame::CreateLibraryFrame(QWidget* Parent) {
    FLibrary = new TToolsLibraryFrame(
        FSession.Copy(), ToolsSlotsInUse(FControl), [this] { return FControl.Status().State; }, Parent);
    FLibrary->setFocusPolicy(Qt::NoFocus);
    WatchEdits(FLibrary);
    return FLibrary;
}

void TToolsPageFrame::FinishCreation() {
    AlarmsWarningsFrame()->OnGoToMainHomeQuery = [this](QObject*, bool& Accepted) {
        Accepted = QueryLeave();
    };
    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { Retranslate(); });
    Retranslate();
}

void TToolsPageFrame::FoldOutsideChanges() {
    const TNGCTools* live = FControl.NGCTools();
    if (live && FSession.Refresh(*live) && !FLog.Empty())
        qCInfo(lcConfig).noquote() << FLogName << ": the run's tools changed; edits kept in rows"
                                   << FLog.RowsText();
}

void TToolsPageFrame::Retranslate() {
    for (const TToolsPageActionInfo& a : kPageActions)
        if (Action(a.Id)->text() != Tr(a.Caption))
            Action(a.Id)->setText(Tr(a.Caption));
    UpdateButtonsViewReport();
}

void TToolsPageFrame::UpdateActions() {
    if (!FLibrary)
        return;
    FLibrary->UpdateActions();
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
    CommitEditor();
    FLibrary->UpdateObjects();
    FoldOutsideChanges();
    if (!ToolsPageLeaveAsks(FLibrary->CanSave(), !FSession.Edited()))
        return true;
    if (AskUserQuestion(window(), LibraryLeaveQuestionHTML(Tr), usqmYesNo) != QDialog::Accepted)
        return false;
    FSession.Restore();
    FLog = TToolsEditLog();
    UpdateFrames();
    return true;
}

void TToolsPageFrame::ExecuteAction(TToolsPageAction Id) {
    if (Id == tpaSave)
        CommitEditor();
    UpdateObjects();
    if (!Action(Id)->isEnabled())
        return;
    const TToolsPageActionInfo& info = kPageActions[size_t(Id)];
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
    case tpaSave:
        if (IDesktopManager* desktop = DesktopManager)
            desktop->ApplyNGCTools(FSession.Copy());
        break;
    case tpaCancel:
        if (QueryLeave())
            if (IDesktopManager* desktop = DesktopManager)
                desktop->SetViewMode(vwmd_Home);
        break;
    default:
        break;
    }
}

void TToolsPageFrame::UpdateObjects() {
    if (!FLibrary)
        return;
    FoldOutsideChanges();
    TButtonsPageFrame::UpdateObjects();
    UpdateFrames();
    UpdateActions();
}
