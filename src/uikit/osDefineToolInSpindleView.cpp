/*
 * Dialog for declaring which tool is in the spindle, with an edit for the tool number, a G43
 * compensation check box, and SET and CANCEL. The constructor reads the tool in use and the
 * tool-change type from the machine control. Showing the dialog lays it out, applies the theme,
 * fills the edit and starts a timer that re-evaluates whether SET is available. Operator edits are
 * flagged as needing a check, and CheckToolEntry validates them against the tool library when the
 * edit is left or before SET runs. A successful SET disables both actions and accepts the dialog
 * after a short delay; a failed SET rejects it.
 */
#include "osDefineToolInSpindleView.h"
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osCheckboxFrame.h"
#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osGNUGetTextUtils.h"
#include "osIMachineControl.h"
#include "osSVGImagesRepository.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "osUIKitLog.h"
#include "osUIStyleManager.h"
#include "osWindowClosing.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>

// Empty text and "0" give the default entry. Text that is not an integer gives teeInvalidFormat. A
// number outside the int16 range, a missing library callback, or a tool not in the library gives
// teeInvalidTool; the range is tested first, so "70000" never reaches the library. For example, "
// 12 " with tool 12 in the library gives {teeNone, 12}.
TToolEntry CheckToolEntry(const QString& Text, const std::function<bool(int32_t ToolID)>& InLibrary) {
    const QString text = Text.trimmed();
    if (text.isEmpty())
        return {};
    bool ok = false;
    const int32_t tool = text.toInt(&ok);
    if (!ok)
        return {teeInvalidFormat, 0};
    if (tool == 0)
        return {};
    if (tool < INT16_MIN || tool > INT16_MAX || !InLibrary || !InLibrary(tool))
        return {teeInvalidTool, 0};
    return {teeNone, int16_t(tool)};
}

TDefineToolInSpindleView::TDefineToolInSpindleView(IMachineControl& Control, QWidget* Parent)
    : TKeypadDialog(Parent, QStringLiteral("DefineToolInSpindleView"), ClientWidth), FControl(Control) {
    setFixedSize(ClientWidth, ClientHeight);
    TitleLabel()->setText(QStringLiteral("DEFINE TOOL IN SPINDLE"));

    FLoadedToolLabel = new QLabel(QStringLiteral("LOADED TOOL"), this);
    FLoadedToolLabel->setObjectName(QStringLiteral("LoadedToolLabel"));
    FLoadedToolLabel->setGeometry(16, 50, 170, 32);
    FLoadedToolEdit = new QLineEdit(this);
    FLoadedToolEdit->setObjectName(QStringLiteral("LoadedTool"));
    FLoadedToolEdit->setGeometry(190, 50, 194, 32);
    FLoadedToolEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only operator edits set the flag; ShowLoadedTool raises FInUpdate while it fills the text,
    // so filling the edit from code asks for no check.
    connect(FLoadedToolEdit, &QLineEdit::textChanged, this, [this] {
        if (!FInUpdate)
            FEditFieldRequireCheck = true;
    });
    // Leaving the edit and Enter (also the keypad's OK) check the entry.
    connect(FLoadedToolEdit, &QLineEdit::editingFinished, this, [this] {
        if (FEditFieldRequireCheck)
            CheckEditField();
    });

    FEnableG43CompensationFrame = new TCheckboxFrame(this);
    FEnableG43CompensationFrame->setObjectName(QStringLiteral("EnableG43CompensationFrame"));
    FEnableG43CompensationFrame->setGeometry(16, 88, 368, 30);
    FEnableG43CompensationFrame->Text()->setText(QStringLiteral("ENABLE G43 COMPENSATION"));

    FSetAction = new TAggButtonAction(this);
    FSetAction->setObjectName(QStringLiteral("SetAction"));
    FSetAction->setText(QStringLiteral("SET"));
    FSetAction->OnUpdate = [this](TAggButtonAction* Action) {
        // SET is enabled only while the control status reports availability, and this is
        // re-evaluated on each tick of the update timer.
        Action->setEnabled(FControl.Status().DefineToolInSpindleAvailable);
    };
    connect(FSetAction, &QAction::triggered, this, [this] { SetActionExecute(); });
    FCancelAction = new TAggButtonAction(this);
    FCancelAction->setObjectName(QStringLiteral("CancelAction"));
    FCancelAction->setText(QStringLiteral("CANCEL"));
    FCancelAction->OnUpdate = [](TAggButtonAction* Action) { Action->setEnabled(true); };
    connect(FCancelAction, &QAction::triggered, this, [this] { CancelActionExecute(); });

    FSetButton = new TAggButton(this);
    FSetButton->setObjectName(QStringLiteral("SetButton"));
    FSetButton->setGeometry(54, 122, 138, 75);
    FSetButton->SetAction(FSetAction);
    FCancelButton = new TAggButton(this);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    FCancelButton->setGeometry(208, 122, 138, 75);
    FCancelButton->SetAction(FCancelAction);
    SetClosesWindow(FCancelButton);

    FActionUpdateTimer = new QTimer(this);
    FActionUpdateTimer->setInterval(ActionUpdateInterval);
    connect(FActionUpdateTimer, &QTimer::timeout, this, [this] { UpdateActions(); });
    FCloseTimer = new QTimer(this);
    FCloseTimer->setObjectName(QStringLiteral("CloseTimer"));
    FCloseTimer->setSingleShot(true);
    FCloseTimer->setInterval(CloseAfterSetDelay);
    // Closes the dialog as accepted once the delay after a successful SET has passed.
    connect(FCloseTimer, &QTimer::timeout, this, [this] { done(QDialog::Accepted); });

    // A failure while reading the status or the settings is logged, and the dialog opens with
    // whatever values were set before the failure.
    try {
        FLoadedTool = FControl.Status().Monitor.ToolIDInUse();
        if (const TControllerSettings* settings = FControl.ControllerSettings())
            FToolChangeType = settings->GetValueByName(std::string_view("ToolChangeType"));
    } catch (...) {
        qCWarning(lcUIKit).noquote() << "TDefineToolInSpindleView:" << CurrentExceptionText();
    }
    UpdateActions();
}

