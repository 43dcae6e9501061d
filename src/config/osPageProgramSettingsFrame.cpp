/*
 * Builds the program settings page and its helpers. The page clones the running messages manager
 * and program settings, or starts empty ones. It gives both to a TProgramSettingsFrame, along with
 * a TProgramSettingsMachine of callbacks into the control and desktop, and creates seven actions
 * that all go to ActionMainExecute. The three quick support tools come from kSupportTools.
 * SupportToolInstalled looks for an executable file of that name in FSupportToolsFolder, which
 * decides both whether a tool's button is shown and whether StartSupportTool runs it. SAVE and
 * CANCEL are posted to a zero-delay timer with a QPointer guard, and CHECK FOR UPDATES is enabled
 * through ProgramSettingsUpdateEnabled.
 */
#include "osPageProgramSettingsFrame.h"

#include "osAccessLevelManager.h"
#include "osAggButtons.h"
#include "osConfigLog.h"
#include "osDialogUtils.h"
#include "osGNUGetTextUtils.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osMachineStatus.h"
#include "osMessagesManager.h"
#include "osPageHomeFrame.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFrame.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// "Check for Updates".
constexpr int32_t kFeatureCheckForUpdates = 1;

// clang-format off
const TSupportToolInfo kSupportTools[3] = {
    {"remote-desktop",  "Remote Desktop",  "support-remote-desktop"},
    {"remote-terminal", "Remote Terminal", "support-remote-terminal"},
    {"screen-sharing",  "Screen Sharing",  "support-screen-sharing"},
};
// clang-format on

} // namespace

// Both conditions are needed. For example, InCompiling true gives false whatever the access level
// allows.
bool ProgramSettingsUpdateEnabled(bool InCompiling, const TAccessLevelManager& Levels) {
    return !InCompiling && Levels.IsFeatureEnabled(kFeatureCheckForUpdates);
}

// This returns the start of the three-entry table, so callers may index 0 to 2.
const TSupportToolInfo* SupportTools() {
    return kSupportTools;
}

// Index must be 0 to 2, since it indexes kSupportTools directly. A path that exists but is a
// folder, or is not executable, counts as not installed.
bool SupportToolInstalled(const QString& Folder, int Index) {
    const QFileInfo info(Folder + QLatin1Char('/') + QLatin1String(kSupportTools[Index].FileName));
    return info.exists() && info.isFile() && info.isExecutable();
}

TPageProgramSettingsFrame::TPageProgramSettingsFrame(QWidget* Parent, IMachineControl& Control,
                                                     IDesktopManager& Desktop)
    : TButtonsPageFrame(Control, Desktop, Parent), FControl(Control) {
    // The folder defaults to the application's own directory; SetSupportToolsFolder can change it
    // later.
    FSupportToolsFolder = QCoreApplication::applicationDirPath();
    setObjectName(QStringLiteral("PageProgramSettingsFrame"));
    // Each entry pairs a member slot with an object name. The loop creates the action, names it,
    // connects it to the shared handler and stores it; the three tool actions take array slots 0
    // to 2, matching kSupportTools.
    const struct {
        TAggButtonAction** Action;
        const char* Name;
    } actions[] = {
        {&FUpdateProgramAction, "UpdateProgramAction"},
        {&FQuickSupportToolActions[0], "QuickSupportTool1Action"},
        {&FQuickSupportToolActions[1], "QuickSupportTool2Action"},
        {&FQuickSupportToolActions[2], "QuickSupportTool3Action"},
        {&FOpenMacrosFolderAction, "OpenMacrosFolderInExplorerAction"},
        {&FSaveAction, "SaveAction"},
        {&FCancelAction, "CancelAction"},
    };
    for (const auto& a : actions) {
        TAggButtonAction* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1String(a.Name));
        connect(action, &QAction::triggered, this, [this, action] { ActionMainExecute(action); });
        *a.Action = action;
    }

    const TMessagesManager* messages = Control.MessagesManager();
    // With no running manager an empty one is edited, and likewise for the settings below, so
    // neither copy is ever null; Save dereferences both.
    FMessagesManager = messages ? messages->Clone() : std::make_unique<TMessagesManager>();
    const TProgramSettings* settings = Control.ProgramSettings();
    FProgramSettings = settings ? settings->Clone() : std::make_unique<TProgramSettings>();

    auto* layout = new QVBoxLayout(MainAreaClient());
    layout->setContentsMargins(0, 0, 0, 0);
    FProgramSettingsFrame = new TProgramSettingsFrame(*FMessagesManager, *FProgramSettings, MainAreaClient());
    layout->addWidget(FProgramSettingsFrame);
    TProgramSettingsMachine machine;
    // The connection state is read each time the callback runs, not once here.
    machine.ConnectionState = [&Control] { return Control.Status().ConnectionState; };
    // this->Desktop() is needed because the constructor parameter named Desktop hides the member
    // function inside the lambda.
    machine.DisconnectBoard = [this] { return this->Desktop().DisconnectBoard(); };
    machine.ChangeLanguage = [this](const QString& Locale) { this->Desktop().ChangeLanguage(Locale); };
    machine.MachineCustomizePath = Control.Status().Folders.Customize;
    // The callbacks are moved into the frame, so machine is not used after this line.
    FProgramSettingsFrame->SetMachine(std::move(machine));

    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    RegisterRetranslate();
    // With a GNU retranslate manager, the manager drives the retranslation. Otherwise Retranslate
    // runs here and the button report is renewed afterwards, because this page's Retranslate does
    // not call UpdateButtonsViewReport.
    if (TGNURetranslateManager* manager = GNURetranslateManager()) {
        manager->Retranslate();
    } else {
        Retranslate();
        UpdateButtonsViewReport();
    }
}

