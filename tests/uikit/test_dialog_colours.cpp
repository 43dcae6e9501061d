// The dark dialogs in the shipped styles: their labels and buttons take the style's
// colours and stand out from the dialog, never the platform's defaults.

#include "FakeDialogsManager.h"
#include "osAlarmsWarningsView.h"
#include "osCheckboxFrame.h"
#include "osDefineToolInSpindleView.h"
#include "osSVGImagesRepository.h"
#include "osUIStyleManager.h"
#include "ZcShippedStyle.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <map>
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

// The colour most pixels of the image have.
QColor Dominant(const QImage& Image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            ++counts[Image.pixel(x, y) | 0xFF000000];
    return QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->first);
}

class DialogColoursTest : public ShippedStyleTest {
protected:
    FakeDialogsManager manager;
};

TEST_P(DialogColoursTest, TheLabelsReadOnTheToolInSpindleDialog) {
    manager.SetToolChangeType(1);
    TDefineToolInSpindleView view(&manager);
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
    TAlarmsWarningsView view(&manager);
    for (QPushButton* button : {view.ResetButton(), view.ExitButton()}) {
        const QImage image = button->grab().toImage();
        const QColor face = Dominant(image);
        EXPECT_EQ(face, ColorToQColor(UIStyleManager->UIButtonColor)) << button->objectName().toStdString();
        // The caption is there, in a colour that stands out from the face.
        double best = 1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, Contrast(image.pixelColor(x, y), face));
        EXPECT_GE(best, 4.5) << button->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedStyles, DialogColoursTest, ZC_SHIPPED_STYLES);

} // namespace
