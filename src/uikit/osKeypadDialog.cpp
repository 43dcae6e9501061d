/*
 * Builds the shared frame of a keypad dialog. The constructor makes a title strip inside the
 * border and a hidden keypad area. PlaceTouchKeyboard later sizes that area and shows it below the
 * subclass's controls. ApplyKeypadDialogTheme and paintEvent colour the frame from the loaded UI
 * style. The keypad is made only on the first placement, so calling the theme before then leaves
 * the keypad unstyled.
 */
#include "osKeypadDialog.h"

#include "osAggButtons.h"
#include "osNumericKeypad.h"
#include "osStyledWidgets.h"
#include "osUIStyleManager.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Between the border and the keypad area.
constexpr int kKeyboardInset = 2;

} // namespace

TKeypadDialog::TKeypadDialog(QWidget* Parent, const QString& Name, int ClientWidth)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint), FClientWidth(ClientWidth) {
    setObjectName(Name);
    setModal(true);

    FTitlePanel = new QWidget(this);
    FTitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    FTitlePanel->setGeometry(BorderWidth, BorderWidth, ClientWidth - 2 * BorderWidth, TitleHeight);
    FTitleLabel = new QLabel(FTitlePanel);
    FTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    FTitleLabel->setGeometry(0, 0, FTitlePanel->width(), TitleHeight);
    FTitleLabel->setAlignment(Qt::AlignCenter);

    FTouchKeyboardArea = new QWidget(this);
    FTouchKeyboardArea->setObjectName(QStringLiteral("TouchKeyboardArea"));
    // Stays hidden until PlaceTouchKeyboard positions and shows it.
    FTouchKeyboardArea->hide();
}

TKeypadDialog::~TKeypadDialog() = default;

int TKeypadDialog::PlaceTouchKeyboard(int Top, QLineEdit* Target) {
    // Example: BorderWidth 2 plus 2 gives an inset of 4, so a 300-wide dialog with Top 100 gets a
    // 292 x 230 area at (4, 100), and the call answers 334.
    const int inset = BorderWidth + kKeyboardInset;
    FTouchKeyboardArea->setGeometry(inset, Top, FClientWidth - 2 * inset, KeyboardAreaHeight);
    // Only the first call builds the keypad; later calls just move and show the area, and the
    // Target they pass is not applied.
    if (!FTouchKeyboard) {
        auto* layout = new QVBoxLayout(FTouchKeyboardArea);
        layout->setContentsMargins(0, 0, 0, 0);
        FTouchKeyboard = new TNumericKeypad(FTouchKeyboardArea);
        FTouchKeyboard->setObjectName(QStringLiteral("TouchKeyboard"));
        if (Target)
            FTouchKeyboard->SetTarget(Target);
        else
            FTouchKeyboard->FollowFocusIn(this);
        layout->addWidget(FTouchKeyboard);
    }
    FTouchKeyboardArea->show();
    return Top + KeyboardAreaHeight + inset;
}

void TKeypadDialog::HideTouchKeyboard() {
    FTouchKeyboardArea->hide();
}

const TUIStyleManager* TKeypadDialog::ApplyKeypadDialogTheme(const std::vector<TAggButton*>& Buttons) {
    const TUIStyleManager* s = UIStyleManager.get();
    // With no style loaded, nothing is touched and the caller gets null.
    if (!s)
        return nullptr;
    ApplyWindowStyle(this, *s);
    SetBackgroundColor(FTitlePanel, s->CNCInfoTitleBackgroundColor);
    FTitleLabel->setFont(
        StyleFont(s->CNCInfoTitleFontName, s->CNCInfoTitleFontSize, s->CNCInfoTitleFontStyle));
    FTitleLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(ColorToQColor(s->CNCInfoTitleFontColor).name()));
    for (TAggButton* button : Buttons)
        StyleKeypadDialogButton(button, *s);
    SetBackgroundColor(FTouchKeyboardArea, s->TouchKeyboardBackgroundColor);
    if (FTouchKeyboard)
        StyleTouchKeypad(FTouchKeyboard, *s);
    // Repaints so that paintEvent draws the border in the new title colour.
    update();
    return s;
}

void TKeypadDialog::paintEvent(QPaintEvent* Event) {
    QDialog::paintEvent(Event);
    const TUIStyleManager* s = UIStyleManager.get();
    QPainter painter(this);
    // A 2-pixel pen on a rectangle set 1 pixel in keeps the whole border inside the widget; grey
    // is used when no style is loaded.
    painter.setPen(QPen(ColorToQColor(s ? s->CNCInfoTitleBackgroundColor : 0x808080), BorderWidth));
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
