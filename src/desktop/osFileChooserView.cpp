/*
 * Wraps the program's file browser in a touch dialog for one of four jobs: picking a folder, one
 * file to open, several files to open, or a name to save under. The constructor points three
 * things at UpdateOk: the browser's clicks, edits to the save name line, and a 100 ms timer.
 * UpdateOk enables OK only when the current mode has something to answer. Choose checks that
 * again, stores the answer in FChosen and accepts. The three presenter functions run the dialog
 * modally over the active window and read ChosenFolder or ChosenFiles;
 * InstallFileChooserPresenters hands them to the dialog service.
 */
#include "osFileChooserView.h"

#include "osAggButtons.h"
#include "osFileBrowserFrame.h"
#include "osSaveFrame.h"
#include "osTranslate.h"
#include "osWindowClosing.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// As often as the program's other touch dialogs follow their state.
constexpr int kActionUpdateInterval = 100;

} // namespace

// Only the first parenthesised group is used, then split on runs of spaces or semicolons. "Images
// (*.png *.jpg)" gives "*.png;*.jpg", and "*.txt  *.log" with no parentheses gives "*.txt;*.log".
QString FileChooserMasks(const QString& Filter) {
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^)]*)\\)"));
    const QRegularExpressionMatch match = inParentheses.match(Filter);
    const QString masks = match.hasMatch() ? match.captured(1) : Filter;
    return masks.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts)
        .join(QLatin1Char(';'));
}

// The suffix is checked with QFileInfo, so "report" with "txt" becomes "report.txt", while
// "report.csv" and an empty name come back unchanged.
QString FileChooserSaveName(const QString& Chosen, const QString& DefaultSuffix) {
    if (Chosen.isEmpty() || DefaultSuffix.isEmpty() || !QFileInfo(Chosen).suffix().isEmpty())
        return Chosen;
    return Chosen + QLatin1Char('.') + DefaultSuffix;
}

TFileChooserView::TFileChooserView(TMode Mode, const TFileNameRequest& Request, QWidget* Parent)
    : TTouchDialog(Request.Title, Parent), FMode(Mode), FFilters(Request.Filters),
      FDefaultSuffix(Request.DefaultSuffix) {
    setObjectName(QStringLiteral("FileChooserView"));
    // In save mode FBrowser and FSaveBrowser are the same frame. Code that needs the name line
    // tests FSaveBrowser, and everything shared goes through FBrowser.
    if (FMode == fcmSaveFile) {
        FSaveBrowser = new TSaveFrame(this);
        FBrowser = FSaveBrowser;
    } else {
        FBrowser = new TFileBrowserFrame(this);
    }
    FBrowser->setObjectName(QStringLiteral("Browser"));
    // Only fcmOpenFiles lets the list select more than one file.
    FBrowser->SetMultiSelection(FMode == fcmOpenFiles);
    // A double tap opens, as on the open page; saving is always the SAVE button.
    if (FMode == fcmOpenFile)
        FBrowser->OnFileSelected = [this](QObject*, const QString&) { Choose(); };
    Body()->addWidget(FBrowser, 1);

    FAllDrivesButton = AddButton(QStringLiteral("AllDrives"), ZTr("ALL DRIVES"), true);
    connect(FAllDrivesButton->Action(), &QAction::triggered, this, [this] { FBrowser->SetPath(QString()); });
    // With three filters the button cycles 0, 1, 2, then (2 + 1) % 3 = 0 again; its caption starts
    // as the first filter.
    if (FMode != fcmFolder && FFilters.size() > 1) {
        FFilterButton = AddButton(QStringLiteral("Filter"), FFilters.constFirst(), true);
        connect(FFilterButton->Action(), &QAction::triggered, this,
                [this] { UseFilter((FFilter + 1) % int(FFilters.size())); });
    }
    const QString ok = FMode == fcmSaveFile ? ZTr("SAVE") : FMode == fcmFolder ? ZTr("OK") : ZTr("OPEN");
    FOkButton = AddButton(QStringLiteral("Ok"), ok);
    FCancelButton = AddButton(QStringLiteral("Cancel"), ZTr("CANCEL"));
    connect(FOkButton->Action(), &QAction::triggered, this, [this] { Choose(); });
    connect(FCancelButton->Action(), &QAction::triggered, this, &QDialog::reject);
    SetClosesWindow(FCancelButton);
    FOkButton->Action()->OnUpdate = [this](TAggButtonAction*) { UpdateOk(); };
    // At once where the browser tells; the timer below catches a folder picked in the tree.
    FBrowser->OnFileClicked = [this](QObject*, const QString&) { UpdateOk(); };
    // Each keystroke in the save name re-checks OK, so an emptied line disables SAVE at once.
    if (FSaveBrowser)
        connect(FSaveBrowser->FileNameEdit(), &QLineEdit::textChanged, this, [this] { UpdateOk(); });

    // Folder mode lists everything. Other modes apply the first filter; with no filters at all,
    // UseFilter(0) is out of range and also falls back to "*".
    if (FMode == fcmFolder)
        FBrowser->SetFilter(QStringLiteral("*"));
    else
        UseFilter(0);
    // Where the request starts: its folder, or the folder of its file (with the file's name
    // on a save chooser's line); else the home folder.
    const QFileInfo start(Request.Start);
    // The cases are tried in order. An existing folder opens as is; a file whose folder exists is
    // selected on a save chooser, while other modes open its folder; anything else opens home.
    if (!Request.Start.isEmpty() && start.isDir())
        FBrowser->SetPath(start.absoluteFilePath());
    else if (!Request.Start.isEmpty() && start.absoluteDir().exists() && FSaveBrowser)
        FSaveBrowser->SetFileSelected(start.absoluteFilePath());
    else if (!Request.Start.isEmpty() && start.absoluteDir().exists())
        FBrowser->SetPath(start.absolutePath());
    else
        FBrowser->SetPath(QDir::homePath());

    // The timer is a child of the dialog, so it stops with it. Each tick calls the OK action's
    // Update, whose OnUpdate was set above to UpdateOk.
    auto* timer = new QTimer(this);
    timer->setInterval(kActionUpdateInterval);
    connect(timer, &QTimer::timeout, this, [this] { FOkButton->Action()->Update(); });
    timer->start();
    // Sets OK's first state without waiting for the first tick.
    UpdateOk();

    ApplyCurrentStyle();
    setFixedSize(ClientWidth, ClientHeight);
    CentreOnScreen();
}

