#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osNumericKeypad.h"
#include "osSVGImagesRepository.h"
#include "osUIStyleManager.h"

#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

QFont StyleFont(const QString& Name, int PointSize, TFontStyles Styles, const QFont& Base) {
    QFont font(Base);
    if (!Name.isEmpty())
        font.setFamily(Name);
    if (PointSize > 0)
        font.setPointSize(PointSize);
    font.setBold(Styles & 0x01);
    font.setItalic(Styles & 0x02);
    font.setUnderline(Styles & 0x04);
    font.setStrikeOut(Styles & 0x08);
    return font;
}

const TUIStyleManager& StyleOrBuiltIn() {
    if (const TUIStyleManager* style = UIStyleManager.get())
        return *style;
    static const TUIStyleManager builtIn{QString(), QString()};
    return builtIn;
}

void SetBackgroundColor(QWidget* Widget, TColor Color) {
    Widget->setAutoFillBackground(true);
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Color));
    Widget->setPalette(palette);
}

void SetTextColor(QWidget* Widget, TColor Color) {
    const QColor color = ColorToQColor(Color);
    if (Widget->palette().color(QPalette::WindowText) == color)
        return;
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::WindowText, color);
    Widget->setPalette(palette);
}

namespace {

TNumericKeypadKeyColors KeyColors(TColor Fill, TColor FillTo, TColor InnerEdge, TColor OuterEdge,
                                  TColor Text) {
    return {ColorToQColor(Fill), ColorToQColor(FillTo), ColorToQColor(InnerEdge), ColorToQColor(OuterEdge),
            ColorToQColor(Text)};
}

} // namespace

TNumericKeypadStyle TouchKeyboardKeyStyle(const TUIStyleManager& s) {
    TNumericKeypadStyle style;
    style.Normal = KeyColors(s.TouchKeyboardKeyFillNormalColor, s.TouchKeyboardKeyFillNormalColorTo,
                             s.TouchKeyboardKeyInnerEdgeNormalColor, s.TouchKeyboardKeyOuterEdgeNormalColor,
                             s.TouchKeyboardKeyTextNormalColor);
    style.Pressed = KeyColors(s.TouchKeyboardKeyFillPressedColor, s.TouchKeyboardKeyFillPressedColorTo,
                              s.TouchKeyboardKeyInnerEdgePressedColor,
                              s.TouchKeyboardKeyOuterEdgePressedColor, s.TouchKeyboardKeyTextPressedColor);
    style.Disabled = KeyColors(s.TouchKeyboardKeyFillDisabledColor, s.TouchKeyboardKeyFillDisabledColorTo,
                               s.TouchKeyboardKeyInnerEdgeDisabledColor,
                               s.TouchKeyboardKeyOuterEdgeDisabledColor, s.TouchKeyboardKeyTextDisabledColor);
    style.Rounding = s.TouchKeyboardKeyBorderRounding;
    return style;
}

void StyleKeypadDialogButton(TAggButton* Button, const TUIStyleManager& s) {
    Button->BeginUpdate();
    Button->SetImageCollection(SharedSVGImages());
    Button->SetButtonColor(s.UIButtonColor);
    Button->SetButtonInnerOffset(4);
    QFont font(QStringLiteral("Roboto Condensed"));
    font.setPointSize(11);
    font.setBold(true);
    Button->setFont(font);
    Button->SetCaptionDisabledColor(s.UIButtonCaptionDisabledColor);
    Button->SetCaptionEnabledColor(s.UIButtonCaptionEnabledColor);
    Button->SetImageDisabledColor(s.UIButtonImageDisabledColor);
    Button->SetImageEnabledColor(s.UIButtonImageEnabledColor);
    Button->SetShowCaption(true);
    Button->EndUpdate();
}

void StyleDialogPushButton(QPushButton* Button, const TUIStyleManager& s) {
    const auto hex = [](TColor Color) { return ColorToQColor(Color).name(); };
    Button->setStyleSheet(
        QStringLiteral(
            "QPushButton { background-color: %1; color: %2; border: 2px solid %3; border-radius: %4px; }"
            "QPushButton:pressed { background-color: %5; }"
            "QPushButton:disabled { color: %6; }")
            .arg(hex(s.UIButtonColor), hex(s.UIButtonCaptionEnabledColor), hex(s.UIButtonBorderColor))
            .arg(int(s.UIButtonBorderRadius))
            .arg(hex(s.UIButtonDownColor), hex(s.UIButtonCaptionDisabledColor)));
    QFont font(QStringLiteral("Roboto Condensed"));
    font.setPointSize(11);
    font.setBold(true);
    Button->setFont(font);
}

void SetEditAlignment(QLineEdit* Edit, int Alignment, int LeftMargin, int RightMargin) {
    if (!Edit)
        return;
    const Qt::Alignment vertical = Edit->alignment() & Qt::AlignVertical_Mask;
    if (Alignment == 1)
        Edit->setAlignment(vertical | Qt::AlignRight);
    else if (Alignment == 2)
        Edit->setAlignment(vertical | Qt::AlignHCenter);
    QMargins margins = Edit->textMargins();
    margins.setLeft(LeftMargin);
    margins.setRight(RightMargin);
    Edit->setTextMargins(margins);
}
