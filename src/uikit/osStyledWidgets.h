#pragma once
// Small setters that apply the UI style's values to plain Qt widgets, shared by the
// screens so that each value is applied one way.

#include "osSysUtils.h"

#include <QFont>
#include <QString>

#include <functional>

class QAbstractButton;
class QColor;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;
class TAggButton;
class TNumericKeypad;
class TUIStyleManager;
struct TNumericKeypadStyle;

// A font of the style: family Name (Base's when empty), PointSize (Base's when 0 or less)
// and the style bits (1 bold, 2 italic, 4 underline, 8 strike-out).
QFont StyleFont(const QString& Name, int PointSize, TFontStyles Styles, const QFont& Base = QFont());

// The UI style in use; before the program has one (a window of the start) the built-in
// dark style, the look of the touch dialogs.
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

// A plain push or tool button of a dialog (the alarms view's RESET and EXIT): the style's
// button, pressed and disabled colours and a bold 11-point caption, so that it never
// shows the platform's light default on the dialog.
void StyleDialogPushButton(QAbstractButton* Button, const TUIStyleManager& Style);

// A touch keypad of a window: the touch keyboard's keys on the keyboard's background.
void StyleTouchKeypad(TNumericKeypad* Keypad, const TUIStyleManager& Style);

// A touch keypad on the fixed grey gradient, $808080 at the top to $C0C0C0 at the bottom, that
// some windows give their keyboard whatever the theme (the job's message windows, the access
// level and board search windows); its keys are the style's, as every keypad's. The keypad
// keeps its own colours (osOwnColours.h): the window look leaves it.
void StyleGreyTouchKeypad(TNumericKeypad* Keypad, const TUIStyleManager& Style);

// A field (an edit, a list, a grid) white with black text in every theme, where its window
// asks for a white field (the board search's list and edits, the firmware list): it keeps
// its own colours (osOwnColours.h). Disabled, it shows the window's disabled field.
void SetWhiteField(QWidget* Field);

// The least a button that a finger presses measures, as the touch dialogs' buttons: every
// one kTouchButtonHeight high, one with a caption kTouchButtonWidth wide.
inline constexpr int kTouchButtonWidth = 120;
inline constexpr int kTouchButtonHeight = 60;

// The window look: Window (a dialog, a tool or busy window, a list over the screen) in the
// touch dialogs' colours of Style. Its plain controls take the form palette
// (ApplyFormPalette), its plain push and tool buttons the style's button look, its keypads
// the touch keyboard's keys on the keyboard's background. What the window paints itself
// (a frame, a picture's panel) it themes after this; the parts that keep their own colours
// (osOwnColours.h) and all they hold are left as they are.
void ApplyWindowStyle(QWidget* Window, const TUIStyleManager& Style);

// Keeps Window in the window look of the style in use: each time it shows, ApplyWindowStyle
// with the style of the moment (the built-in one before the program has a style), then
// Extra for the window's own parts. A theme switched while the window was hidden is
// followed at its next showing; a window shown now takes it at once.
void KeepWindowStyle(QWidget* Window, std::function<void(const TUIStyleManager&)> Extra = {});

// The contrast of two opaque colours as the eye reads text on a background: 1 (alike) to 21
// (black on white).
double ContrastRatio(const QColor& A, const QColor& B);
// Text below this contrast is not read at a glance.
inline constexpr double kReadableContrast = 4.5;

// Accent as it can be read on Background: unchanged when it stands out enough, otherwise
// lightened (on a dark background) or darkened (on a light one) just enough, keeping its
// hue. Texts whose colour says something (red for a fault, blue for a value) keep saying it
// in every theme.
QColor ReadableOn(const QColor& Accent, const QColor& Background);

// Black or white, whichever reads better on Background: the text of a cell whose colour
// is fixed whatever the theme.
QColor TextColorOn(const QColor& Background);

// A form of plain controls (labels, edits, lists, grids, tabs, check boxes) in the style's
// colours: texts in the information colours on the information background, fields in the
// information strip's colours, selections in the title colours. The children inherit it
// unless they set a colour of their own.
void ApplyFormPalette(QWidget* Form, const TUIStyleManager& Style);

// ApplyFormPalette with the program's current style, and Sections (the list of sections on
// the left of a settings form, when there is one) in letters large enough to be read and
// touched on the machine's screen. False, and nothing changes, while no style is loaded.
bool ApplyFormStyle(QWidget* Form, QTreeWidget* Sections = nullptr);

// Selected rows and selected text of a plain view or edit (and of those inside it) in white
// on a blue dark enough to read them: the platform's blue leaves white text at 3.7 : 1.
void SetReadableSelection(QWidget* Widget);

// Alignment 0 leaves the edit's alignment, 1 right-aligns, 2 centres its text; then
// the left and right text margins are set in pixels.
void SetEditAlignment(QLineEdit* Edit, int Alignment, int LeftMargin, int RightMargin);
