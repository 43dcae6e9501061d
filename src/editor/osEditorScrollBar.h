#pragma once
// A scroll bar painted in the editor's colours. Its geometry (and so the mouse) stays the
// style's; only the look is ours: background with a border, buttons with arrows, a thumb.
// Other frames that the style gives the editor's bars use it too.

#include <QColor>
#include <QScrollBar>
#include <QStyle>

class QPainter;
class QStyleOptionSlider;
class TUIStyleManager;

class TEditorScrollBar : public QScrollBar {
public:
    TEditorScrollBar(Qt::Orientation Orientation, QWidget* Parent);

    // The colours and the thickness ("GCodeEditorSBars...").
    void Style(const TUIStyleManager& S);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void PaintButton(QPainter& p, const QStyleOptionSlider& opt, const QRect& r, QStyle::SubControl control,
                     Qt::ArrowType arrow) const;

    QColor FArrow, FBackground, FBorder, FThumb, FButton, FButtonDown, FButtonHot;
};
