/*
 * Builds the save-file page around a TSaveFrame browser with eight actions, dispatched by pointer
 * through one update handler and one execute handler. RegisterSaveFilePage applies the theme on
 * every entry. Each time the page is shown, it refreshes the page and then overwrites the name
 * line with a proposal from SaveFilePageProposal. SAVE is enabled only while the browser resolves
 * the typed text to a full file name. A save goes through the desktop and, like CANCEL, returns to
 * the stacked view, but a failed save leaves the page as it is.
 */
#include "osPageSaveFileFrame.h"

#include "osDesktopFrame.h"
#include "osDesktopLog.h"
#include "osExceptionUtils.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osPageOpenFileFrame.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osSaveFrame.h"
#include "osShellFolders.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"

#include <QDir>
#include <QLineEdit>
#include <QVBoxLayout>

QString SaveFilePageProposal(const QString& ProjectFileName, const QString& WorkingFolder,
                             const QString& FileNameFormal) {
    // A program that already has a file keeps it, so "/data/a.nc" comes back unchanged whatever
    // the folder. Otherwise, with folder "/home/op" and formal name "Part1", the result is
    // NormalizeFolderPath("/home/op") followed by "Part1.ngc".
    if (!ProjectFileName.isEmpty())
        return ProjectFileName;
    return NormalizeFolderPath(WorkingFolder) + FileNameFormal + QStringLiteral(".ngc");
}

void RegisterSaveFilePage() {
    TDesktopViewPage page;
    page.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageSaveFileFrame(Control, Desktop, Parent);
    };
    page.ThemeOnEveryEntry = true;
    // Runs on each showing, so a name typed on an earlier visit is replaced by the proposal.
    // UpdateObjects comes first, so captions and enablement are current before the name changes.
    page.OnShown = [](QWidget* Page) {
        if (auto* save = qobject_cast<TPageSaveFileFrame*>(Page)) {
            save->UpdateObjects();
            save->ProposeProgramFileName();
        }
    };
    RegisterDesktopView(vwmd_SaveFile, page);
}

TPageSaveFileFrame::TPageSaveFileFrame(IMachineControl& Control, IDesktopManager& Desktop, QWidget* Parent)
    : TButtonsPageFrame(Control, Desktop, Parent), FControl(Control),
      FSaveFrame(new TSaveFrame(MainAreaClient())), FSaveAction(new TAggButtonAction(this)),
      FCancelAction(new TAggButtonAction(this)), FAllDrivesAction(new TAggButtonAction(this)),
      FDefaultPathAction(new TAggButtonAction(this)), FDesktopPathAction(new TAggButtonAction(this)),
      FSamplesPathAction(new TAggButtonAction(this)), FShowFileSizeAction(new TAggButtonAction(this)),
      FShowFileDateAction(new TAggButtonAction(this)) {
    setObjectName(QStringLiteral("PageSaveFileFrame"));
    FSaveFrame->setObjectName(QStringLiteral("SaveFrame"));
    auto* client = new QVBoxLayout(MainAreaClient());
    client->setContentsMargins(0, 0, 0, 0);
    client->addWidget(FSaveFrame);
    // The same program mask as the open-file page.
    FSaveFrame->SetFilter(QLatin1String(OpenFilePageFilter));
    // A double tap only selects: saving is always the SAVE button.
    FSaveFrame->OnFileClicked = nullptr;
    FSaveFrame->OnFileSelected = nullptr;
    // SAVE follows the name as it is typed.
    connect(FSaveFrame->FileNameEdit(), &QLineEdit::textChanged, this, [this] { FSaveAction->Update(); });

    // clang-format off
    const std::pair<TAggButtonAction*, const char*> names[] = {
        {FSaveAction, "SaveAction"},               {FCancelAction, "CancelAction"},
        {FAllDrivesAction, "AllDrivesAction"},     {FDefaultPathAction, "DefaultPathAction"},
        {FDesktopPathAction, "DesktopPathAction"}, {FSamplesPathAction, "SamplesPathAction"},
        {FShowFileSizeAction, "ShowFileSizeAction"}, {FShowFileDateAction, "ShowFileDateAction"},
    };
    // clang-format on
    for (const auto& [action, name] : names) {
        action->setObjectName(QLatin1String(name));
        action->OnUpdate = [this](TAggButtonAction* a) { ActionMainUpdate(a); };
        // Copies the pointer into the capture, since a structured binding cannot be captured
        // before C++20; all triggers reach the one dispatcher.
        connect(action, &QAction::triggered, this, [this, action = action] { ActionMainExecute(action); });
    }
    Retranslate();

    AddPageFrame(FSaveFrame);
    SetButtonsView(ButtonsViewMain, false);
    UpdateConfiguration();
    RegisterRetranslate();
}

TPageSaveFileFrame::~TPageSaveFileFrame() {
    // Switches the buttons view to none while the child actions still exist.
    SetButtonsView(ButtonsViewNone, false);
}

void TPageSaveFileFrame::SetFileName(const QString& Value) {
    FSaveFrame->SetFileSelected(Value);
}

