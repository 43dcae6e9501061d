// The set-positions window offscreen: its rows and buttons by mode and mask, Enter in
// the single-axis and the all-axes window, a refused entry, and the run that shows it
// with the dimmer off and hands the values back.

#include "ZcDialogSeam.h"
#include "ZcShippedStyle.h"

#include "osApplicationDimmer.h"
#include "osNumericKeypad.h"
#include "osSetPositionsView.h"
#include "osUnitsUtils.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The letters of the rows shown, top to bottom, with each edit's and label's top.
struct TRow {
    char Letter;
    int EditTop;
    int LabelTop;
    // The defaulted equality compares all three fields, so comparing row vectors checks the order,
    // the letters and both tops at once.
    bool operator==(const TRow&) const = default;
};

// Slot i of the six axis edits maps to letter i of "XYZABC"; only edits that are not hidden are
// kept, and each is paired with its label's top.
std::vector<TRow> ShownRows(const TSetPositionsView& view) {
    std::vector<TRow> rows;
    for (int i = 0; i < 6; ++i)
        if (!view.AxisEdits[std::size_t(i)]->isHidden())
            rows.push_back(
                {"XYZABC"[i], view.AxisEdits[std::size_t(i)]->y(), view.AxisLabels[std::size_t(i)]->y()});
    // Sorting by the edit's top turns the index order into the screen order, so a layout that
    // stacked rows differently would fail the comparison.
    std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.EditTop < b.EditTop; });
    return rows;
}

// Lets gtest print a row as e.g. "X@10/13" when a row comparison fails.
std::ostream& operator<<(std::ostream& os, const TRow& r) {
    return os << r.Letter << "@" << r.EditTop << "/" << r.LabelTop;
}

} // namespace

TEST(SetPositionsView, RowsAndButtonsByModeAndMask) {
    struct Case {
        TSetPositionsMode mode;
        int mask;
        std::vector<TRow> rows;
    };
    // Bit i of the mask enables letter i: 0x0D has bits 0, 2 and 3, giving X, Z and A. Rows start
    // at 10 and are 37 apart, with each label 3 below its edit. In single mode, 32 gives C and 2
    // gives Y, while 3 (two bits) and 0 both fall back to X.
    const Case cases[] = {
        {spmd_AxisAll, 0x0D, {{'X', 10, 13}, {'Z', 47, 50}, {'A', 84, 87}}},
        {spmd_AxisAll,
         0x3F,
         {{'X', 10, 13}, {'Y', 47, 50}, {'Z', 84, 87}, {'A', 121, 124}, {'B', 158, 161}, {'C', 195, 198}}},
        {spmd_AxisAll, 0x20, {{'C', 10, 13}}},
        {spmd_AxisSingle, 32, {{'C', 10, 13}}},
        {spmd_AxisSingle, 2, {{'Y', 10, 13}}},
        {spmd_AxisSingle, 3, {{'X', 10, 13}}}, // not one axis: X
        {spmd_AxisSingle, 0, {{'X', 10, 13}}},
    };
    for (const Case& c : cases) {
        // Each case runs with the touch keyboard hidden and shown, so the rows must not move with
        // it.
        for (bool keyboard : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.mode << " mask " << c.mask << " keyboard " << keyboard);
            TSetPositionsView view;
            view.SetMode(c.mode);
            view.SetAxesEnabledMask(c.mask);
            view.SetTouchKeyboardVisible(keyboard);
            view.show();
            EXPECT_EQ(ShownRows(view), c.rows);
            // The rows are sorted, so back() is the lowest row, and its letter's index finds its
            // edit.
            const QLineEdit* last =
                view.AxisEdits[std::size_t(QStringLiteral("XYZABC").indexOf(QChar(c.rows.back().Letter)))];
            // geometry().bottom() is inclusive, so +1 is the first pixel below the edit, and 10
            // more is the gap above the buttons.
            EXPECT_EQ(view.OKButton->y(), last->geometry().bottom() + 1 + 10);
            EXPECT_EQ(view.CancelButton->y(), view.OKButton->y());
            const int client = view.OKButton->geometry().bottom() + 1 + 10;
            // The keyboard only adds TouchKeyboardGrowth below the same client height; the rows
            // and buttons stay where they were.
            EXPECT_EQ(view.height(), keyboard ? client + TSetPositionsView::TouchKeyboardGrowth : client);
            EXPECT_EQ(view.TouchKeyboardArea->isVisible(), keyboard);
            // OK and Cancel at a finger's size.
            EXPECT_EQ(zctest::SmallButtons(&view), "");
            if (keyboard) {
                EXPECT_EQ(view.TouchKeyboardArea->height(), TSetPositionsView::TouchKeyboardHeight);
                // The keyboard area starts at or below the client height, so it never covers OK or
                // Cancel.
                EXPECT_GE(view.TouchKeyboardArea->y(), client);
            }
        }
    }
}

TEST(SetPositionsView, EditsShowTheValuesInTheUnitsMode) {
    TSetPositionsView view;
    view.SetMode(spmd_AxisAll);
    view.SetAxesEnabledMask(0x3F);
    // 50.8 shown as "2.0000" in inch mode is 50.8 / 25.4, while A's 90 is shown unscaled and the
    // unset Y shows zero.
    view.SetAxis(0, 50.8);
    view.SetAxis(3, 90);
    // The provider is set before show(), which is when the edits get their text.
    SetUnitsModeProvider([] { return unmdINCH; });
    view.show();
    EXPECT_EQ(view.AxisEdits[0]->text(), QStringLiteral("2.0000"));
    EXPECT_EQ(view.AxisEdits[3]->text(), QStringLiteral("90.0000"));
    EXPECT_EQ(view.AxisEdits[1]->text(), QStringLiteral("0.0000"));
    // Restores the default provider so later tests are not left in inches.
    SetUnitsModeProvider(nullptr);
    EXPECT_EQ(view.windowTitle(), QStringLiteral(" Position"));
}

