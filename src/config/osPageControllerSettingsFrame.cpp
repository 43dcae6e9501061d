#include "osPageControllerSettingsFrame.h"

#include "osAggButtons.h"
#include "osControllerSettings.h"
#include "osControllerSettingsFrame.h"
#include "osGNUGetTextUtils.h"
#include "osICNCManager.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osMessagesManager.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"

#include <QVBoxLayout>

TPageControllerSettingsFrame::TPageControllerSettingsFrame(QWidget* Parent, IMachineControl& Control)
    : TButtonsPageFrame(Control.CNCManagerInterface(), Parent), FControl(Control) {
    setObjectName(QStringLiteral("PageControllerSettingsFrame"));
    // The editor works on copies; CANCEL drops them with the page.
    FControllerSettings = Control.ControllerSettings() ? Control.ControllerSettings()->Clone()
                                                       : std::make_unique<TControllerSettings>();
    FMessagesManager =
        Control.MessagesManager() ? Control.MessagesManager()->Clone() : std::make_unique<TMessagesManager>();
    const ICNCManager* manager = Control.CNCManagerInterface();
    FControllerSettingsFrame = new TControllerSettingsFrame(
        FMessagesManager.get(), FControllerSettings.get(), Control.ProgramSettings(),
        manager ? manager->MachineMacrosPath() : QString(), MainAreaClient());
    auto* layout = new QVBoxLayout(MainAreaClient());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FControllerSettingsFrame);

    FCancelAction = new TAggButtonAction(this);
    FCancelAction->setObjectName(QStringLiteral("CancelAction"));
    connect(FCancelAction, &QAction::triggered, this, [this] { ActionMainExecute(FCancelAction); });

    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    if (TGNURetranslateManager* retranslate = GNURetranslateManager()) {
        retranslate->Add(this, [this] { Retranslate(); });
        retranslate->Retranslate();
    } else {
        Retranslate();
    }
}

TPageControllerSettingsFrame::~TPageControllerSettingsFrame() {
    if (TGNURetranslateManager* retranslate = GNURetranslateManager())
        retranslate->Remove(this);
    FControllerSettingsFrame->StopEditing();
    SetButtonsView(ButtonsViewNone, false);
    // The editor goes before the copies it edits.
    delete FControllerSettingsFrame;
    FControllerSettingsFrame = nullptr;
}

void TPageControllerSettingsFrame::hideEvent(QHideEvent* Event) {
    // Leaving takes the focus from a box being typed into: it stores nothing then.
    FControllerSettingsFrame->StopEditing();
    TButtonsPageFrame::hideEvent(Event);
}

void TPageControllerSettingsFrame::Retranslate() {
    FCancelAction->setText(ZTr("CANCEL"));
    UpdateButtonsViewReport();
}

void TPageControllerSettingsFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    if (View != ButtonsViewMain)
        return;
    // IMPORT, EXPORT and SAVE come with the page's own issue; their places stay empty.
    Manager.AddButtons({
        BlankUIButtonInfo,
        BlankUIButtonInfo,
        BlankUIButtonInfo,
        BlankUIButtonInfo,
        BlankUIButtonInfo,
        BlankUIButtonInfo,
        BlankUIButtonInfo,
        BlankUIButtonInfo,
        BlankUIButtonInfo,
        TUIButtonInfo::Create(FCancelAction, QStringLiteral("data-cancel"), QStringLiteral("data-cancel"),
                              true, tatpBottom),
    });
}

void TPageControllerSettingsFrame::UpdateActions() {
    if (FCancelAction)
        FCancelAction->setEnabled(FControllerSettingsFrame && !FControllerSettingsFrame->InInit());
}

void TPageControllerSettingsFrame::ActionMainExecute(TAggButtonAction* Action) {
    if (!FControllerSettingsFrame || FControllerSettingsFrame->InInit() || !Action->isEnabled())
        return;
    if (Action == FCancelAction && DesktopManager)
        DesktopManager->SetViewMode(vwmd_Home);
}

void TPageControllerSettingsFrame::UpdateConfiguration() {
    TButtonsPageFrame::UpdateConfiguration();
}

void TPageControllerSettingsFrame::UpdateObjects() {
    UpdateActions();
    if (FControllerSettingsFrame)
        FControllerSettingsFrame->UpdateObjects();
    TButtonsPageFrame::UpdateObjects();
}

void TPageControllerSettingsFrame::UpdateTheme() {
    TButtonsPageFrame::UpdateTheme();
    if (FControllerSettingsFrame)
        FControllerSettingsFrame->UpdateTheme();
}
