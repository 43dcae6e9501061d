// A test run once per style file the program ships (ZC_STYLES_DIR): the file named by the
// parameter is the UI style, with the shared icons, for the test's length.
#pragma once

#include "osStyledWidgets.h"
#include "osSVGImagesRepository.h"
#include "osUIStyleManager.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

class ShippedStyleTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        saved = std::move(UIStyleManager);
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        ASSERT_TRUE(
            UIStyleManager->LoadFromFile(QStringLiteral(ZC_STYLES_DIR "/") + QLatin1String(GetParam())));
    }
    void TearDown() override { UIStyleManager = std::move(saved); }

    std::unique_ptr<TUIStyleManager> saved;
    TSVGImagesRepository images;
};

// The style files, as the parameters of INSTANTIATE_TEST_SUITE_P.
#define ZC_SHIPPED_STYLES ::testing::Values("ui-dark.xml", "ui-light.xml")

namespace zctest {

// The UI style in use for the length of a scope: Load puts a shipped style file in its place;
// the style in use before comes back at the end of the scope.
class TStyleScope {
public:
    TStyleScope() : FSaved(std::move(UIStyleManager)) {}
    ~TStyleScope() { UIStyleManager = std::move(FSaved); }
    TStyleScope(const TStyleScope&) = delete;
    TStyleScope& operator=(const TStyleScope&) = delete;

    [[nodiscard]] bool Load(const char* File) {
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        return UIStyleManager->LoadFromFile(QStringLiteral(ZC_STYLES_DIR "/") + QLatin1String(File));
    }

private:
    std::unique_ptr<TUIStyleManager> FSaved;
};

// The colour most pixels of the picture have: what a window or a button is painted in.
inline QColor DominantColor(const QImage& Picture) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x)
            ++counts[Picture.pixel(x, y) | 0xFF000000];
    if (counts.empty())
        return QColor();
    return QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->first);
}

// The darkest colour of the picture (by its brightest channel): black where black text is.
inline QColor DarkestColor(const QImage& Picture) {
    QColor darkest = Qt::white;
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x)
            if (const QColor c = Picture.pixelColor(x, y); c.value() < darkest.value())
                darkest = c;
    return darkest;
}

// The colours at the top and at the bottom of a keypad's left margin, outside its keys, as
// they show: the ends of its background.
inline std::pair<QColor, QColor> KeypadBackgroundEnds(QWidget* Keypad) {
    const QImage picture = Keypad->grab().toImage();
    return {picture.pixelColor(1, 1), picture.pixelColor(1, picture.height() - 2)};
}

// The fixed grey gradient under some windows' keypads, $808080 at the top to $C0C0C0 at the
// bottom, as it shows at its ends (within a step or two): empty when it does, else what shows.
inline std::string GreyKeypadGradientFault(QWidget* Keypad) {
    const auto [top, bottom] = KeypadBackgroundEnds(Keypad);
    const auto grey = [](const QColor& C, int Level) {
        return std::abs(C.red() - Level) <= 2 && std::abs(C.green() - Level) <= 2 &&
               std::abs(C.blue() - Level) <= 2;
    };
    if (grey(top, 0x80) && grey(bottom, 0xC0))
        return {};
    return QStringLiteral("%1 at the top, %2 at the bottom").arg(top.name(), bottom.name()).toStdString();
}

// The plain push and tool buttons of Window shown now that a finger cannot press at ease:
// lower than a touch button, or, with a caption, narrower. "name W x H" each, "; " between;
// empty when there is none.
inline std::string SmallButtons(const QWidget* Window) {
    QStringList small;
    for (const QAbstractButton* b : Window->findChildren<QAbstractButton*>()) {
        // By the C++ type: a keypad's keys are of a class of their own without a meta-object.
        if ((typeid(*b) != typeid(QPushButton) && typeid(*b) != typeid(QToolButton)) ||
            !b->isVisibleTo(Window))
            continue;
        const auto* tool = qobject_cast<const QToolButton*>(b);
        const bool caption =
            !b->text().isEmpty() && !(tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly);
        if (b->height() < kTouchButtonHeight ||
            b->width() < (caption ? kTouchButtonWidth : kTouchButtonHeight))
            small << QStringLiteral("%1 %2 x %3").arg(b->objectName()).arg(b->width()).arg(b->height());
    }
    return small.join(QStringLiteral("; ")).toStdString();
}

} // namespace zctest
