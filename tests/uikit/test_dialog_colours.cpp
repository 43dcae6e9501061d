// The dark dialogs in the shipped styles: their labels and buttons take the style's
// colours and stand out from the dialog, never the platform's defaults.

#include "FakeDialogsControl.h"
#include "osAlarmsWarningsView.h"
#include "osCarouselView.h"
#include "osCheckboxFrame.h"
#include "osDefineToolInSpindleView.h"
#include "osNumericKeypad.h"
#include "osOpenGLInfoView.h"
#include "osOwnColours.h"
#include "osStyledWidgets.h"
#include "osSVGImagesRepository.h"
#include "osUIStyleManager.h"
#include "ZcShippedStyle.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The WCAG contrast ratio of two colours (1 alike, 21 black on white).
double Contrast(const QColor& A, const QColor& B) {
    const auto luminance = [](const QColor& C) {
        const auto channel = [](double V) {
            return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(C.redF()) + 0.7152 * channel(C.greenF()) + 0.0722 * channel(C.blueF());
    };
    const double a = luminance(A), b = luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

class DialogColoursTest : public ShippedStyleTest {
protected:
    TDialogsTestControl control;
};

TEST_P(DialogColoursTest, TheLabelsReadOnTheToolInSpindleDialog) {
    control.SetToolChangeType(1);
    TDefineToolInSpindleView view(control);
    view.show(); // the theme comes with the showing
    auto* g43 = view.findChild<TCheckboxFrame*>(QStringLiteral("EnableG43CompensationFrame"));
    ASSERT_TRUE(g43);
    for (QLabel* label : {view.findChild<QLabel*>(QStringLiteral("LoadedToolLabel")), g43->Text()}) {
        ASSERT_TRUE(label);
        const QColor text = label->palette().color(label->foregroundRole());
        const QColor back = view.palette().color(QPalette::Window);
        EXPECT_EQ(back, ColorToQColor(UIStyleManager->CNCInfoBackgroundColor));
        EXPECT_EQ(text, ColorToQColor(UIStyleManager->CNCInfoTextEnabledColor));
        EXPECT_GE(Contrast(text, back), 4.5)
            << text.name().toStdString() << " on " << back.name().toStdString();
    }
}

TEST_P(DialogColoursTest, TheAlarmsViewsButtonsAreTheStylesButtons) {
    TAlarmsWarningsView view(control);
    for (QPushButton* button : {view.ResetButton(), view.ExitButton()}) {
        const QImage image = button->grab().toImage();
        const QColor face = zctest::DominantColor(image);
        EXPECT_EQ(face, ColorToQColor(UIStyleManager->UIButtonColor)) << button->objectName().toStdString();
        // The caption is there, in a colour that stands out from the face.
        double best = 1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, Contrast(image.pixelColor(x, y), face));
        EXPECT_GE(best, 4.5) << button->objectName().toStdString();
    }
}

// The windows that kept the platform's light grey in the dark style: the busy view (of the
// G-code and of the scanned data) and the OpenGL information. Their body is the dialogs'
// background, their texts read on it, and their button is the style's.
TEST_P(DialogColoursTest, TheBusyAndOpenGLWindowsTakeTheStylesColours) {
    TCarouselView busy;
    busy.TitleLabel()->setText(QStringLiteral("Analyzing Scanned Data"));
    busy.PhaseLabel()->setText(QStringLiteral("Filtering"));
    TOpenGLInfoView info;
    const QColor back = ColorToQColor(UIStyleManager->CNCInfoBackgroundColor);
    const struct {
        const char* Name;
        QWidget* Window;
        std::vector<QLabel*> Texts;
        QPushButton* Button;
    } windows[] = {
        {"busy view", &busy, {busy.TitleLabel(), busy.PhaseLabel()}, busy.AbortButton()},
        {"OpenGL information", &info, {}, info.CloseButton()},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.Name);
        w.Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.Window));
        EXPECT_EQ(zctest::DominantColor(w.Window->grab().toImage()).name(), back.name());
        for (QLabel* label : w.Texts) {
            const QColor text = label->palette().color(label->foregroundRole());
            EXPECT_GE(Contrast(text, back), 4.5)
                << text.name().toStdString() << " on " << back.name().toStdString();
        }
        EXPECT_EQ(zctest::DominantColor(w.Button->grab().toImage()).name(),
                  ColorToQColor(UIStyleManager->UIButtonColor).name());
        w.Window->hide();
    }
    // A finger closes the information window, as it closes the other dialogs.
    EXPECT_GE(info.CloseButton()->width(), 120);
    EXPECT_GE(info.CloseButton()->height(), 60);
}

INSTANTIATE_TEST_SUITE_P(ShippedStyles, DialogColoursTest, ZC_SHIPPED_STYLES);

