#pragma once
// The windows of the dialog service (osDialogUtils), in the look of the program's touch
// dialogs and its UI style: the task dialog (a title strip with a close box, an icon, the
// instruction in bold, the content, a details pane behind a "Show Details" toggle and one
// touch button per caption) and, for questions, the question box. Start-up installs them as
// the service's presenters once the application object exists, before any dialog can show.

#include "osDialogUtils.h"
#include "osTouchDialog.h"

#include <vector>

class QLabel;
class QPlainTextEdit;
class QTextEdit;
class TAggButton;
class TUIStyleManager;

class TTaskDialogView : public TTouchDialog {
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 760;

    explicit TTaskDialogView(const TDialogRequest& Request, QWidget* Parent = nullptr);
    ~TTaskDialogView() override;

    // TaskDialogFirstButtonResult + the index of the button pressed, or TaskDialogCancelled.
    int Answer() const { return FAnswer; }

    QLabel* IconLabel() const { return FIconLabel; }
    QLabel* InstructionLabel() const { return FInstructionLabel; }
    QTextEdit* ContentView() const { return FContentView; }
    // Null without details.
    TAggButton* DetailsButton() const { return FDetailsButton; }
    QPlainTextEdit* DetailsPane() const { return FDetailsPane; }
    const std::vector<TAggButton*>& Buttons() const { return FButtons; }

protected:
    void ApplyStyle(const TUIStyleManager& Style) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void ToggleDetails();
    void FitToContents();
    void Press(int Index);

    int FAnswer = TaskDialogCancelled;
    QLabel* FIconLabel = nullptr;
    QLabel* FInstructionLabel = nullptr;
    QTextEdit* FContentView = nullptr;
    TAggButton* FDetailsButton = nullptr;
    QPlainTextEdit* FDetailsPane = nullptr;
    std::vector<TAggButton*> FButtons;
};

// Shows the request modally on the main thread: a question (Request.Question) in the
// question box, any other in the task dialog; answers TaskDialogFirstButtonResult + the
// index of the button pressed, or TaskDialogCancelled. Raises EException without a
// QApplication.
int ShowTaskDialogBox(const TDialogRequest& Request);

// Makes the windows above and the colour chooser (osColorPicker) the presenters of the dialog
// service; the desktop's file choosers come with InstallFileChooserPresenters.
void InstallTaskDialogPresenter();
