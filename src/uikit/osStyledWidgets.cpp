/*
 * Applies the UI style's values to Qt widgets, mostly through their palettes. ApplyWindowStyle
 * gives a window the form palette and then walks its children. It restyles exact QPushButton and
 * QToolButton objects and touch keypads, and skips nested windows and parts marked as keeping
 * their own colours, as StyleGreyTouchKeypad and SetWhiteField mark theirs. KeepWindowStyle
 * attaches a filter that repeats this on every Show with StyleOrBuiltIn, so a window follows a
 * style loaded after it was built. ContrastRatio, ReadableOn and TextColorOn pick text colours
 * that stay readable on whatever background the style brings.
 */
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osNumericKeypad.h"
#include "osOwnColours.h"
#include "osSVGImagesRepository.h"
#include "osUIKitLog.h"
#include "osUIStyleManager.h"

#include <QColor>
#include <QEvent>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

// Family and size come from Base unless given. The four style bits are always written, so Styles 0
// clears bold, italic, underline and strike-out even when Base had them.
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

// The built-in style is made once, on the first call without a program style, and reused
// afterwards. If its file does not load, the warning is logged and the style is still returned.
const TUIStyleManager& StyleOrBuiltIn() {
    if (const TUIStyleManager* style = UIStyleManager.get())
        return *style;
    // The dark style built into the program: a window of the start looks as the touch
    // dialogs do later, never black on black.
    static const std::unique_ptr<TUIStyleManager> builtIn = [] {
        auto style = std::make_unique<TUIStyleManager>(QString(), QString());
        if (!style->LoadFromFile(TUIStyleManager::DefaultStyleFile(uism_Dark)))
            qCWarning(lcUIKit) << "The built-in dark style does not read";
        return style;
    }();
    return *builtIn;
}

// Auto fill is needed, since without it the palette's Window colour is not painted behind the
// widget.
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

// Only the Active and Inactive groups change, so a disabled widget keeps its palette's disabled
// selection.
void SetReadableSelection(QWidget* Widget) {
    // 5.4 : 1 under white text; also while the window is not the active one.
    const QColor selection(0x1F, 0x6E, 0xB0);
    QPalette palette = Widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, selection);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    Widget->setPalette(palette);
}

namespace {

// The braces fill the fields of TNumericKeypadKeyColors in their declared order, so the five
// colours must be passed in that order.
TNumericKeypadKeyColors KeyColors(TColor Fill, TColor FillTo, TColor InnerEdge, TColor OuterEdge,
                                  TColor Text) {
    return {ColorToQColor(Fill), ColorToQColor(FillTo), ColorToQColor(InnerEdge), ColorToQColor(OuterEdge),
            ColorToQColor(Text)};
}

} // namespace

// Each of the three key states takes its five colours from the matching touch-keyboard entries of
// the style; only the rounding is shared by all three.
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

// QString::arg with several strings fills %1 to %3, and each later arg fills the lowest
// placeholder left. So the radius goes to %4 and the pressed and disabled colours to %5 and %6.
void StyleDialogPushButton(QAbstractButton* Button, const TUIStyleManager& s) {
    const auto hex = [](TColor Color) { return ColorToQColor(Color).name(); };
    // By the base class: push and tool buttons alike.
    const QString sheet =
        QStringLiteral(
            "QAbstractButton { background-color: %1; color: %2; border: 2px solid %3; border-radius: %4px; }"
            "QAbstractButton:pressed { background-color: %5; }"
            "QAbstractButton:disabled { color: %6; }")
            .arg(hex(s.UIButtonColor), hex(s.UIButtonCaptionEnabledColor), hex(s.UIButtonBorderColor))
            .arg(int(s.UIButtonBorderRadius))
            .arg(hex(s.UIButtonDownColor), hex(s.UIButtonCaptionDisabledColor));
    // The same sheet again would polish the button anew for nothing.
    if (Button->styleSheet() != sheet)
        Button->setStyleSheet(sheet);
    QFont font(QStringLiteral("Roboto Condensed"));
    font.setPointSize(11);
    font.setBold(true);
    Button->setFont(font);
}

