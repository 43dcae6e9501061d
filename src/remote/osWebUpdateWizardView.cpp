/*
 * Shows the update wizard as a modal dialog with seven stacked pages, one for each TWizardPage
 * value, and leaves every decision to a TWebUpdateWizardController. Each button forwards to a
 * controller method; the controller's Changed seam calls ShowDisplay, which copies the whole
 * display into the widgets and closes the dialog once Closed is set. The seams link the controller
 * to the write-protection probe, the question view and the desktop file viewer. Esc, the close box
 * and the window's close all go through the controller, so a running download is cancelled before
 * the dialog can close.
 */
#include "osWebUpdateWizardView.h"

#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osUserQuestionView.h"
#include "osWindowClosing.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Pages are appended to the stack in call order, and ShowDisplay relies on this to select a page
// by its TWizardPage value.
QWidget* MakePage(QStackedWidget* Pages, const QString& Title, QVBoxLayout*& Layout) {
    auto* page = new QWidget(Pages);
    Layout = new QVBoxLayout(page);
    if (!Title.isEmpty()) {
        auto* label = new QLabel(Title, page);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        Layout->addWidget(label);
    }
    Pages->addWidget(page);
    return page;
}

// The button at the bottom right of a page, at a finger's size.
QPushButton* MakeButton(QWidget* Page, QVBoxLayout* Layout, const QString& Caption) {
    auto* row = new QHBoxLayout();
    row->addStretch();
    auto* button = new QPushButton(Caption, Page);
    button->setMinimumHeight(kTouchButtonHeight);
    row->addWidget(button);
    Layout->addLayout(row);
    return button;
}

} // namespace

