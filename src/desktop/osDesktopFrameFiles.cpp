// The desktop's file and project commands on the loaded program, their enabling, and
// what the desktop does when another program changes the loaded file.
//
// The program itself (text, file name, modified flag) is the project manager's; the
// commands only decide when to ask and what to call.

#include "osDesktopFrame.h"

#include "osDesktopLog.h"
#include "osDialogUtils.h"
#include "osGCodeEditor.h"
#include "osGCodeEditorFrame.h"
#include "osIMachineControl.h"
#include "osMRUFilesView.h"
#include "osMRUManager.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "osUserQuestionView.h"

#include <QDialog>
#include <QTimer>

namespace {

bool Ready(TStateMachine State) {
    return State == smDisconnected || State == smIdle;
}

} // namespace

TFileCommandsEnabled FileCommandsEnabled(const TFileCommandsState& S) {
    const bool free = !S.InRun && !S.InCompiling;
    TFileCommandsEnabled e;
    e.New = free && (S.Modified || S.HasFileName);
    e.Open = free;
    e.Save = free && S.Modified && S.HasFileName && S.CanEdit;
    e.SaveAs = free && (S.Modified || S.HasFileName) && S.CanEdit;
    e.LastFiles = free && S.RecentFiles > 0;
    return e;
}

TChangedFileStep CheckChangedFile(bool Enabled, TCheckChangedFileAction Action, bool Changed,
                                  TStateMachine State) {
    if (!Enabled)
        return {Changed, cfmNone};
    if (!Changed)
        return {};
    const bool ready = Ready(State);
    switch (Action) {
    case ccfaAskIfReady:
        return {true, ready ? cfmAsk : cfmNone};
    case ccfaAskWhenReady:
        return ready ? TChangedFileStep{true, cfmAsk} : TChangedFileStep{};
    case ccfaLoadIfReady:
        return {true, ready ? cfmReload : cfmNone};
    case ccfaLoadWhenReady:
        return ready ? TChangedFileStep{true, cfmReload} : TChangedFileStep{};
    }
    return {};
}

void ShowProjectFileNotLoaded(const QString& FileName) {
    ShowErrorMessage(ZTr("File not loaded"), ZTr("Press OK button to continue"),
                     FormatS(ZTr("The file ' %s ' could not be loaded."), {FileName}), QString());
}

void ShowProjectFileNotSaved(const QString& FileName, const QString& Reason) {
    QString details = ZTr("The changes are still in the editor.");
    if (!Reason.isEmpty())
        details = Reason + QStringLiteral("\\n\\n") + details;
    ShowErrorMessage(ZTr("File not saved"), ZTr("Press OK button to continue"),
                     FormatS(ZTr("The file ' %s ' could not be saved."), {FileName}), details);
}

TFileCommandsState TDesktopFrame::FileCommandsState() const {
    TFileCommandsState s;
    s.CanEdit = FCanEdit;
    const TMachineStatus& status = FControl.Status();
    s.InRun = status.InRun;
    s.InCompiling = status.InCompiling;
    s.Modified = status.ProjectModified;
    s.HasFileName = !status.ProjectFileName.isEmpty();
    if (const TMRUManager* mru = FControl.MRUManager())
        s.RecentFiles = mru->Count();
    return s;
}

bool TDesktopFrame::CanFileNew() {
    return FileCommandsEnabled(FileCommandsState()).New;
}

bool TDesktopFrame::CanFileOpen() {
    return FileCommandsEnabled(FileCommandsState()).Open;
}

bool TDesktopFrame::CanFileSave() {
    return FileCommandsEnabled(FileCommandsState()).Save;
}

bool TDesktopFrame::CanFileSaveAs() {
    // Offered only where there is a page to save from.
    return FileCommandsEnabled(FileCommandsState()).SaveAs && HasPage(vwmd_SaveFile);
}

bool TDesktopFrame::CanLastFiles() {
    return FileCommandsEnabled(FileCommandsState()).LastFiles;
}

void TDesktopFrame::FileNew() {
    const int answer = AskUserQuestion(ModalParent(), UserQuestionHTML(ZTr("Are you sure you want to") +
                                                                       QStringLiteral("<BR><BR>") +
                                                                       ZTr("create a new empty project ?")));
    // Through the registered desktop, as the pages reach it.
    if (answer == QDialog::Accepted)
        ProjectNew();
}

void TDesktopFrame::FileOpen(TViewMode ReturnView) {
    if (AbortForUnsavedChanges())
        return;
    FViewModeStack = ReturnView;
    SetViewMode(vwmd_OpenFile);
}

bool TDesktopFrame::FileSave() {
    const TProjectManager* project = FControl.ProjectManager();
    // A program without a name has nothing to be saved to (SAVE is not offered then).
    return project && !project->FileName().isEmpty() && ProjectFileSave(project->FileName());
}

void TDesktopFrame::FileSaveAs(TViewMode ReturnView) {
    FViewModeStack = ReturnView;
    SetViewMode(vwmd_SaveFile);
}

