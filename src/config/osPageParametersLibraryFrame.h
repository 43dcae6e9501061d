#pragma once
// The parameters library page: the library frame over a copy of the run's parameters,
// PREVIOUS, NEXT, SAVE and CANCEL. SAVE writes the numbers the operator changed into the
// run's table and the parameters file; CANCEL goes home and drops the copy.

#include "osButtonsPageFrame.h"
#include "osLibraryPageSession.h"

#include <memory>

class IDesktopManager;
class IMachineControl;
class TAggButtonAction;
class TParametersLibraryFrame;

class TPageParametersLibraryFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    TPageParametersLibraryFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);
    ~TPageParametersLibraryFrame() override;

    TParametersLibraryFrame* ParametersLibraryFrame() const { return FLibrary; }
    TParametersPageSession& Session() const { return *FSession; }
    TAggButtonAction* PrevAction() const { return FPrevAction; }
    TAggButtonAction* NextAction() const { return FNextAction; }
    TAggButtonAction* SaveAction() const { return FSaveAction; }
    TAggButtonAction* CancelAction() const { return FCancelAction; }
    void ActionExecute(TAggButtonAction* Action);

    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    void UpdateActions() override;

private:
    void Retranslate() override;
    // Outside changes into the numbers the operator left alone.
    void FoldOutsideChanges();

    IMachineControl& FControl;
    std::unique_ptr<TParametersPageSession> FSession;
    TParametersLibraryFrame* FLibrary = nullptr;
    TAggButtonAction* FPrevAction = nullptr;
    TAggButtonAction* FNextAction = nullptr;
    TAggButtonAction* FSaveAction = nullptr;
    TAggButtonAction* FCancelAction = nullptr;
};