TWebUpdateWizardView::TWebUpdateWizardView(IUpdateEngine& Engine, QWidget* Parent,
                                           std::function<bool(const QString&)> OpenFile)
    : QDialog(Parent) {
    setWindowTitle(QLatin1Char(' ') + ZTr("Check for Updates"));
    setModal(true);
    resize(520, 400);
    TWebUpdateWizardController::TSeams seams;
    // Probes the folder the engine reports as the program folder on each call, so every gate sees
    // the current state.
    seams.Probe = [Engine = &Engine] { return QueryWriteProtection(Engine->ProgramFolder()); };
    seams.ShowProtected = [this](const QString& HTML) {
        // The dialog hides first so that the refusal is the only window the operator sees.
        hide();
        AskUserQuestion(parentWidget(), HTML, usqmOk);
    };
    // A caller's OpenFile takes the place of the desktop viewer; without one the file opens
    // through QDesktopServices.
    seams.OpenFile = OpenFile ? std::move(OpenFile) : [](const QString& Name) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(Name));
    };
    seams.Changed = [this] { ShowDisplay(); };
    // The controller is built before the widgets, but nothing is drawn until the ShowDisplay at
    // the end of the constructor.
    FController = std::make_unique<TWebUpdateWizardController>(Engine, std::move(seams));

    auto* layout = new QVBoxLayout(this);
    FPages = new QStackedWidget(this);
    layout->addWidget(FPages);
    QVBoxLayout* l = nullptr;

    // The seven pages must be created in the order of TWizardPage, from wzpWelcome to
    // wzpCompleted.
    QWidget* p1 = MakePage(FPages, QString(), l);
    l->addWidget(new QLabel(ZTr("Press start to start checking for available application updates ..."), p1));
    l->addStretch();
    FStartButton = MakeButton(p1, l, ZTr("Start"));

    QWidget* p2 = MakePage(FPages, QString(), l);
    FVersionInfoLabel = new QLabel(p2);
    FVersionInfoLabel->setWordWrap(true);
    FVersionInfoLabel->setFixedWidth(300);
    l->addWidget(FVersionInfoLabel);
    l->addStretch();
    FControlButton = MakeButton(p2, l, ZTr("Get update"));

    QWidget* p3 = MakePage(FPages, ZTr("What's new"), l);
    FWhatsNewMemo = MakeMemo(p3, false);
    l->addWidget(FWhatsNewMemo);
    FNewButton = MakeButton(p3, l, ZTr("Next"));

    QWidget* p4 = MakePage(FPages, ZTr("License agreement"), l);
    FEULAMemo = MakeMemo(p4, true);
    l->addWidget(FEULAMemo);
    FRAccept = new QRadioButton(ZTr("I accept"), p4);
    FRNoAccept = new QRadioButton(ZTr("I do not accept"), p4);
    l->addWidget(FRAccept);
    l->addWidget(FRNoAccept);
    FEULAButton = MakeButton(p4, l, ZTr("Next"));

    QWidget* p5 = MakePage(FPages, ZTr("Available application components"), l);
    FCheckListBox1 = new QListWidget(p5);
    l->addWidget(FCheckListBox1);
    FFilesButton = MakeButton(p5, l, ZTr("Next"));

    QWidget* p6 = MakePage(FPages, ZTr("Downloading files"), l);
    FFileLabel = new QLabel(p6);
    l->addWidget(FFileLabel);
    l->addWidget(new QLabel(ZTr("Current file progress"), p6));
    FFileProgress = new QProgressBar(p6);
    l->addWidget(FFileProgress);
    l->addWidget(new QLabel(ZTr("Total file progress"), p6));
    FTotalProgress = new QProgressBar(p6);
    l->addWidget(FTotalProgress);
    l->addStretch();
    FCancelButton = MakeButton(p6, l, ZTr("Cancel"));

    QWidget* p7 = MakePage(FPages, ZTr("Update completed ..."), l);
    FLabel8 = new QLabel(p7);
    l->addWidget(FLabel8);
    l->addStretch();
    FRestartButton = MakeButton(p7, l, ZTr("Restart"));

    auto* closeRow = new QHBoxLayout();
    closeRow->addStretch();
    FCloseButton = new QPushButton(ZTr("Close"), this);
    FCloseButton->setObjectName(QStringLiteral("CloseButton"));
    // Not a default button, so Enter on a page does not close the wizard.
    FCloseButton->setAutoDefault(false);
    FCloseButton->setMinimumSize(kTouchButtonWidth, kTouchButtonHeight);
    closeRow->addWidget(FCloseButton);
    layout->addLayout(closeRow);
    SetClosesWindow(FCloseButton);
    SetClosesWindow(FCancelButton);
    // The Close button goes through reject, the same path as Esc, so the controller can end the
    // connection first.
    connect(FCloseButton, &QPushButton::clicked, this, &TWebUpdateWizardView::reject);

    connect(FStartButton, &QPushButton::clicked, this, [this] { FController->Start(); });
    connect(FControlButton, &QPushButton::clicked, this, [this] { FController->ControlButton(); });
    connect(FNewButton, &QPushButton::clicked, this, [this] { FController->WhatsNewNext(); });
    connect(FRAccept, &QRadioButton::clicked, this, [this] { FController->SetAccepted(true); });
    connect(FRNoAccept, &QRadioButton::clicked, this, [this] { FController->SetAccepted(false); });
    connect(FEULAButton, &QPushButton::clicked, this, [this] { FController->EulaButton(); });
    // FShowing blocks the itemChanged signals that ShowDisplay itself causes while it rebuilds the
    // list; without it each redraw would call SetLineChecked and redraw again. Rows match the
    // display's lines because they are added in the same order.
    connect(FCheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
        if (!FShowing)
            FController->SetLineChecked(FCheckListBox1->row(Item), Item->checkState() == Qt::Checked);
    });
    connect(FFilesButton, &QPushButton::clicked, this, [this] { FController->FilesNext(); });
    connect(FCancelButton, &QPushButton::clicked, this, [this] { FController->CancelButton(); });
    connect(FRestartButton, &QPushButton::clicked, this, [this] { FController->RestartButton(); });
    // The touch dialogs' colours of the theme in use when it shows.
    KeepWindowStyle(this);
    // Draws the welcome page from the controller's initial display.
    ShowDisplay();
}

TWebUpdateWizardView::~TWebUpdateWizardView() = default;

QPlainTextEdit* TWebUpdateWizardView::MakeMemo(QWidget* Page, bool Eula) {
    auto* memo = new QPlainTextEdit(Page);
    memo->setReadOnly(true);
    memo->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* view = new QAction(ZTr("View in Notepad"), memo);
    // The result of ViewInNotepad is ignored; a failure shows nothing.
    connect(view, &QAction::triggered, this, [this, Eula] { FController->ViewInNotepad(Eula); });
    memo->addAction(view);
    return memo;
}

bool TWebUpdateWizardView::Cancelled() const {
    // True once Cancel has been pressed on the download page, because CancelButton disables it.
    return !FCancelButton->isEnabled() && FController->Display().Page == wzpDownload;
}

