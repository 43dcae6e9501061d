#pragma once
// A horizontal touch track bar: a coloured gutter with a border, a thumb image and no
// ticks. A tap anywhere on the gutter moves the thumb there and starts a drag.
//
// The signals carry the operator's hand only: a position set from code (setValue,
// setRange) emits OperatorMoved never, so a refresh that moves the thumb cannot be
// taken for a move of the operator.

#include <QColor>
#include <QPixmap>
#include <QSlider>

class TTrackBar : public QSlider {
    Q_OBJECT
public:
    static constexpr int GutterWidth = 20;
    static constexpr int BorderWidth = 3;
    // The enabled look's gutter.
    static QColor GreenGutterColor() { return QColor(132, 192, 0); }

    explicit TTrackBar(QWidget* Parent = nullptr);

    // Grey: the palette's button colour; else green.
    void SetGutterGrey(bool Value);
    bool GutterGrey() const { return FGutterGrey; }
    QColor GutterColor() const;

    void SetThumb(const QPixmap& Thumb);
    const QPixmap& Thumb() const { return FThumb; }
    // The thumb's rectangle for the current value.
    QRect ThumbRect() const;
    // The value whose thumb centre is nearest to X.
    int ValueAt(int X) const;
    // True while the operator holds the bar.
    bool Held() const { return FHeld; }

Q_SIGNALS:
    void OperatorPressed();
    void OperatorMoved(int Position);
    void OperatorReleased();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QSize ThumbSize() const;
    QRect GutterRect() const;
    void MoveByOperator(int X);

    QPixmap FThumb;
    bool FGutterGrey = false;
    bool FHeld = false;
};
