#include "osPageATCManagementFrame.h"

#include "osAggButtons.h"
#include "osBaseInfoFrame.h"
#include "osConfigLog.h"
#include "osDROFrame.h"
#include "osGNUGetTextUtils.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osMachineStatus.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osProjectManager.h"
#include "osStyledWidgets.h"
#include "osToolsLibraryRules.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"
#include "osUserQuestionView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString Tr(const char* Text) {
    return ZTr(Text);
}

QWidget* MakeRegion(QWidget* Parent, const char* Name) {
    auto* w = new QWidget(Parent);
    w->setObjectName(QLatin1String(Name));
    return w;
}

} // namespace

TPageATCManagementFrame::TPageATCManagementFrame(QWidget* Parent, IMachineControl& Control)
    : TButtonsPageFrame(Control.CNCManagerInterface(), Parent), FControl(Control) {
    setObjectName(QStringLiteral("PageATCManagementFrame"));
    TNGCTools& live = *Control.NGCTools();
    const TProjectManager* project = Control.ProjectManager();
    FSession = std::make_unique<TToolsPageSession>(live, project ? project->LibrariesBookingCount() : 0);
    for (const TToolsPageActionInfo& a : ToolsPageActions()) {
        auto* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1String(a.Name));
        const TToolsPageAction id = a.Id;
        connect(action, &QAction::triggered, this, [this, id] { ExecuteAction(id); });
        FActions[size_t(a.Id)] = action;
    }
    FLibraryAction = new TAggButtonAction(this);
    FLibraryAction->setObjectName(QStringLiteral("LibraryAction"));
    connect(FLibraryAction, &QAction::triggered, this, [this] { ShowLibrary(); });

    // Left: the read-out over the two frames; right: the 3D view over the information strip.
    auto* area = new QHBoxLayout(MainAreaClient());
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    QWidget* containers = MakeRegion(MainAreaClient(), "ContainersArea");
    area->addWidget(containers);
    auto* columns = new QHBoxLayout(containers);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    FContainersAreaClient = MakeRegion(containers, "ContainersAreaClient");
    QWidget* right = MakeRegion(containers, "ContainersAreaRightColumn");
    columns->addWidget(FContainersAreaClient);
    columns->addWidget(right, 1);

    FContainersAreaClientTop = MakeRegion(FContainersAreaClient, "ContainersAreaClientTop");
    FDROFrame = new TDROFrame(FContainersAreaClientTop, Control, drocm_Machine, false, drovm_OnlyLinearAxes);
    FDROFrame->move(0, 0);
    auto* client = new QVBoxLayout(FContainersAreaClient);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    client->addWidget(FContainersAreaClientTop);
    auto* frames = new QVBoxLayout;
    frames->setContentsMargins(4, 0, 2, 0);
    client->addLayout(frames, 1);
    FLibrary = new TToolsLibraryFrame(
        live, ToolsSlotsInUse(Control), [this] { return FControl.Status().State; }, FContainersAreaClient);
    FLibrary->setFocusPolicy(Qt::NoFocus);
    FLibrary->hide();
    frames->addWidget(FLibrary);
    FSetup = new TToolsSetupFrame(Control, live, FContainersAreaClient);
    FSetup->setFocusPolicy(Qt::NoFocus);
    FSetup->hide();
    frames->addWidget(FSetup);

    FContainersAreaRight = MakeRegion(right, "ContainersAreaRight");
    auto* scene = new QVBoxLayout(FContainersAreaRight);
    scene->setContentsMargins(0, 0, 0, 0);
    FContainersAreaRightBottom = MakeRegion(right, "ContainersAreaRightBottom");
    FBaseInfoFrame = new TBaseInfoFrame(Control.CNCManagerInterface(), FContainersAreaRightBottom);
    auto* bottom = new QVBoxLayout(FContainersAreaRightBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(FBaseInfoFrame);
    FContainersAreaRightBottom->setFixedHeight(FBaseInfoFrame->height());
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 36, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(FContainersAreaRight, 1);
    rightLayout->addWidget(FContainersAreaRightBottom);
    ArrangeReadout();

    // Both frames report the operator's edits to the session.
    connect(FLibrary, &TToolsLibraryFrame::ToolEdited, this,
            [this](int Index, int Column) { FSession->Record(Index, Column); });
    connect(FLibrary, &TToolsLibraryFrame::TableRestructured, this, [this] { FSession->RecordStructure(); });
    connect(FSetup, &TToolsSetupFrame::ToolEdited, this,
            [this](int Index, int Column) { FSession->Record(Index, Column); });
    connect(FSetup, &TToolsSetupFrame::TableRestructured, this, [this] { FSession->RecordStructure(); });
    // A job's booking is taken before any edit, so that none lands on the booked table.
    connect(FLibrary, &TToolsLibraryFrame::EditStarting, this, [this] { FoldBooking(); });
    connect(FSetup, &TToolsSetupFrame::EditStarting, this, [this] { FoldBooking(); });
    // "Add Tool" for a number missing from the table creates it in that slot.
    FSetup->OnRequestAddNewTool = [this](int Number, int Slot) {
        FoldBooking();
        return ATCAddToolInSlot(*FControl.NGCTools(), Number, Slot);
    };
    AlarmsWarningsFrame()->OnGoToMainHomeQuery = [this](QObject*, bool& Accepted) {
        Accepted = QueryLeave();
    };

    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { Retranslate(); });
    Retranslate();
}

