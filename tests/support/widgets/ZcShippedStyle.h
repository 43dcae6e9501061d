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

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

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
