#include "osPageToolManagementEditFrame.h"

#include "osAggButtons.h"
#include "osConfigLog.h"
#include "osControllerSettings.h"
#include "osGNUGetTextUtils.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osMachineStatus.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osProjectManager.h"
#include "osToolsLibraryRules.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"
#include "osUserQuestionView.h"

#include <QApplication>
#include <QVBoxLayout>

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

void FoldToolsBooking(TToolsPageSession& Session, IMachineControl& Control, const char* Page) {
    if (const TProjectManager* project = Control.ProjectManager();
        project && Session.Refresh(project->LibrariesBookingCount()) && !Session.Log().Empty())
        qCInfo(lcConfig).noquote() << Page << ": a job's end booked the tools; edits kept in rows"
                                   << Session.Log().RowsText();
}

TPageToolManagementEditFrame::TPageToolManagementEditFrame(QWidget* Parent, IMachineControl& Control)
    : TButtonsPageFrame(Control.CNCManagerInterface(), Parent), FControl(Control) {
    setObjectName(QStringLiteral("PageToolManagementEditFrame"));
    TNGCTools& live = *Control.NGCTools();
    const TProjectManager* project = Control.ProjectManager();
    FSession = std::make_unique<TToolsPageSession>(live, project ? project->LibrariesBookingCount() : 0);
    for (const auto& a : kPageActions) {
        auto* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1String(a.Name));
        const TToolsPageAction id = a.Id;
        connect(action, &QAction::triggered, this, [this, id] { ExecuteAction(id); });
        FActions[size_t(a.Id)] = action;
    }
    auto* layout = new QVBoxLayout(MainAreaClient());
    layout->setContentsMargins(4, 0, 2, 0);
    FLibrary = new TToolsLibraryFrame(
        live, ToolsSlotsInUse(Control), [this] { return FControl.Status().State; }, MainAreaClient());
    FLibrary->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(FLibrary);
    connect(FLibrary, &TToolsLibraryFrame::ToolEdited, this,
            [this](int Index, int Column) { FSession->Record(Index, Column); });
    connect(FLibrary, &TToolsLibraryFrame::TableRestructured, this, [this] { FSession->RecordStructure(); });
    connect(FLibrary, &TToolsLibraryFrame::EditStarting, this,
            [this] { FoldToolsBooking(*FSession, FControl, "Tool management"); });
    AlarmsWarningsFrame()->OnGoToMainHomeQuery = [this](QObject*, bool& Accepted) {
        Accepted = QueryLeave();
    };

    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { Retranslate(); });
    Retranslate();
}

TPageToolManagementEditFrame::~TPageToolManagementEditFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
    AlarmsWarningsFrame()->OnGoToMainHomeQuery = nullptr;
    // Leaving by another view keeps the edits in the run's table, unsaved.
    if (!FSession->EqualToCopy() && !FSession->Log().Empty())
        qCInfo(lcConfig).noquote() << "Tool management: left with unsaved edits in rows"
                                   << FSession->Log().RowsText();
    SetButtonsView(ButtonsViewNone, false);
    // The frame goes before the session its edits report to.
    delete FLibrary;
    FLibrary = nullptr;
}

void TPageToolManagementEditFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    auto icon = [this](TToolsPageAction Id, const char* Icon, TAggDecoratorType Decorator = tadtNone) {
        return TUIButtonInfo::Create(Action(Id), QLatin1String(Icon), QLatin1String(Icon), true, tatpBottom,
                                     Decorator);
    };
    auto caption = [this](TToolsPageAction Id) {
        return TUIButtonInfo::Create(Action(Id), QString(), QString(), true, tatpCenter);
    };
    if (View == ButtonsViewMain) {
        Manager.AddButtons({icon(tpaAdd, "element-add"), icon(tpaInsert, "element-insert"),
                            icon(tpaDelete, "element-delete"), BlankUIButtonInfo, caption(tpaToolsOff),
                            caption(tpaSlotsOff), icon(tpaSort, "sort", tadtRightTopTriangle),
                            BlankUIButtonInfo, icon(tpaSave, "data-save"), icon(tpaCancel, "data-cancel")});
    } else if (View == ButtonsViewSort) {
        Manager.AddButtons({icon(tpaSortToolID, "sort"), icon(tpaSortSlotID, "sort"),
                            icon(tpaSortToolType, "sort"), icon(tpaSortDiameter, "sort"),
                            icon(tpaSortLength, "sort"), BlankUIButtonInfo, BlankUIButtonInfo,
                            BlankUIButtonInfo, BlankUIButtonInfo, icon(tpaBack, "back")});
    }
}

