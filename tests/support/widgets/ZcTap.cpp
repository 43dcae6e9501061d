/*
 * Presses a control the way a finger would: Touch checks with fatal test assertions that the
 * control is shown, its window is exposed and not behind another modal window, and that the point
 * lies inside both the control and the window and reaches the control. Only then does it send one
 * click, double click, press or release to the QWindow through QTest. The public calls only choose
 * the point: a grid cell's centre after scrolling to it, a tab's rectangle, a radio button's click
 * area. A failed ASSERT returns only from the helper, so callers wrap these calls in
 * ASSERT_NO_FATAL_FAILURE.
 */
#include "ZcTap.h"

#include "ZcScreenAudit.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <string>

namespace zctest {

namespace {

enum class TTouch { Tap, DoubleTap, Down, Up };

// Gives the class name and the object name; an unnamed widget takes its nearest named ancestor's
// name plus "/", so an unnamed viewport inside "grid" prints as QWidget "grid/".
std::string NameOf(const QWidget* W) {
    if (!W)
        return "nothing";
    QString name = W->objectName();
    for (const QWidget* p = W->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            name = p->objectName() + QStringLiteral("/");
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(W->metaObject()->className()), name).toStdString();
}

void Touch(TTouch Kind, QWidget* Control, std::optional<QPoint> At, Qt::KeyboardModifiers Modifiers) {
    ASSERT_TRUE(Control) << "no control to press";
    ASSERT_TRUE(Control->isVisible()) << NameOf(Control) << " is not on screen";
    QWidget* top = Control->window();
    // A window just shown is exposed once the platform has had its turn.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top, 5000)) << NameOf(Control) << ": its window is not shown";
    QWindow* window = top->windowHandle();
    // Presses outside the active modal window are blocked, so the control's window must be that
    // window or lie inside it.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        ASSERT_TRUE(modal == top || modal->isAncestorOf(top))
            << NameOf(Control) << " lies behind the modal window " << NameOf(modal);
    }
    const QPoint local = At.value_or(Control->rect().center());
    ASSERT_TRUE(Control->rect().contains(local))
        << NameOf(Control) << ": the point (" << local.x() << ", " << local.y() << ") is outside it";
    // A touch button knows its press outline from its last paint.
    Control->repaint();
    const QPoint global = Control->mapToGlobal(local);
    // QTest sends to the QWindow in its own coordinates, so the point goes through global
    // coordinates rather than through the widget tree.
    const QPoint inWindow = window->mapFromGlobal(global);
    ASSERT_TRUE(QRect(QPoint(0, 0), window->size()).contains(inWindow))
        << NameOf(Control) << " at (" << inWindow.x() << ", " << inWindow.y()
        << ") lies outside its window of " << window->width() << " x " << window->height();
    // A child of the control also counts, since a press on a compound control lands on its inner
    // parts.
    QWidget* hit = PressReaches(Control, local);
    ASSERT_TRUE(hit == Control || Control->isAncestorOf(hit))
        << "the press on " << NameOf(Control) << " at (" << global.x() << ", " << global.y() << ") reaches "
        << NameOf(hit) << (hit && hit->window() != top ? " in another window" : "");
    switch (Kind) {
    case TTouch::Tap:
        QTest::mouseClick(window, Qt::LeftButton, Modifiers, inWindow);
        break;
    case TTouch::DoubleTap:
        QTest::mouseDClick(window, Qt::LeftButton, Modifiers, inWindow);
        break;
    // Down and Up are sent apart so a test can hold the press between them.
    case TTouch::Down:
        QTest::mousePress(window, Qt::LeftButton, Modifiers, inWindow);
        break;
    case TTouch::Up:
        QTest::mouseRelease(window, Qt::LeftButton, Modifiers, inWindow);
        break;
    }
}

// A cell out of view is scrolled to only where the operator has a scroll bar to do it.
void BringIntoView(QAbstractItemView* View, const QModelIndex& Index) {
    ASSERT_TRUE(View && Index.isValid());
    const QRect port = View->viewport()->rect();
    // A cell already wholly inside the viewport needs no scrolling.
    if (port.contains(View->visualRect(Index)))
        return;
    const auto scrolls = [](const QScrollBar* Bar) {
        // A bar counts only when shown and with a range; at minimum 0 and maximum 0 everything
        // already fits.
        return Bar->isVisible() && Bar->maximum() > Bar->minimum();
    };
    ASSERT_TRUE(scrolls(View->verticalScrollBar()) || scrolls(View->horizontalScrollBar()))
        << NameOf(View) << ": row " << Index.row() << ", column " << Index.column()
        << " lies outside the view, which has no scroll bar to reach it";
    View->scrollTo(Index);
}

} // namespace

void Tap(QWidget* Control, std::optional<QPoint> At, Qt::KeyboardModifiers Modifiers) {
    Touch(TTouch::Tap, Control, At, Modifiers);
}

void DoubleTap(QWidget* Control, std::optional<QPoint> At) {
    Touch(TTouch::DoubleTap, Control, At, {});
}

void TouchDown(QWidget* Control, std::optional<QPoint> At) {
    Touch(TTouch::Down, Control, At, {});
}

void TouchUp(QWidget* Control, std::optional<QPoint> At) {
    Touch(TTouch::Up, Control, At, {});
}

void TapItem(QAbstractItemView* View, const QModelIndex& Index) {
    ASSERT_NO_FATAL_FAILURE(BringIntoView(View, Index));
    // The cell's rectangle is read after the scroll, so its centre is where the cell now shows.
    Tap(View->viewport(), View->visualRect(Index).center());
}

void DoubleTapItem(QAbstractItemView* View, const QModelIndex& Index) {
    ASSERT_NO_FATAL_FAILURE(BringIntoView(View, Index));
    DoubleTap(View->viewport(), View->visualRect(Index).center());
}

void TapTab(QTabBar* Bar, int Index) {
    ASSERT_TRUE(Bar && Index >= 0 && Index < Bar->count());
    Tap(Bar, Bar->tabRect(Index).center());
}

void TapRadio(QRadioButton* Button) {
    ASSERT_TRUE(Button);
    QStyleOptionButton option;
    option.initFrom(Button);
    // The click area's width depends on the caption, so the option needs the button's text.
    option.text = Button->text();
    Tap(Button, Button->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, Button).center());
}

} // namespace zctest