void TDesktopFrame::LastFiles(TViewMode View) {
    const QString file = ChooseRecentFile(ModalParent(), FControl);
    if (file.isEmpty())
        return;
    if (!ProjectFileLoad(file, true)) {
        // Else the operator may run the old program believing the new one loaded.
        ShowProjectFileNotLoaded(file);
        return;
    }
    SetViewMode(View);
}

void TDesktopFrame::ProjectNew() {
    try {
        if (AbortForUnsavedChanges())
            return;
        if (FControl.ProjectNew())
            FFrameNextToolPath = true;
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Desktop: the new project raised:" << CurrentExceptionText();
    }
}

bool TDesktopFrame::ProjectFileSave(const QString& FileName) {
    if (FControl.ProjectFileSave(FileName))
        return true;
    // Every save the operator asks for ends in a file or in this message.
    const TProjectManager* project = FControl.ProjectManager();
    ShowProjectFileNotSaved(FileName, project ? project->SaveError() : QString());
    return false;
}

bool TDesktopFrame::AbortForUnsavedChanges() {
    // The project itself, not the cycle's record: an edit of the last moment is kept too.
    const TProjectManager* project = FControl.ProjectManager();
    if (!project || !project->Modified())
        return false;
    if (project->FileName().isEmpty()) {
        const int answer = ShowCustomMessage(ZTr("A never saved file has changed"), QString(),
                                             ZTr("Do you want to discard it ?"),
                                             QStringLiteral("Yes: discard it.\\nCancel: abort this action."),
                                             {ZTr("Yes"), ZTr("Cancel")}, tiQuestion);
        return answer != TaskDialogFirstButtonResult;
    }
    const int answer = ShowCustomMessage(ZTr("The file has changed"), QString(),
                                         FormatS(ZTr("Saves changes to %s ?"), {project->FileNameFormal()}),
                                         QString(), {ZTr("Yes"), ZTr("No"), ZTr("Cancel")}, tiQuestion);
    switch (answer) {
    case TaskDialogFirstButtonResult:
        // A save that failed (its message shown) must not be followed by dropping the edits.
        return !FileSave();
    case TaskDialogFirstButtonResult + 2:
        return true;
    default:
        // "No", and a question closed without a button.
        return false;
    }
}

// ---- the loaded file changed on disk ----

void TDesktopFrame::CheckProjectChangedExternally(TStateMachine State) {
    const TProjectManager* project = FControl.ProjectManager();
    const TProgramSettings* settings = FControl.ProgramSettings();
    if (!project || !settings)
        return;
    // A load now would drop the running compilation: the flag waits for its end.
    if (project->Compiling())
        return;
    const TChangedFileStep step =
        CheckChangedFile(settings->EnableCheckChangedFile, settings->CheckChangedFileAction,
                         project->FileChangedExternally(), State);
    if (step.ClearFlag)
        FControl.ClearProjectFileChangedExternally();
    if (step.Post == cfmAsk)
        PostProjectChangedAsk();
    else if (step.Post == cfmReload)
        PostProjectChangedReload();
}

bool TDesktopFrame::PostponedWhileCompiling(void (TDesktopFrame::*Handler)()) {
    // Posted before a compilation began and run from its wait: asked again after it.
    const TProjectManager* project = FControl.ProjectManager();
    if (!project || !project->Compiling())
        return false;
    QTimer::singleShot(ProjectChangedRetryMs, this, Handler);
    return true;
}

void TDesktopFrame::PostProjectChangedAsk() {
    QMetaObject::invokeMethod(this, &TDesktopFrame::ProjectChangedAsk, Qt::QueuedConnection);
}

void TDesktopFrame::PostProjectChangedReload() {
    QMetaObject::invokeMethod(this, &TDesktopFrame::ProjectChangedReload, Qt::QueuedConnection);
}

void TDesktopFrame::ProjectChangedAsk() {
    // The refresh goes on while the question is open: one question at a time.
    if (FInProjectChangedExternallyAsk)
        return;
    if (PostponedWhileCompiling(&TDesktopFrame::ProjectChangedAsk))
        return;
    FInProjectChangedExternallyAsk = true;
    try {
        const int answer = ShowCustomMessage(
            ZTr("GCode File Changed Externally"), ZTr("Select desired option:"),
            ZTr("GCode file has been modified outside of this application.\\n\\nDo you want to reload it ?"),
            ZTr("The Control Software has verified that the GCode file in use has been modified by an "
                "external program and it is possible to load the new version or keep the one in use "
                "through the buttons below:\\n\\nYes: Load newer version.\\nNo: Discard newer version."),
            {ZTr("Yes"), ZTr("No")}, tiInformation);
        // Closing the question is no choice: only "Yes" drops the editor's text.
        if (answer == TaskDialogFirstButtonResult)
            if (const TProjectManager* project = FControl.ProjectManager())
                ProjectFileLoad(project->FileName(), true);
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Desktop: the reload question raised:" << CurrentExceptionText();
    }
    FInProjectChangedExternallyAsk = false;
}

void TDesktopFrame::ProjectChangedReload() {
    if (PostponedWhileCompiling(&TDesktopFrame::ProjectChangedReload))
        return;
    if (const TProjectManager* project = FControl.ProjectManager())
        ProjectFileLoad(project->FileName(), true);
}