TPageProgramSettingsFrame::~TPageProgramSettingsFrame() {
    SetButtonsView(ButtonsViewNone, false);
    // The editor goes before the copies it edits.
    delete FProgramSettingsFrame;
    FProgramSettingsFrame = nullptr;
}

void TPageProgramSettingsFrame::SetSupportToolsFolder(const QString& Folder) {
    FSupportToolsFolder = Folder;
    // The main view is set again, passing true, so that the column is built from the new folder's
    // tools.
    SetButtonsView(ButtonsViewMain, true);
}

void TPageProgramSettingsFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    if (View != ButtonsViewMain)
        return;
    auto button = [](TAggButtonAction* Action, const char* Icon) {
        const QString icon = QLatin1String(Icon);
        // Here the first text argument is left empty and only the icon is given, unlike the other
        // pages.
        return TUIButtonInfo::Create(Action, QString(), icon, true, tatpBottom);
    };
    // A button for a tool that is not there would do nothing at all.
    auto supportTool = [&](int Index) {
        // The check is made each time the column is built, so a tool added later appears only when
        // the view is built again.
        return SupportToolInstalled(FSupportToolsFolder, Index)
                   ? button(FQuickSupportToolActions[Index], kSupportTools[Index].Icon)
                   : BlankUIButtonInfo;
    };
    // Ten places: update, blank, the three tool places, blank, macro folder, blank, SAVE and
    // CANCEL.
    Manager.AddButtons({
        button(FUpdateProgramAction, "update-program"),
        BlankUIButtonInfo,
        supportTool(0),
        supportTool(1),
        supportTool(2),
        BlankUIButtonInfo,
        button(FOpenMacrosFolderAction, "macro-folder"),
        BlankUIButtonInfo,
        button(FSaveAction, "data-save"),
        button(FCancelAction, "data-cancel"),
    });
}

void TPageProgramSettingsFrame::Retranslate() {
    auto setText = [](TAggButtonAction* Action, const QString& Text) {
        if (Action->text() != Text)
            Action->setText(Text);
    };
    setText(FUpdateProgramAction, ZTr("CHECK FOR\\nUPDATES"));
    // Each tool caption is the translated prefix, a line break and the tool's name in upper case.
    for (int i = 0; i < 3; ++i)
        setText(FQuickSupportToolActions[i], ZTr("SUPPORT WITH") + QStringLiteral("\r\n") +
                                                 QString::fromLatin1(kSupportTools[i].Name).toUpper());
    setText(FOpenMacrosFolderAction, ZTr("OPEN MACRO\r\nFOLDER"));
    setText(FSaveAction, ZTr("SAVE"));
    setText(FCancelAction, ZTr("CANCEL"));
}

