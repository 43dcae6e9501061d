#pragma once
// A button drawn from an image list, one image per state (disabled, released, under the
// pointer, pressed); the tools library uses it for its large add-tool button.

#include "osSysUtils.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;

// Images of one size, drawn by index.
class TImageList {
public:
    TImageList(int Width, int Height) : FWidth(Width), FHeight(Height) {}
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FImages.size()); }
    // Adds the image scaled to the list's size; answers its index.
    int Add(const QImage& Image);
    // Draws the image of that index with its top-left corner at (X, Y), blended; an index
    // out of range draws nothing.
    void Draw(QPainter& Painter, int X, int Y, int Index) const;

private:
    int FWidth;
    int FHeight;
    std::vector<QImage> FImages;
};

enum TImageButtonState { ibstDisabled, ibstReleased, ibstFocused, ibstPressed };

class TCustomImageButton;
using TImageButtonChangeStateEvent = std::function<void(TCustomImageButton* Sender, TImageButtonState State)>;

class TCustomImageButton : public QWidget {
public:
    explicit TCustomImageButton(QWidget* Parent = nullptr);

    // The list is not owned.
    TImageList* ImageList() const { return FImageList; }
    void SetImageList(TImageList* Value);
    // Background under the image (transparent parts of it).
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Image index of each state; -1 paints nothing in that state.
    int StateDisabledImageIndex() const { return FStateImageIndex[ibstDisabled]; }
    void SetStateDisabledImageIndex(int Value) { SetStateImageIndex(ibstDisabled, Value); }
    int StateReleasedImageIndex() const { return FStateImageIndex[ibstReleased]; }
    void SetStateReleasedImageIndex(int Value) { SetStateImageIndex(ibstReleased, Value); }
    int StateFocusedImageIndex() const { return FStateImageIndex[ibstFocused]; }
    void SetStateFocusedImageIndex(int Value) { SetStateImageIndex(ibstFocused, Value); }
    int StatePressedImageIndex() const { return FStateImageIndex[ibstPressed]; }
    void SetStatePressedImageIndex(int Value) { SetStateImageIndex(ibstPressed, Value); }

    TImageButtonState State() const { return FState; }
    TImageButtonChangeStateEvent OnChangeState;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void SetState(TImageButtonState Value);
    void SetStateImageIndex(TImageButtonState State, int Value);
    bool InClient(const QPointF& Point) const;

    TImageList* FImageList = nullptr;
    TColor FColor;
    int FStateImageIndex[4] = {-1, -1, -1, -1};
    TImageButtonState FState = ibstReleased;
};

class TImageButton : public TCustomImageButton {
public:
    using TCustomImageButton::TCustomImageButton;
};
