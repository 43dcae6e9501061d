/*
 * Paints linear gradients between TColor values, either over one rectangle or, in
 * TCustomGradientArea, as two halves that meet at a middle colour. Every setter goes through
 * Store, which repaints only on a real change.
 */
#include "osGradientArea.h"

#include <QLinearGradient>
#include <QPainter>

void GradientFill(QPainter& Painter, const QRect& Rect, TColor From, TColor To,
                  TGradientDirection Direction) {
    if (Rect.isEmpty())
        return;
    // Between the centres of the first and the last pixel, so both ends are exact.
    const QPointF first(Rect.left() + 0.5, Rect.top() + 0.5);
    const QPointF last = Direction == gdHorizontal ? QPointF(Rect.right() + 0.5, first.y())
                                                   : QPointF(first.x(), Rect.bottom() + 0.5);
    // This happens when the rectangle is one pixel wide for a horizontal fill or one pixel high
    // for a vertical one. There is no span to interpolate over, so From fills it.
    if (first == last) {
        Painter.fillRect(Rect, ColorToQColor(From));
        return;
    }
    QLinearGradient gradient(first, last);
    gradient.setColorAt(0, ColorToQColor(From));
    gradient.setColorAt(1, ColorToQColor(To));
    Painter.fillRect(Rect, gradient);
}

TCustomGradientArea::TCustomGradientArea(QWidget* Parent) : QWidget(Parent) {
    // The gradient paints every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

template <typename T> void TCustomGradientArea::Store(T& Field, const T& Value) {
    // An equal value is neither stored nor repainted.
    if (Field == Value)
        return;
    Field = Value;
    update();
}

void TCustomGradientArea::SetColor(TColor Value) {
    Store(FColor, Value);
}

void TCustomGradientArea::SetColorMiddle(TColor Value) {
    Store(FColorMiddle, Value);
}

void TCustomGradientArea::SetColorMiddleEnabled(bool Value) {
    Store(FColorMiddleEnabled, Value);
}

void TCustomGradientArea::SetColorTo(TColor Value) {
    Store(FColorTo, Value);
}

void TCustomGradientArea::SetDirection(TGradientDirection Value) {
    Store(FDirection, Value);
}

void TCustomGradientArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    if (!FColorMiddleEnabled) {
        GradientFill(painter, r, FColor, FColorTo, FDirection);
        return;
    }
    QRect first = r;
    QRect second = r;
    if (FDirection == gdHorizontal) {
        // The first half ends one pixel before the second starts: a width of 101 gives 50 pixels
        // (0..49) and 51 pixels (50..100), both meeting at the middle colour.
        first.setRight(r.left() + r.width() / 2 - 1);
        second.setLeft(r.left() + r.width() / 2);
    } else {
        first.setBottom(r.top() + r.height() / 2 - 1);
        second.setTop(r.top() + r.height() / 2);
    }
    GradientFill(painter, first, FColor, FColorMiddle, FDirection);
    GradientFill(painter, second, FColorMiddle, FColorTo, FDirection);
}
