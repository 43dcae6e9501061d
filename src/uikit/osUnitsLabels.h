#pragma once
// Label writers of the units texts (osUnitsUtils): the read-outs put their text into a
// label, an edit or a button. A null control is ignored.

class QLabel;
class QWidget;

// The board's values. Kind 0: the program position, 1: the machine position, any
// other: 0. The offset's lookup may raise the silent abort, which leaves the label
// unchanged and reaches the caller.
void ShowAxisPositionText(int axisID, QWidget* label, int kind);
void ShowAxisTargetPositionText(int axisID, QWidget* label);
void ShowAxisOffsetText(int axisNumber, QWidget* label);
void ShowAxisVelocityText(int axisID, QWidget* label);

// Values that need no board data; unitLabel may be null.
void ShowStopDistanceText(QLabel* label, QLabel* unitLabel, double feed, double acceleration);
void ShowFeedText(QLabel* label, QLabel* unitLabel, double feed);
void ShowLengthText(QWidget* control, double length);
void ShowAxisValueText(int axisID, QWidget* control, double value);
