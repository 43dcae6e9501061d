/*
 * Builds the open-file page: a TOpenFrame browser in the main area plus nine button actions. Every
 * action is routed through one update handler (ActionMainUpdate) and one execute handler
 * (ActionMainExecute), which tell the actions apart by pointer. RegisterOpenFilePage gives the
 * desktop a factory and an entry hook. On the page's first creation, that hook browses the default
 * folder and refreshes theme and objects. Opening goes through LoadProgramFileOrReport and returns
 * the desktop to the view mode on its stack only when the load succeeded.
 */
#include "osPageOpenFileFrame.h"

#include "osDesktopFrame.h"
#include "osDesktopLog.h"
#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osMRUManager.h"
#include "osOpenFrame.h"
#include "osProgramSettings.h"
#include "osShellFolders.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"
#include "osUserQuestionView.h"

#include <QFile>
#include <QFileInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace {} // namespace

// True only when both hold. A file selected while the focus sits in the directory tree gives
// false, so OPEN and DELETE stay disabled there.
bool OpenFileActionEnabled(bool FileListFocused, bool FileSelected) {
    return FileListFocused && FileSelected;
}

bool LoadProgramFileOrReport(IDesktopManager& Desktop, const QString& FileName) {
    bool loaded = false;
    // An exception from the load is logged and then treated exactly like a false result: loaded
    // stays false, so the caller sees a single failure path and the operator is still told.
    try {
        loaded = Desktop.ProjectFileLoad(FileName, true);
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Loading" << FileName << "raised:" << CurrentExceptionText();
    }
    if (!loaded) {
        qCWarning(lcDesktop).noquote() << "The file could not be loaded:" << FileName;
        ShowProjectFileNotLoaded(FileName);
    }
    return loaded;
}

void RegisterOpenFilePage() {
    TDesktopViewPage page;
    page.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageOpenFileFrame(Control, Desktop, Parent);
    };
    // Created is true only for the call that built the page, so the default folder is browsed
    // once. Later entries leave the browser as the operator left it.
    page.OnEnter = [](QWidget* Page, bool Created) {
        // Any other widget, or a repeat entry, is ignored.
        auto* open = qobject_cast<TPageOpenFileFrame*>(Page);
        if (!open || !Created)
            return;
        open->BrowseDefaultPath();
        open->UpdateTheme();
        open->UpdateObjects();
    };
    RegisterDesktopView(vwmd_OpenFile, page);
}

TPageOpenFileFrame::TPageOpenFileFrame(IMachineControl& Control, IDesktopManager& Desktop, QWidget* Parent)
    : TButtonsPageFrame(Control, Desktop, Parent), FControl(Control),
      FOpenFrame(new TOpenFrame(MainAreaClient())), FOpenAction(new TAggButtonAction(this)),
      FAllDrivesAction(new TAggButtonAction(this)), FDefaultPathAction(new TAggButtonAction(this)),
      FDesktopPathAction(new TAggButtonAction(this)), FSamplesPathAction(new TAggButtonAction(this)),
      FLastFilesAction(new TAggButtonAction(this)), FShowFileSizeAction(new TAggButtonAction(this)),
      FShowFileDateAction(new TAggButtonAction(this)), FDeleteAction(new TAggButtonAction(this)) {
    setObjectName(QStringLiteral("PageOpenFileFrame"));
    FOpenFrame->setObjectName(QStringLiteral("OpenFrame"));
    auto* client = new QVBoxLayout(MainAreaClient());
    client->setContentsMargins(0, 0, 0, 0);
    client->addWidget(FOpenFrame);
    FOpenFrame->SetFilter(QLatin1String(OpenFilePageFilter));
    FOpenFrame->OnFileClicked = nullptr;
    // Selecting a file opens it through the same path as the OPEN button. The action is
    // re-evaluated first, so a selection made while the file list lacks focus opens nothing.
    FOpenFrame->OnFileSelected = [this](QObject*, const QString&) {
        FOpenAction->Update();
        if (FOpenAction->isEnabled())
            FOpenAction->trigger();
    };

    // clang-format off
    const std::pair<TAggButtonAction*, const char*> names[] = {
        {FOpenAction, "OpenAction"},             {FAllDrivesAction, "AllDrivesAction"},
        {FDefaultPathAction, "DefaultPathAction"}, {FDesktopPathAction, "DesktopPathAction"},
        {FSamplesPathAction, "SamplesPathAction"}, {FLastFilesAction, "LastFilesAction"},
        {FShowFileSizeAction, "ShowFileSizeAction"}, {FShowFileDateAction, "ShowFileDateAction"},
        {FDeleteAction, "DeleteAction"},
    };
    // clang-format on
    for (const auto& [action, name] : names) {
        action->setObjectName(QLatin1String(name));
        action->OnUpdate = [this](TAggButtonAction* a) { ActionMainUpdate(a); };
        // The pointer is copied into the capture because a structured binding cannot be captured
        // by a lambda before C++20. Every action's triggered signal lands in the one dispatcher.
        connect(action, &QAction::triggered, this, [this, action = action] { ActionMainExecute(action); });
    }
    // Retranslate reads the browser's size and date visibility, so it must run after FOpenFrame
    // exists.
    Retranslate();

    AddPageFrame(FOpenFrame);
    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    RegisterRetranslate();
}

