#include "osDefineToolInSpindleView.h"
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osCheckboxFrame.h"
#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osGNUGetTextUtils.h"
#include "osICNCManager.h"
#include "osKavroDataMonitor.h"
#include "osNumericKeypad.h"
#include "osSVGImagesRepository.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "osUIKitLog.h"
#include "osUIStyleManager.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kBorderWidth = 2;

} // namespace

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

TDefineToolInSpindleView::TDefineToolInSpindleView(ICNCManager* Manager, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint), FManager(Manager) {
    setObjectName(QStringLiteral("DefineToolInSpindleView"));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);

    FTitlePanel = new QWidget(this);
    FTitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    FTitlePanel->setGeometry(kBorderWidth, kBorderWidth, ClientWidth - 2 * kBorderWidth, 38);
    FTitleLabel = new QLabel(QStringLiteral("DEFINE TOOL IN SPINDLE"), FTitlePanel);
    FTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    FTitleLabel->setGeometry(0, 0, FTitlePanel->width(), FTitlePanel->height());
    FTitleLabel->setAlignment(Qt::AlignCenter);

    FLoadedToolLabel = new QLabel(QStringLiteral("LOADED TOOL"), this);
    FLoadedToolLabel->setObjectName(QStringLiteral("LoadedToolLabel"));
    FLoadedToolLabel->setGeometry(16, 50, 170, 32);
    FLoadedToolEdit = new QLineEdit(this);
    FLoadedToolEdit->setObjectName(QStringLiteral("LoadedTool"));
    FLoadedToolEdit->setGeometry(190, 50, 194, 32);
    FLoadedToolEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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
        Action->setEnabled(FManager && FManager->GetDefineToolInSpindleAvailable());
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

    FTouchKeyboardArea = new QWidget(this);
    FTouchKeyboardArea->setObjectName(QStringLiteral("TouchKeyboardArea"));
    FTouchKeyboardArea->hide();

    FActionUpdateTimer = new QTimer(this);
    FActionUpdateTimer->setInterval(ActionUpdateInterval);
    connect(FActionUpdateTimer, &QTimer::timeout, this, [this] { UpdateActions(); });
    FCloseTimer = new QTimer(this);
    FCloseTimer->setObjectName(QStringLiteral("CloseTimer"));
    FCloseTimer->setSingleShot(true);
    FCloseTimer->setInterval(CloseAfterSetDelay);
    connect(FCloseTimer, &QTimer::timeout, this, [this] { done(QDialog::Accepted); });

    try {
        if (FManager) {
            if (TKavroDataMonitor* monitor = FManager->KavroDataMonitor())
                FLoadedTool = monitor->ToolIDInUse();
            if (TControllerSettings* settings = FManager->ControllerSettings())
                FToolChangeType = settings->GetValueByName(std::string_view("ToolChangeType"));
        }
    } catch (...) {
        qCWarning(lcUIKit).noquote() << "TDefineToolInSpindleView:" << CurrentExceptionText();
    }
    UpdateActions();
}

TDefineToolInSpindleView::~TDefineToolInSpindleView() = default;

void TDefineToolInSpindleView::showEvent(QShowEvent* Event) {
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
    if (FTouchKeyboardVisible && !FTouchKeyboard) {
        setFixedSize(ClientWidth, ClientHeight + KeyboardGrowth);
        FTouchKeyboardArea->setGeometry(kBorderWidth + 2, ClientHeight, ClientWidth - 2 * (kBorderWidth + 2),
                                        KeyboardAreaHeight);
        auto* layout = new QVBoxLayout(FTouchKeyboardArea);
        layout->setContentsMargins(0, 0, 0, 0);
        FTouchKeyboard = new TNumericKeypad(FTouchKeyboardArea);
        FTouchKeyboard->setObjectName(QStringLiteral("TouchKeyboard"));
        FTouchKeyboard->SetTarget(FLoadedToolEdit);
        layout->addWidget(FTouchKeyboard);
        FTouchKeyboardArea->show();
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
    const TUIStyleManager* s = UIStyleManager.get();
    if (!s)
        return;
    SetBackgroundColor(this, s->CNCInfoBackgroundColor);
    SetBackgroundColor(FTitlePanel, s->CNCInfoTitleBackgroundColor);
    FTitleLabel->setFont(
        StyleFont(s->CNCInfoTitleFontName, s->CNCInfoTitleFontSize, s->CNCInfoTitleFontStyle));
    FTitleLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(ColorToQColor(s->CNCInfoTitleFontColor).name()));
    // The dialog is as dark as the information panel: its labels take that panel's text.
    SetTextColor(FLoadedToolLabel, s->CNCInfoTextEnabledColor);
    SetTextColor(FEnableG43CompensationFrame->Text(), s->CNCInfoTextEnabledColor);
    for (TAggButton* button : {FSetButton, FCancelButton}) {
        StyleKeypadDialogButton(button, *s);
    }
    SetBackgroundColor(FTouchKeyboardArea, s->TouchKeyboardBackgroundColor);
    if (FTouchKeyboard) {
        FTouchKeyboard->SetKeyStyle(TouchKeyboardKeyStyle(*s));
    }
    update();
}

void TDefineToolInSpindleView::ShowLoadedTool() {
    FInUpdate = true;
    FLoadedToolEdit->setText(QString::number(FLoadedTool));
    FInUpdate = false;
}

bool TDefineToolInSpindleView::CheckEditField() {
    FEditFieldRequireCheck = false;
    const QString entered = FLoadedToolEdit->text().trimmed();
    const TToolEntry entry = CheckToolEntry(
        entered, [this](int32_t ToolID) { return FManager && FManager->GetToolInLibrary(ToolID); });
    FEditFieldHasGotAnError = entry.Error != teeNone;
    switch (entry.Error) {
    case teeNone:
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
    if ((FEditFieldRequireCheck || FLoadedToolEdit->hasFocus()) && !CheckEditField())
        return;
    bool done = false;
    try {
        done = FManager && FManager->DefineToolInSpindle(FLoadedTool, FEnableG43CompensationFrame->Checked());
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
    FSetAction->setEnabled(false);
    FCancelAction->setEnabled(false);
    FCloseTimer->start();
}

void TDefineToolInSpindleView::CancelActionExecute() {
    if (!FCloseTimer->isActive())
        reject();
}

void TDefineToolInSpindleView::paintEvent(QPaintEvent* Event) {
    QDialog::paintEvent(Event);
    const TUIStyleManager* s = UIStyleManager.get();
    QPainter painter(this);
    painter.setPen(QPen(ColorToQColor(s ? s->CNCInfoTitleBackgroundColor : 0x808080), kBorderWidth));
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
