#pragma once
// The recent-files window: the operator picks one of the recently opened programs, or
// removes entries from the list. It changes the list only by purging entries whose file
// is gone and by the rows the operator deletes, both through the machine control that
// owns the list; the list is written with the settings file at the end of the run.
//
// Show it with ShowModal (or use ChooseRecentFile): a list that is empty, or wholly
// stale, closes the window at once with Rejected.

#include <QDialog>
#include <QString>

class IMachineControl;
class QAction;
class QLabel;
class QListWidget;
class QToolButton;

class TMRUFilesView : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 974;
    static constexpr int ClientHeight = 409;

    // The recent files are the control's (none: nothing listed). Fills the list at once.
    explicit TMRUFilesView(IMachineControl& Control, QWidget* Parent = nullptr);
    ~TMRUFilesView() override;

    // Modal; Accepted (a row chosen with OK) or Rejected. Without rows nothing shows.
    int ShowModal();
    // The full path of the entry chosen with OK; empty until then.
    QString FileName() const { return FFileName; }

    QListWidget* MRUListBox() const { return FMRUListBox; }
    QLabel* FullPath() const { return FFullPath; }
    QAction* OKAction() const { return FOKAction; }
    QAction* DeleteAction() const { return FDeleteAction; }
    QAction* CancelAction() const { return FCancelAction; }
    QToolButton* OKButton() const { return FOKButton; }
    QToolButton* DeleteButton() const { return FDeleteButton; }
    QToolButton* CancelButton() const { return FCancelButton; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // Purges stale entries and lists the rest; Select is the row to select (clamped).
    void FillList(int Select);
    void UpdatePath();
    void UpdateActions();
    void OKExecute();
    void DeleteExecute();

    IMachineControl& FControl;
    QString FFileName;
    QListWidget* FMRUListBox = nullptr;
    QLabel* FFullPathLabel = nullptr;
    QLabel* FFullPath = nullptr;
    QAction* FOKAction = nullptr;
    QAction* FDeleteAction = nullptr;
    QAction* FCancelAction = nullptr;
    QToolButton* FOKButton = nullptr;
    QToolButton* FDeleteButton = nullptr;
    QToolButton* FCancelButton = nullptr;
};

// Shows the window over Parent and answers the file chosen with OK when it still exists;
// empty when the operator cancelled, the list was empty or the file is gone.
QString ChooseRecentFile(QWidget* Parent, IMachineControl& Control);
