/*
 * Writes unit-formatted read-outs from osUnitsUtils into controls. Most writers build their text
 * first and pass it to one dispatcher that knows three control classes. Because the text is built
 * before any control is touched, a text function that throws leaves the control unchanged.
 */
#include "osUnitsLabels.h"

#include "osUnitsUtils.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace {

// Tries QLabel, then QLineEdit, then QAbstractButton; any other widget, and a null control
// (qobject_cast of null gives null), is left as it is.
void SetControlText(QWidget* control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
}

} // namespace

void ShowAxisPositionText(int axisID, QWidget* label, int kind) {
    // Kind is passed straight through to AxisPositionText, which picks what is shown.
    SetControlText(label, AxisPositionText(axisID, kind));
}

void ShowAxisTargetPositionText(int axisID, QWidget* label) {
    SetControlText(label, AxisTargetPositionText(axisID));
}

void ShowAxisOffsetText(int axisNumber, QWidget* label) {
    SetControlText(label, AxisOffsetText(axisNumber));
}

void ShowAxisVelocityText(int axisID, QWidget* label) {
    SetControlText(label, AxisVelocityText(axisID));
}

// These two take QLabel only, and each label is checked on its own, so the value label, the unit
// label or both may be null.
void ShowStopDistanceText(QLabel* label, QLabel* unitLabel, double feed, double acceleration) {
    if (label)
        label->setText(StopDistanceText(feed, acceleration));
    if (unitLabel)
        unitLabel->setText(GetUnitLabel(QStringLiteral("mm")));
}

void ShowFeedText(QLabel* label, QLabel* unitLabel, double feed) {
    if (label)
        label->setText(FeedText(feed));
    if (unitLabel)
        unitLabel->setText(GetUnitLabel(QStringLiteral("mm/min")));
}

void ShowLengthText(QWidget* control, double length) {
    SetControlText(control, LengthText(length));
}

void ShowAxisValueText(int axisID, QWidget* control, double value) {
    SetControlText(control, AxisValueText(axisID, value));
}
