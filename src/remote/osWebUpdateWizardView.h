#pragma once
// The update wizard's dialog: seven stacked pages that show the controller's display
// record and forward their buttons to it. It decides nothing itself.

#include "osWebUpdateWizardController.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class TWebUpdateWizardView : public QDialog {
    Q_OBJECT
public:
    // OpenUrl opens a written text file (QDesktopServices::openUrl unless a test sets one).
    TWebUpdateWizardView(IUpdateEngine& Engine, QWidget* Parent = nullptr,
                         std::function<bool(const QString&)> OpenFile = {});
    ~TWebUpdateWizardView() override;

    TWebUpdateWizardController& Controller() { return *FController; }
    bool Cancelled() const;

    QStackedWidget* Pages() const { return FPages; }
    QPushButton* StartButton() const { return FStartButton; }
    QPushButton* ControlButton() const { return FControlButton; }
    QLabel* VersionInfoLabel() const { return FVersionInfoLabel; }
    QPushButton* NewButton() const { return FNewButton; }
    QRadioButton* RAccept() const { return FRAccept; }
    QRadioButton* RNoAccept() const { return FRNoAccept; }
    QPushButton* EULAButton() const { return FEULAButton; }
    QListWidget* CheckListBox1() const { return FCheckListBox1; }
    QPushButton* FilesButton() const { return FFilesButton; }
    QPushButton* CancelButton() const { return FCancelButton; }
    QPushButton* RestartButton() const { return FRestartButton; }
    // Below every page but the download's (its Cancel closes it there): the way out on a
    // touch panel that has neither Esc nor a title bar.
    QPushButton* CloseButton() const { return FCloseButton; }
    QProgressBar* TotalProgress() const { return FTotalProgress; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void ShowDisplay();
    QPlainTextEdit* MakeMemo(QWidget* Page, bool Eula);

    std::unique_ptr<TWebUpdateWizardController> FController;
    bool FShowing = false;
    QStackedWidget* FPages = nullptr;
    QPushButton* FStartButton = nullptr;
    QLabel* FVersionInfoLabel = nullptr;
    QPushButton* FControlButton = nullptr;
    QPlainTextEdit* FWhatsNewMemo = nullptr;
    QPushButton* FNewButton = nullptr;
    QPlainTextEdit* FEULAMemo = nullptr;
    QRadioButton* FRAccept = nullptr;
    QRadioButton* FRNoAccept = nullptr;
    QPushButton* FEULAButton = nullptr;
    QListWidget* FCheckListBox1 = nullptr;
    QPushButton* FFilesButton = nullptr;
    QLabel* FFileLabel = nullptr;
    QProgressBar* FFileProgress = nullptr;
    QProgressBar* FTotalProgress = nullptr;
    QPushButton* FCancelButton = nullptr;
    QLabel* FLabel8 = nullptr;
    QPushButton* FRestartButton = nullptr;
    QPushButton* FCloseButton = nullptr;
};