TPageOpenFileFrame::~TPageOpenFileFrame() {
    // Switches the buttons view to none while the actions, children of this page, still exist.
    SetButtonsView(ButtonsViewNone, false);
}

QString TPageOpenFileFrame::Path() const {
    return FOpenFrame->Path();
}

void TPageOpenFileFrame::SetPath(const QString& Value) {
    FOpenFrame->SetPath(Value);
}

void TPageOpenFileFrame::BrowseDefaultPath() {
    const TProgramSettings* settings = FControl.ProgramSettings();
    // Without program settings the browser is given an empty path.
    FOpenFrame->SetPath(settings ? ExpandEnvironmentText(settings->DefaultGCodeFilesFolder) : QString());
}

void TPageOpenFileFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    // Only the main view has buttons; any other view adds none.
    if (View != ButtonsViewMain)
        return;
    const auto button = [](TAggButtonAction* Action, const char* Icon) {
        return TUIButtonInfo::Create(Action, QLatin1String(Icon), QLatin1String(Icon), true, tatpBottom);
    };
    // The list order is the order of the button column. BlankUIButtonInfo leaves one empty slot
    // that sets DELETE apart from the rest.
    Manager.AddButtons({
        button(FOpenAction, "file-open"),
        button(FAllDrivesAction, "drives"),
        button(FDefaultPathAction, "default-path"),
        button(FDesktopPathAction, "desktop-path"),
        button(FSamplesPathAction, "samples-path"),
        button(FLastFilesAction, "mru-files"),
        button(FShowFileSizeAction, "file-size"),
        button(FShowFileDateAction, "file-date"),
        BlankUIButtonInfo,
        button(FDeleteAction, "delete-file"),
    });
}

void TPageOpenFileFrame::Retranslate() {
    FOpenAction->setText(ZTr("OPEN"));
    FAllDrivesAction->setText(ZTr("ALL\r\nDRIVES"));
    FDefaultPathAction->setText(ZTr("DEFAULT\r\nPATH"));
    FDesktopPathAction->setText(ZTr("DESKTOP\r\nPATH"));
    FSamplesPathAction->setText(ZTr("SAMPLES\r\nPATH"));
    FLastFilesAction->setText(ZTr("LAST\r\nFILES"));
    // The caption names the next toggle, so it reads HIDE SIZE while sizes are shown. It changes
    // only when Retranslate runs again, for example through UpdateObjects.
    FShowFileSizeAction->setText(FOpenFrame->FileSizeVisible() ? ZTr("HIDE SIZE") : ZTr("SHOW SIZE"));
    FShowFileDateAction->setText(FOpenFrame->FileDateVisible() ? ZTr("HIDE DATE") : ZTr("SHOW DATE"));
    FDeleteAction->setText(ZTr("DELETE"));
}

