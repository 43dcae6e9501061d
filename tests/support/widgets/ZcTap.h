#pragma once
// Presses as an operator's finger makes them: real mouse events sent to the window at the
// control's place on screen, after checking that the point reaches the control. A control
// covered by another frame, out of its window or behind a modal window fails the test where
// it is pressed, instead of taking a press the operator could not give.
//
//   ASSERT_NO_FATAL_FAILURE(zctest::Tap(button));
//   ASSERT_NO_FATAL_FAILURE(zctest::Tap(grid->viewport(), grid->visualRect(index).center()));

#include <QPoint>
#include <Qt>

#include <optional>

class QAbstractItemView;
class QModelIndex;
class QRadioButton;
class QTabBar;
class QWidget;

namespace zctest {

// At is in Control's own coordinates; its centre when not given.
void Tap(QWidget* Control, std::optional<QPoint> At = std::nullopt, Qt::KeyboardModifiers Modifiers = {});
void DoubleTap(QWidget* Control, std::optional<QPoint> At = std::nullopt);
// A finger put down and lifted apart, for holds.
void TouchDown(QWidget* Control, std::optional<QPoint> At = std::nullopt);
void TouchUp(QWidget* Control, std::optional<QPoint> At = std::nullopt);

// A grid's cell, a tab of a bar.
void TapItem(QAbstractItemView* View, const QModelIndex& Index);
void DoubleTapItem(QAbstractItemView* View, const QModelIndex& Index);
void TapTab(QTabBar* Bar, int Index);
// A radio button at its mark: it takes a press on its mark or text only, not in the
// stretched rest of its box.
void TapRadio(QRadioButton* Button);

} // namespace zctest
