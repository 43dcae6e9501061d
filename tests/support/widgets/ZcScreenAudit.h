#pragma once
// The screen audit: every control of a window as the operator sees it, checked for what
// makes a screen unusable although its code works. A control must lie inside the window
// and inside the visible part of its parents (a scroll area excuses only what its operator
// can scroll to, or what the program says it brings into view itself), the point at its
// centre must reach it (nothing covers it), its caption, label or header text must fit its
// box by the font metrics and show no literal "&&", its text must stand out from the
// background painted behind it (read from a grab) by at least 4.5 : 1, a button must show
// a caption or an icon (and draw the icon it names), a touch button may condense its
// caption only so far, and every row of a grid must be in view or reachable by scrolling.
// The texts of a grid's cells are checked as well: where a delegate of the program's own
// draws them, their colour is read from the grab. Two controls must not overlap, every part
// of the window must be painted by some widget, and a window opened over another (a dialog,
// a tool or busy window) must show a control that a touch reaches and whose press closes it
// (the program marks those, osWindowClosing.h) and must be painted in the colours of the UI
// style in use, never in the platform's own window, button or field colours that Qt paints
// where the program chose none (the light grey of a dialog left as Qt makes it).
//
// What it leaves alone, and why:
// - widgets hidden or under a hidden parent, and panels wholly covered by a later sibling
//   that takes the mouse (pages stack their 3D view's panel that way);
// - the contrast of disabled controls (an inactive control need not be readable) and of
//   the read-outs' ghost digits ("...GhostLabel": pad digits drawn faint on purpose, which
//   also run out of their field to its edge);
// - the blank slots of the button bars: a touch button with no action, nothing listening
//   to its clicks and nothing to show is the bar's empty place; and a grid's corner button
//   (an empty header cell by Qt's design);
// - the fit of a grid's cells where the program chose to elide them (an elide mode other
//   than Qt's default at the right end: file names keep their start and end), and of the
//   cells a delegate of the program's own draws; the text inside edits (it scrolls);
// - the closing of the program's main window (a plain window without a parent: it is left
//   through its own pages), of popups (a press outside closes them) and of the windows the
//   program says close by themselves when their work ends;
// - the platform's colours where no UI style is loaded (nothing to tell them from), where the
//   style in use has that very colour itself, on the main window (its pages take the style
//   through their own themes), in specks (a check box's mark, a line), and in the parts the
//   program marks as keeping their own colours on purpose (osOwnColours.h: a job's white
//   message window, a white file list, a keypad's grey gradient).

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace zctest {

// The checks, one name each as the failure messages print it.
enum class TScreenCheck {
    OutOfView,       // outside the window or the visible part of a parent
    Covered,         // the point at its centre reaches another widget
    TextCut,         // the text needs more room than its box gives
    Ampersands,      // a literal "&&" on screen
    LowContrast,     // text against the painted background below the minimum
    Blank,           // a button with neither caption nor icon, or an icon that did not draw
    RowsOutOfReach,  // rows or columns of a grid outside its view, which cannot scroll
    Unpainted,       // an area of the window that no widget paints
    NotClosable,     // a window over another that no touch closes
    PlatformColours, // a part of a window over another painted in the platform's colours
};
QString ScreenCheckName(TScreenCheck Check);

struct TScreenFinding {
    TScreenCheck Check;
    // Class, object name (or the nearest named parent's, with a "/"), and the text shown.
    QString Control;
    QString Detail;
    // The control itself, while the screen stands.
    const QWidget* Widget = nullptr;
    QString Text() const;
};

// The narrowest a touch button may condense its caption's letters: a stretch in percent just
// under extra-condensed (62.5 %); narrower letters are no longer read at a glance.
inline constexpr int kMinimumCaptionStretch = 62;

// The widget that a press at At (in Control's coordinates) reaches: Control, one of its
// children, or whatever lies over it there.
QWidget* PressReaches(QWidget* Control, QPoint At);

// WCAG's contrast ratio of two opaque colours, 1 to 21.
double ContrastRatio(const QColor& A, const QColor& B);
inline constexpr double kMinimumContrast = 4.5;

// What a text control shows, with "&" mnemonics resolved as that control draws them.
QString ShownText(const QWidget* Control);

// The window painted as the screen would show it, into a picture first filled with
// kUnpainted: what no widget paints keeps that colour (on screen it keeps whatever was
// there before).
QImage RenderScreen(QWidget* Window);
inline constexpr QRgb kUnpainted = 0xFFFF00FE;

// Every finding on the visible controls of Window (a top-level widget, shown and exposed),
// on Picture, the window's RenderScreen taken now (made when it is null).
std::vector<TScreenFinding> AuditScreen(QWidget* Window, const QImage& Picture = QImage());
// One finding a line, for a failure message; empty when there is none.
QString FindingsText(const std::vector<TScreenFinding>& Findings);

} // namespace zctest
