// The dark dialogs in the shipped styles: their labels and buttons take the style's
// colours and stand out from the dialog, never the platform's defaults.

#include "FakeDialogsControl.h"
#include "osAlarmsWarningsView.h"
#include "osCarouselView.h"
#include "osCheckboxFrame.h"
#include "osDefineToolInSpindleView.h"
#include "osOpenGLInfoView.h"
#include "osSVGImagesRepository.h"
#include "osUIStyleManager.h"
#include "ZcShippedStyle.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>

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

} // namespace
