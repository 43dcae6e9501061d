// The scope widget: the sliding 20 s window and what a channel keeps of it, digital levels,
// bands and their captions, pixel and value conversions, one repaint per update block.

#include "osScopePlot.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives TScopePlot through its public calls and checks the results: the 0..20000 time window that
// slides to end at the newest sample while a channel keeps its in-window points plus one earlier
// one, digital samples drawn at a channel's low or high level, conversions between values and
// pixels inside DataRect, band visibility and caption placement, painting through Render into an
// image, and the single repaint after a BeginUpdate/EndUpdate block. TCountingScope only counts
// paint events for that last check.
class TCountingScope : public TScopePlot {
public:
    // Read before and after the update block; raised once for every paint event the widget
    // receives.
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent* Event) override {
        ++Paints;
        // The base class still draws, so counting changes nothing on screen.
        TScopePlot::paintEvent(Event);
    }
};

} // namespace

TEST(ScopePlot, TheWindowStartsAtZeroThenFollowsTheNewestSampleAndKeepsOneBefore) {
    TScopePlot plot;
    const int c = plot.AddChannel(QStringLiteral("V"), Qt::red);
    EXPECT_EQ(plot.XMinimum(), 0);
    EXPECT_EQ(plot.XMaximum(), 20000);
    // 25 s of samples every 50 ms.
    for (int i = 1; i <= 500; ++i)
        plot.AddPoint(c, i * 50.0, i);
    // The newest sample is at 500 * 50 = 25000, so the window becomes 5000..25000, still 20000
    // wide.
    EXPECT_EQ(plot.XMaximum(), 25000);
    EXPECT_EQ(plot.XMinimum(), 5000);
    // The window's points (5000 .. 25000) and the one before it.
    EXPECT_EQ(plot.Point(c, 0).x(), 4950);
    EXPECT_EQ(plot.Point(c, 1).x(), 5000);
    // 401 samples from 5000 to 25000 in 50 ms steps, plus the one at 4950 kept before the window.
    EXPECT_EQ(plot.PointCount(c), 402);
    // Clearing also puts the window back where it started.
    plot.ClearData();
    EXPECT_EQ(plot.PointCount(c), 0);
    EXPECT_EQ(plot.XMinimum(), 0);
}

TEST(ScopePlot, DigitalChannelsDrawZeroLowAndOneHigh) {
    TScopePlot plot;
    // The last two arguments are the levels drawn for low and high.
    const int d = plot.AddChannel(QStringLiteral("Torch"), Qt::green, true, 35, 40);
    plot.AddPoint(d, 1, 0);
    plot.AddPoint(d, 2, 1);
    plot.AddPoint(d, 3, 7);
    EXPECT_EQ(plot.Point(d, 0).y(), 35);
    EXPECT_EQ(plot.Point(d, 1).y(), 40);
    // Any non-zero value, here 7, is drawn high like 1.
    EXPECT_EQ(plot.Point(d, 2).y(), 40);
}

TEST(ScopePlot, PixelsAndValuesConvertBothWays) {
    TScopePlot plot;
    plot.resize(600, 400);
    plot.SetYRange(0, 200);
    const QRectF r = plot.DataRect();
    ASSERT_GT(r.width(), 0);
    // The y axis runs upward: the range's minimum sits on DataRect's bottom edge.
    EXPECT_DOUBLE_EQ(plot.YToPixel(0), r.bottom());
    EXPECT_DOUBLE_EQ(plot.YToPixel(200), r.top());
    EXPECT_DOUBLE_EQ(plot.XToPixel(0), r.left());
    EXPECT_DOUBLE_EQ(plot.XToPixel(20000), r.right());
    for (double y : {0.0, 37.5, 120.0, 199.0})
        EXPECT_NEAR(plot.PixelToY(plot.YToPixel(y)), y, 1e-9);
    for (double x : {0.0, 1234.0, 19999.0})
        EXPECT_NEAR(plot.PixelToX(plot.XToPixel(x)), x, 1e-9);
}

TEST(ScopePlot, BandCaptionsStandFiftyPixelsInAtTheMiddlePlusOnePercent) {
    TScopePlot plot;
    plot.resize(600, 400);
    plot.SetYRange(0, 200);
    const int b = plot.AddBand(Qt::darkGreen, sbfBDiagonal, QStringLiteral("TORCH OUTPUT"));
    EXPECT_FALSE(plot.BandVisible(b));
    // The bounds are given upper first here; the middle is 37.5 and one percent of the 200 range
    // is 2, so the caption sits at 39.5.
    plot.SetBand(b, 40, 35);
    EXPECT_TRUE(plot.BandVisible(b));
    QPointF at = plot.BandCaptionPosition(b);
    EXPECT_DOUBLE_EQ(at.x(), plot.DataRect().left() + 50);
    EXPECT_DOUBLE_EQ(at.y(), plot.YToPixel(37.5 + 2));
    // After a resize the caption follows the new size.
    plot.resize(900, 700);
    at = plot.BandCaptionPosition(b);
    EXPECT_DOUBLE_EQ(at.y(), plot.YToPixel(39.5));
    EXPECT_DOUBLE_EQ(at.x(), plot.DataRect().left() + 50);
}

TEST(ScopePlot, AHatchedBandAndALineArePainted) {
    TScopePlot plot;
    plot.resize(400, 300);
    plot.SetYRange(0, 100);
    const int b = plot.AddBand(QColor(0, 255, 0), sbfBDiagonal);
    plot.SetBand(b, 40, 60);
    const int c = plot.AddChannel(QStringLiteral("V"), QColor(255, 0, 0));
    plot.AddPoint(c, 0, 20);
    plot.AddPoint(c, 20000, 20);
    QImage image(plot.size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    plot.Render(painter);
    painter.end();
    // Inside the band some pixels are the hatch's, some the black ground; the line is red.
    int green = 0, black = 0;
    // Rows from 58 down to 42 stay inside the 40..60 band, clear of its edges.
    const int top = int(plot.YToPixel(58)), bottom = int(plot.YToPixel(42));
    for (int y = top; y < bottom; ++y)
        for (int x = 60; x < 120; ++x) {
            const QColor p = image.pixelColor(x, y);
            green += p == QColor(0, 255, 0);
            black += p == QColor(0, 0, 0);
        }
    EXPECT_GT(green, 0);
    // The hatch covers less of the band than the black ground between its strokes.
    EXPECT_GT(black, green);
    EXPECT_EQ(image.pixelColor(200, int(plot.YToPixel(20))), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(200, int(plot.YToPixel(80))), QColor(0, 0, 0));
}

TEST(ScopePlot, AnUpdateBlockRepaintsOnceAtItsEnd) {
    TCountingScope plot;
    plot.resize(300, 200);
    const int c = plot.AddChannel(QStringLiteral("V"), Qt::red);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    // Lets the paints that follow showing happen before the count is taken.
    QCoreApplication::processEvents();
    const int before = plot.Paints;
    plot.BeginUpdate();
    for (int i = 1; i < 50; ++i) {
        plot.AddPoint(c, i, i);
        // Any repaint scheduled by AddPoint would run here.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(plot.Paints, before);
    plot.EndUpdate();
    QCoreApplication::processEvents();
    EXPECT_EQ(plot.Paints, before + 1);
}