void TPageProgramSettingsFrame::UpdateActions() {
    const TProgramSettings* running = FControl.ProgramSettings();
    // The action is off when the running settings or their access level manager are missing;
    // otherwise ProgramSettingsUpdateEnabled decides. This is the only action whose state the page
    // manages.
    const bool enabled =
        running && running->AccessLevelManager &&
        ProgramSettingsUpdateEnabled(FControl.Status().InCompiling, *running->AccessLevelManager);
    if (FUpdateProgramAction->isEnabled() != enabled)
        FUpdateProgramAction->setEnabled(enabled);
}

void TPageProgramSettingsFrame::UpdateConfiguration() {
    UpdateActions();
    TButtonsPageFrame::UpdateConfiguration();
}

void TPageProgramSettingsFrame::UpdateObjects() {
    UpdateActions();
    TButtonsPageFrame::UpdateObjects();
}

void TPageProgramSettingsFrame::UpdateTheme() {
    TButtonsPageFrame::UpdateTheme();
    FProgramSettingsFrame->UpdateTheme();
}

void TPageProgramSettingsFrame::ActionMainExecute(TAggButtonAction* Action) {
    if (Action == FSaveAction || Action == FCancelAction) {
        // Both free this page: they run once the button that started them has returned,
        // in an event of the application rather than of the page.
        const bool save = Action == FSaveAction;
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [page = QPointer<TPageProgramSettingsFrame>(this), save] {
                               // The pointer is null when the page was deleted before the timer
                               // fired.
                               if (!page)
                                   return;
                               if (save) {
                                   page->Save();
                               } else {
                                   page->Desktop().SetViewMode(vwmd_Home);
                               }
                           });
        return;
    }
    // Each branch returns, so a trigger runs exactly one handler.
    if (Action == FUpdateProgramAction) {
        Desktop().CheckForUpdates();
        return;
    }
    if (Action == FOpenMacrosFolderAction) {
        const QString folder = FControl.Status().Folders.Macros;
        // An empty macros path only logs a warning; nothing is opened and the operator is not
        // told.
        if (folder.isEmpty()) {
            qCWarning(lcConfig).noquote() << "Program settings: no macros folder to open";
            return;
        }
        // Without a file manager nothing would show: the operator learns at least where
        // the macros are, also when the desktop gives up after it has started.
        OpenExternalDocument(folder, [folder](const QString& Reason) {
            ShowErrorMessage(ZTr("Open Macro Folder"), ZTr("Press OK button to continue"),
                             FormatS(ZTr("The folder ' %s ' could not be shown."), {folder}), Reason);
        });
        return;
    }
    // The remaining actions are the three tool actions; the index that matches is passed to
    // StartSupportTool.
    for (int i = 0; i < 3; ++i)
        if (Action == FQuickSupportToolActions[i])
            StartSupportTool(i);
}

void TPageProgramSettingsFrame::Save() {
    // The edit being typed in is left first, so that its text counts.
    FProgramSettingsFrame->CommitPendingEdit();
    // Clearing the focus afterwards lets any other box inside the page that still holds the focus
    // finish its edit before the copies go.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // Both copies go together; the page keeps owning them.
    Desktop().ApplyProgramSettings(*FProgramSettings, *FMessagesManager);
}

void TPageProgramSettingsFrame::StartSupportTool(int Index) {
    // The path is built the same way SupportToolInstalled builds it, so the log names the file
    // that was checked.
    const QString file =
        FSupportToolsFolder + QLatin1Char('/') + QLatin1String(kSupportTools[Index].FileName);
    // Removed since the page was built: nothing to start.
    if (!SupportToolInstalled(FSupportToolsFolder, Index)) {
        qCInfo(lcConfig).noquote() << "Program settings: no support tool at" << file;
        return;
    }
    // A result of 0 only logs a warning; nothing is shown to the operator.
    if (ExecuteExternalProgram(file, QString(), QString(), false, ExternalProgramShowNormal, QString()) == 0)
        qCWarning(lcConfig).noquote() << "Program settings: the support tool" << file << "did not start";
}