// The form palette goes on first, so that children which are skipped or not restyled inherit it.
void ApplyWindowStyle(QWidget* Window, const TUIStyleManager& s) {
    ApplyFormPalette(Window, s);
    for (QWidget* w : Window->findChildren<QWidget*>()) {
        // The windows it holds (a message it opened) and the parts of a look of their own
        // keep it.
        if (w->window() != Window || InOwnColours(w, Window))
            continue;
        // Only the plain ones, by their C++ type (a class of the program's own need not declare
        // a meta-object): a keypad's keys paint themselves.
        const std::type_info& type = typeid(*w);
        // typeid compares the exact dynamic type, so subclasses of QPushButton or QToolButton are
        // left alone. The qobject_cast below does match TNumericKeypad and its subclasses.
        if (type == typeid(QPushButton) || type == typeid(QToolButton)) {
            StyleDialogPushButton(static_cast<QAbstractButton*>(w), s);
        } else if (auto* keypad = qobject_cast<TNumericKeypad*>(w)) {
            StyleTouchKeypad(keypad, s);
        }
    }
}

void StyleTouchKeypad(TNumericKeypad* Keypad, const TUIStyleManager& s) {
    Keypad->SetKeyStyle(TouchKeyboardKeyStyle(s));
    SetBackgroundColor(Keypad, s.TouchKeyboardBackgroundColor);
}

// ObjectMode maps 0 to 1 onto the keypad's own rectangle, so the gradient always runs its full
// height. The Window brush only paints because auto fill is switched on.
void StyleGreyTouchKeypad(TNumericKeypad* Keypad, const TUIStyleManager& s) {
    Keypad->SetKeyStyle(TouchKeyboardKeyStyle(s));
    // Relative to the keypad: it spans whatever height the keypad is given.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, QColor(0x80, 0x80, 0x80));
    gradient.setColorAt(1, QColor(0xC0, 0xC0, 0xC0));
    QPalette palette = Keypad->palette();
    palette.setBrush(QPalette::Window, gradient);
    Keypad->setPalette(palette);
    Keypad->setAutoFillBackground(true);
    SetKeepsOwnColours(Keypad);
}

// Only Active and Inactive change; the Disabled group stays inherited. Marking the field as
// keeping its own colours makes the window look pass over it.
void SetWhiteField(QWidget* Field) {
    QPalette palette = Field->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::black);
        // As Qt makes it from the text: half of it.
        palette.setColor(group, QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    }
    Field->setPalette(palette);
    SetKeepsOwnColours(Field);
}

namespace {

// Themes its window each time the window shows (before the window's own show handling).
class TWindowStyleKeeper : public QObject {
public:
    // The keeper is a child of Window, so it is deleted with the window and needs no other owner.
    TWindowStyleKeeper(QWidget* Window, std::function<void(const TUIStyleManager&)> Extra)
        : QObject(Window), FWindow(Window), FExtra(std::move(Extra)) {
        setObjectName(QStringLiteral("WindowStyleKeeper"));
        Window->installEventFilter(this);
    }

    void Apply() {
        const TUIStyleManager& s = StyleOrBuiltIn();
        ApplyWindowStyle(FWindow, s);
        if (FExtra)
            FExtra(s);
    }

protected:
    // Returning false lets the Show event go on to the window, whose own show handling then runs
    // after the look is applied.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == FWindow && Event->type() == QEvent::Show)
            Apply();
        return false;
    }

private:
    QWidget* FWindow;
    std::function<void(const TUIStyleManager&)> FExtra;
};

} // namespace

// A window already visible gets no Show until it is hidden and shown again, so it is styled at
// once. Each call adds one more keeper.
void KeepWindowStyle(QWidget* Window, std::function<void(const TUIStyleManager&)> Extra) {
    auto* keeper = new TWindowStyleKeeper(Window, std::move(Extra));
    if (Window->isVisible())
        keeper->Apply();
}

