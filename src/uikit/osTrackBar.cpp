/*
 * Draws a QSlider as a touch track bar and turns presses and drags into the Operator signals.
 * ThumbRect and ValueAt share one mapping over the span left after the thumb's width, so the drawn
 * thumb and a hit position agree. The mouse handlers use FHeld to tie moves and the release to a
 * press on this bar, and wheel and key events are ignored.
 */
#include "osTrackBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {
// Without a thumb image the thumb is drawn as a plain block of this size.
constexpr QSize kDefaultThumb(12, 32);
} // namespace

TTrackBar::TTrackBar(QWidget* Parent) : QSlider(Qt::Horizontal, Parent) {
    setTickPosition(QSlider::NoTicks);
    setSingleStep(1);
    setPageStep(1);
    setCursor(Qt::PointingHandCursor);
    // A touch control: the keyboard never moves it behind the operator's back.
    setFocusPolicy(Qt::NoFocus);
    // The bar is at least as tall as the default thumb block.
    setMinimumHeight(kDefaultThumb.height());
}

void TTrackBar::SetGutterGrey(bool Value) {
    if (FGutterGrey == Value)
        return;
    FGutterGrey = Value;
    update();
}

QColor TTrackBar::GutterColor() const {
    return FGutterGrey ? palette().color(QPalette::Button) : GreenGutterColor();
}

void TTrackBar::SetThumb(const QPixmap& Thumb) {
    FThumb = Thumb;
    update();
}

QSize TTrackBar::ThumbSize() const {
    return FThumb.isNull() ? kDefaultThumb : FThumb.deviceIndependentSize().toSize();
}

QRect TTrackBar::GutterRect() const {
    // Centres the gutter vertically; at a height of 32 it spans 6 to 26.
    const int top = (height() - GutterWidth) / 2;
    return QRect(0, top, width(), GutterWidth);
}

QRect TTrackBar::ThumbRect() const {
    const QSize thumb = ThumbSize();
    // Example: a width of 212, a 12-wide thumb and a range of 0..100 give a span of 200, so value
    // 50 puts the thumb's left edge at 100.
    const int span = std::max(0, width() - thumb.width());
    const int left = QStyle::sliderPositionFromValue(minimum(), maximum(), value(), span);
    return QRect(QPoint(left, (height() - thumb.height()) / 2), thumb);
}

int TTrackBar::ValueAt(int X) const {
    const int half = ThumbSize().width() / 2;
    const int span = std::max(0, width() - ThumbSize().width());
    // Shifting by half the thumb makes X the thumb's centre; with the example above X = 106 gives
    // 50, and any X below 6 clamps to the minimum.
    const int x = std::clamp(X - half, 0, span);
    return QStyle::sliderValueFromPosition(minimum(), maximum(), x, span);
}

void TTrackBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect gutter = GutterRect();
    // The border, then the gutter inside it.
    painter.fillRect(gutter, palette().color(QPalette::Dark));
    painter.fillRect(gutter.adjusted(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth), GutterColor());
    const QRect thumb = ThumbRect();
    if (!FThumb.isNull())
        painter.drawPixmap(thumb.topLeft(), FThumb);
    else
        painter.fillRect(thumb, palette().color(QPalette::Button));
}

void TTrackBar::MoveByOperator(int X) {
    const int before = value();
    setValue(ValueAt(X));
    // setValue clamps to the range, and only an actual change reaches OperatorMoved, so a drag
    // within one value step emits nothing.
    if (value() != before)
        Q_EMIT OperatorMoved(value());
}

void TTrackBar::mousePressEvent(QMouseEvent* Event) {
    if (!isEnabled() || Event->button() != Qt::LeftButton) {
        // Ignored presses go on to the parent widget.
        Event->ignore();
        return;
    }
    FHeld = true;
    Q_EMIT OperatorPressed();
    // A tap on the gutter jumps there, as a drag of the thumb does.
    MoveByOperator(int(Event->position().x()));
    Event->accept();
}

void TTrackBar::mouseMoveEvent(QMouseEvent* Event) {
    if (!FHeld) {
        Event->ignore();
        return;
    }
    MoveByOperator(int(Event->position().x()));
    Event->accept();
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* Event) {
    if (!FHeld) {
        Event->ignore();
        return;
    }
    // Held() is already false when OperatorReleased reaches its receivers.
    FHeld = false;
    Event->accept();
    Q_EMIT OperatorReleased();
}

void TTrackBar::wheelEvent(QWheelEvent* Event) {
    // Ignoring wheel and key events passes them to the parent, so only the operator's touch moves
    // the bar.
    Event->ignore();
}

void TTrackBar::keyPressEvent(QKeyEvent* Event) {
    Event->ignore();
}
