#pragma once
// The file browser of the open-file and save-file pages: a folder tree beside a file list.
// The list shows the files of one folder that match a mask, newest first, and follows changes
// made to that folder by other programs. An empty path shows the drives ("/" and the mounted
// volumes). The two pages differ only in what a browse selects and reports (the hooks).

#include "osIUpdateFrame.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QFileSystemWatcher;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class QVBoxLayout;

// Raised when a file of a browser is tapped or double-tapped.
using TFileEvent = std::function<void(QObject* Sender, const QString& FileName)>;

// One file of the list, as the order sees it.
struct TOpenFileEntry {
    QString Name;
    QDateTime Modified; // invalid when the time could not be read
};
// Newest first; the same time by lower-cased name, ascending. Entries without a time keep
// their places; the others are ordered among the remaining places.
void SortOpenFileEntries(std::vector<TOpenFileEntry>& Entries);

// The roots of the drives list: "/" first, then each other mounted volume's root once, in
// the order given.
QStringList OpenFrameDriveRoots(const QStringList& MountedRoots);

class TFileBrowserFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int DirectoryPanelWidth = 561;
    static constexpr int SizeColumnWidth = 130;
    static constexpr int DateColumnWidth = 240;

    explicit TFileBrowserFrame(QWidget* Parent = nullptr);
    ~TFileBrowserFrame() override;

    // The folder shown; empty for the drives list. Writing it browses: empty shows the
    // drives and stops watching; a missing folder empties both lists (and keeps watching
    // what it watched); an existing one opens the tree down to it, loads and sorts its
    // files, selects as the page's hook says, focuses the list and watches it.
    QString Path() const { return FPath; }
    virtual void SetPath(const QString& Value);
    // File masks separated by ";" ("*.*" at first); applied to the list at once.
    QString Filter() const { return FFilter; }
    void SetFilter(const QString& Value);
    bool FileDateVisible() const { return FFileDateVisible; }
    void SetFileDateVisible(bool Value);
    bool FileSizeVisible() const { return FFileSizeVisible; }
    void SetFileSizeVisible(bool Value);
    // The full name of the file last selected or tapped.
    QString FileSelected() const { return FFileSelected; }
    // A row of the list is selected and names a file.
    bool HasFileSelection() const;
    // Several files at once: each tap on a file selects or deselects it.
    void SetMultiSelection(bool Value);
    // The full names of the files selected in the list, top to bottom.
    QStringList SelectedFiles() const;
    // The folder watched for changes; empty when watching is off.
    QString WatchedFolder() const;

    TFileEvent OnFileClicked;
    TFileEvent OnFileSelected;

    QWidget* DirectoryPanel() const { return FDirectoryPanel; }
    QTreeView* DirectoryTreeView() const { return FDirectoryTreeView; }
    QTreeView* FileTreeView() const { return FFileTreeView; }
    // The names in the list, top to bottom.
    QStringList FileNames() const;
    // The folders at the top level of the tree.
    QStringList DirectoryRoots() const;

    // IUpdateFrame
    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override {}
    void UpdateTheme() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    // Hooks. A folder's files were loaded by a write of Path (Browsed) or by a folder picked
    // in the tree; the open page selects the first file and reports it.
    virtual void AfterFolderLoaded(bool Browsed);
    // The operator moved the list's selection to Row (-1: no file selected any more).
    virtual void FileRowChosen(int Row);

    void ShowDrives();
    void ShowFolderTree(const QString& Folder);
    void LoadFolderChildren(QStandardItem* Item);
    // A hidden folder Name under Parent, as an entry of the tree; null when it is no folder.
    QStandardItem* AddHiddenFolderItem(QStandardItem* Parent, const QString& Name);
    void LoadFiles(const QString& Folder);
    void ClearFiles();
    // Moves the list's selection to the first row without raising anything.
    bool SelectFirstRow();
    // Selects the first file and reports it as tapped.
    bool SelectFirstFile();
    void SelectRow(int Row);
    void Watch(const QString& Folder);
    QString FileOfRow(int Row) const;
    // The first folder under the first root of the tree; empty when there is none.
    QString FirstFolderBelowFirstRoot();
    int FileRowCount() const;
    void AddBelowFileList(QWidget* Widget);

    QString FPath;
    QString FFileSelected;

private:
    void Retranslate();
    void DirectoryCurrentChanged(const QModelIndex& Current);
    void FileCurrentChanged(const QModelIndex& Current);
    void FileDoubleClicked(const QModelIndex& Index);
    void FolderChanged();
    void UpdateSelectionColors();

    QWidget* FDirectoryPanel;
    QTreeView* FDirectoryTreeView;
    QTreeView* FFileTreeView;
    QStandardItemModel* FDirectoryModel;
    QStandardItemModel* FFileModel;
    QFileSystemWatcher* FDirectoryChangeNotify;
    QVBoxLayout* FFileColumn;
    QString FFilter = QStringLiteral("*.*");
    bool FFileDateVisible = false;
    bool FFileSizeVisible = false;
    // Set while the frame moves the selections itself, so the handlers stay quiet.
    bool FInUpdate = false;
};
