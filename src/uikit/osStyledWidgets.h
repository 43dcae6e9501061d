#pragma once
// Small setters that apply the UI style's values to plain Qt widgets, shared by the
// screens so that each value is applied one way.

#include "osSysUtils.h"

#include <QFont>
#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;
class TAggButton;
class TUIStyleManager;
struct TNumericKeypadStyle;

// A font of the style: family Name (Base's when empty), PointSize (Base's when 0 or less)
// and the style bits (1 bold, 2 italic, 4 underline, 8 strike-out).
QFont StyleFont(const QString& Name, int PointSize, TFontStyles Styles, const QFont& Base = QFont());

// The UI style in use; before the program has one (a dialog of the start) the built-in one.
const TUIStyleManager& StyleOrBuiltIn();

// Fills the widget's background with Color.
void SetBackgroundColor(QWidget* Widget, TColor Color);

// The widget's text colour; nothing happens when it already has it (no repaint).
void SetTextColor(QWidget* Widget, TColor Color);

// The touch keypads' key colours and rounding of the style.
TNumericKeypadStyle TouchKeyboardKeyStyle(const TUIStyleManager& Style);

// A button of the keypad dialogs (SET, CANCEL and the like): the style's button and
// caption colours, the program's icons, a bold 11-point caption.
void StyleKeypadDialogButton(TAggButton* Button, const TUIStyleManager& Style);

// A plain push button of a dark dialog (the alarms view's RESET and EXIT): the style's
// button, pressed and disabled colours and a bold 11-point caption, so that it never
// shows the platform's light default on the dialog.
void StyleDialogPushButton(QPushButton* Button, const TUIStyleManager& Style);

// Alignment 0 leaves the edit's alignment, 1 right-aligns, 2 centres its text; then
// the left and right text margins are set in pixels.
void SetEditAlignment(QLineEdit* Edit, int Alignment, int LeftMargin, int RightMargin);