void TPageSaveFileFrame::ProposeProgramFileName() {
    const TProjectManager* project = FControl.ProjectManager();
    // Without a project manager, the proposal is built from an empty file name and the translated
    // "Unnamed". QDir::currentPath is the process's working folder, not the folder the browser
    // lists.
    SetFileName(SaveFilePageProposal(project ? project->FileName() : QString(), QDir::currentPath(),
                                     project ? project->FileNameFormal() : ZTr("Unnamed")));
    // SetFileName can change both the browser folder and the name line, so enablement is
    // recomputed afterwards.
    UpdateActions();
}

void TPageSaveFileFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    if (View != ButtonsViewMain)
        return;
    const auto button = [](TAggButtonAction* Action, const char* Icon) {
        return TUIButtonInfo::Create(Action, QLatin1String(Icon), QLatin1String(Icon), true, tatpBottom);
    };
    // A leading empty slot, then the folder and column buttons, another empty slot, and SAVE and
    // CANCEL last.
    Manager.AddButtons({
        BlankUIButtonInfo,
        button(FAllDrivesAction, "drives"),
        button(FDefaultPathAction, "default-path"),
        button(FDesktopPathAction, "desktop-path"),
        button(FSamplesPathAction, "samples-path"),
        button(FShowFileSizeAction, "file-size"),
        button(FShowFileDateAction, "file-date"),
        BlankUIButtonInfo,
        button(FSaveAction, "data-save"),
        button(FCancelAction, "data-cancel"),
    });
}

void TPageSaveFileFrame::Retranslate() {
    FSaveAction->setText(ZTr("SAVE"));
    FCancelAction->setText(ZTr("CANCEL"));
    FAllDrivesAction->setText(ZTr("ALL\r\nDRIVES"));
    FDefaultPathAction->setText(ZTr("DEFAULT\r\nPATH"));
    FDesktopPathAction->setText(ZTr("DESKTOP\r\nPATH"));
    FSamplesPathAction->setText(ZTr("SAMPLES\r\nPATH"));
    FShowFileSizeAction->setText(FSaveFrame->FileSizeVisible() ? ZTr("HIDE SIZE") : ZTr("SHOW SIZE"));
    FShowFileDateAction->setText(FSaveFrame->FileDateVisible() ? ZTr("HIDE DATE") : ZTr("SHOW DATE"));
}

void TPageSaveFileFrame::UpdateActions() {
    for (TAggButtonAction* action :
         {FSaveAction, FCancelAction, FAllDrivesAction, FDefaultPathAction, FDesktopPathAction,
          FSamplesPathAction, FShowFileSizeAction, FShowFileDateAction})
        action->Update();
}

void TPageSaveFileFrame::ActionMainUpdate(TAggButtonAction* Action) {
    // An empty chosen name covers every rejection in ChosenSaveFileName: no listed folder, a blank
    // name, or a typed folder that does not exist.
    if (Action == FSaveAction)
        Action->setEnabled(!FSaveFrame->GetChosenFileName().isEmpty());
    else
        Action->setEnabled(true);
}

void TPageSaveFileFrame::ActionMainExecute(TAggButtonAction* Action) {
    try {
        if (Action == FSaveAction) {
            SaveChosenFile();
        } else if (Action == FCancelAction) {
            // Leaves without saving, back to the view on the desktop's stack.
            Desktop().SetViewMode(Desktop().GetViewModeStack());
        } else if (Action == FAllDrivesAction) {
            // TSaveFrame::SetPath treats the empty path as a request to list the drives and open
            // the first folder below the first root.
            FSaveFrame->SetPath(QString());
        } else if (Action == FDefaultPathAction) {
            const TProgramSettings* settings = FControl.ProgramSettings();
            // The same default-folder rule as the open-file page: no settings means an empty path.
            FSaveFrame->SetPath(settings ? ExpandEnvironmentText(settings->DefaultGCodeFilesFolder)
                                         : QString());
        } else if (Action == FDesktopPathAction) {
            FSaveFrame->SetPath(GetShellFolderPath(0));
        } else if (Action == FSamplesPathAction) {
            FSaveFrame->SetPath(FControl.Status().Folders.Samples);
        } else if (Action == FShowFileSizeAction) {
            FSaveFrame->SetFileSizeVisible(!FSaveFrame->FileSizeVisible());
        } else if (Action == FShowFileDateAction) {
            FSaveFrame->SetFileDateVisible(!FSaveFrame->FileDateVisible());
        }
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Save-file page: the action raised:" << CurrentExceptionText();
    }
}

void TPageSaveFileFrame::SaveChosenFile() {
    const QString name = FSaveFrame->GetChosenFileName();
    // Guards a trigger that arrives when the name no longer resolves, since SAVE is re-evaluated
    // only on Update.
    if (name.isEmpty())
        return;
    // The desktop reports a failed save; the page then stays with the name as typed, so
    // the operator can correct it instead of believing the program was kept.
    if (Desktop().ProjectFileSave(name))
        Desktop().SetViewMode(Desktop().GetViewModeStack());
}

void TPageSaveFileFrame::UpdateObjects() {
    // Captions first, as the size and date captions read the browser's state, then enablement,
    // then the base refresh.
    Retranslate();
    UpdateActions();
    TButtonsPageFrame::UpdateObjects();
}
