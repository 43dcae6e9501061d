/*
 * Builds the board settings page. It clones the running controller settings and messages manager,
 * or starts empty ones, and gives both copies, the program settings and the macros folder to a
 * TControllerSettingsFrame. Four actions, IMPORT, EXPORT, SAVE and CANCEL, all route through
 * ActionMainExecute. UpdateActions takes their enabled states from BoardSettingsPageActions, which
 * is fed whether the editor is still initialising and whether the board allows parameter updates.
 * SAVE and CANCEL are posted to a zero-delay timer guarded by a QPointer. The editor's StopEditing
 * runs when the page hides and again in the destructor.
 */
#include "osPageControllerSettingsFrame.h"

#include "osAggButtons.h"
#include "osControllerSettings.h"
#include "osControllerSettingsFrame.h"
#include "osControllerSettingsReadouts.h"
#include "osGNUGetTextUtils.h"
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

TPageControllerSettingsFrame::TPageControllerSettingsFrame(QWidget* Parent, IMachineControl& Control,
                                                           IDesktopManager& Desktop)
    : TButtonsPageFrame(Control, Desktop, Parent), FControl(Control) {
    setObjectName(QStringLiteral("PageControllerSettingsFrame"));
    // The editor works on copies; CANCEL drops them with the page.
    FControllerSettings = Control.ControllerSettings() ? Control.ControllerSettings()->Clone()
                                                       : std::make_unique<TControllerSettings>();
    // This uses the same fallback as the settings, so the messages copy is never null either.
    FMessagesManager =
        Control.MessagesManager() ? Control.MessagesManager()->Clone() : std::make_unique<TMessagesManager>();
    // The editor receives raw pointers into the copies this page owns, together with the running
    // program settings.
    FControllerSettingsFrame = new TControllerSettingsFrame(
        FMessagesManager.get(), FControllerSettings.get(), Control.ProgramSettings(),
        Control.Status().Folders.Macros, MainAreaClient());
    FControllerSettingsFrame->SetMachineControl(&Control);
    auto* layout = new QVBoxLayout(MainAreaClient());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FControllerSettingsFrame);

    // Each entry pairs a member slot with an object name. The loop creates the action, names it,
    // connects it to the shared handler and stores it in that member.
    const struct {
        TAggButtonAction** Action;
        const char* Name;
    } actions[] = {
        {&FImportAction, "ImportAction"},
        {&FExportAction, "ExportAction"},
        {&FSaveAction, "SaveAction"},
        {&FCancelAction, "CancelAction"},
    };
    for (const auto& a : actions) {
        auto* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1String(a.Name));
        connect(action, &QAction::triggered, this, [this, action] { ActionMainExecute(action); });
        *a.Action = action;
    }

    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    RegisterRetranslate();
    // When a GNU retranslate manager exists, it drives the retranslation; otherwise the page calls
    // its own Retranslate directly.
    if (TGNURetranslateManager* retranslate = GNURetranslateManager())
        retranslate->Retranslate();
    else
        Retranslate();
}

TPageControllerSettingsFrame::~TPageControllerSettingsFrame() {
    // Any edit in progress is stopped before the button view and the editor are taken down.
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
    // Unlike the other pages, captions here are set every time, without first comparing them with
    // the current text.
    FImportAction->setText(ZTr("IMPORT"));
    FExportAction->setText(ZTr("EXPORT"));
    FSaveAction->setText(ZTr("SAVE"));
    FCancelAction->setText(ZTr("CANCEL"));
    UpdateButtonsViewReport();
}

void TPageControllerSettingsFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    if (View != ButtonsViewMain)
        return;
    // The same icon name is passed for both icon arguments of TUIButtonInfo::Create.
    auto button = [](TAggButtonAction* Action, const char* Icon) {
        const QString icon = QLatin1String(Icon);
        return TUIButtonInfo::Create(Action, icon, icon, true, tatpBottom);
    };
    // Ten places: IMPORT and EXPORT at the top, six blanks, then SAVE and CANCEL at the bottom.
    Manager.AddButtons({
        button(FImportAction, "data-import"),
        button(FExportAction, "data-export"),
        BlankUIButtonInfo,
        BlankUIButtonInfo,
        BlankUIButtonInfo,
        BlankUIButtonInfo,
        BlankUIButtonInfo,
        BlankUIButtonInfo,
        button(FSaveAction, "data-save"),
        button(FCancelAction, "data-cancel"),
    });
}

void TPageControllerSettingsFrame::UpdateActions() {
    // FCancelAction is the last action the constructor's loop creates, so a non-null FCancelAction
    // means all four actions exist.
    if (!FCancelAction)
        return;
    const TBoardSettingsPageActions a =
        BoardSettingsPageActions(!FControllerSettingsFrame || FControllerSettingsFrame->InInit(),
                                 FControl.Status().Monitor.ParametersUpdateAllowed());
    const std::pair<TAggButtonAction*, bool> states[] = {{FImportAction, a.Import},
                                                         {FExportAction, a.Export},
                                                         {FSaveAction, a.Save},
                                                         {FCancelAction, a.Cancel}};
    // setEnabled is called only when the state really changes.
    for (const auto& [action, on] : states)
        if (action->isEnabled() != on)
            action->setEnabled(on);
}

void TPageControllerSettingsFrame::ActionMainExecute(TAggButtonAction* Action) {
    // This repeats the initialisation test that UpdateActions uses, so an action whose button is
    // still enabled does nothing while the editor reports InInit.
    if (!FControllerSettingsFrame || FControllerSettingsFrame->InInit() || !Action->isEnabled())
        return;
    if (Action == FImportAction) {
        // Import and export run at once through the editor's dialogs, not through the timer.
        FControllerSettingsFrame->SettingsImportDialogExecute();
    } else if (Action == FExportAction) {
        FControllerSettingsFrame->SettingsExportDialogExecute();
    } else if (Action == FSaveAction || Action == FCancelAction) {
        // Both may free this page: they run once the button that started them has
        // returned, in an event of the application rather than of the page.
        const bool save = Action == FSaveAction;
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [page = QPointer<TPageControllerSettingsFrame>(this), save] {
                               // The pointer is null when the page was deleted before the timer
                               // fired.
                               if (!page)
                                   return;
                               if (save)
                                   page->Save();
                               else
                                   page->Desktop().SetViewMode(vwmd_Home);
                           });
    }
}

void TPageControllerSettingsFrame::Save() {
    // Taking the focus away delivers the box's focus-out at once, so a box or an open
    // grid cell being typed into stores its text before the set goes.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // The macro text is read from the editor only now, after the focus change above has let a box
    // store its text.
    Desktop().ApplyControllerSettings(*FControllerSettings, *FMessagesManager,
                                      FControllerSettingsFrame->MacroTextForSave());
}

void TPageControllerSettingsFrame::UpdateConfiguration() {
    TButtonsPageFrame::UpdateConfiguration();
}

void TPageControllerSettingsFrame::UpdateObjects() {
    // The enabled states are refreshed first, then the editor, then the base class.
    UpdateActions();
    if (FControllerSettingsFrame)
        FControllerSettingsFrame->UpdateObjects();
    TButtonsPageFrame::UpdateObjects();
}

void TPageControllerSettingsFrame::UpdateTheme() {
    TButtonsPageFrame::UpdateTheme();
    // The base theme is applied first, then the editor's, when the editor exists.
    if (FControllerSettingsFrame)
        FControllerSettingsFrame->UpdateTheme();
}
