/*
 * Builds the machine model page: a stretching container on the left for the 3D view and a
 * fixed-width column on the right holding the model editor. Each editor action gets a page action
 * with the same object name. Retranslate and UpdateActions copy the editor action's text and
 * enabled state onto it. A trigger goes through PageActionExecute, which checks the action again
 * before it runs it in the editor or, for MOVE TO, switches to the move-to button view, whose BACK
 * returns to the main view. Update calls go to the base first and then to the editor.
 */
#include "osPageVMSetupFrame.h"

#include "osAggButtons.h"
#include "osIMachineControl.h"
#include "osMachineStatus.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"
#include "osVMSetupFrame.h"

#include <QAction>
#include <QHBoxLayout>
#include <QVBoxLayout>

TPageVMSetupFrame::TPageVMSetupFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop,
                                     TVMManager* VM)
    : TButtonsPageFrame(Control, Desktop, Parent) {
    setObjectName(QStringLiteral("PageVMSetupFrame"));
    auto* row = new QHBoxLayout(MainAreaClient());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    FContainersAreaClient = new QWidget(MainAreaClient());
    FContainersAreaClient->setObjectName(QStringLiteral("ContainersAreaClient"));
    // The 3D view fills it once the desktop moves it here.
    auto* fill = new QVBoxLayout(FContainersAreaClient);
    fill->setContentsMargins(0, 0, 0, 0);
    // Stretch factor 1 gives the client area all the width the fixed right column leaves.
    row->addWidget(FContainersAreaClient, 1);
    FContainersAreaRight = new QWidget(MainAreaClient());
    FContainersAreaRight->setObjectName(QStringLiteral("ContainersAreaRight"));
    // The right column is exactly as wide as the editor's designed width.
    FContainersAreaRight->setFixedWidth(TVMSetupFrame::DesignedWidth);
    auto* right = new QVBoxLayout(FContainersAreaRight);
    right->setContentsMargins(0, 0, 0, 0);
    // The editor gets the VM folder through this lambda, which reads the machine status each time
    // it is called, not once at construction.
    IMachineControl* control = &Control;
    FVMSetupFrame = new TVMSetupFrame(
        VM, [control] { return control->Status().Folders.Vm; }, FContainersAreaRight);
    right->addWidget(FVMSetupFrame);
    row->addWidget(FContainersAreaRight);

    // One page action for each editor action, stored at the index of its TVMSetupAction value, so
    // PageAction(id) and FVMSetupFrame->Action(id) are paired.
    for (int a = 0; a < VMSetupActionCount; ++a) {
        const auto id = TVMSetupAction(a);
        auto* action = new TAggButtonAction(this);
        action->setObjectName(FVMSetupFrame->Action(id)->objectName());
        // The id is captured by value, so each button triggers its own action.
        connect(action, &QAction::triggered, this, [this, id] { PageActionExecute(id); });
        FPageActions[size_t(a)] = action;
    }
    FBackAction = new TAggButtonAction(this);
    FBackAction->setObjectName(QStringLiteral("BackAction"));
    connect(FBackAction, &QAction::triggered, this, [this] { SetButtonsView(ButtonsViewMain, false); });

    // The button view is set first, then UpdateConfiguration syncs enabled states, and Retranslate
    // copies the texts.
    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    RegisterRetranslate();
    Retranslate();
}

TPageVMSetupFrame::~TPageVMSetupFrame() {
    // The button column is emptied before the editor is deleted.
    SetButtonsView(ButtonsViewNone, false);
    delete FVMSetupFrame;
    FVMSetupFrame = nullptr;
}

void TPageVMSetupFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    const auto button = [this](TVMSetupAction Action, const char* Icon, bool SubView = false) {
        return TUIButtonInfo::Create(PageAction(Action), QLatin1String(Icon), QLatin1String(Icon), true,
                                     tatpBottom, SubView ? tadtRightTopTriangle : tadtNone);
    };
    if (View == ButtonsViewMain) {
        Manager.AddButtons({button(vmsa_New, "file-new"), button(vmsa_Save, "save-file"), BlankUIButtonInfo,
                            button(vmsa_Add, "geometry-add"), button(vmsa_Delete, "geometry-delete"),
                            button(vmsa_Replace, "geometry-replace"),
                            button(vmsa_MoveTo, "geometry-move-to", true), BlankUIButtonInfo,
                            button(vmsa_HideAll, "work-3d"), button(vmsa_ShowAll, "work-3d")});
    } else if (View == ButtonsViewMoveTo) {
        Manager.AddButtons({button(vmsa_MoveToFixed, "work-3d"), button(vmsa_MoveToAxisX, "work-3d"),
                            button(vmsa_MoveToAxisY, "work-3d"), button(vmsa_MoveToAxisZ, "work-3d"),
                            button(vmsa_MoveToMaster, "work-3d"), button(vmsa_MoveToSlave, "work-3d"),
                            BlankUIButtonInfo, BlankUIButtonInfo, BlankUIButtonInfo,
                            TUIButtonInfo::Create(FBackAction, QStringLiteral("back"), QStringLiteral("back"),
                                                  true, tatpBottom)});
    }
}

QString TPageVMSetupFrame::ButtonsViewTitle(int View) const {
    if (View == ButtonsViewMoveTo)
        return QStringLiteral("-> ") + ZTr("MOVE TO");
    return TButtonsPageFrame::ButtonsViewTitle(View);
}

void TPageVMSetupFrame::Retranslate() {
    for (int a = 0; a < VMSetupActionCount; ++a) {
        // Page actions take their captions from the editor's actions, so the texts are translated
        // in one place only.
        const QString text = FVMSetupFrame->Action(TVMSetupAction(a))->text();
        if (FPageActions[size_t(a)]->text() != text)
            FPageActions[size_t(a)]->setText(text);
    }
    if (FBackAction->text() != ZTr("BACK"))
        FBackAction->setText(ZTr("BACK"));
    // Texts have changed, so the button view report is rebuilt from them.
    UpdateButtonsViewReport();
}

void TPageVMSetupFrame::UpdateActions() {
    // Returns while there is no editor to mirror.
    if (!FVMSetupFrame)
        return;
    FVMSetupFrame->UpdateActions();
    for (int a = 0; a < VMSetupActionCount; ++a) {
        const bool enabled = FVMSetupFrame->Action(TVMSetupAction(a))->isEnabled();
        if (FPageActions[size_t(a)]->isEnabled() != enabled)
            FPageActions[size_t(a)]->setEnabled(enabled);
    }
    // BACK is enabled whatever the editor's state.
    if (!FBackAction->isEnabled())
        FBackAction->setEnabled(true);
}

void TPageVMSetupFrame::PageActionExecute(TVMSetupAction Action) {
    // A field being typed in commits first: it may change what is enabled.
    FVMSetupFrame->CommitPendingEdit();
    UpdateActions();
    // A button shown as enabled before the commit may now be disabled; the trigger then does
    // nothing.
    if (!FPageActions[size_t(Action)]->isEnabled())
        return;
    // MOVE TO only opens its button view and is never passed to the editor.
    if (Action == vmsa_MoveTo)
        SetButtonsView(ButtonsViewMoveTo, false);
    else
        FVMSetupFrame->ExecuteAction(Action);
    // Runs again so that the buttons show the states the action left.
    UpdateActions();
}

void TPageVMSetupFrame::UpdateAfterSoftOnShow() {
    TButtonsPageFrame::UpdateAfterSoftOnShow();
    FVMSetupFrame->UpdateAfterSoftOnShow();
}

void TPageVMSetupFrame::UpdateConfiguration() {
    UpdateActions();
    if (FVMSetupFrame)
        FVMSetupFrame->UpdateConfiguration();
    TButtonsPageFrame::UpdateConfiguration();
}

void TPageVMSetupFrame::UpdateObjects() {
    // Without an editor, even the base's update is skipped.
    if (!FVMSetupFrame)
        return;
    TButtonsPageFrame::UpdateObjects();
    FVMSetupFrame->UpdateObjects();
    UpdateActions();
}

void TPageVMSetupFrame::UpdateTheme() {
    TButtonsPageFrame::UpdateTheme();
    if (FVMSetupFrame)
        FVMSetupFrame->UpdateTheme();
}