TPageATCManagementFrame::~TPageATCManagementFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
    AlarmsWarningsFrame()->OnGoToMainHomeQuery = nullptr;
    // Leaving by another view keeps the edits in the run's table, unsaved.
    if (!FSession->EqualToCopy() && !FSession->Log().Empty())
        qCInfo(lcConfig).noquote() << "ATC management: left with unsaved edits in rows"
                                   << FSession->Log().RowsText();
    SetButtonsView(ButtonsViewNone, false);
    // The frames go before the session their edits report to.
    delete FLibrary;
    FLibrary = nullptr;
    delete FSetup;
    FSetup = nullptr;
}

void TPageATCManagementFrame::FoldBooking() {
    FoldToolsBooking(*FSession, FControl, "ATC management");
}

void TPageATCManagementFrame::ArrangeReadout() {
    // The read-out sets the left column's width; its rows set the strip's height.
    FContainersAreaClient->setFixedWidth(FDROFrame->width());
    if (FContainersAreaClientTop->height() != FDROFrame->height())
        FContainersAreaClientTop->setFixedHeight(FDROFrame->height());
}

void TPageATCManagementFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    auto icon = [](TAggButtonAction* Action, const char* Icon, TAggDecoratorType Decorator = tadtNone) {
        return TUIButtonInfo::Create(Action, QLatin1String(Icon), QLatin1String(Icon), true, tatpBottom,
                                     Decorator);
    };
    auto caption = [](TAggButtonAction* Action) {
        return TUIButtonInfo::Create(Action, QString(), QString(), true, tatpCenter);
    };
    if (View == ButtonsViewMain) {
        Manager.AddButtons(
            {icon(FLibraryAction, "tools-library", tadtRightTopTriangle),
             caption(FSetup->Action(tsaClearSlot)), caption(FSetup->Action(tsaClearAllSlots)),
             caption(FSetup->Action(tsaManualRelease)), caption(FSetup->Action(tsaOpenCloseCart)),
             caption(FSetup->Action(tsaPickPlaceTool)), caption(FSetup->Action(tsaPresetTools)),
             caption(FSetup->Action(tsaManualLoadUnloadPosition)), icon(Action(tpaSave), "data-save"),
             icon(Action(tpaCancel), "data-cancel")});
    } else if (View == ButtonsViewLibraryMain) {
        Manager.AddButtons({icon(Action(tpaAdd), "element-add"), icon(Action(tpaInsert), "element-insert"),
                            icon(Action(tpaDelete), "element-delete"), BlankUIButtonInfo,
                            caption(Action(tpaToolsOff)), caption(Action(tpaSlotsOff)),
                            icon(Action(tpaSort), "sort", tadtRightTopTriangle), BlankUIButtonInfo,
                            BlankUIButtonInfo, icon(Action(tpaBack), "back")});
    } else if (View == ButtonsViewLibrarySort) {
        Manager.AddButtons({icon(Action(tpaSortToolID), "sort"), icon(Action(tpaSortSlotID), "sort"),
                            icon(Action(tpaSortToolType), "sort"), icon(Action(tpaSortDiameter), "sort"),
                            icon(Action(tpaSortLength), "sort"), BlankUIButtonInfo, BlankUIButtonInfo,
                            BlankUIButtonInfo, BlankUIButtonInfo, icon(Action(tpaBack), "back")});
    }
}

QString TPageATCManagementFrame::ButtonsViewTitle(int View) const {
    if (View == ButtonsViewLibraryMain)
        return QStringLiteral("-> ") + Tr("LIBRARY");
    if (View == ButtonsViewLibrarySort)
        return QStringLiteral("-> ") + Tr("SORT");
    return TButtonsPageFrame::ButtonsViewTitle(View);
}

void TPageATCManagementFrame::ButtonsViewChanged(int View) {
    if (!FSetup || View == ButtonsViewNone)
        return;
    // MAIN shows the slots, the library views the library.
    FSetup->setVisible(View == ButtonsViewMain);
    FLibrary->setVisible(View != ButtonsViewMain);
}

