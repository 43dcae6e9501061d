// The go-to-position dialog: entry rounding, the micrometres sent in both modes and units,
// the mask of configured axes, GO's enabling, the board write and its failure, and the
// desktop's remembered values across a change of units.

#include "osGoToPositionView.h"

#include "ZcDialogSeam.h"
#include "ZcFakeMachineControl.h"

#include "osAggButtons.h"
#include "osCheckboxFrame.h"
#include "osRadioButtonFrame.h"
#include "osUnitsUtils.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Units for the test's lifetime.
struct TUnitsGuard {
    // Installs a provider that returns Mode; the destructor removes it, so the units hold only
    // while the guard lives.
    explicit TUnitsGuard(TUnitsMode Mode) {
        SetUnitsModeProvider([Mode] { return Mode; });
    }
    ~TUnitsGuard() { SetUnitsModeProvider(nullptr); }
};

// Programme to machine with a G55 origin X 10, Y -5 and a G92 offset X 2 (millimetres).
double G55WithG92(int AxisID, double Target) {
    // AxisID counts from 1, so offsets[AxisID - 1] picks X for 1; only X and Y are shifted.
    static const double offsets[6] = {12, -5, 0, 0, 0, 0};
    return Target + offsets[AxisID - 1];
}

} // namespace

TEST(GoToRules, EntryRoundsToTheUnitsFormatAndRefusesTheRest) {
    struct Case {
        const char* Text;
        TUnitsMode Units;
        bool Ok;
        double Value;
    };
    // clang-format off
    const Case cases[] = {
        {"64.1",     unmdMM,   true,  64.1},
        {" 1.23456", unmdMM,   true,  1.235},
        {"1.23456",  unmdINCH, true,  1.2346},
        {"-0.0004",  unmdMM,   true,  -0.0},
        {"1,5",      unmdMM,   false, 0},
        {"nan",      unmdMM,   false, 0},
        {"inf",      unmdMM,   false, 0},
        {"",         unmdMM,   false, 0},
        {"1.5x",     unmdMM,   false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        // v starts at 99 so a refused entry can be seen to leave the output untouched.
        double v = 99;
        // Millimetres round to three decimals and inches to four, so " 1.23456" gives 1.235 mm or
        // 1.2346 in, and -0.0004 mm gives -0.0. A comma, nan, inf, empty text or trailing letters
        // are refused.
        EXPECT_EQ(GoToEntryValue(QLatin1String(c.Text), c.Units, v), c.Ok) << c.Text;
        EXPECT_DOUBLE_EQ(v, c.Ok ? c.Value : 99) << c.Text;
    }
}

TEST(GoToRules, ModeTextsMaskAndEnabling) {
    // Origins 1 to 9 name G54 to G59.3; 0 and 10 give no suffix.
    EXPECT_EQ(GoToWCSSuffix(1), QStringLiteral(" [WCS G54]"));
    EXPECT_EQ(GoToWCSSuffix(7), QStringLiteral(" [WCS G59.1]"));
    EXPECT_EQ(GoToWCSSuffix(9), QStringLiteral(" [WCS G59.3]"));
    EXPECT_EQ(GoToWCSSuffix(0), QString());
    EXPECT_EQ(GoToWCSSuffix(10), QString());

    // X, Y, Z configured, A not, B a gantry slave (not in the enabled mask), C none.
    const int enabled = 0x07;
    // The sent mask is the ticked mask ANDed with the enabled one: 0x1F & 0x07 = 0x07, and 0x18 &
    // 0x07 = 0.
    EXPECT_EQ(GoToSentMask(0x1F, enabled), 0x07);
    EXPECT_EQ(GoToSentMask(0x18, enabled), 0);
    EXPECT_TRUE(GoToEnabled(true, 0x01, enabled));
    // With the first flag false, GO stays off even with a configured axis ticked.
    EXPECT_FALSE(GoToEnabled(false, 0x01, enabled));
    // Only unconfigured axes ticked: nothing would move.
    EXPECT_FALSE(GoToEnabled(true, 0x18, enabled));
    EXPECT_FALSE(GoToEnabled(true, 0, enabled));
}

TEST(GoToRules, MachineMicrometresAreRoundedNotTruncated) {
    struct Case {
        const char* What;
        std::array<double, 6> Targets;
        TUnitsMode Units;
        TPositionMode Mode;
        std::array<int32_t, 6> Expected;
    };
    // clang-format off
    const Case cases[] = {
        {"machine mm",  {64.1, 0.001, -2.5, 90, 0, 0},  unmdMM,   pomdMachine, {64100, 1, -2500, 90000, 0, 0}},
        {"machine in",  {0.29, 1, 0, 45.5, 0, 0},       unmdINCH, pomdMachine, {7366, 25400, 0, 45500, 0, 0}},
        {"program G55", {100, 20, 0, 0, 0, 0},          unmdMM,   pomdProgram, {112000, 15000, 0, 0, 0, 0}},
        {"program in",  {1, 0, 0, 10, 0, 0},            unmdINCH, pomdProgram, {37400, -5000, 0, 10000, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::array<int32_t, 6> out{};
        int bad = -1;
        // Machine mode scales millimetres by 1000 and inches by 25400, then rounds, so 0.29 in
        // gives 7366, and A stays at its value times 1000 in both units. Programme mode converts
        // to millimetres before the offsets: 1 in is 25.4 mm, plus 12 gives 37400.
        ASSERT_TRUE(GoToMachineTargets(c.Targets, c.Units, c.Mode, G55WithG92, out, bad)) << c.What;
        EXPECT_EQ(out, c.Expected) << c.What;
    }
}

TEST(GoToRules, ATargetThatDoesNotFitIsNeverConverted) {
    std::array<int32_t, 6> out{1, 2, 3, 4, 5, 6};
    int bad = -1;
    // 3e6 mm is 3e9 micrometres, past the int32 range, so Y's index 1 is reported and out keeps
    // every earlier value.
    EXPECT_FALSE(GoToMachineTargets({0, 3e6, 0, 0, 0, 0}, unmdMM, pomdMachine, nullptr, out, bad));
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(out, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
    // A NaN from the offset callback for AxisID 3, Z, is refused too, and is reported as index 2.
    const auto nanZ = [](int AxisID, double T) { return AxisID == 3 ? std::nan("") : T; };
    EXPECT_FALSE(GoToMachineTargets({0, 0, 0, 0, 0, 0}, unmdMM, pomdProgram, nanZ, out, bad));
    EXPECT_EQ(bad, 2);
}

TEST(GoToRules, RememberedValuesFollowAChangeOfUnits) {
    TGoToPositionValues kept;
    kept.Axis = {100000, 25400, -1000, 90000, 0, 0}; // mm thousandths, A in degrees
    kept.Units = unmdMM;
    const TGoToPositionValues inch = GoToPositionValuesIn(kept, unmdINCH);
    // Millimetre thousandths become inch thousandths by dividing by 25.4 and rounding: 100000
    // gives 3937 and -1000 gives -39, while A's 90000 is unchanged.
    EXPECT_EQ(inch.Axis, (std::array<int32_t, 6>{3937, 1000, -39, 90000, 0, 0}));
    EXPECT_EQ(inch.Units, unmdINCH);
    EXPECT_EQ(GoToPositionValuesIn(kept, unmdMM).Axis, kept.Axis);
    // The thousandths of the dialog are rounded: 1.2345 in comes back as 1.235.
    EXPECT_EQ(GoToThousandths(1.2345), 1235);
    EXPECT_EQ(GoToThousandths(64.1), 64100);
}

class GoToDialog : public testing::Test {
protected:
    void SetUp() override {
        // X, Y and Z are configured and MDI execution is offered, so GO can be enabled.
        Control.Record.AxesEnabledMask = 0x07;
        Control.Record.Features = {cncf_ExecuteMDI};
    }
    TFakeMachineControl Control;
};

TEST_F(GoToDialog, GoWritesTheMachineTargetsAndTheConfiguredMask) {
    TUnitsGuard mm(unmdMM);
    TGoToPositionView view(nullptr, Control);
    TGoToPositionValues values;
    values.AxesMask = 0x09; // X and the unconfigured A
    values.Mode = pomdMachine;
    view.SetValues(values);
    view.show();
    // A is not in the enabled mask, so its tick box is hidden.
    EXPECT_FALSE(view.AxisEnabledFrame(3)->isVisible());
    EXPECT_TRUE(view.MCSModeFrame()->Checked());
    EXPECT_FALSE(view.WCSModeFrame()->Checked());

    QLineEdit* x = view.AxisEdit(0);
    x->setFocus();
    x->setText(QStringLiteral("100"));
    // Return checks the entry and rewrites it in the units' format, so 100 becomes 100.000.
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_EQ(x->text(), QStringLiteral("100.000"));
    view.UpdateActions();
    ASSERT_TRUE(view.GotoPositionAction()->isEnabled());
    view.GotoPositionAction()->trigger();
    // The last number is the sent mask, 0x09 & 0x07 = 1, and 100 mm goes out as 100000.
    EXPECT_EQ(Control.Calls, QStringList({QStringLiteral("WriteGoToPosition 100000 0 0 0 0 0 1")}));
    EXPECT_EQ(view.result(), QDialog::Accepted);
    // The mask kept still names A.
    EXPECT_EQ(view.Values().AxesMask, 0x09);
    EXPECT_EQ(view.Values().Axis[0], 100000);
}

TEST_F(GoToDialog, AnInvalidEntryKeepsTheTargetAndAFailedWriteSaysSo) {
    TUnitsGuard mm(unmdMM);
    zctest::TDialogSeam seam;
    TGoToPositionView view(nullptr, Control);
    TGoToPositionValues values;
    values.AxesMask = 0x01;
    values.Axis[0] = 5000;
    values.Mode = pomdMachine;
    view.SetValues(values);
    view.show();
    // Queues the "Invalid data format" dialog that the comma entry below must raise.
    seam.Expect(0, QStringLiteral("Invalid data format"));
    QLineEdit* x = view.AxisEdit(0);
    x->setFocus();
    x->setText(QStringLiteral("1,5"));
    QTest::keyClick(x, Qt::Key_Return);
    // AxisTarget counts from 1 while AxisEdit counts from 0; the refused entry leaves X at the
    // 5000 thousandths set above, 5.0.
    EXPECT_DOUBLE_EQ(view.AxisTarget(1), 5.0);

    // GO is off without MDI.
    Control.Record.Features = {};
    view.UpdateActions();
    EXPECT_FALSE(view.GotoPositionAction()->isEnabled());
    Control.Record.Features = {cncf_ExecuteMDI};

    // The fake control now fails the write, so GO raises a dialog and the result is Rejected; the
    // second dialog asked says the data was not sent.
    Control.Answer = false;
    seam.Expect(0, QStringLiteral("GO TO POSITION"));
    view.UpdateActions();
    x->clearFocus();
    view.GotoPositionAction()->trigger();
    EXPECT_EQ(view.result(), QDialog::Rejected);
    ASSERT_EQ(seam.Asked().size(), 2u);
    EXPECT_TRUE(seam.Asked()[1].Content.contains(QStringLiteral("could not be sent to the CNC board")));
}

TEST_F(GoToDialog, ProgrammeModeWithoutPositionsSendsNothing) {
    TUnitsGuard mm(unmdMM);
    zctest::TDialogSeam seam;
    TGoToPositionView view(nullptr, Control);
    // Only the X mask is set, with no mode and no target values given.
    view.SetAxesMask(0x01);
    view.show();
    seam.Expect(0, QStringLiteral("GO TO POSITION"));
    view.UpdateActions();
    view.GotoPositionAction()->trigger();
    EXPECT_TRUE(Control.Calls.isEmpty());
    // Nothing reaches the board, and the dialog stays open after the warning.
    EXPECT_TRUE(view.isVisible());
}
