/*
 * Runs the update dialog modally over the assigned engine and keeps a guarded pointer to it while
 * it shows, so that CloseWizard can end it from outside.
 */
#include "osWebUpdateWizard.h"

#include "osSysUtils.h"
#include "osWebUpdateWizardView.h"

#include <QApplication>
#include <QDir>

TWebUpdateWizard::~TWebUpdateWizard() {
    CloseWizard();
}

void TWebUpdateWizard::Execute(bool InitPath, QWidget* Parent) {
    if (!FWebUpdate)
        throw EException(QStringLiteral("No WebUpdate component assigned"));
    if (InitPath)
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    if (!Parent)
        Parent = QApplication::activeWindow();
    TWebUpdateWizardView view(*FWebUpdate, Parent);
    FWuWiz = &view;
    view.exec();
    FWuWiz = nullptr;
}

void TWebUpdateWizard::CloseWizard() {
    // Does nothing when no dialog shows; the QPointer also turns null once the dialog is
    // destroyed.
    if (FWuWiz)
        FWuWiz->Controller().UpdateDone();
}