TEST(SetPositionsView, EnterClosesOnlyTheSingleAxisWindow) {
    zctest::TDialogSeam seam;
    {
        TSetPositionsView view;
        view.SetMode(spmd_AxisSingle);
        // Mask 4 enables only Z, so Return in Z's edit accepts and closes the window with the
        // typed value.
        view.SetAxesEnabledMask(4);
        view.SetAxis(2, 1.5);
        view.show();
        QLineEdit* edit = view.AxisEdits[2];
        edit->setText(QStringLiteral("12.5"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(view.result(), QDialog::Accepted);
        EXPECT_FALSE(view.isVisible());
        EXPECT_DOUBLE_EQ(view.Axis(2), 12.5);
    }
    {
        TSetPositionsView view;
        view.SetMode(spmd_AxisAll);
        view.SetAxesEnabledMask(3);
        view.show();
        QLineEdit* edit = view.AxisEdits[1];
        // In the all-axes window, Enter evaluates "2*3", stores 6 and rewrites the edit as
        // "6.000", but the window stays open with no result.
        edit->setText(QStringLiteral("2*3"));
        QTest::keyClick(edit, Qt::Key_Enter);
        EXPECT_TRUE(view.isVisible());
        EXPECT_EQ(view.result(), 0);
        EXPECT_DOUBLE_EQ(view.Axis(1), 6);
        EXPECT_EQ(edit->text(), QStringLiteral("6.000"));
        // The keypad's OK is an Enter too.
        view.AxisEdits[0]->setFocus();
        // The keypad types into the X edit; its Clear, 7 and OK act as typing followed by Enter,
        // so X becomes 7 and the window stays open.
        view.TouchKeyboard->SetTarget(view.AxisEdits[0]);
        view.TouchKeyboard->Press(QStringLiteral("Clear"));
        view.TouchKeyboard->Press(QStringLiteral("7"));
        view.TouchKeyboard->Press(QStringLiteral("OK"));
        EXPECT_TRUE(view.isVisible());
        EXPECT_DOUBLE_EQ(view.Axis(0), 7);
    }
    // No dialog was raised by any of these Enters.
    EXPECT_TRUE(seam.Asked().empty());
}

TEST(SetPositionsView, RefusedEntryShowsThePreviousValueAgain) {
    zctest::TDialogSeam seam;
    // Scripts the answer to the one message box that the refused entry raises.
    seam.Expect(0);
    TSetPositionsView view;
    view.SetMode(spmd_AxisSingle);
    view.SetAxesEnabledMask(1);
    view.SetAxis(0, 50);
    view.show();
    QLineEdit* edit = view.AxisEdits[0];
    edit->setText(QStringLiteral("100000"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_TRUE(seam.Asked()[0].Content.contains(QStringLiteral("100000")) ||
                seam.Asked()[0].Details.contains(QStringLiteral("100000")));
    EXPECT_TRUE(view.isVisible());
    EXPECT_DOUBLE_EQ(view.Axis(0), 50);
    // The refused 100000 leaves the stored 50, and the edit shows it again with three decimals.
    EXPECT_EQ(edit->text(), QStringLiteral("50.000"));
}

TEST(SetPositionsView, RunShowsTheWindowWithTheDimmerOffAndHandsTheValuesBack) {
    zctest::TDialogSeam seam;
    TApplicationDimmer dimmer;
    // The Form mode set here must read as apdm_None while the window runs and come back
    // afterwards.
    dimmer.SetDimmerMode(apdm_Form);
    struct TSeen {
        bool Shown = false;
        TApplicationDimmerMode Mode = apdm_Form;
        QPoint Pos;
    };
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        TSeen seen;
        // A zero timer fires inside the modal loop that RunSetPositionsView starts, while
        // SetPositionsView() still returns the live window.
        QTimer::singleShot(0, [&] {
            TSetPositionsView* view = SetPositionsView();
            ASSERT_NE(view, nullptr);
            seen.Shown = view->isVisible();
            seen.Mode = dimmer.DimmerMode();
            seen.Pos = view->pos();
            view->AxisEdits[1]->setText(QStringLiteral("-4"));
            // Return in the all-axes window commits -4 to Y without closing, so the following OK
            // or Cancel click decides the result.
            QTest::keyClick(view->AxisEdits[1], Qt::Key_Return);
            (confirm ? view->OKButton : view->CancelButton)->click();
        });
        TSetPositionsRequest request;
        request.Mode = spmd_AxisAll;
        request.AxesEnabledMask = 0x03;
        request.Values = {1, 2, 3, 4, 5, 6};
        EXPECT_EQ(RunSetPositionsView(request, 120, 140), confirm);
        EXPECT_TRUE(seen.Shown);
        EXPECT_EQ(seen.Mode, apdm_None);
        EXPECT_EQ(seen.Pos, QPoint(120, 140));
        EXPECT_EQ(dimmer.DimmerMode(), apdm_Form);
        EXPECT_EQ(SetPositionsView(), nullptr);
        // Only a confirmed run writes back: Y becomes -4, and Cancel leaves all six values as they
        // were.
        EXPECT_EQ(request.Values, confirm ? (std::array<double, 6>{1, -4, 3, 4, 5, 6})
                                          : (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
    }
}
