#pragma once
// The page of the EtherCAT diagnostics: the diagnostics over the client area and a
// column of nine empty places and CANCEL, which goes home (and so frees the page).

#include "osButtonsPageFrame.h"

class IDesktopManager;
class IMachineControl;
class TAggButtonAction;
class TEtherCATDiagnosticFrame;

class TPageEtherCATDiagnosticFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    TPageEtherCATDiagnosticFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);
    ~TPageEtherCATDiagnosticFrame() override;

    void UpdateConfiguration() override;

    TEtherCATDiagnosticFrame* EtherCATDiagnosticFrame() const { return FEtherCATDiagnosticFrame; }
    TAggButtonAction* CancelAction() const { return FCancelAction; }

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;

private:
    void Retranslate() override;

    TEtherCATDiagnosticFrame* FEtherCATDiagnosticFrame = nullptr;
    TAggButtonAction* FCancelAction = nullptr;
};
