// The spectrum bar: its ticks, its colours and the coupling of its two ends.

#include "osScan3DUtils.h"
#include "osSpectraFrame.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

TEST(SpectrumTicks, FullRangeEveryFifty) {
    const std::vector<TSpectrumTick> ticks = SpectrumTicks(380, 780, 50, 400, 40);
    ASSERT_EQ(ticks.size(), 9u);
    // The first lies left of the bar.
    EXPECT_EQ(ticks.front(), (TSpectrumTick{350, -30, true}));
    EXPECT_EQ(ticks.back(), (TSpectrumTick{750, 370, true}));
    // Dark labels only on the bright middle.
    for (const TSpectrumTick& t : ticks)
        EXPECT_EQ(t.White, t.Wavelength < 500 || t.Wavelength > 600) << t.Wavelength;
}

TEST(SpectrumTicks, NoneWithoutARangeOrInterval) {
    EXPECT_TRUE(SpectrumTicks(600, 500, 50, 400, 40).empty());
    EXPECT_TRUE(SpectrumTicks(500, 500, 50, 400, 40).empty());
    EXPECT_TRUE(SpectrumTicks(380, 780, 0, 400, 40).empty());
}

QColor Pixel(const TSpectraFrame& Frame, int X) {
    return Frame.Bitmap().pixelColor(X, 0);
}

QColor Expected(double Wavelength) {
    const TWavelengthRGB rgb = WavelengthToRGB(Wavelength);
    return QColor(rgb.R, rgb.G, rgb.B);
}

TEST(SpectraFrame, ColumnsAreTheWavelengthsColours) {
    TSpectraFrame frame;
    frame.SetShowTickMarks(false);
    frame.resize(400, 120);
    frame.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(frame.ImageSpectrum()->width(), 400);
    ASSERT_EQ(frame.Bitmap().width(), 400);
    for (int x : {0, 57, 200, 399})
        EXPECT_EQ(Pixel(frame, x), Expected(x * 400.0 / 400 + 380)) << x;

    // Reversed by program: right to left, without ticks.
    frame.SetShowTickMarks(true);
    frame.SetWavelengthMin(700);
    frame.SetWavelengthMax(450);
    EXPECT_EQ(Pixel(frame, 0), Expected(700));
    EXPECT_EQ(Pixel(frame, 399), Expected(399 * -250.0 / 400 + 700));
    EXPECT_EQ(frame.Bitmap().pixelColor(200, frame.Bitmap().height() - 1),
              Expected(200 * -250.0 / 400 + 700));

    frame.resize(300, 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.Bitmap().width(), 300);
}

// The columns near the bar's right end where the label band differs from the bar's colour.
int LabelSpanAtTheRightEnd(const TSpectraFrame& Frame, int From) {
    const QImage& bar = Frame.Bitmap();
    const int top = bar.height() * 8 / 10;
    int first = -1, last = -1;
    for (int x = From; x < bar.width(); ++x)
        for (int y = 0; y < top; ++y)
            if (bar.pixelColor(x, y) != bar.pixelColor(x, 0)) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

TEST(SpectraFrame, TheLastTickLabelIsWhole) {
    TSpectraFrame frame;
    frame.resize(400, 120);
    frame.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(frame.Bitmap().width(), 400);
    // 700 nm is the right end: its tick stands on the bar's edge.
    frame.SetWavelengthMin(380);
    frame.SetWavelengthMax(700);
    ASSERT_EQ(SpectrumTicks(380, 700, 50, 400, 40).back().X, 400);
    QFont font = frame.font();
    font.setPointSize(8);
    const int whole = QFontMetrics(font).horizontalAdvance(QStringLiteral("700"));
    // From past the 650 label to the end: the 700 label alone, with its three digits.
    EXPECT_GE(LabelSpanAtTheRightEnd(frame, 400 - 2 * whole), whole * 8 / 10);
}

TEST(SpectraFrame, TheOperatorsEndsKeepTenApart) {
    TSpectraFrame frame;
    std::vector<std::pair<int, int>> changes;
    QObject::connect(&frame, &TSpectraFrame::OnChange, [&](TSpectraFrame* Sender) {
        changes.emplace_back(Sender->WavelengthMin(), Sender->WavelengthMax());
    });
    frame.SetWavelengthMax(705);
    EXPECT_TRUE(changes.empty()); // by program: no event
    EXPECT_EQ(frame.WavelengthMaxEdit()->value(), 705);
    frame.WavelengthMinEdit()->setValue(700);
    EXPECT_EQ(frame.WavelengthMaxEdit()->value(), 710);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), std::make_pair(700, 710));
    EXPECT_EQ(frame.WavelengthMin(), 700);
    EXPECT_EQ(frame.WavelengthMax(), 710);

    frame.WavelengthMaxEdit()->setValue(400);
    EXPECT_EQ(frame.WavelengthMinEdit()->value(), 390);
    EXPECT_EQ(changes.back(), std::make_pair(390, 400));
}

} // namespace
