/*
 * Extends the file browser with a name line below the file list and turns what is typed there into
 * the full path to save to. ChosenSaveFileName resolves the text against the folder the list
 * shows, and GetChosenFileName feeds it the current folder and line text. Folder changes (SetPath,
 * AfterFolderLoaded) and row choices (FileRowChosen, SetFileSelected) keep FFileSelected and the
 * line in step. LayoutFileNameLine places the label and edit by hand whenever the text, theme or
 * line size changes.
 */
#include "osSaveFrame.h"
#include "osDesktopLog.h"
#include "osExceptionUtils.h"

#include "osGNUGetTextUtils.h"
#include "osOwnColours.h"
#include "osSysUtils.h"
#include "osTranslate.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

namespace {

// Margin in pixels around the name line, on all four sides.
constexpr int kLineMargin = 8;
// Horizontal space between the label and the edit.
constexpr int kLabelGap = 16;

} // namespace

QString ChosenSaveFileName(const QString& ListedFolder, const QString& LineText,
                           const std::function<bool(const QString&)>& FolderExists) {
    // With no listed folder nothing can be saved.
    if (ListedFolder.isEmpty())
        return QString();
    const QString text = LineText.trimmed();
    // Only '/' separates folder from name; a backslash stays part of the name.
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    const QString name = text.mid(slash + 1).trimmed();
    // An empty name would save a hidden ".ngc" in the folder.
    if (name.isEmpty())
        return QString();
    // With listed folder "/srv/prog" and line " sub/part.nc ", slash is 3 and the name is
    // "part.nc". The relative part "sub" becomes "/srv/prog/sub", which must exist. "/a.nc" uses
    // "/" itself. A bare "part.nc" keeps the listed folder without checking it.
    QString folder = ListedFolder;
    if (slash >= 0) {
        const QString part = slash == 0 ? QStringLiteral("/") : text.left(slash);
        // The operator sees the listed folder, never the process's working folder.
        folder = QDir::isAbsolutePath(part) ? part : QDir(ListedFolder).filePath(part);
        folder = QDir::cleanPath(folder);
        // A typed folder is checked only through the callback; without a callback every typed
        // folder is rejected.
        if (!FolderExists || !FolderExists(folder))
            return QString();
    }
    return NormalizeFolderPath(folder) + name;
}

TSaveFrame::TSaveFrame(QWidget* Parent)
    : TFileBrowserFrame(Parent), FBottomArea(new QWidget(this)), FFileNameLabel(new QLabel(FBottomArea)),
      FFileNameEdit(new QLineEdit(FBottomArea)) {
    FBottomArea->setObjectName(QStringLiteral("BottomArea"));
    FFileNameLabel->setObjectName(QStringLiteral("FileNameLabel"));
    FFileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    AddBelowFileList(FBottomArea);
    // Resizes of the name line reach eventFilter, which re-lays out the edit.
    FBottomArea->installEventFilter(this);
    Retranslate();
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(FBottomArea, [this] { Retranslate(); });
    UpdateTheme();
}

// Unregisters the retranslate callback, which captures this, before the frame goes away.
TSaveFrame::~TSaveFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(FBottomArea);
    FBottomArea->removeEventFilter(this);
}

void TSaveFrame::Retranslate() {
    FFileNameLabel->setText(ZTr("File Name"));
    LayoutFileNameLine();
}

void TSaveFrame::SetPath(const QString& Value) {
    if (!Value.trimmed().isEmpty()) {
        TFileBrowserFrame::SetPath(Value);
        return;
    }
    // An empty or blank path lists the drives and opens the first folder below the first root.
    ShowDrives();
    const QString first = FirstFolderBelowFirstRoot();
    // No roots, or no folder below the first: no files are shown, nothing is watched, and the
    // focus goes to the folder tree.
    if (DirectoryRoots().isEmpty() || first.isEmpty()) {
        FPath.clear();
        ClearFiles();
        Watch(QString());
        DirectoryTreeView()->setFocus();
        return;
    }
    FPath = first;
    LoadFiles(FPath);
    if (SelectFirstRow()) {
        FileTreeView()->setFocus();
        // The line shows the first file's name without its folder.
        FFileSelected = QFileInfo(FileOfRow(0)).fileName();
        FFileNameEdit->setText(FFileSelected);
    } else {
        DirectoryTreeView()->setFocus();
    }
    Watch(FPath);
}

