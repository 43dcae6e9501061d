// The label writers of the units texts: which control gets the text, the unit labels,
// and a lookup that aborts leaving the label as it was.

#include "osExceptionUtils.h"
#include "osUnitsLabels.h"
#include "osUnitsUtils.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Installs a units mode for its lifetime and clears the provider on destruction, so no mode leaks
// into later tests. Two scopes must not overlap, because whichever ends first clears the other's
// provider.
struct ModeScope {
    explicit ModeScope(TUnitsMode mode) {
        SetUnitsModeProvider([mode] { return mode; });
    }
    ~ModeScope() { SetUnitsModeProvider(nullptr); }
};

TEST(UnitsLabels, ValueAndUnitLabelsFollowTheMode) {
    QLabel label;
    QLabel unit;
    {
        ModeScope mm(unmdMM);
        ShowFeedText(&label, &unit, 1234.9);
        // 1234.9 is expected as 1234: the feed shows no decimals and drops the fraction instead of
        // rounding up.
        EXPECT_EQ(label.text(), "1234");
        EXPECT_EQ(unit.text(), "mm/min");
        ShowStopDistanceText(&label, &unit, 6000, 500);
        EXPECT_EQ(label.text(), "10.000");
        EXPECT_EQ(unit.text(), "mm");
        // With no unit label only the value label is written.
        ShowStopDistanceText(&label, nullptr, 0, 500); // no unit label
        EXPECT_EQ(label.text(), "0.000");
    }
    ModeScope inch(unmdINCH);
    ShowFeedText(&label, &unit, 254);
    // 254 mm/min divided by 25.4 mm per inch gives 10.0 in/min.
    EXPECT_EQ(label.text(), "10.0");
    EXPECT_EQ(unit.text(), "in/min");
    ShowStopDistanceText(&label, &unit, 6000, 500);
    // The 10 mm stop distance of the mm case, divided by 25.4, gives 0.3937 in.
    EXPECT_EQ(label.text(), "0.3937");
    EXPECT_EQ(unit.text(), "in");
    // With both labels null the call only has to return without writing anything.
    ShowFeedText(nullptr, nullptr, 1); // nothing to write
}

TEST(UnitsLabels, LabelsEditsAndButtonsGetTheText) {
    ModeScope mm(unmdMM);
    QLabel label;
    QLineEdit edit;
    QPushButton button;
    ShowLengthText(&label, 12.5);
    ShowLengthText(&edit, 12.5);
    ShowLengthText(&button, 12.5);
    EXPECT_EQ(label.text(), "12.500 mm");
    EXPECT_EQ(edit.text(), "12.500 mm");
    EXPECT_EQ(button.text(), "12.500 mm");
    ShowAxisValueText(4, &edit, 90);
    EXPECT_EQ(edit.text(), QString::fromUtf8("90.000 \u00B0"));
    ShowLengthText(nullptr, 1);
}

TEST(UnitsLabels, BoardReadoutsComeFromTheProviders) {
    ModeScope mm(unmdMM);
    // Axis 2 reads 2, 4 and -6 from the three position lookups. The third argument of
    // ShowAxisPositionText picks the first or second lookup, and the target text uses the third.
    SetUnitsPositionProvider({[](int axisID) { return axisID * 1.0; },
                              [](int axisID) { return axisID * 2.0; },
                              [](int axisID) { return axisID * -3.0; }});
    SetUnitsMonitorProvider({[](int axisNumber) {
                                 if (axisNumber > 6)
                                     RaiseAbort();
                                 return axisNumber * 4.0;
                             },
                             [](int axisIndex) { return int32_t(5 * (axisIndex + 1)); }});
    QLabel label;
    ShowAxisPositionText(2, &label, 0);
    EXPECT_EQ(label.text(), "2.000");
    ShowAxisPositionText(2, &label, 1);
    EXPECT_EQ(label.text(), "4.000");
    ShowAxisTargetPositionText(2, &label);
    EXPECT_EQ(label.text(), "-6.000");
    ShowAxisOffsetText(2, &label);
    EXPECT_EQ(label.text(), "8.000");
    // The expected 10 from 5 * (index + 1) means the velocity lookup gets index 1 for axis 2,
    // while the offset lookup got 2 (2 * 4 = 8).
    ShowAxisVelocityText(2, &label);
    EXPECT_EQ(label.text(), "10");
    // The silent abort of the lookup leaves the label as it was and reaches the caller.
    label.setText(QStringLiteral("kept"));
    // Axis 7 is past the limit of 6 in the monitor lookup, so the lookup raises the abort.
    EXPECT_THROW(ShowAxisOffsetText(7, &label), EAbort);
    EXPECT_EQ(label.text(), QStringLiteral("kept"));
    // Empty providers drop the lambdas above for later tests.
    SetUnitsPositionProvider({});
    SetUnitsMonitorProvider({});
}

} // namespace