void TPageOpenFileFrame::UpdateActions() {
    // Each Update reaches ActionMainUpdate through the OnUpdate hook set in the constructor.
    for (TAggButtonAction* action :
         {FOpenAction, FAllDrivesAction, FDefaultPathAction, FDesktopPathAction, FSamplesPathAction,
          FLastFilesAction, FShowFileSizeAction, FShowFileDateAction, FDeleteAction})
        action->Update();
}

void TPageOpenFileFrame::ActionMainUpdate(TAggButtonAction* Action) {
    if (Action == FOpenAction || Action == FDeleteAction) {
        Action->setEnabled(
            OpenFileActionEnabled(FOpenFrame->FileTreeView()->hasFocus(), FOpenFrame->HasFileSelection()));
    } else if (Action == FLastFilesAction) {
        const TMRUManager* recent = FControl.MRUManager();
        // Disabled both without an MRU manager and with an empty recent list.
        Action->setEnabled(recent && recent->Count() > 0);
    } else {
        // The folder and toggle actions are always enabled.
        Action->setEnabled(true);
    }
}

void TPageOpenFileFrame::ActionMainExecute(TAggButtonAction* Action) {
    // An exception from any command is logged and swallowed here, so it does not leave the Qt slot
    // that called this.
    try {
        if (Action == FOpenAction) {
            OpenSelectedFile();
        } else if (Action == FAllDrivesAction) {
            // An empty path; what it lists is decided by the browser's SetPath.
            FOpenFrame->SetPath(QString());
        } else if (Action == FDefaultPathAction) {
            BrowseDefaultPath();
        } else if (Action == FDesktopPathAction) {
            FOpenFrame->SetPath(GetShellFolderPath(0));
        } else if (Action == FSamplesPathAction) {
            // The samples folder comes from the machine status, not from the program settings.
            FOpenFrame->SetPath(FControl.Status().Folders.Samples);
        } else if (Action == FLastFilesAction) {
            // The desktop's command shows the recent files, loads the choice, reports a
            // failed load and leaves the page only after a load.
            Desktop().LastFiles(Desktop().GetViewModeStack());
        } else if (Action == FShowFileSizeAction) {
            // Flips the column's visibility; the button caption follows on the next Retranslate.
            FOpenFrame->SetFileSizeVisible(!FOpenFrame->FileSizeVisible());
        } else if (Action == FShowFileDateAction) {
            FOpenFrame->SetFileDateVisible(!FOpenFrame->FileDateVisible());
        } else if (Action == FDeleteAction) {
            DeleteSelectedFile();
        }
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Open-file page: the action raised:" << CurrentExceptionText();
    }
}

void TPageOpenFileFrame::OpenSelectedFile() {
    // A failed load stays on the page, with the browser where it was.
    if (LoadProgramFileOrReport(Desktop(), FOpenFrame->FileSelected()))
        Desktop().SetViewMode(Desktop().GetViewModeStack());
}

void TPageOpenFileFrame::DeleteSelectedFile() {
    const QString file = FOpenFrame->FileSelected();
    // No selection, or a file that no longer exists, does nothing and asks no question.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    // Only an accepted answer goes on to delete.
    if (AskUserQuestion(window(), UserQuestionHTML(ZTr("Are you sure you want to delete file ?"))) !=
        QDialog::Accepted)
        return;
    // The folder's change notification reloads the list.
    if (!QFile::remove(file))
        qCWarning(lcDesktop).noquote() << "Open-file page: the file could not be deleted:" << file;
}

void TPageOpenFileFrame::UpdateObjects() {
    // Captions first, because the size and date captions depend on the browser's state, then
    // enablement, then the base refresh.
    Retranslate();
    UpdateActions();
    TButtonsPageFrame::UpdateObjects();
}