namespace {

// Linearises each channel, the low part by division and the rest by a 2.4 power, then weights
// green most and blue least. White gives 1 and black gives 0.
double RelativeLuminance(const QColor& Color) {
    const auto channel = [](double V) {
        return V <= 0.04045 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(Color.redF()) + 0.7152 * channel(Color.greenF()) +
           0.0722 * channel(Color.blueF());
}

// A little above the readable contrast: anti-aliased letters look a little paler than
// their colour.
constexpr double kReadableTarget = kReadableContrast + 0.3;

} // namespace

// The lighter luminance goes on top, so the order of A and B does not matter. White on black gives
// (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
double ContrastRatio(const QColor& A, const QColor& B) {
    const double a = RelativeLuminance(A);
    const double b = RelativeLuminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The target is 4.5 + 0.3 = 4.8. Accent is returned when it already reaches it; otherwise the
// first stepped candidate that does, or else plain white or black.
QColor ReadableOn(const QColor& Accent, const QColor& Background) {
    if (ContrastRatio(Accent, Background) >= kReadableTarget)
        return Accent;
    // Towards white on a dark background, towards black on a light one, in small steps of
    // lightness so that the hue stays.
    const bool darkBackground = TextColorOn(Background) == QColor(Qt::white);
    float hue = 0, saturation = 0, lightness = 0, alpha = 0;
    Accent.getHslF(&hue, &saturation, &lightness, &alpha);
    // A hundred steps of 0.01 cover the whole lightness range from any start, and the clamp holds
    // it at 0 or 1. An accent at lightness 0.30 that first reads at 0.62 returns after 32 steps,
    // as an opaque colour.
    for (int step = 0; step < 100; ++step) {
        lightness = std::clamp(lightness + (darkBackground ? 0.01f : -0.01f), 0.0f, 1.0f);
        const QColor candidate = QColor::fromHslF(hue, saturation, lightness);
        if (ContrastRatio(candidate, Background) >= kReadableTarget)
            return candidate;
    }
    return darkBackground ? QColor(Qt::white) : QColor(Qt::black);
}

// On a tie black wins, since the comparison is >=.
QColor TextColorOn(const QColor& Background) {
    return ContrastRatio(Qt::black, Background) >= ContrastRatio(Qt::white, Background) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
}

// Every group gets the same window, selection and frame colours. The Disabled group alone takes
// the disabled text colour and uses the window colour as its field, so disabled edits sink into
// the form.
void ApplyFormPalette(QWidget* Form, const TUIStyleManager& s) {
    const QColor window = ColorToQColor(s.CNCInfoBackgroundColor);
    const QColor text = ColorToQColor(s.CNCInfoTextEnabledColor);
    const QColor disabled = ColorToQColor(s.CNCInfoTextDisabledColor);
    const QColor field = ColorToQColor(s.BaseInfoColor);
    const QColor fieldText = ColorToQColor(s.BaseInfoTextColor);
    QPalette palette = Form->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, off ? disabled : text);
        palette.setColor(group, QPalette::Base, off ? window : field);
        palette.setColor(group, QPalette::AlternateBase, ColorToQColor(s.BackgroundLightColor));
        palette.setColor(group, QPalette::Text, off ? disabled : fieldText);
        palette.setColor(group, QPalette::PlaceholderText, disabled);
        palette.setColor(group, QPalette::Button, ColorToQColor(s.UIButtonColor));
        palette.setColor(group, QPalette::ButtonText, off ? disabled : ColorToQColor(s.UIButtonFontColor));
        // The selection in the title colour, its text as clear on it as can be.
        const QColor selection = ColorToQColor(s.CNCInfoTitleBackgroundColor);
        palette.setColor(group, QPalette::Highlight, selection);
        palette.setColor(group, QPalette::HighlightedText, TextColorOn(selection));
        palette.setColor(group, QPalette::ToolTipBase, field);
        palette.setColor(group, QPalette::ToolTipText, fieldText);
        palette.setColor(group, QPalette::Light, ColorToQColor(s.BackgroundLightColor));
        palette.setColor(group, QPalette::Midlight, ColorToQColor(s.BackgroundLightColor));
        palette.setColor(group, QPalette::Mid, ColorToQColor(s.UIButtonBorderColor));
        palette.setColor(group, QPalette::Dark, ColorToQColor(s.BackgroundDarkColor));
        palette.setColor(group, QPalette::Shadow, ColorToQColor(s.BackgroundDarkColor));
        // Links take the title colour, lightened or darkened by ReadableOn until it reads on the
        // window colour.
        palette.setColor(group, QPalette::Link,
                         ReadableOn(ColorToQColor(s.CNCInfoTitleBackgroundColor), window));
    }
    Form->setPalette(palette);
    Form->setAutoFillBackground(true);
}

// Unlike StyleOrBuiltIn, this uses only the program's loaded style. Styles 0 makes the sections
// plain, and the font keeps the current family or size of Sections where the style gives none.
bool ApplyFormStyle(QWidget* Form, QTreeWidget* Sections) {
    const TUIStyleManager* s = UIStyleManager.get();
    if (!s)
        return false;
    ApplyFormPalette(Form, *s);
    if (Sections)
        Sections->setFont(StyleFont(s->CNCInfoTextFontName, s->CNCInfoTitleFontSize, 0, Sections->font()));
    return true;
}

// Alignment values other than 1 and 2 leave the horizontal alignment alone. The vertical bits are
// always kept, and the top and bottom text margins stay as they were.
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
