/*
 * Keeps a list of images of one size, and a button that paints one of them according to its state.
 * The mouse, leave and enable events drive SetState among released, focused, pressed and disabled.
 * Each state maps to an image index, and a change of state repaints and is reported through
 * OnChangeState.
 */
#include "osImageButton.h"

#include <QMouseEvent>
#include <QPainter>

int TImageList::Add(const QImage& Image) {
    // Every image is stored at the list's size, stretched without keeping its aspect ratio; the
    // answer is its index.
    FImages.push_back(Image.size() == QSize(FWidth, FHeight)
                          ? Image
                          : Image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return Count() - 1;
}

void TImageList::Draw(QPainter& Painter, int X, int Y, int Index) const {
    // An out-of-range index draws nothing.
    if (Index < 0 || Index >= Count())
        return;
    Painter.drawImage(X, Y, FImages[static_cast<size_t>(Index)]);
}

TCustomImageButton::TCustomImageButton(QWidget* Parent) : QWidget(Parent), FColor(clBtnFace) {
    // Moves without a held button tell whether the pointer is over the button.
    setMouseTracking(true);
    // The state starts out consistent with the enabled flag, and changeEvent keeps it so
    // afterwards.
    FState = isEnabled() ? ibstReleased : ibstDisabled;
}

void TCustomImageButton::SetImageList(TImageList* Value) {
    if (FImageList == Value)
        return;
    FImageList = Value;
    update();
}

void TCustomImageButton::SetColor(TColor Value) {
    if (FColor == Value)
        return;
    FColor = Value;
    update();
}

void TCustomImageButton::SetStateImageIndex(TImageButtonState State, int Value) {
    if (FStateImageIndex[State] == Value)
        return;
    FStateImageIndex[State] = Value;
    update();
}

void TCustomImageButton::SetState(TImageButtonState Value) {
    if (FState == Value)
        return;
    FState = Value;
    // OnChangeState fires only on an actual change, after the repaint has been scheduled.
    update();
    if (OnChangeState)
        OnChangeState(this, Value);
}

bool TCustomImageButton::InClient(const QPointF& Point) const {
    return Point.x() >= 0 && Point.x() < width() && Point.y() >= 0 && Point.y() < height();
}

void TCustomImageButton::mousePressEvent(QMouseEvent* Event) {
    QWidget::mousePressEvent(Event);
    if (isEnabled())
        SetState(InClient(Event->position()) ? ibstPressed : ibstReleased);
}

void TCustomImageButton::mouseMoveEvent(QMouseEvent* Event) {
    QWidget::mouseMoveEvent(Event);
    // While the left button is held the state stays what the press made it.
    if (isEnabled() && !(Event->buttons() & Qt::LeftButton))
        SetState(InClient(Event->position()) ? ibstFocused : ibstReleased);
}

void TCustomImageButton::mouseReleaseEvent(QMouseEvent* Event) {
    QWidget::mouseReleaseEvent(Event);
    // A release always returns the button to released, even over it; the next move then shows it
    // as focused.
    if (isEnabled())
        SetState(ibstReleased);
}

void TCustomImageButton::leaveEvent(QEvent* Event) {
    QWidget::leaveEvent(Event);
    // A pressed or disabled state is left untouched when the pointer leaves.
    if (FState == ibstFocused)
        SetState(ibstReleased);
}

void TCustomImageButton::changeEvent(QEvent* Event) {
    // Enabling again always starts from released, whatever the pointer is doing.
    if (Event->type() == QEvent::EnabledChange)
        SetState(isEnabled() ? ibstReleased : ibstDisabled);
    QWidget::changeEvent(Event);
}

void TCustomImageButton::paintEvent(QPaintEvent*) {
    const int index = FStateImageIndex[FState];
    // A negative index for the current state paints nothing at all, not even the background
    // colour.
    if (!FImageList || index < 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), ColorToQColor(FColor));
    FImageList->Draw(painter, 0, 0, index);
}