TDefineToolInSpindleView::~TDefineToolInSpindleView() = default;

void TDefineToolInSpindleView::showEvent(QShowEvent* Event) {
    // FormShow runs before the base show so that the placement, the theme and the text are ready
    // when the window appears.
    FormShow();
    QDialog::showEvent(Event);
    FActionUpdateTimer->start();
    // Without a tool change the window has nothing to offer: it closes once shown.
    if (FToolChangeType == 0)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TDefineToolInSpindleView::FormShow() {
    TranslateComponent(this);
    FEnableG43CompensationFrame->SetChecked(FEnableG43Compensation);
    // The window grows only once, when the touch keyboard is visible but not yet placed in this
    // dialog.
    if (TouchKeyboardVisible() && !TouchKeyboard()) {
        PlaceTouchKeyboard(ClientHeight, FLoadedToolEdit);
        setFixedSize(ClientWidth, ClientHeight + KeyboardGrowth);
    }
    ApplyTheme();
    ShowLoadedTool();
    UpdateActions();
    // Centred on the main form (the active window), else on the screen.
    const QWidget* main = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    const QRect area = main && main != this               ? main->frameGeometry()
                       : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void TDefineToolInSpindleView::ApplyTheme() {
    const TUIStyleManager* s = ApplyKeypadDialogTheme({FSetButton, FCancelButton});
    if (!s)
        return;
    // The dialog is as dark as the information panel: its labels take that panel's text.
    SetTextColor(FLoadedToolLabel, s->CNCInfoTextEnabledColor);
    SetTextColor(FEnableG43CompensationFrame->Text(), s->CNCInfoTextEnabledColor);
}

void TDefineToolInSpindleView::ShowLoadedTool() {
    // The rollback restores FInUpdate when the scope ends, so the textChanged handler ignores this
    // change.
    QScopedValueRollback<bool> update(FInUpdate, true);
    FLoadedToolEdit->setText(QString::number(FLoadedTool));
}

bool TDefineToolInSpindleView::CheckEditField() {
    FEditFieldRequireCheck = false;
    const QString entered = FLoadedToolEdit->text().trimmed();
    const TToolEntry entry =
        CheckToolEntry(entered, [this](int32_t ToolID) { return FControl.GetToolInLibrary(ToolID); });
    FEditFieldHasGotAnError = entry.Error != teeNone;
    switch (entry.Error) {
    case teeNone:
        // Only a valid entry replaces FLoadedTool; an error leaves it as it was, so ShowLoadedTool
        // below puts the last accepted number back in the edit.
        FLoadedTool = entry.Tool;
        break;
    case teeInvalidTool:
        ShowErrorMessage(
            ZTr("Entered an invalid tool ID"), ZTr("Press OK button to continue"),
            FormatS(ZTr("The entered tool ID ' %s ' is not available in tools library !"), {entered}),
            QString());
        break;
    case teeInvalidFormat:
        ShowErrorMessage(ZTr("Invalid data format"), ZTr("Press OK button to continue"),
                         FormatS(ZTr("The entered value ' %s ' is not in a valid data format !"), {entered}),
                         QString());
        break;
    }
    ShowLoadedTool();
    // The whole text is selected so that the operator can type straight over it.
    FLoadedToolEdit->selectAll();
    return !FEditFieldHasGotAnError;
}

void TDefineToolInSpindleView::UpdateActions() {
    FSetAction->Update();
    FCancelAction->Update();
}

void TDefineToolInSpindleView::SetActionExecute() {
    // Once closed or closing, the window takes no further command.
    if (FCloseTimer->isActive() || !isVisible())
        return;
    // A pending edit is checked first, even while the edit still has focus and editingFinished may
    // not have fired yet; an invalid entry stops SET after its message is shown.
    if ((FEditFieldRequireCheck || FLoadedToolEdit->hasFocus()) && !CheckEditField())
        return;
    bool done = false;
    try {
        // An exception counts as a failure, so the dialog is rejected below.
        done = FControl.DefineToolInSpindle(FLoadedTool, FEnableG43CompensationFrame->Checked());
    } catch (...) {
        qCWarning(lcUIKit).noquote() << "TDefineToolInSpindleView::SetActionExecute:"
                                     << CurrentExceptionText();
    }
    if (!done) {
        reject();
        return;
    }
    // Let the operator see the declaration taken before the window goes.
    FActionUpdateTimer->stop();
    // Both actions are disabled directly after the timer is stopped; a running timer would enable
    // them again through OnUpdate.
    FSetAction->setEnabled(false);
    FCancelAction->setEnabled(false);
    FCloseTimer->start();
}

void TDefineToolInSpindleView::CancelActionExecute() {
    // During the close delay CANCEL is ignored, so the accepted result stands.
    if (!FCloseTimer->isActive())
        reject();
}