void TWebUpdateWizardView::ShowDisplay() {
    const TWizardDisplay& d = FController->Display();
    FShowing = true;
    FPages->setCurrentIndex(static_cast<int>(d.Page));
    // Sets the wait cursor on every busy redraw, and the loop below removes every stacked cursor
    // as soon as the display is no longer busy.
    if (d.Busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    while (!d.Busy && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    FStartButton->setEnabled(d.StartEnabled);
    FVersionInfoLabel->setText(d.VersionText);
    FControlButton->setText(d.ControlCaption);
    FControlButton->setEnabled(d.ControlEnabled);
    // The memos are reset only when their text changes, so a redraw keeps their scroll position.
    if (FWhatsNewMemo->toPlainText() != d.WhatsNewText)
        FWhatsNewMemo->setPlainText(d.WhatsNewText);
    FNewButton->setEnabled(d.WhatsNewNextEnabled);
    if (FEULAMemo->toPlainText() != d.EulaText)
        FEULAMemo->setPlainText(d.EulaText);
    FRAccept->setChecked(d.Accepted);
    FRNoAccept->setChecked(d.NotAccepted);
    FEULAButton->setText(d.EulaCaption);
    FEULAButton->setEnabled(d.EulaEnabled);
    // The list is rebuilt on every redraw; a line without Enabled gets no ItemIsEnabled flag, so
    // it cannot be toggled.
    FCheckListBox1->clear();
    for (const TWizardComponentLine& line : d.Lines) {
        auto* item = new QListWidgetItem(line.Text, FCheckListBox1);
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        if (line.Enabled)
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(line.Checked ? Qt::Checked : Qt::Unchecked);
    }
    FFilesButton->setEnabled(d.FilesNextEnabled);
    FFileLabel->setText(d.FileLabel);
    // The bars count in KiB so that a file above 2 GiB still fits an int.
    FFileProgress->setRange(0, static_cast<int>(d.FileMax / 1024));
    FFileProgress->setValue(static_cast<int>(d.FilePosition / 1024));
    FTotalProgress->setRange(0, static_cast<int>(d.TotalMax / 1024));
    FTotalProgress->setValue(static_cast<int>(d.TotalPosition / 1024));
    FCancelButton->setEnabled(d.CancelEnabled);
    // Close is hidden during the download, where only Cancel can stop it, and disabled while the
    // controller is busy.
    FCloseButton->setVisible(d.Page != wzpDownload);
    FCloseButton->setEnabled(!d.Busy);
    FLabel8->setText(d.CompletedText);
    FRestartButton->setText(d.RestartCaption);
    FRestartButton->setEnabled(d.RestartEnabled);
    for (QPushButton* b : {FStartButton, FControlButton, FNewButton, FEULAButton, FFilesButton, FCancelButton,
                           FRestartButton}) {
        // Keeps the right edge: the row's stretch does, the width follows the text.
        b->setMinimumWidth(std::max(kTouchButtonWidth, b->fontMetrics().horizontalAdvance(b->text()) + 16));
        // Focus goes to the enabled button of the page on show; the others stay unfocused.
        if (b->isEnabled() && b->isVisible() && b->parentWidget() == FPages->currentWidget())
            b->setFocus();
    }
    FShowing = false;
    // Ends exec with Rejected once the controller has finished; the visibility check skips the
    // redraws that come before the dialog shows or after the refusal hid it.
    if (d.Closed && isVisible())
        done(QDialog::Rejected);
}

void TWebUpdateWizardView::reject() {
    // Esc and the close box: the download stops and the connection ends first.
    if (!FController->Display().Closed) {
        // While a download can still be cancelled, Esc only cancels it; a second Esc after the
        // cancel ends the wizard through UpdateDone.
        if (FController->Display().Page == wzpDownload && FController->Display().CancelEnabled) {
            FController->CancelButton();
            return;
        }
        // UpdateDone sets Closed, and the redraw it triggers closes the dialog through done.
        FController->UpdateDone();
        return;
    }
    QDialog::reject();
}

void TWebUpdateWizardView::closeEvent(QCloseEvent* Event) {
    // On the download page the close is always refused and turned into a cancel request, even
    // after Cancel was pressed, so only the controller's own end closes the window there.
    if (!FController->Display().Closed && FController->Display().Page == wzpDownload) {
        FController->CancelButton();
        Event->ignore();
        return;
    }
    QDialog::closeEvent(Event);
}