QString TPageToolManagementEditFrame::ButtonsViewTitle(int View) const {
    if (View == ButtonsViewSort)
        return QStringLiteral("-> ") + Tr("SORT");
    return TButtonsPageFrame::ButtonsViewTitle(View);
}

void TPageToolManagementEditFrame::Retranslate() {
    for (const auto& a : kPageActions)
        if (Action(a.Id)->text() != Tr(a.Caption))
            Action(a.Id)->setText(Tr(a.Caption));
    UpdateButtonsViewReport();
}

void TPageToolManagementEditFrame::UpdateActions() {
    if (!FLibrary)
        return;
    FLibrary->UpdateActions();
    for (const auto& a : kPageActions) {
        bool enabled = true;
        if (a.LibraryAction >= 0)
            enabled = FLibrary->Action(TToolsLibraryAction(a.LibraryAction))->isEnabled();
        else if (a.Id == tpaSave)
            enabled = FSession->SaveEnabled(FLibrary->CanSave());
        if (Action(a.Id)->isEnabled() != enabled)
            Action(a.Id)->setEnabled(enabled);
    }
}

void TPageToolManagementEditFrame::CommitEditor() {
    // An open cell editor or field commits when it loses the focus.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

bool TPageToolManagementEditFrame::QueryLeave() {
    CommitEditor();
    FLibrary->UpdateObjects();
    if (!FSession->LeaveAsks(FLibrary->CanSave()))
        return true;
    if (AskUserQuestion(window(), LibraryLeaveQuestionHTML(Tr), usqmYesNo) != QDialog::Accepted)
        return false;
    FSession->Restore();
    FLibrary->UpdateObjects();
    return true;
}

void TPageToolManagementEditFrame::ExecuteAction(TToolsPageAction Id) {
    if (Id == tpaSave)
        CommitEditor();
    UpdateObjects();
    if (!Action(Id)->isEnabled())
        return;
    for (const auto& a : kPageActions)
        if (a.Id == Id && a.LibraryAction >= 0 && a.Id != tpaSort) {
            FLibrary->ExecuteAction(TToolsLibraryAction(a.LibraryAction));
            UpdateActions();
            return;
        }
    switch (Id) {
    case tpaSort:
        SetButtonsView(ButtonsViewSort, false);
        break;
    case tpaBack:
        SetButtonsView(ButtonsViewMain, false);
        break;
    case tpaSave:
        if (IDesktopManager* desktop = DesktopManager)
            desktop->ApplyNGCTools(*FControl.NGCTools());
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

void TPageToolManagementEditFrame::UpdateAfterSoftOnShow() {
    TButtonsPageFrame::UpdateAfterSoftOnShow();
    FLibrary->UpdateAfterSoftOnShow();
}

void TPageToolManagementEditFrame::UpdateConfiguration() {
    UpdateActions();
    if (FLibrary)
        FLibrary->UpdateConfiguration();
    TButtonsPageFrame::UpdateConfiguration();
}

void TPageToolManagementEditFrame::UpdateObjects() {
    if (!FLibrary)
        return;
    FoldToolsBooking(*FSession, FControl, "Tool management");
    TButtonsPageFrame::UpdateObjects();
    FLibrary->UpdateObjects();
    UpdateActions();
}

void TPageToolManagementEditFrame::UpdateTheme() {
    TButtonsPageFrame::UpdateTheme();
    FLibrary->UpdateTheme();
}