void TSaveFrame::AfterFolderLoaded(bool Browsed) {
    if (Browsed) {
        // A browse keeps the name being typed.
        SelectFirstRow();
        return;
    }
    // A folder with no files clears both the name and the line. Otherwise row 0 is chosen, which
    // puts the first file's name on the line.
    if (FileRowCount() == 0) {
        FFileSelected.clear();
        FFileNameEdit->clear();
        return;
    }
    SelectFirstRow();
    FileRowChosen(0);
}

void TSaveFrame::FileRowChosen(int Row) {
    // A negative row means no file: the name and the line are cleared and no callback runs.
    if (Row < 0) {
        FFileSelected.clear();
        FFileNameEdit->clear();
        return;
    }
    FFileSelected = FileOfRow(Row);
    FFileNameEdit->setText(QFileInfo(FFileSelected).fileName());
    // The callback receives the full path; the save-file page sets it to null.
    if (OnFileClicked)
        OnFileClicked(this, FFileSelected);
}

void TSaveFrame::SetFileSelected(const QString& Value) {
    const qsizetype slash = Value.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        // "/srv/prog/a.ngc" switches the browser to "/srv/prog" when that is a folder, then looks
        // for "a.ngc". A value without '/' is taken whole as the name. A missing folder leaves the
        // browser where it was but still sets the name.
        const QString folder = slash == 0 ? QStringLiteral("/") : Value.left(slash);
        if (QFileInfo(folder).isDir())
            SetPath(folder);
    }
    FFileSelected = Value.mid(slash + 1);
    // An empty name leaves the line untouched.
    if (FFileSelected.isEmpty())
        return;
    const QStringList names = FileNames();
    // Matches case-insensitively and selects the first match. The line is set even when no row
    // matches.
    for (int row = 0; row < names.size(); ++row)
        if (names[row].toUpper() == FFileSelected.toUpper()) {
            SelectRow(row);
            break;
        }
    FFileNameEdit->setText(FFileSelected);
}

QString TSaveFrame::FileNameText() const {
    return FFileNameEdit->text();
}

QString TSaveFrame::GetChosenFileName() const {
    try {
        // The folder whose files the list shows, also where the tree could not follow.
        return ChosenSaveFileName(FPath, FFileNameEdit->text(),
                                  [](const QString& Folder) { return QFileInfo(Folder).isDir(); });
    } catch (...) {
        // An exception yields an empty name, which keeps SAVE disabled.
        qCWarning(lcDesktop).noquote() << "Save page: the chosen file name raised:" << CurrentExceptionText();
        return QString();
    }
}

void TSaveFrame::UpdateTheme() {
    LayoutFileNameLine();
    TFileBrowserFrame::UpdateTheme();
}

bool TSaveFrame::eventFilter(QObject* Watched, QEvent* Event) {
    // A resize of the name line recomputes the edit's width.
    if (Watched == FBottomArea && Event->type() == QEvent::Resize)
        LayoutFileNameLine();
    return TFileBrowserFrame::eventFilter(Watched, Event);
}

void TSaveFrame::LayoutFileNameLine() {
    // The line belongs to the browser: on its white, whatever lies behind the frame, and so
    // is the name's edit.
    FBottomArea->setAutoFillBackground(true);
    QPalette palette = FBottomArea->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    FBottomArea->setPalette(palette);
    SetKeepsOwnColours(FBottomArea);
    QFont font(QStringLiteral("KlarText Mono"));
    font.setPointSize(17);
    FFileNameLabel->setFont(font);
    FFileNameEdit->setFont(font);
    // The height is the edit's size hint plus a margin above and below. With a 120-pixel label the
    // edit starts at 8 + 120 + 16 = 144, and in a 600-pixel line it gets 600 - 144 - 8 = 448
    // pixels, never less than 0.
    const int editHeight = FFileNameEdit->sizeHint().height();
    FBottomArea->setFixedHeight(editHeight + 2 * kLineMargin);
    const int labelWidth = QFontMetrics(font).horizontalAdvance(FFileNameLabel->text()) + 2;
    FFileNameLabel->setGeometry(kLineMargin, kLineMargin, labelWidth, editHeight);
    FFileNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int left = kLineMargin + labelWidth + kLabelGap;
    FFileNameEdit->setGeometry(left, kLineMargin, std::max(0, FBottomArea->width() - left - kLineMargin),
                               editHeight);
}
