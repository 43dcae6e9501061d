#pragma once
// The save-file page's browser: the open page's folder tree and file list with a file-name
// line below. A browse keeps the name typed; a file tapped in the list puts its name on the
// line; the name saved is the line's text read against the folder whose files the list shows.

#include "osFileBrowserFrame.h"

#include <functional>

class QLabel;
class QLineEdit;

// The file SAVE writes, from the folder whose files the list shows (empty: none), the
// name line's text and a folder-exists test; empty when nothing can be saved. A folder part
// of the text that is relative is read against ListedFolder; a missing folder, or a name
// part that is empty after trimming ("   ", "sub/"), gives an empty result. No extension is
// added here.
QString ChosenSaveFileName(const QString& ListedFolder, const QString& LineText,
                           const std::function<bool(const QString&)>& FolderExists);

class TSaveFrame : public TFileBrowserFrame {
    Q_OBJECT
public:
    explicit TSaveFrame(QWidget* Parent = nullptr);
    ~TSaveFrame() override;

    // Blank: the drives, and the first folder under the first drive listed; else as the
    // open page's browser, but the name line and FileSelected stay as they were.
    void SetPath(const QString& Value) override;
    // Writing it: an existing folder part is browsed to, the name part is kept, selected in
    // the list when listed (upper-case match) and put on the name line.
    void SetFileSelected(const QString& Value);
    QString FileNameText() const;
    QString GetChosenFileName() const;

    QWidget* BottomArea() const { return FBottomArea; }
    QLabel* FileNameLabel() const { return FFileNameLabel; }
    QLineEdit* FileNameEdit() const { return FFileNameEdit; }

    void UpdateTheme() override;

protected:
    void AfterFolderLoaded(bool Browsed) override;
    void FileRowChosen(int Row) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Retranslate();
    void LayoutFileNameLine();

    QWidget* FBottomArea;
    QLabel* FFileNameLabel;
    QLineEdit* FFileNameEdit;
};
