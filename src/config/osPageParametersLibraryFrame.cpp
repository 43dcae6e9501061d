/*
 * Builds the parameters library page. A TParametersPageSession made from the running NGC
 * parameters supplies a copy to a TParametersLibraryFrame. The frame also gets callbacks that read
 * the machine state and decide whether protected parameters are open. PREVIOUS, NEXT, SAVE and
 * CANCEL share ActionExecute, which refreshes all objects before checking whether the action is
 * still enabled. FoldOutsideChanges lets the session take in changes to the running parameters and
 * repaints the library when the session reports any; it runs on each UpdateObjects and again
 * before SAVE hands the session's copy to the desktop.
 */
#include "osPageParametersLibraryFrame.h"

#include "osAccessLevelManager.h"
#include "osAggButtons.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osMachineStatus.h"
#include "osNGCParameters.h"
#include "osParametersLibraryFrame.h"
#include "osParametersLibraryRules.h"
#include "osProgramSettings.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {

// This feature number is passed to the access level manager in the library's protected-parameters
// callback.
constexpr int kFeatureProtectedParameters = 5;

} // namespace

TPageParametersLibraryFrame::TPageParametersLibraryFrame(QWidget* Parent, IMachineControl& Control,
                                                         IDesktopManager& Desktop)
    : TButtonsPageFrame(Control, Desktop, Parent), FControl(Control) {
    setObjectName(QStringLiteral("PageParametersLibraryFrame"));
    // NGCParameters() must not be null here, since it is dereferenced to build the session the
    // page owns.
    FSession = std::make_unique<TParametersPageSession>(*Control.NGCParameters());
    auto makeAction = [this](const char* Name) {
        auto* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1String(Name));
        connect(action, &QAction::triggered, this, [this, action] { ActionExecute(action); });
        return action;
    };
    FPrevAction = makeAction("GoToPrevParameterAction");
    FNextAction = makeAction("GoToNextParameterAction");
    FSaveAction = makeAction("SaveAction");
    FCancelAction = makeAction("CancelAction");

    auto* layout = new QVBoxLayout(MainAreaClient());
    layout->setContentsMargins(0, 0, 0, 0);
    FLibrary = new TParametersLibraryFrame(
        FSession->Copy(), [this] { return FControl.Status().State; },
        [this] {
            // With no program settings or no access level manager, the callback answers true;
            // otherwise the feature check decides.
            const TProgramSettings* settings = FControl.ProgramSettings();
            return !settings || !settings->AccessLevelManager ||
                   settings->AccessLevelManager->IsFeatureEnabled(kFeatureProtectedParameters);
        },
        MainAreaClient());
    layout->addWidget(FLibrary);

    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    RegisterRetranslate();
    Retranslate();
}

TPageParametersLibraryFrame::~TPageParametersLibraryFrame() {
    SetButtonsView(ButtonsViewNone, false);
    delete FLibrary;
    FLibrary = nullptr;
}

void TPageParametersLibraryFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    if (View != ButtonsViewMain)
        return;
    // The same icon name is given for both icon arguments.
    auto icon = [](TAggButtonAction* Action, const char* Icon) {
        return TUIButtonInfo::Create(Action, QLatin1String(Icon), QLatin1String(Icon), true, tatpBottom);
    };
    // Ten places: PREVIOUS and NEXT at the top, six blanks, then SAVE and CANCEL at the bottom.
    Manager.AddButtons({icon(FPrevAction, "goto-prev"), icon(FNextAction, "goto-next"), BlankUIButtonInfo,
                        BlankUIButtonInfo, BlankUIButtonInfo, BlankUIButtonInfo, BlankUIButtonInfo,
                        BlankUIButtonInfo, icon(FSaveAction, "data-save"),
                        icon(FCancelAction, "data-cancel")});
}

void TPageParametersLibraryFrame::Retranslate() {
    const std::pair<TAggButtonAction*, const char*> captions[] = {
        {FPrevAction, "PREVIOUS"}, {FNextAction, "NEXT"}, {FSaveAction, "SAVE"}, {FCancelAction, "CANCEL"}};
    // Each caption is translated and set only when the text differs.
    for (const auto& [action, caption] : captions)
        if (action->text() != ZTr(caption))
            action->setText(ZTr(caption));
    UpdateButtonsViewReport();
}

void TPageParametersLibraryFrame::FoldOutsideChanges() {
    // The library is repainted only when Refresh reports that the session changed.
    if (FSession->Refresh(*FControl.NGCParameters()))
        FLibrary->Repaint();
}

void TPageParametersLibraryFrame::UpdateActions() {
    // The destructor resets FLibrary to null, so calls after it leave the actions as they are.
    if (!FLibrary)
        return;
    // SAVE needs both CanSave and an edited session. For example, an unchanged copy keeps SAVE off
    // even when the library could save. CANCEL is always on.
    const std::pair<TAggButtonAction*, bool> states[] = {
        {FPrevAction, FLibrary->CanGoToPrevParameter()},
        {FNextAction, FLibrary->CanGoToNextParameter()},
        {FSaveAction, FLibrary->CanSave() && FSession->Edited()},
        {FCancelAction, true},
    };
    for (const auto& [action, enabled] : states)
        if (action->isEnabled() != enabled)
            action->setEnabled(enabled);
}

void TPageParametersLibraryFrame::ActionExecute(TAggButtonAction* Action) {
    if (Action == FSaveAction) {
        // An open cell editor commits when it loses the focus.
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
    }
    // UpdateObjects folds in outside changes and recomputes every enabled state, so the check
    // below sees the state after the focus change has committed any cell edit.
    UpdateObjects();
    if (!Action->isEnabled())
        return;
    if (Action == FPrevAction) {
        FLibrary->GoToPrevParameter();
    } else if (Action == FNextAction) {
        FLibrary->GoToNextParameter();
    } else if (Action == FSaveAction) {
        // Changes are folded in once more right before the copy goes, so it carries the latest
        // outside values.
        FoldOutsideChanges();
        Desktop().ApplyNGCParameters(FSession->Copy());
    } else if (Action == FCancelAction) {
        // Unlike the other pages, SAVE and CANCEL run directly here, not through a timer.
        Desktop().SetViewMode(vwmd_Home);
    }
}

void TPageParametersLibraryFrame::UpdateAfterSoftOnShow() {
    // The base class runs first, then the library.
    TButtonsPageFrame::UpdateAfterSoftOnShow();
    FLibrary->UpdateAfterSoftOnShow();
}

void TPageParametersLibraryFrame::UpdateConfiguration() {
    // The enabled states are set before the library's own configuration update and the base class.
    UpdateActions();
    if (FLibrary)
        FLibrary->UpdateConfiguration();
    TButtonsPageFrame::UpdateConfiguration();
}

void TPageParametersLibraryFrame::UpdateObjects() {
    // The steps below dereference FLibrary, so nothing runs once it is null.
    if (!FLibrary)
        return;
    FoldOutsideChanges();
    TButtonsPageFrame::UpdateObjects();
    FLibrary->UpdateObjects();
    // The enabled states are computed last, after the session and the library have updated.
    UpdateActions();
}

void TPageParametersLibraryFrame::UpdateTheme() {
    TButtonsPageFrame::UpdateTheme();
    FLibrary->UpdateTheme();
}
