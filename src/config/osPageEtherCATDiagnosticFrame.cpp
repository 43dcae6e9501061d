/*
 * Builds the EtherCAT diagnostics page. A TEtherCATDiagnosticFrame over the board diagnostics
 * fills the client area and is registered with AddPageFrame. A single CANCEL action switches the
 * desktop to the home view directly from its trigger, and UpdateConfiguration turns it back on
 * every time.
 */
#include "osPageEtherCATDiagnosticFrame.h"

#include "osAggButtons.h"
#include "osEtherCATDiagnosticFrame.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"

#include <QVBoxLayout>

TPageEtherCATDiagnosticFrame::TPageEtherCATDiagnosticFrame(QWidget* Parent, IMachineControl& Control,
                                                           IDesktopManager& Desktop)
    : TButtonsPageFrame(Control, Desktop, Parent) {
    setObjectName(QStringLiteral("PageEtherCATDiagnosticFrame"));
    FCancelAction = new TAggButtonAction(this);
    FCancelAction->setObjectName(QStringLiteral("CancelAction"));
    // The lambda writes this->Desktop() because the constructor parameter named Desktop hides the
    // member function there, and that parameter is not captured.
    connect(FCancelAction, &QAction::triggered, this, [this] { this->Desktop().SetViewMode(vwmd_Home); });
    auto* layout = new QVBoxLayout(MainAreaClient());
    layout->setContentsMargins(0, 0, 0, 0);
    FEtherCATDiagnosticFrame = new TEtherCATDiagnosticFrame(Control.BoardDiagnostics(), MainAreaClient());
    layout->addWidget(FEtherCATDiagnosticFrame);
    AddPageFrame(FEtherCATDiagnosticFrame);
    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    RegisterRetranslate();
    Retranslate();
}

TPageEtherCATDiagnosticFrame::~TPageEtherCATDiagnosticFrame() {
    SetButtonsView(ButtonsViewNone, false);
    // The worker ends before the page goes.
    delete FEtherCATDiagnosticFrame;
}

void TPageEtherCATDiagnosticFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    if (View != ButtonsViewMain)
        return;
    // Nine blank places put CANCEL in the tenth and last place.
    for (int i = 0; i < 9; ++i)
        Manager.AddButtons({BlankUIButtonInfo});
    Manager.AddButtons({TUIButtonInfo::Create(FCancelAction, QStringLiteral("data-cancel"),
                                              QStringLiteral("data-cancel"), true, tatpBottom)});
}

void TPageEtherCATDiagnosticFrame::Retranslate() {
    // The text changes only when the translation differs.
    if (FCancelAction->text() != ZTr("CANCEL"))
        FCancelAction->setText(ZTr("CANCEL"));
    UpdateButtonsViewReport();
}

void TPageEtherCATDiagnosticFrame::UpdateConfiguration() {
    // CANCEL is enabled unconditionally before the base class update runs.
    FCancelAction->setEnabled(true);
    TButtonsPageFrame::UpdateConfiguration();
}
