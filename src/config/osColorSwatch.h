#pragma once
// The colour controls of the program settings editor: a swatch that shows a colour and
// asks for another when pressed, and the editor colour list whose items carry a
// caption and a swatch of their own.

#include "osSysUtils.h"

#include <QComboBox>
#include <QFrame>
#include <QStyledItemDelegate>

#include <functional>

// $BBGGRR of a chosen colour.
TColor ColorFromQColor(const QColor& Color);

class TColorSwatch : public QFrame {
public:
    explicit TColorSwatch(QWidget* Parent = nullptr);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    QSize sizeHint() const override { return {80, 22}; }

private:
    TColor FColor = 0;
};

// The role of an item's colour ($BBGGRR) in the editor colour list.
constexpr int EditColorRole = Qt::UserRole + 1;

// Paints a colour list item: caption from Left pixels, swatch 68 to 8 pixels left of
// the right edge, 2 pixels inside top and bottom, black outline.
void PaintEditColorItem(QPainter& Painter, const QRect& Rect, const QString& Caption, TColor Color,
                        const QPalette& Palette, bool Selected, int Left);

class TEditColorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override;
};

// The closed list shows its chosen item the same way.
class TEditColorComboBox : public QComboBox {
public:
    explicit TEditColorComboBox(QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* Event) override;
};
