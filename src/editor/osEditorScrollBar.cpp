/*
 * Paints a QScrollBar in colours taken from the style manager, while the widget style still
 * supplies the thumb rectangle and handles the mouse. Style has to run before the first paint,
 * because it sets the colours and the fixed thickness. paintEvent then draws the border, the
 * background, the two line buttons through PaintButton, and the thumb over them.
 */
#include "osEditorScrollBar.h"

#include "osStyledWidgets.h"
#include "osUIStyleManager.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

#include <algorithm>

// Hover events let the style report the hot sub-control that PaintButton colours. NoFocus means
// that clicking the bar never takes the keyboard focus.
TEditorScrollBar::TEditorScrollBar(Qt::Orientation Orientation, QWidget* Parent)
    : QScrollBar(Orientation, Parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

void TEditorScrollBar::Style(const TUIStyleManager& S) {
    FArrow = ColorToQColor(S.GCodeEditorSBarsArrowColor);
    FBackground = ColorToQColor(S.GCodeEditorSBarsBackgroundColor);
    FBorder = ColorToQColor(S.GCodeEditorSBarsBackgroundBorderColor);
    FThumb = ColorToQColor(S.GCodeEditorSBarsThumbColor);
    FButton = ColorToQColor(S.GCodeEditorSBarsButtonColor);
    FButtonDown = ColorToQColor(S.GCodeEditorSBarsButtonDownColor);
    FButtonHot = ColorToQColor(S.GCodeEditorSBarsButtonHotColor);
    // The thickness is at least 4 pixels, so the buttons, which are the thickness less 2, keep at
    // least 2 pixels.
    const int size = std::max(4, S.GCodeEditorSBarsSize);
    if (orientation() == Qt::Horizontal)
        setFixedHeight(size);
    else
        setFixedWidth(size);
    update();
}

// Only the thumb rectangle comes from the style. The button squares are computed here at each end:
// a vertical bar 14 wide and 200 high gets buttons (1,1,12,12) and (1,187,12,12), since 200 - 1 -
// 12 = 187.
void TEditorScrollBar::paintEvent(QPaintEvent*) {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    QPainter p(this);
    p.fillRect(rect(), FBorder);
    p.fillRect(rect().adjusted(1, 1, -1, -1), FBackground);
    const bool horizontal = orientation() == Qt::Horizontal;
    // The buttons are the bar's thickness less 2, inside the border.
    const int button = (horizontal ? height() : width()) - 2;
    const QRect sub(1, 1, button, button);
    const QRect add = horizontal ? QRect(width() - 1 - button, 1, button, button)
                                 : QRect(1, height() - 1 - button, button, button);
    PaintButton(p, opt, sub, QStyle::SC_ScrollBarSubLine, horizontal ? Qt::LeftArrow : Qt::UpArrow);
    PaintButton(p, opt, add, QStyle::SC_ScrollBarAddLine, horizontal ? Qt::RightArrow : Qt::DownArrow);
    const QRect thumb = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    // No thumb is drawn when the range is empty, that is, when maximum equals minimum.
    if (thumb.isValid() && maximum() > minimum()) {
        p.fillRect(thumb, FBackground);
        p.fillRect(thumb.adjusted(1, 1, -1, -1), FThumb);
    }
}

// The face colour follows the style option: the down colour when this sub-control is active and
// the bar is sunken, hot when it is only active, plain otherwise.
void TEditorScrollBar::PaintButton(QPainter& p, const QStyleOptionSlider& opt, const QRect& r,
                                   QStyle::SubControl control, Qt::ArrowType arrow) const {
    const bool active = opt.activeSubControls & control;
    const QColor face = active && (opt.state & QStyle::State_Sunken) ? FButtonDown
                        : active                                     ? FButtonHot
                                                                     : FButton;
    p.fillRect(r, face);
    // A small filled triangle in the middle of the button.
    const QPointF c = QRectF(r).center();
    // The arrow's half-width is a quarter of the button, at least 2 pixels. A 12-pixel button
    // gives a = 3, a triangle 6 wide and 3 high.
    const qreal a = std::max<qreal>(2, r.width() / 4.0);
    QPainterPath path;
    switch (arrow) {
    case Qt::UpArrow:
        path.moveTo(c.x() - a, c.y() + a / 2);
        path.lineTo(c.x() + a, c.y() + a / 2);
        path.lineTo(c.x(), c.y() - a / 2);
        break;
    case Qt::DownArrow:
        path.moveTo(c.x() - a, c.y() - a / 2);
        path.lineTo(c.x() + a, c.y() - a / 2);
        path.lineTo(c.x(), c.y() + a / 2);
        break;
    case Qt::LeftArrow:
        path.moveTo(c.x() + a / 2, c.y() - a);
        path.lineTo(c.x() + a / 2, c.y() + a);
        path.lineTo(c.x() - a / 2, c.y());
        break;
    // Any other arrow type points right, which is the one used for the add button of a horizontal
    // bar.
    default:
        path.moveTo(c.x() - a / 2, c.y() - a);
        path.lineTo(c.x() - a / 2, c.y() + a);
        path.lineTo(c.x() + a / 2, c.y());
        break;
    }
    path.closeSubpath();
    p.fillPath(path, FArrow);
}
