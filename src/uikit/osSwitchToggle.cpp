/*
 * Paints and drives a two-position switch whose state lives in FChecked. setChecked changes it
 * without a signal. Toggle is reached by a left-button release inside the widget or by the space
 * key; when the switch is enabled, it flips the state and emits UserToggled.
 */
#include "osSwitchToggle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TSwitchToggle::TSwitchToggle(QWidget* Parent) : QWidget(Parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void TSwitchToggle::setChecked(bool Checked) {
    if (FChecked == Checked)
        return;
    FChecked = Checked;
    update();
}

void TSwitchToggle::SetBackgroundRole(QPalette::ColorRole Role) {
    if (FRole == Role)
        return;
    FRole = Role;
    update();
}

void TSwitchToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At the fixed 44 by 22 size, the track inset by 1 is 42 by 20 with a radius of 10, so its
    // ends are round. The knob is 16 across, at x 3 when off and x 25 when on, leaving 2 pixels to
    // either end.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Mid));
    p.setBrush(palette().color(FRole));
    p.drawRoundedRect(track, radius, radius);
    const qreal d = track.height() - 4;
    const qreal x = FChecked ? track.right() - 2 - d : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                               FChecked ? QPalette::Highlight : QPalette::Dark));
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

// A release outside the widget, as after dragging off it, changes nothing.
void TSwitchToggle::mouseReleaseEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        Toggle();
    Event->accept();
}

void TSwitchToggle::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Space) {
        Toggle();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TSwitchToggle::Toggle() {
    if (!isEnabled())
        return;
    FChecked = !FChecked;
    update();
    emit UserToggled(FChecked);
}