TFileChooserView::~TFileChooserView() = default;

// An index outside the list shows every file and leaves FFilter and the button's caption as they
// were.
void TFileChooserView::UseFilter(int Index) {
    if (Index < 0 || Index >= FFilters.size()) {
        FBrowser->SetFilter(QStringLiteral("*"));
        return;
    }
    FFilter = Index;
    FBrowser->SetFilter(FileChooserMasks(FFilters[Index]));
    if (FFilterButton) {
        FFilterButton->Action()->setText(FFilters[Index]);
        ApplyCurrentStyle();
    }
}

// Empty outside folder mode, and also before OK, because value(0) on an empty list gives an empty
// string.
QString TFileChooserView::ChosenFolder() const {
    return FMode == fcmFolder ? FChosen.value(0) : QString();
}

QStringList TFileChooserView::ChosenFiles() const {
    return FMode == fcmFolder ? QStringList() : FChosen;
}

// In open-file mode the selection must be an existing regular file, so a selected folder keeps
// OPEN disabled. The action's state is set only when it changes.
void TFileChooserView::UpdateOk() {
    bool ready = false;
    switch (FMode) {
    case fcmFolder:
        ready = !FBrowser->Path().isEmpty();
        break;
    case fcmOpenFile:
        ready = FBrowser->HasFileSelection() && QFileInfo(FBrowser->FileSelected()).isFile();
        break;
    case fcmOpenFiles:
        ready = !FBrowser->SelectedFiles().isEmpty();
        break;
    case fcmSaveFile:
        ready = !FSaveBrowser->GetChosenFileName().isEmpty();
        break;
    }
    if (FOkButton->Action()->isEnabled() != ready)
        FOkButton->Action()->setEnabled(ready);
}

// UpdateOk runs again because a double tap or a press can come between timer ticks. On a save, the
// default suffix is added here, not in the name line.
void TFileChooserView::Choose() {
    UpdateOk();
    if (!FOkButton->Action()->isEnabled())
        return;
    switch (FMode) {
    case fcmFolder:
        FChosen = QStringList{FBrowser->Path()};
        break;
    case fcmOpenFile:
        FChosen = QStringList{FBrowser->FileSelected()};
        break;
    case fcmOpenFiles:
        FChosen = FBrowser->SelectedFiles();
        break;
    case fcmSaveFile:
        FChosen = QStringList{FileChooserSaveName(FSaveBrowser->GetChosenFileName(), FDefaultSuffix)};
        break;
    }
    accept();
}

namespace {

// On cancel or an empty answer, Folder is left untouched and false is returned.
bool ShowFolderChooser(const QString& Title, const QString& Start, QString& Folder) {
    TFileNameRequest request;
    request.Title = Title;
    request.Start = Start;
    TFileChooserView view(TFileChooserView::fcmFolder, request, QApplication::activeWindow());
    if (view.exec() != QDialog::Accepted || view.ChosenFolder().isEmpty())
        return false;
    Folder = view.ChosenFolder();
    return true;
}

// Request.Save picks save or single-file open; only the first chosen file is returned.
bool ShowFileChooser(const TFileNameRequest& Request, QString& FileName) {
    TFileChooserView view(Request.Save ? TFileChooserView::fcmSaveFile : TFileChooserView::fcmOpenFile,
                          Request, QApplication::activeWindow());
    if (view.exec() != QDialog::Accepted || view.ChosenFiles().isEmpty())
        return false;
    FileName = view.ChosenFiles().constFirst();
    return true;
}

bool ShowFilesChooser(const TFileNameRequest& Request, QStringList& FileNames) {
    TFileChooserView view(TFileChooserView::fcmOpenFiles, Request, QApplication::activeWindow());
    if (view.exec() != QDialog::Accepted || view.ChosenFiles().isEmpty())
        return false;
    FileNames = view.ChosenFiles();
    return true;
}

} // namespace

void InstallFileChooserPresenters() {
    SetFolderPresenter(ShowFolderChooser);
    SetFileNamePresenter(ShowFileChooser);
    SetFileNamesPresenter(ShowFilesChooser);
}
