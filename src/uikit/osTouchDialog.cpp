/*
 * Builds the frameless modal frame of the touch dialogs and paints its border itself. The outer
 * layout keeps BorderWidth clear on every side for that border and stacks the title strip over an
 * inner layout that holds the body and the button row. Buttons added with AddButton get their
 * final width only in ApplyStyle, so ButtonRowWidth and CentreOnScreen give fitting sizes only
 * once the style has been applied.
 */
#include "osTouchDialog.h"
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osUIStyleManager.h"
#include "osWindowClosing.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCloseBoxPointSize = 16;

} // namespace

TTouchDialog::TTouchDialog(const QString& Title, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setModal(true);
    setWindowTitle(Title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth);
    layout->setSpacing(0);

    // The title strip, centred over the whole width, the close box at its right end.
    FTitlePanel = new QWidget(this);
    FTitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    FTitlePanel->setFixedHeight(TitleHeight);
    auto* title = new QHBoxLayout(FTitlePanel);
    // The left margin of TitleHeight equals the close box's width at the right, so the centre of
    // the stretched label is the centre of the whole strip.
    title->setContentsMargins(TitleHeight, 0, 0, 0);
    title->setSpacing(0);
    FTitleLabel = new QLabel(Title, FTitlePanel);
    FTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    FTitleLabel->setAlignment(Qt::AlignCenter);
    FTitleLabel->setTextFormat(Qt::PlainText);
    title->addWidget(FTitleLabel, 1);
    FCloseBox = new QPushButton(QStringLiteral("\u2715"), FTitlePanel);
    FCloseBox->setObjectName(QStringLiteral("CloseBox"));
    FCloseBox->setFixedSize(TitleHeight, TitleHeight);
    // Without focus the close box can never be pressed from the keyboard, e.g. with Space.
    FCloseBox->setFocusPolicy(Qt::NoFocus);
    connect(FCloseBox, &QPushButton::clicked, this, &QDialog::reject);
    SetClosesWindow(FCloseBox);
    title->addWidget(FCloseBox);
    layout->addWidget(FTitlePanel);

    auto* inner = new QVBoxLayout();
    inner->setContentsMargins(Margin, Margin, Margin, Margin);
    inner->setSpacing(12);
    FBody = new QVBoxLayout();
    FBody->setContentsMargins(0, 0, 0, 0);
    FBody->setSpacing(12);
    inner->addLayout(FBody, 1);
    FButtonRow = new QHBoxLayout();
    FButtonRow->setSpacing(ButtonSpacing);
    // The stretch starts at index 0; left buttons are inserted before it and right buttons are
    // appended after it.
    FButtonRow->addStretch(1);
    inner->addLayout(FButtonRow);
    layout->addLayout(inner, 1);
}

TTouchDialog::~TTouchDialog() = default;

TAggButton* TTouchDialog::AddButton(const QString& Name, const QString& Caption, bool Left) {
    auto* action = new TAggButtonAction(this);
    action->setObjectName(Name + QStringLiteral("Action"));
    action->setText(Caption);
    auto* button = new TAggButton(this);
    button->setObjectName(Name + QStringLiteral("Button"));
    button->SetAction(action);
    button->setFixedHeight(ButtonHeight);
    // FLeftButtons counts the left buttons, so each new left button lands after the earlier left
    // ones and still before the stretch.
    if (Left)
        FButtonRow->insertWidget(FLeftButtons++, button);
    else
        FButtonRow->addWidget(button);
    FRowButtons.push_back(button);
    return button;
}

int TTouchDialog::ButtonRowWidth() const {
    // Example: two buttons of 138 after styling give 36 + 2 × (138 + 10) = 332; before ApplyStyle
    // the sum uses whatever widths the buttons have at that time.
    int width = 2 * Margin + 2 * BorderWidth;
    for (const TAggButton* button : FRowButtons)
        width += button->width() + ButtonSpacing;
    return width;
}

void TTouchDialog::ApplyStyle(const TUIStyleManager& s) {
    // The border takes the title strip's colour, so the frame and the strip read as one.
    FBorderColor = s.CNCInfoTitleBackgroundColor;
    ApplyWindowStyle(this, s);
    SetBackgroundColor(FTitlePanel, s.CNCInfoTitleBackgroundColor);
    const QFont titleFont =
        StyleFont(s.CNCInfoTitleFontName, s.CNCInfoTitleFontSize, s.CNCInfoTitleFontStyle);
    FTitleLabel->setFont(titleFont);
    SetTextColor(FTitleLabel, s.CNCInfoTitleFontColor);
    QFont closeFont = titleFont;
    closeFont.setPointSize(kCloseBoxPointSize);
    FCloseBox->setFont(closeFont);
    FCloseBox->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }"
                       "QPushButton:pressed { background: %2; }")
            .arg(ColorToQColor(s.CNCInfoTitleFontColor).name(), ColorToQColor(s.UIButtonDownColor).name()));
    for (TAggButton* button : FRowButtons) {
        StyleKeypadDialogButton(button, s);
        const int caption = QFontMetrics(button->font()).horizontalAdvance(button->text());
        // Example: a caption 80 pixels wide gives max(138, 112) = 138, and one of 150 gives 182.
        button->setFixedWidth(std::max(ButtonMinWidth, caption + 2 * Margin));
    }
    update();
}

void TTouchDialog::ApplyCurrentStyle() {
    ApplyStyle(StyleOrBuiltIn());
}

void TTouchDialog::CentreOnScreen() {
    // Uses the whole screen's geometry, not its available area; without a primary screen the
    // window stays where it is.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
}

void TTouchDialog::paintEvent(QPaintEvent* Event) {
    QDialog::paintEvent(Event);
    QPainter painter(this);
    painter.setPen(QPen(ColorToQColor(FBorderColor), BorderWidth));
    // The pen is centred on the path, so insetting the rectangle by one keeps the whole 2-pixel
    // line inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
