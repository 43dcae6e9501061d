// The track bar: a tap or a drag moves the thumb and says so; a value set from code
// says nothing; the gutter's two colours; the thumb follows the value.

#include "osTrackBar.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>

namespace {

void SendMouse(QWidget& Widget, QEvent::Type Type, int X) {
    const QPointF point(X, Widget.height() / 2);
    const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(Type, point, Widget.mapToGlobal(point), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&Widget, &event);
}

class TrackBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar.setRange(0, 100);
        // 12 pixels of thumb: the centre runs from 6 to 206 over the range.
        bar.resize(212, 40);
        QPixmap thumb(12, 32);
        thumb.fill(Qt::red);
        bar.SetThumb(thumb);
    }
    TTrackBar bar;
};

TEST_F(TrackBarTest, ATapOnTheGutterMovesTheThumbThereAndADragFollows) {
    QSignalSpy pressed(&bar, &TTrackBar::OperatorPressed);
    QSignalSpy moved(&bar, &TTrackBar::OperatorMoved);
    QSignalSpy released(&bar, &TTrackBar::OperatorReleased);
    SendMouse(bar, QEvent::MouseButtonPress, 106);
    EXPECT_EQ(bar.value(), 50);
    EXPECT_TRUE(bar.Held());
    SendMouse(bar, QEvent::MouseMove, 156);
    EXPECT_EQ(bar.value(), 75);
    // Past the end: the last value, once.
    SendMouse(bar, QEvent::MouseMove, 400);
    SendMouse(bar, QEvent::MouseMove, 500);
    SendMouse(bar, QEvent::MouseButtonRelease, 500);
    EXPECT_EQ(bar.value(), 100);
    EXPECT_FALSE(bar.Held());
    ASSERT_EQ(moved.count(), 3);
    EXPECT_EQ(moved[0][0].toInt(), 50);
    EXPECT_EQ(moved[1][0].toInt(), 75);
    EXPECT_EQ(moved[2][0].toInt(), 100);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(bar.ThumbRect(), QRect(200, 4, 12, 32));
}

TEST_F(TrackBarTest, AValueSetFromCodeIsNoMoveOfTheOperator) {
    QSignalSpy moved(&bar, &TTrackBar::OperatorMoved);
    bar.setValue(30);
    bar.setRange(0, 10);
    EXPECT_EQ(bar.value(), 10);
    EXPECT_EQ(moved.count(), 0);
    // A tap where the thumb already stands moves nothing either.
    SendMouse(bar, QEvent::MouseButtonPress, 206);
    SendMouse(bar, QEvent::MouseButtonRelease, 206);
    EXPECT_EQ(moved.count(), 0);
}

TEST_F(TrackBarTest, ADisabledBarIgnoresTheHand) {
    QSignalSpy pressed(&bar, &TTrackBar::OperatorPressed);
    QSignalSpy moved(&bar, &TTrackBar::OperatorMoved);
    bar.setEnabled(false);
    SendMouse(bar, QEvent::MouseButtonPress, 106);
    SendMouse(bar, QEvent::MouseButtonRelease, 106);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(moved.count(), 0);
}

TEST_F(TrackBarTest, TheGutterIsGreenOrTheButtonColourAndTheThumbIsDrawnAtTheValue) {
    QPalette pal = bar.palette();
    pal.setColor(QPalette::Button, QColor(10, 20, 30));
    bar.setPalette(pal);
    bar.setValue(0);
    QImage green(bar.size(), QImage::Format_ARGB32);
    bar.render(&green);
    // Inside the border, away from the thumb at the left.
    EXPECT_EQ(green.pixelColor(150, 20), QColor(132, 192, 0));
    EXPECT_EQ(green.pixelColor(5, 20), QColor(Qt::red));
    EXPECT_NE(green.pixelColor(150, bar.height() / 2 - TTrackBar::GutterWidth / 2 + 1), QColor(132, 192, 0));
    bar.SetGutterGrey(true);
    EXPECT_EQ(bar.GutterColor(), QColor(10, 20, 30));
    QImage grey(bar.size(), QImage::Format_ARGB32);
    bar.render(&grey);
    EXPECT_EQ(grey.pixelColor(150, 20), QColor(10, 20, 30));
    EXPECT_EQ(bar.cursor().shape(), Qt::PointingHandCursor);
}

} // namespace
