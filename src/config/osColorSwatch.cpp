/*
 * Paints and handles the colour controls of the settings editor. A framed swatch fills itself with
 * its held colour and calls OnClick on a left press. The colour list's delegate and its closed
 * combo box both draw through PaintEditColorItem, so an open item and the chosen one look the
 * same. Colours travel as TColor in $BBGGRR order and become QColor only for painting, through
 * ColorToQColor.
 */
#include "osColorSwatch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

// Red goes into the low byte, green into the next and blue into the third, and alpha is dropped:
// red 0x12, green 0x34 and blue 0x56 give 0x563412.
TColor ColorFromQColor(const QColor& Color) {
    return static_cast<TColor>(Color.red() | (Color.green() << 8) | (Color.blue() << 16));
}

// The 60 x 20 minimum keeps the swatch large enough to press when a layout shrinks it below its 80
// x 22 size hint.
TColorSwatch::TColorSwatch(QWidget* Parent) : QFrame(Parent) {
    setFrameShape(QFrame::Box);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(60, 20);
}

// An equal value returns before update(), so setting the same colour queues no repaint; update()
// schedules the paint rather than painting now.
void TColorSwatch::SetColor(TColor Value) {
    if (FColor == Value)
        return;
    FColor = Value;
    update();
}

// The painter lives in its own block so it is gone before QFrame::paintEvent opens a painter on
// the same widget to draw the box outline over the fill. A disabled swatch shows the palette's
// button colour instead of its held colour.
void TColorSwatch::paintEvent(QPaintEvent* Event) {
    {
        QPainter painter(this);
        const QColor fill = isEnabled() ? ColorToQColor(FColor) : palette().color(QPalette::Button);
        painter.fillRect(contentsRect(), fill);
    }
    QFrame::paintEvent(Event);
}

// Only a left press with a handler set is consumed; any other button, or a press with no OnClick,
// goes on to QFrame.
void TColorSwatch::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton && OnClick) {
        Event->accept();
        OnClick();
        return;
    }
    QFrame::mousePressEvent(Event);
}

void PaintEditColorItem(QPainter& Painter, const QRect& Rect, const QString& Caption, TColor Color,
                        const QPalette& Palette, bool Selected, int Left) {
    // save and restore leave the caller's pen, brush and font as they were, so the delegate and
    // the combo box can keep using the same painter.
    Painter.save();
    Painter.fillRect(Rect, Palette.color(Selected ? QPalette::Highlight : QPalette::Base));
    Painter.setPen(Palette.color(Selected ? QPalette::HighlightedText : QPalette::Text));
    // The caption stops 72 pixels short of the right edge to leave room for the swatch: in a
    // 200-pixel-wide rect with Left 8, it gets 200 - 8 - 72 = 120 pixels.
    const QRect text(Rect.left() + Left, Rect.top(), Rect.width() - Left - 72, Rect.height());
    Painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Caption);
    // With Rect.right() at 199, the swatch spans x 131 to 191, which is 60 pixels wide with 8 to
    // spare on the right.
    const QRect swatch(QPoint(Rect.right() - 68, Rect.top() + 2),
                       QPoint(Rect.right() - 8, Rect.bottom() - 2));
    Painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    Painter.setBrush(ColorToQColor(Color));
    Painter.drawRect(swatch);
    Painter.restore();
}

void TEditColorItemDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                   const QModelIndex& Index) const {
    // A focused item counts as selected, so the keyboard's place in the list is highlighted as
    // well.
    const bool selected = Option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    PaintEditColorItem(*Painter, Option.rect, Index.data(Qt::DisplayRole).toString(),
                       Index.data(EditColorRole).toInt(), Option.palette, selected, 8);
}

TEditColorComboBox::TEditColorComboBox(QWidget* Parent) : QComboBox(Parent) {
    setItemDelegate(new TEditColorItemDelegate(this));
}

void TEditColorComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The current text is cleared so the style draws only the frame and arrow; the caption is then
    // painted once, together with its swatch, by PaintEditColorItem. With no current item, only
    // the empty frame shows.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0)
        return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    PaintEditColorItem(painter, field, currentText(), currentData(EditColorRole).toInt(), palette(), false,
                       1);
}
