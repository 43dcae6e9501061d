// The board monitor's grid models without a board: what each cell shows and allows, the
// descriptions in the messages copy, and which columns a refresh repaints.

#include "osControllerMonitorFrame.h"
#include "osMessagesManager.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QBrush>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <set>

namespace {

const QString kLanguage = QStringLiteral("en");

// Builds a zeroed array of Length bytes and then sets the listed elements, whose numbers count
// from 1, so Bytes(128, {{5, 1}}) sets v[4] and lights row 4 of a grid.
JZW_BYTE_DynArray Bytes(size_t Length, std::initializer_list<std::pair<int, int8_t>> Set = {}) {
    JZW_BYTE_DynArray v(Length, 0);
    for (const auto& [element, value] : Set)
        v[size_t(element - 1)] = value;
    return v;
}

using M = TControllerMonitorGridModel;

// The columns a call repaints, as the views hear it.
std::set<int> Repainted(M& Model, const std::function<void()>& Call) {
    // Every dataChanged the call emits is caught here, and each one must span all rows, from 0 to
    // rowCount() - 1, so only its column range tells what was repainted.
    QSignalSpy spy(&Model, &QAbstractItemModel::dataChanged);
    Call();
    std::set<int> columns;
    for (const QList<QVariant>& args : spy) {
        const QModelIndex from = args[0].value<QModelIndex>(), to = args[1].value<QModelIndex>();
        EXPECT_EQ(from.row(), 0);
        EXPECT_EQ(to.row(), Model.rowCount() - 1);
        // A signal covering columns 1 to 3 adds 1, 2 and 3, and the set folds repeated columns
        // from several signals into one entry.
        for (int c = from.column(); c <= to.column(); ++c)
            columns.insert(c);
    }
    return columns;
}

TEST(MonitorGrid, DescriptionsGoIntoTheCopyOnlyWhileTheArraysAreHeld) {
    TMessagesManager messages;
    M model(cmgk_Inputs, true, nullptr, &messages, kLanguage);
    // Row 4 is the fifth input, which is why its description is stored under UserInput5 below.
    const QModelIndex description = model.index(4, M::ciDescription);
    // Nothing is editable while the arrays are missing, descriptions included.
    EXPECT_FALSE(model.flags(description) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(description, QStringLiteral("Pump")));
    EXPECT_TRUE(messages.Lines().isEmpty());
    // One array of the wrong length is as good as none.
    model.UpdateDigital(Bytes(128), Bytes(64), false);
    // HasArrays needs both arrays at their full length: a 64-byte forced array beside 128 states
    // still leaves the grid without arrays and the forcing cells read-only.
    EXPECT_FALSE(model.HasArrays());
    EXPECT_FALSE(model.flags(model.index(0, M::ciForced)) & Qt::ItemIsEditable);

    model.UpdateDigital(Bytes(128), Bytes(128), false);
    ASSERT_TRUE(model.flags(description) & Qt::ItemIsEditable);
    QSignalSpy changed(&model, &M::DescriptionChanged);
    EXPECT_TRUE(model.setData(description, QStringLiteral("Pump")));
    EXPECT_EQ(messages.GetValue(kLanguage, QStringLiteral("UserInput5")), QStringLiteral("Pump"));
    EXPECT_EQ(model.data(description).toString(), QStringLiteral("Pump"));
    EXPECT_EQ(model.data(description, Qt::EditRole).toString(), QStringLiteral("Pump"));
    // Whitespace alone counts as clearing the description: the key is removed from the copy, yet
    // setData still succeeds and DescriptionChanged fires, giving two signals in all.
    EXPECT_TRUE(model.setData(description, QStringLiteral("   ")));
    EXPECT_TRUE(messages.Lines().join(QString()).indexOf(QStringLiteral("UserInput5")) < 0);
    EXPECT_EQ(changed.count(), 2);

    // Outputs and analog inputs have names of their own.
    M outputs(cmgk_Outputs, true, nullptr, &messages, kLanguage);
    outputs.UpdateDigital(Bytes(128), Bytes(128), false);
    outputs.setData(outputs.index(0, M::coDescription), QStringLiteral("Lamp"));
    EXPECT_EQ(messages.GetValue(kLanguage, QStringLiteral("UserOutput1")), QStringLiteral("Lamp"));
    M analog(cmgk_Analog, true, nullptr, &messages, kLanguage);
    analog.UpdateAnalog(JZW_DOUBLE_DynArray(16, 0.0), Bytes(16), JZW_DOUBLE_DynArray(16, 0.0), false);
    // Row 15, the last of the 16 analog rows, maps to AnalogInput16, so every kind numbers its
    // keys from 1.
    analog.setData(analog.index(15, M::caDescription), QStringLiteral("Knob"));
    EXPECT_EQ(messages.GetValue(kLanguage, QStringLiteral("AnalogInput16")), QStringLiteral("Knob"));
}

TEST(MonitorGrid, ForcingCellsFollowTheAccessLevel) {
    TMessagesManager messages;
    struct Case {
        const char* what;
        TMonitorGridKind kind;
        bool canForce;
        int column;
        bool shows; // a forced-state text
        bool editable;
    };
    // The analog forced flag is the one column that shows its text without forcing rights, and in
    // every case Greyed is the negation of canForce.
    const Case cases[] = {
        {"inputs, forcing allowed", cmgk_Inputs, true, M::ciForced, true, true},
        {"inputs, no forcing", cmgk_Inputs, false, M::ciForced, false, false},
        {"outputs, no forcing", cmgk_Outputs, false, M::coForced, false, false},
        {"analog flag, no forcing", cmgk_Analog, false, M::caForced, true, false},
        {"analog value, no forcing", cmgk_Analog, false, M::caForcedValue, false, false},
        {"analog value, forcing allowed", cmgk_Analog, true, M::caForcedValue, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M model(c.kind, c.canForce, nullptr, &messages, kLanguage);
        // Element 3 is forced in both kinds (1 for analog, 2 for digital), so row 2 is the cell
        // checked.
        if (c.kind == cmgk_Analog)
            model.UpdateAnalog(JZW_DOUBLE_DynArray(16, 120.0), Bytes(16, {{3, 1}}),
                               JZW_DOUBLE_DynArray(16, 555.0), false);
        else
            model.UpdateDigital(Bytes(128), Bytes(128, {{3, 2}}), false);
        const QModelIndex cell = model.index(2, c.column);
        EXPECT_EQ(!model.data(cell).toString().isEmpty(), c.shows);
        EXPECT_EQ(bool(model.flags(cell) & Qt::ItemIsEditable), c.editable);
        EXPECT_EQ(model.data(cell, cmgr_Greyed).toBool(), !c.canForce);
    }
    M inputs(cmgk_Inputs, true, nullptr, &messages, kLanguage);
    // Forced codes map 0, 1 and 2 to disabled, LOW and HIGH, the order the editor lists, so
    // element 3 set to 2 reads HIGH and element 4 set to 1 reads LOW.
    inputs.UpdateDigital(Bytes(128), Bytes(128, {{3, 2}, {4, 1}}), false);
    EXPECT_EQ(inputs.data(inputs.index(2, M::ciForced)).toString(),
              QStringLiteral("<P align=\"center\"><FONT color=\"#FF0000\"><B>HIGH</B></FONT>"));
    EXPECT_EQ(inputs.data(inputs.index(3, M::ciForced), Qt::EditRole).toString(), QStringLiteral("LOW"));
    EXPECT_EQ(inputs.data(inputs.index(0, M::ciForced)).toString(),
              QStringLiteral("<P align=\"center\"><i>disabled</i>"));
    EXPECT_EQ(inputs.data(inputs.index(0, M::ciForced), cmgr_EditorItems).toStringList(),
              (QStringList{"disabled", "LOW", "HIGH"}));
    M analog(cmgk_Analog, true, nullptr, &messages, kLanguage);
    analog.UpdateAnalog(JZW_DOUBLE_DynArray(16, 123.0), Bytes(16, {{3, 1}}), JZW_DOUBLE_DynArray(16, 555.0),
                        false);
    // Analog values are shown divided by ten with two decimals: 123.0 reads 12.30 and the forced
    // 555.0 reads 55.50.
    EXPECT_EQ(analog.data(analog.index(0, M::caValue)).toString(), QStringLiteral("12.30"));
    EXPECT_EQ(analog.data(analog.index(2, M::caForcedValue)).toString(), QStringLiteral("55.50"));
    // The value of a forced input is outlined.
    EXPECT_TRUE(analog.data(analog.index(2, M::caValue), cmgr_Outlined).toBool());
    EXPECT_FALSE(analog.data(analog.index(1, M::caValue), cmgr_Outlined).toBool());
}

TEST(MonitorGrid, LedsShowTheStateAndTheForcing) {
    TMessagesManager messages;
    struct Case {
        TMonitorGridKind kind;
        int8_t state, forced;
        bool lit, red;
    };
    // Across these cases a nonzero forced code always draws the red border, and the LED is lit by
    // HIGH, left dark by LOW, and follows the state only when nothing is forced.
    const Case cases[] = {
        {cmgk_Inputs, 1, 0, true, false},   {cmgk_Inputs, 0, 1, false, true},
        {cmgk_Inputs, 1, 2, true, true},    {cmgk_Outputs, 0, 2, true, true},
        {cmgk_Outputs, 1, 1, false, true},  {cmgk_Outputs, 1, 0, true, false},
        {cmgk_Outputs, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.kind << " state " << int(c.state) << " forced " << int(c.forced));
        M model(c.kind, true, nullptr, &messages, kLanguage);
        const QModelIndex led = model.index(4, M::ciState);
        EXPECT_EQ(model.data(led, cmgr_CellKind).toInt(), cmck_Text); // nothing drawn without arrays
        // Element 5 is row 4, the LED cell queried above.
        model.UpdateDigital(Bytes(128, {{5, c.state}}), Bytes(128, {{5, c.forced}}), false);
        EXPECT_EQ(model.data(led, cmgr_CellKind).toInt(), cmck_Led);
        EXPECT_EQ(model.data(led, cmgr_LedLit).toBool(), c.lit);
        EXPECT_EQ(model.data(led, cmgr_LedRedBorder).toBool(), c.red);
    }
}

TEST(MonitorGrid, ARefreshRepaintsOnlyWhatChanged) {
    TMessagesManager messages;
    M inputs(cmgk_Inputs, true, nullptr, &messages, kLanguage);
    // The first update, with true as the last argument, repaints the feature, state, type and
    // forced columns, while the same arrays passed again with false repaint nothing.
    EXPECT_EQ(Repainted(inputs, [&] { inputs.UpdateDigital(Bytes(128), Bytes(128), true); }),
              (std::set<int>{M::ciFeature, M::ciState, M::ciType, M::ciForced}));
    EXPECT_EQ(Repainted(inputs, [&] { inputs.UpdateDigital(Bytes(128), Bytes(128), false); }),
              std::set<int>());
    EXPECT_EQ(Repainted(inputs,
                        [&] {
                            // Element 7 changes only the state array, so only the state column is
                            // repainted; the next call keeps that state and forces element 2,
                            // which adds the forced column.
                            inputs.UpdateDigital(Bytes(128, {{7, 1}}), Bytes(128), false);
                        }),
              (std::set<int>{M::ciState}));
    EXPECT_EQ(Repainted(inputs,
                        [&] {
                            inputs.UpdateDigital(Bytes(128, {{7, 1}}), Bytes(128, {{2, 1}}), false);
                        }),
              (std::set<int>{M::ciState, M::ciForced}));
    // Losing an array empties both cells.
    EXPECT_EQ(Repainted(inputs, [&] { inputs.UpdateDigital(Bytes(128), {}, false); }),
              (std::set<int>{M::ciState, M::ciForced}));
    // Element 7 is row 6; it was lit before, but with the forced array gone the state cell falls
    // back to plain text.
    EXPECT_EQ(inputs.data(inputs.index(6, M::ciState), cmgr_CellKind).toInt(), cmck_Text);

    M analog(cmgk_Analog, true, nullptr, &messages, kLanguage);
    const JZW_DOUBLE_DynArray zero(16, 0.0);
    analog.UpdateAnalog(zero, Bytes(16), zero, false);
    JZW_DOUBLE_DynArray moved = zero;
    moved[3] = 10.0;
    // Element 4 of the values moves from 0 to 10, so only the value column is repainted.
    EXPECT_EQ(Repainted(analog, [&] { analog.UpdateAnalog(moved, Bytes(16), zero, false); }),
              (std::set<int>{M::caValue}));
    // Changing only the forced values repaints both forced columns and the value column as well.
    EXPECT_EQ(Repainted(analog, [&] { analog.UpdateAnalog(moved, Bytes(16), moved, false); }),
              (std::set<int>{M::caValue, M::caForced, M::caForcedValue}));
    // A NaN never equals itself: its column is repainted every time.
    JZW_DOUBLE_DynArray nan = moved;
    nan[0] = std::nan("");
    // The NaN is stored first, so the repeated call below differs from the last update only by the
    // NaN's self-inequality.
    analog.UpdateAnalog(nan, Bytes(16), moved, false);
    EXPECT_EQ(Repainted(analog, [&] { analog.UpdateAnalog(nan, Bytes(16), moved, false); }),
              (std::set<int>{M::caValue}));
}

} // namespace