// The window look kept by a window: each time it shows, its form, its plain buttons and its
// keypad take the theme in use then, so a theme switched while it was hidden is followed.
// What paints itself (a keypad's keys) and the windows it holds keep their own look.
TEST(WindowStyle, AKeptWindowTakesTheThemeInUseEachTimeItShows) {
    struct TStyle {
        std::unique_ptr<TUIStyleManager> Saved = std::move(UIStyleManager);
        ~TStyle() { UIStyleManager = std::move(Saved); }
    } restore;
    QDialog window;
    window.resize(400, 400);
    auto* push = new QPushButton(QStringLiteral("Write"), &window);
    push->setGeometry(10, 10, 120, 60);
    auto* tool = new QToolButton(&window);
    tool->setText(QStringLiteral("Stop"));
    tool->setGeometry(140, 10, 120, 60);
    auto* edit = new QLineEdit(QStringLiteral("12.5"), &window);
    edit->setGeometry(10, 80, 200, 30);
    auto* keypad = new TNumericKeypad(&window);
    keypad->setGeometry(10, 120, 300, 230);
    auto* held = new QDialog(&window);
    auto* heldButton = new QPushButton(QStringLiteral("OK"), held);
    KeepWindowStyle(&window);
    EXPECT_FALSE(keypad->KeyStyle()) << "nothing before it shows";

    for (const char* file : {"ui-dark.xml", "ui-light.xml"}) {
        SCOPED_TRACE(file);
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        ASSERT_TRUE(UIStyleManager->LoadFromFile(QStringLiteral(ZC_STYLES_DIR "/") + QLatin1String(file)));
        const TUIStyleManager& s = *UIStyleManager;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(zctest::DominantColor(window.grab().toImage()).name(),
                  ColorToQColor(s.CNCInfoBackgroundColor).name());
        EXPECT_EQ(edit->palette().color(QPalette::Base), ColorToQColor(s.BaseInfoColor));
        EXPECT_EQ(edit->palette().color(QPalette::Text), ColorToQColor(s.BaseInfoTextColor));
        for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{push, tool})
            EXPECT_EQ(zctest::DominantColor(button->grab().toImage()).name(),
                      ColorToQColor(s.UIButtonColor).name())
                << button->text().toStdString();
        ASSERT_TRUE(keypad->KeyStyle());
        EXPECT_EQ(keypad->KeyStyle()->Normal.Fill, ColorToQColor(s.TouchKeyboardKeyFillNormalColor));
        // Its keys as a keypad styled on its own draws them.
        TNumericKeypad alone;
        alone.SetKeyStyle(TouchKeyboardKeyStyle(s));
        EXPECT_EQ(keypad->Key(QStringLiteral("7"))->styleSheet(),
                  alone.Key(QStringLiteral("7"))->styleSheet());
        EXPECT_TRUE(heldButton->styleSheet().isEmpty());
        window.hide();
    }
}

// The parts of a kept window that keep their own colours on purpose stay as their window
// made them, in either theme: a white field, a button of its own look, a keypad on the grey
// gradient (whose keys are the style's all the same); the plain parts beside them follow.
TEST(WindowStyle, APartThatKeepsItsOwnColoursIsLeftAsItsWindowMadeIt) {
    zctest::TStyleScope style;
    ASSERT_TRUE(style.Load("ui-dark.xml"));
    QDialog window;
    window.resize(400, 400);
    auto* field = new QLineEdit(QStringLiteral("12.5"), &window);
    field->setGeometry(10, 10, 200, 30);
    SetWhiteField(field);
    auto* plainField = new QLineEdit(QStringLiteral("7"), &window);
    plainField->setGeometry(220, 10, 100, 30);
    const QString ownLook = QStringLiteral("QPushButton { background: white; border: 1px solid #8592B5; }");
    auto* own = new QPushButton(QStringLiteral("Stop"), &window);
    own->setGeometry(10, 50, 120, 60);
    own->setStyleSheet(ownLook);
    SetKeepsOwnColours(own);
    auto* keypad = new TNumericKeypad(&window);
    keypad->setGeometry(10, 120, 300, 230);
    StyleGreyTouchKeypad(keypad, *UIStyleManager);
    const QColor madeWithKeys = ColorToQColor(UIStyleManager->TouchKeyboardKeyFillNormalColor);
    KeepWindowStyle(&window);

    for (const char* file : {"ui-dark.xml", "ui-light.xml"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(style.Load(file));
        const TUIStyleManager& s = *UIStyleManager;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(field->palette().color(QPalette::Base), QColor(Qt::white));
        EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::black));
        EXPECT_EQ(plainField->palette().color(QPalette::Base), ColorToQColor(s.BaseInfoColor));
        EXPECT_EQ(own->styleSheet().toStdString(), ownLook.toStdString());
        EXPECT_EQ(zctest::GreyKeypadGradientFault(keypad), "");
        window.hide();
    }
    // Its keys as the style it was made in draws them.
    ASSERT_TRUE(keypad->KeyStyle());
    EXPECT_EQ(keypad->KeyStyle()->Normal.Fill, madeWithKeys);
}

} // namespace
