/*
 * Builds the board monitor page. It clones the running messages manager, or starts an empty one,
 * and puts a TControllerMonitorFrame over that copy in the client area. SAVE and CANCEL both go
 * through ActionMainExecute. The DescriptionChanged signal of each grid model re-runs
 * UpdateActions, which enables SAVE only while the copy differs from the running messages. SAVE
 * and CANCEL are posted to a zero-delay timer on the application object, because both lead the
 * desktop away from the page; a QPointer guard turns the call into nothing once the page is gone.
 */
#include "osPageControllerMonitorFrame.h"

#include "osAggButtons.h"
#include "osControllerMonitorFrame.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osMessagesManager.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

TPageControllerMonitorFrame::TPageControllerMonitorFrame(QWidget* Parent, IMachineControl& Control,
                                                         IDesktopManager& Desktop)
    : TButtonsPageFrame(Control, Desktop, Parent), FControl(Control) {
    setObjectName(QStringLiteral("PageControllerMonitorFrame"));
    const TMessagesManager* messages = Control.MessagesManager();
    // When there are no running messages, an empty manager is edited instead. From here on
    // FMessagesManager is never null, and both the monitor frame and Save dereference it.
    FMessagesManager = messages ? messages->Clone() : std::make_unique<TMessagesManager>();

    FSaveAction = new TAggButtonAction(this);
    FSaveAction->setObjectName(QStringLiteral("SaveAction"));
    FCancelAction = new TAggButtonAction(this);
    FCancelAction->setObjectName(QStringLiteral("CancelAction"));
    // Both actions share one handler; the captured action lets ActionMainExecute tell SAVE from
    // CANCEL.
    for (TAggButtonAction* action : {FSaveAction, FCancelAction})
        connect(action, &QAction::triggered, this, [this, action] { ActionMainExecute(action); });

    // Laid out at its final size: no scaling step.
    auto* layout = new QVBoxLayout(MainAreaClient());
    layout->setContentsMargins(0, 0, 0, 0);
    FControllerMonitorFrame = new TControllerMonitorFrame(Control, FMessagesManager.get(), MainAreaClient());
    layout->addWidget(FControllerMonitorFrame);
    AddPageFrame(FControllerMonitorFrame);
    // The loop steps through the integers from cmgk_Inputs to cmgk_Analog and casts each to
    // TMonitorGridKind, so every value in that range must name a grid the monitor has.
    for (int kind = cmgk_Inputs; kind <= cmgk_Analog; ++kind)
        connect(FControllerMonitorFrame->GridModel(TMonitorGridKind(kind)),
                &TControllerMonitorGridModel::DescriptionChanged, this, [this] { UpdateActions(); });

    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    RegisterRetranslate();
    Retranslate();
}

TPageControllerMonitorFrame::~TPageControllerMonitorFrame() {
    // Switching to ButtonsViewNone takes down this page's buttons, which were built on FSaveAction
    // and FCancelAction, before the monitor is deleted.
    SetButtonsView(ButtonsViewNone, false);
    // The monitor (its subscriptions and block D) goes before the copy it edits.
    delete FControllerMonitorFrame;
    FControllerMonitorFrame = nullptr;
}

void TPageControllerMonitorFrame::OnShow() {
    FControllerMonitorFrame->OnShow();
}

void TPageControllerMonitorFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    if (View != ButtonsViewMain)
        return;
    // Eight blank places push SAVE and CANCEL into the last two of ten places in the column.
    for (int i = 0; i < 8; ++i)
        Manager.AddButtons({BlankUIButtonInfo});
    Manager.AddButtons({
        TUIButtonInfo::Create(FSaveAction, QStringLiteral("data-save"), QStringLiteral("data-save"), true,
                              tatpBottom),
        TUIButtonInfo::Create(FCancelAction, QStringLiteral("data-cancel"), QStringLiteral("data-cancel"),
                              true, tatpBottom),
    });
}

void TPageControllerMonitorFrame::Retranslate() {
    // Each text is set only when the translation differs, so retranslating into the same language
    // leaves the actions untouched.
    if (FSaveAction->text() != ZTr("SAVE"))
        FSaveAction->setText(ZTr("SAVE"));
    if (FCancelAction->text() != ZTr("CANCEL"))
        FCancelAction->setText(ZTr("CANCEL"));
    UpdateButtonsViewReport();
}

void TPageControllerMonitorFrame::UpdateActions() {
    const TMessagesManager* running = FControl.MessagesManager();
    // SAVE is on only when both managers exist and differ. For example, with no running manager
    // SAVE stays off even after edits. CANCEL is always turned back on.
    const bool changed = running && FMessagesManager && !running->IsEqualTo(*FMessagesManager);
    if (FSaveAction->isEnabled() != changed)
        FSaveAction->setEnabled(changed);
    if (!FCancelAction->isEnabled())
        FCancelAction->setEnabled(true);
}

void TPageControllerMonitorFrame::ActionMainExecute(TAggButtonAction* Action) {
    // A trigger that reaches a disabled action is ignored.
    if (!Action->isEnabled())
        return;
    if (Action == FSaveAction) {
        // A description still being typed is committed before the copy is handed over.
        FControllerMonitorFrame->CommitPendingEdit();
        // Clearing the focus makes an editor inside this page get its focus-out now, before the
        // comparison below.
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
        // The comparison is made again after the commit. If the committed text left the copy equal
        // to the running messages, SAVE has turned off and nothing is handed over.
        UpdateActions();
        if (!FSaveAction->isEnabled())
            return;
    }
    // Both free this page: they run once the button that started them has returned.
    const bool save = Action == FSaveAction;
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [page = QPointer<TPageControllerMonitorFrame>(this), save] {
                           // The pointer is null when the page was deleted before the timer fired,
                           // for example by another view change in between.
                           if (!page)
                               return;
                           if (save)
                               page->Save();
                           else
                               page->Desktop().SetViewMode(vwmd_Home);
                       });
}

void TPageControllerMonitorFrame::Save() {
    // The desktop gets the copy by reference; the page still owns FMessagesManager.
    Desktop().ApplyMessages(*FMessagesManager);
}

void TPageControllerMonitorFrame::UpdateObjects() {
    // The comparison is redone on every object update, so a change to the running messages made
    // elsewhere also turns SAVE on or off.
    UpdateActions();
    TButtonsPageFrame::UpdateObjects();
}
