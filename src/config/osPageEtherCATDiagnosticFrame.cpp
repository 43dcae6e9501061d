#include "osPageEtherCATDiagnosticFrame.h"

#include "osAggButtons.h"
#include "osEtherCATDiagnosticFrame.h"
#include "osGNUGetTextUtils.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"

#include <QVBoxLayout>

TPageEtherCATDiagnosticFrame::TPageEtherCATDiagnosticFrame(QWidget* Parent, IMachineControl& Control)
    : TButtonsPageFrame(Control.CNCManagerInterface(), Parent) {
    setObjectName(QStringLiteral("PageEtherCATDiagnosticFrame"));
    FCancelAction = new TAggButtonAction(this);
    FCancelAction->setObjectName(QStringLiteral("CancelAction"));
    connect(FCancelAction, &QAction::triggered, this, [] {
        if (DesktopManager)
            DesktopManager->SetViewMode(vwmd_Home);
    });
    auto* layout = new QVBoxLayout(MainAreaClient());
    layout->setContentsMargins(0, 0, 0, 0);
    FEtherCATDiagnosticFrame = new TEtherCATDiagnosticFrame(Control.BoardDiagnostics(), MainAreaClient());
    layout->addWidget(FEtherCATDiagnosticFrame);
    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { Retranslate(); });
    Retranslate();
}

TPageEtherCATDiagnosticFrame::~TPageEtherCATDiagnosticFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
    SetButtonsView(ButtonsViewNone, false);
    // The worker ends before the page goes.
    delete FEtherCATDiagnosticFrame;
}

void TPageEtherCATDiagnosticFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    if (View != ButtonsViewMain)
        return;
    for (int i = 0; i < 9; ++i)
        Manager.AddButtons({BlankUIButtonInfo});
    Manager.AddButtons({TUIButtonInfo::Create(FCancelAction, QStringLiteral("data-cancel"),
                                              QStringLiteral("data-cancel"), true, tatpBottom)});
}

void TPageEtherCATDiagnosticFrame::Retranslate() {
    if (FCancelAction->text() != ZTr("CANCEL"))
        FCancelAction->setText(ZTr("CANCEL"));
    UpdateButtonsViewReport();
}

void TPageEtherCATDiagnosticFrame::UpdateAfterSoftOnShow() {
    TButtonsPageFrame::UpdateAfterSoftOnShow();
    FEtherCATDiagnosticFrame->UpdateAfterSoftOnShow();
}

void TPageEtherCATDiagnosticFrame::UpdateConfiguration() {
    FCancelAction->setEnabled(true);
    FEtherCATDiagnosticFrame->UpdateConfiguration();
    TButtonsPageFrame::UpdateConfiguration();
}

void TPageEtherCATDiagnosticFrame::UpdateObjects() {
    TButtonsPageFrame::UpdateObjects();
    FEtherCATDiagnosticFrame->UpdateObjects();
}

void TPageEtherCATDiagnosticFrame::UpdateTheme() {
    TButtonsPageFrame::UpdateTheme();
    FEtherCATDiagnosticFrame->UpdateTheme();
}
