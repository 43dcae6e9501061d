#pragma once
// An area filled with a two- or three-colour linear gradient: title bars and separators.

#include "osSysUtils.h"

#include <QRect>
#include <QWidget>

class QPainter;

enum TGradientDirection { gdHorizontal, gdVertical };

// Fills Rect from From to To: left to right, or top to bottom. The first pixel row or
// column takes From exactly and the last one To.
void GradientFill(QPainter& Painter, const QRect& Rect, TColor From, TColor To, TGradientDirection Direction);

class TCustomGradientArea : public QWidget {
public:
    explicit TCustomGradientArea(QWidget* Parent = nullptr);

    // Every setter stores a changed value and repaints.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor ColorMiddle() const { return FColorMiddle; }
    void SetColorMiddle(TColor Value);
    // With the middle colour the area is two gradients, each over one half.
    bool ColorMiddleEnabled() const { return FColorMiddleEnabled; }
    void SetColorMiddleEnabled(bool Value);
    TColor ColorTo() const { return FColorTo; }
    void SetColorTo(TColor Value);
    TGradientDirection Direction() const { return FDirection; }
    void SetDirection(TGradientDirection Value);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    template <typename T> void Store(T& Field, const T& Value);

    TColor FColor = 0x000000;
    TColor FColorMiddle = clNone;
    bool FColorMiddleEnabled = true;
    TColor FColorTo = 0x000000;
    TGradientDirection FDirection = gdHorizontal;
};

class TGradientArea : public TCustomGradientArea {
public:
    using TCustomGradientArea::TCustomGradientArea;
};
