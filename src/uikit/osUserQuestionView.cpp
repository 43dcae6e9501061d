/*
 * Builds the shared question dialog from fixed geometry: a word-wrapped rich-text label above
 * three coloured push-button panels, of which each show makes either YES and NO or OK alone
 * visible by mode. A click on any panel ends the modal loop through ButtonClick, NO with Rejected
 * and the others with Accepted. AskUserQuestion passes a question to the dialog service, while
 * ShowUserQuestionBox is the presenter that runs the view and turns its result into task-dialog
 * button numbers.
 */
#include "osUserQuestionView.h"
#include "osStyledWidgets.h"

#include "osGNUGetTextUtils.h"
#include "osSysUtils.h"
#include "osUIStyleManager.h"
#include "osWindowClosing.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr TColor kPanelGreen = 0x00CC00;
constexpr TColor kPanelRed = 0x5555FF;
constexpr TColor kBorderGrey = 0x808080;
constexpr int kBorderWidth = 2;

// Every panel is a 200 by 61 button at y 289, just under the message label that ends at 10 + 273 =
// 283; only Left differs between them.
QPushButton* MakePanel(QWidget* Parent, const char* Name, const char* Caption, TColor Color, int Left) {
    auto* panel = new QPushButton(QString::fromLatin1(Caption), Parent);
    panel->setObjectName(QString::fromLatin1(Name));
    panel->setGeometry(Left, 289, 200, 61);
    panel->setFocusPolicy(Qt::NoFocus);
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(21);
    font.setBold(true);
    panel->setFont(font);
    // Black captions read on both panel colours.
    panel->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black; border: none; }")
                             .arg(ColorToQColor(Color).name()));
    return panel;
}

} // namespace

TUserQuestionView::TUserQuestionView(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("UserQuestionView"));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);

    FMessageText = new QLabel(this);
    FMessageText->setObjectName(QStringLiteral("MessageText"));
    FMessageText->setTextFormat(Qt::RichText);
    FMessageText->setWordWrap(true);
    FMessageText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FMessageText->setGeometry(16, 10, 634, 273);

    FPanelYES = MakePanel(this, "PanelYES", "YES", kPanelGreen, 105);
    FPanelNO = MakePanel(this, "PanelNO", "NO", kPanelRed, 360);
    FPanelOK = MakePanel(this, "PanelOK", "OK", kPanelGreen, 233);
    // Each lambda captures its own panel, so one ButtonClick serves all three and can tell which
    // was pressed.
    for (QPushButton* panel : {FPanelYES, FPanelNO, FPanelOK})
        connect(panel, &QPushButton::clicked, this, [this, panel] { ButtonClick(panel); });
    // Marks all three panels as closing the window; YES counts as answering, NO and OK as just
    // leaving.
    SetClosesWindow(FPanelYES, wclAnswers);
    SetClosesWindow(FPanelNO);
    SetClosesWindow(FPanelOK);

    // Centres the dialog on the primary screen; without a screen it keeps Qt's default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(ClientWidth / 2, ClientHeight / 2));
}

void TUserQuestionView::showEvent(QShowEvent* Event) {
    // Runs before the base showEvent on every show, so a mode set between two shows still decides
    // which panels appear.
    FormShow();
    QDialog::showEvent(Event);
}

void TUserQuestionView::ApplyStyle() {
    // The look of the program's other touch dialogs.
    const TUIStyleManager& s = StyleOrBuiltIn();
    SetBackgroundColor(this, s.CNCInfoBackgroundColor);
    SetTextColor(FMessageText, s.CNCInfoTextEnabledColor);
}

void TUserQuestionView::FormShow() {
    ApplyStyle();
    TranslateComponent(this);
    // YES and NO stand at x 105 and 360; OK alone stands at 233, which centres it, since 233 + 100
    // = 333 = 666 / 2.
    const bool yesNo = FMode == usqmYesNo;
    FPanelYES->setVisible(yesNo);
    FPanelNO->setVisible(yesNo);
    FPanelOK->setVisible(!yesNo);
}

void TUserQuestionView::ButtonClick(QPushButton* Panel) {
    // Only the NO panel rejects; closing by Escape rejects without any panel click, which
    // ShowUserQuestionBox tells apart.
    done(Panel == FPanelNO ? QDialog::Rejected : QDialog::Accepted);
}

void TUserQuestionView::paintEvent(QPaintEvent* Event) {
    // Painted after the base so the frame lies over the background; the 1-pixel inset keeps the
    // whole 2-pixel pen inside the widget.
    QDialog::paintEvent(Event);
    QPainter painter(this);
    painter.setPen(QPen(ColorToQColor(kBorderGrey), kBorderWidth));
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

QString UserQuestionHTML(const QString& Text) {
    return QStringLiteral("<P align=\"center\"><FONT face=\"Tahoma\" size=\"24\">") + Text +
           QStringLiteral("</FONT></P>");
}

int AskUserQuestion(QWidget* Parent, const QString& HTMLText, TUserQuestionMode Mode) {
    // Parent is not used: the dialog service decides where the box appears.
    Q_UNUSED(Parent);
    // Only the first button's result means Accepted, so NO and a box closed without an answer both
    // give Rejected.
    return ShowQuestionBox(HTMLText, Mode == usqmOk) == TaskDialogFirstButtonResult ? QDialog::Accepted
                                                                                    : QDialog::Rejected;
}

int ShowUserQuestionBox(const TDialogRequest& Request) {
    TUserQuestionView view(QApplication::activeWindow());
    // One button in the request shows OK alone; any other count shows YES and NO.
    view.SetMode(Request.Buttons.size() == 1 ? usqmOk : usqmYesNo);
    view.MessageText()->setText(Request.Content);
    bool no = false;
    // NO and Escape both end exec with Rejected; this second slot on the NO panel runs in the same
    // click, before exec returns, and flags that NO was the cause.
    QObject::connect(view.PanelNO(), &QPushButton::clicked, &view, [&no] { no = true; });
    if (view.exec() == QDialog::Accepted)
        return TaskDialogFirstButtonResult;
    return no ? TaskDialogFirstButtonResult + 1 : TaskDialogCancelled;
}
