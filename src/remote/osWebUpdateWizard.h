#pragma once
// The update wizard: shows the wizard's dialog modally over the engine it is given.

#include "osUpdateEngine.h"

#include <QPointer>

class QWidget;
class TWebUpdateWizardView;

class TWebUpdateWizard {
public:
    TWebUpdateWizard() = default;
    ~TWebUpdateWizard();

    IUpdateEngine* WebUpdate() const { return FWebUpdate; }
    void SetWebUpdate(IUpdateEngine* Value) { FWebUpdate = Value; }

    // Raises EException "No WebUpdate component assigned" without an engine. InitPath
    // makes the program's folder the current one first.
    void Execute(bool InitPath, QWidget* Parent = nullptr);
    void CloseWizard();

private:
    IUpdateEngine* FWebUpdate = nullptr;
    QPointer<TWebUpdateWizardView> FWuWiz;
};