void TPageATCManagementFrame::Retranslate() {
    for (const TToolsPageActionInfo& a : ToolsPageActions())
        if (Action(a.Id)->text() != Tr(a.Caption))
            Action(a.Id)->setText(Tr(a.Caption));
    if (FLibraryAction->text() != Tr("LIBRARY"))
        FLibraryAction->setText(Tr("LIBRARY"));
    UpdateButtonsViewReport();
}

void TPageATCManagementFrame::UpdateActions() {
    if (!FLibrary || !FSetup)
        return;
    FLibrary->UpdateActions();
    FSetup->UpdateActions();
    for (const TToolsPageActionInfo& a : ToolsPageActions()) {
        bool enabled = true;
        if (a.LibraryAction >= 0)
            enabled = FLibrary->Action(TToolsLibraryAction(a.LibraryAction))->isEnabled();
        else if (a.Id == tpaSave)
            enabled = FSession->SaveEnabled(FLibrary->CanSave());
        if (Action(a.Id)->isEnabled() != enabled)
            Action(a.Id)->setEnabled(enabled);
    }
}

void TPageATCManagementFrame::CommitEditor() {
    // An open cell editor commits when it loses the focus.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

bool TPageATCManagementFrame::QueryLeave() {
    CommitEditor();
    FLibrary->UpdateObjects();
    if (!FSession->LeaveAsks(FLibrary->CanSave()))
        return true;
    if (AskUserQuestion(window(), LibraryLeaveQuestionHTML(Tr), usqmYesNo) != QDialog::Accepted)
        return false;
    FSession->Restore();
    FLibrary->UpdateObjects();
    FSetup->UpdateObjects();
    return true;
}

void TPageATCManagementFrame::ShowLibrary() {
    SetButtonsView(ButtonsViewLibraryMain, false);
}

void TPageATCManagementFrame::ExecuteAction(TToolsPageAction Id) {
    if (Id == tpaSave)
        CommitEditor();
    UpdateObjects();
    if (!Action(Id)->isEnabled())
        return;
    const TToolsPageActionInfo& info = ToolsPageActions()[size_t(Id)];
    if (info.LibraryAction >= 0 && Id != tpaSort) {
        FLibrary->ExecuteAction(TToolsLibraryAction(info.LibraryAction));
        UpdateActions();
        return;
    }
    switch (Id) {
    case tpaSort:
        SetButtonsView(ButtonsViewLibrarySort, false);
        break;
    case tpaBack:
        SetButtonsView(ButtonsView() == ButtonsViewLibrarySort ? ButtonsViewLibraryMain : ButtonsViewMain,
                       false);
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

void TPageATCManagementFrame::UpdateAfterSoftOnShow() {
    TButtonsPageFrame::UpdateAfterSoftOnShow();
    for (IUpdateFrame* f : std::initializer_list<IUpdateFrame*>{FBaseInfoFrame, FDROFrame, FLibrary, FSetup})
        f->UpdateAfterSoftOnShow();
}

void TPageATCManagementFrame::UpdateConfiguration() {
    UpdateActions();
    if (FLibrary) {
        FBaseInfoFrame->UpdateConfiguration();
        FDROFrame->UpdateConfiguration();
        FLibrary->UpdateConfiguration();
        FSetup->UpdateConfiguration();
    }
    TButtonsPageFrame::UpdateConfiguration();
}

void TPageATCManagementFrame::UpdateObjects() {
    if (!FLibrary)
        return;
    FoldBooking();
    TButtonsPageFrame::UpdateObjects();
    FBaseInfoFrame->UpdateObjects();
    FDROFrame->UpdateObjects();
    ArrangeReadout();
    // Hidden frames too: the library computes CanSave, the slots follow the spindle.
    FLibrary->UpdateObjects();
    FSetup->UpdateObjects();
    UpdateActions();
}

void TPageATCManagementFrame::UpdateTheme() {
    TButtonsPageFrame::UpdateTheme();
    if (const TUIStyleManager* s = UIStyleManager.get()) {
        SetBackgroundColor(FContainersAreaClient, s->CNCInfoBackgroundColor);
        SetBackgroundColor(FContainersAreaRightBottom, s->BaseInfoColor);
        for (QWidget* w : {findChild<QWidget*>(QStringLiteral("ContainersArea")), FContainersAreaRight})
            if (w)
                SetBackgroundColor(w, s->AxisBackgroundColor);
    }
    FBaseInfoFrame->UpdateTheme();
    FDROFrame->UpdateTheme();
    FLibrary->UpdateTheme();
    FSetup->UpdateTheme();
}
