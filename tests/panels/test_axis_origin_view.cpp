// The axis origin dialog: the radius buttons' limit checks, the radius block by axis
// and tool, the entry bounds, and SET by Enter.

#include "osAxisOriginView.h"

#include "ZcFakeMachineControl.h"

#include "osAggButtons.h"
#include "osUnitsUtils.h"
#include "ZcDialogSeam.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <utility>
#include <vector>

namespace {

// Builds rule inputs for axis 1 from a position, tool diameter and travel limits; any field not
// set here keeps the default of TAxisOriginInputs.
TAxisOriginInputs X(double Position, double Diameter, double Min, double Max) {
    TAxisOriginInputs in;
    in.AxisID = 1;
    in.MachinePosition = Position;
    in.ToolDiameter = Diameter;
    in.MinLimit = Min;
    in.MaxLimit = Max;
    return in;
}

// A machine of the test's own behind the dialog.
struct TMachine {
    int Tool = 3;
    double Diameter = 12;
    double Position = 5;
    double Min = 0;
    double Max = 100;
    bool SetAvailable = true;
    // Each ProgramPositionSet call is appended here as (axis, value), so an empty vector means the
    // dialog set nothing.
    std::vector<std::pair<int, double>> Sets;

    // The returned factory ignores its axis argument. Each callback captures this and reads the
    // fields when it is called, so a test can change Position after Show and the dialog sees the
    // new value.
    std::function<TAxisOriginView::TSource(int)> Factory() {
        return [this](int) {
            TAxisOriginView::TSource s;
            s.ToolIDInUse = Tool;
            s.MinLimit = Min;
            s.MaxLimit = Max;
            // The library knows only tool 3; any other id returns false and leaves D untouched.
            s.ToolDiameter = [this](int ToolID, double& D) {
                if (ToolID != 3)
                    return false;
                D = Diameter;
                return true;
            };
            s.MachinePosition = [this](int) { return Position; };
            s.SetAvailable = [this] { return SetAvailable; };
            // Always reports success, so the dialog's own checks are what keep an entry from
            // reaching Sets.
            s.ProgramPositionSet = [this](int Axis, double Value) {
                Sets.emplace_back(Axis, Value);
                return true;
            };
            return s;
        };
    }
};

class AxisOriginViewTest : public ::testing::Test {
protected:
    // The factory is installed before the axis is chosen and the dialog shown, so the dialog reads
    // this TMachine rather than the control. The last test covers the path without a factory.
    void Show(TAxisOriginView& View, int Axis) {
        View.SetSourceFactory(machine.Factory());
        View.SetAxisID(Axis);
        View.SetTouchKeyboardVisible(true);
        View.show();
    }
    // selectAll makes the typed text replace the current content, e.g. "0.0" becomes "12.5".
    // Return then triggers SET.
    static void TypeAndEnter(TAxisOriginView& View, const QString& Text) {
        QLineEdit* edit = View.AxisPositionEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, Text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    TMachine machine;
    TFakeMachineControl control;
};

} // namespace

// Boundaries are inclusive. At X 6 with a 12 mm tool, 6 - 6 = 0 equals the lower limit and X-
// stays enabled. At X 94, 94 + 6 = 100 equals the upper limit. A diameter of 0 disables both X
// buttons.
TEST(AxisOriginRules, EdgeButtonsFollowTheTravelLimits) {
    struct TCase {
        const char* Name;
        TAxisOriginInputs In;
        bool XMinus, XPlus;
    };
    // clang-format off
    const TCase cases[] = {
        // 5 - 6 is below the lower limit 0; 5 + 6 lies within 100.
        {"X 5, tool 12",           X(5, 12, 0, 100), false, true},
        {"X 6, tool 12 (edge)",    X(6, 12, 0, 100), true,  true},
        {"X 95, tool 12",          X(95, 12, 0, 100), true, false},
        {"X 94, tool 12 (edge)",   X(94, 12, 0, 100), true, true},
        {"no tool",                X(50, 0, 0, 100), false, false},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TAxisOriginEnabling e = AxisOriginEnabling(c.In);
        EXPECT_EQ(e.Edge[aoe_XMinus], c.XMinus);
        EXPECT_EQ(e.Edge[aoe_XPlus], c.XPlus);
        // The Y pair belongs to the Y axis only.
        EXPECT_FALSE(e.Edge[aoe_YMinus]);
        EXPECT_FALSE(e.Edge[aoe_YPlus]);
    }
    // On axis 2 at 5, Y- is off because 5 - 6 = -1 is below 0, while Y+ is on because 5 + 6 = 11
    // lies within 100.
    TAxisOriginInputs y = X(5, 12, 0, 100);
    y.AxisID = 2;
    const TAxisOriginEnabling ey = AxisOriginEnabling(y);
    EXPECT_FALSE(ey.Edge[aoe_XMinus]);
    EXPECT_FALSE(ey.Edge[aoe_XPlus]);
    EXPECT_FALSE(ey.Edge[aoe_YMinus]);
    EXPECT_TRUE(ey.Edge[aoe_YPlus]);
    // SET follows the feature alone, the edges their limits alone.
    TAxisOriginInputs off = X(50, 12, 0, 100);
    // Without the feature, SET turns off, yet X- stays on because 50 - 6 = 44 is within the
    // limits.
    off.SetAvailable = false;
    EXPECT_FALSE(AxisOriginEnabling(off).Set);
    EXPECT_TRUE(AxisOriginEnabling(off).Edge[aoe_XMinus]);
    off.SetAvailable = true;
    EXPECT_TRUE(AxisOriginEnabling(off).Set);

    // The edge value is half the diameter, signed by side: -6 for X- and +6 for Y+ with a 12 mm
    // tool.
    EXPECT_DOUBLE_EQ(AxisOriginEdgeValue(aoe_XMinus, 12), -6);
    EXPECT_DOUBLE_EQ(AxisOriginEdgeValue(aoe_YPlus, 12), 6);
}

TEST(AxisOriginRules, ToolDiameterOnlyForXAndYWithAKnownTool) {
    const auto library = [](int Tool, double& D) {
        if (Tool != 3)
            return false;
        D = 12;
        return true;
    };
    struct TCase {
        int Axis;
        int Tool;
        double Diameter;
    };
    // Only axes 1 and 2 with tool 3 get 12. Axes 3, 4 and 6 get 0 even with a known tool. Tools 0,
    // -1 and 8 give 0 on axis 1, since the library rejects them.
    const TCase cases[] = {{1, 3, 12}, {2, 3, 12}, {3, 3, 0},  {4, 3, 0},
                           {6, 3, 0},  {1, 0, 0},  {1, -1, 0}, {1, 8, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.Axis << " tool " << c.Tool);
        EXPECT_DOUBLE_EQ(AxisOriginToolDiameter(c.Axis, c.Tool, library), c.Diameter);
        EXPECT_EQ(AxisOriginRadiusBlockShown(c.Axis, c.Diameter), c.Diameter > 0);
    }
    // With no library at all the diameter is 0.
    EXPECT_DOUBLE_EQ(AxisOriginToolDiameter(1, 3, nullptr), 0);
    // The radius line follows the prefix after two breaks, with R as half of D: 12.5 / 2 = 6.25.
    EXPECT_EQ(AxisOriginRadiusText(QStringLiteral("ZERO"), 3, 12.5),
              QStringLiteral("ZERO<BR><BR>T3 D12.5 R6.25"));
}

// The machine sits at X 5 with tool 3 at 12 mm and travel 0 .. 100. X- is disabled because 5 - 6 =
// -1 lies below 0.
TEST_F(AxisOriginViewTest, XAtFiveWithATwelveMillimetreToolCannotZeroOnItsMinusSide) {
    TAxisOriginView view(nullptr, control);
    Show(view, 1);
    EXPECT_EQ(view.TitleLabel()->text(), QStringLiteral("X-AXIS - SET CURRENT ORIGIN"));
    EXPECT_TRUE(view.AxisZeroWithRadiusLabel()->isVisible());
    EXPECT_TRUE(view.AxisZeroWithRadiusLabel()->text().contains(QStringLiteral("T3 D12.0 R6.0")));
    EXPECT_TRUE(view.EdgeButton(aoe_XMinus)->isVisible());
    EXPECT_TRUE(view.EdgeButton(aoe_XPlus)->isVisible());
    EXPECT_FALSE(view.EdgeButton(aoe_YMinus)->isVisible());
    EXPECT_FALSE(view.EdgeButton(aoe_YPlus)->isVisible());
    EXPECT_FALSE(view.EdgeButton(aoe_XMinus)->isEnabled());
    EXPECT_TRUE(view.EdgeButton(aoe_XPlus)->isEnabled());

    // X+ sets the origin at the tool's radius and closes the dialog.
    view.EdgeAction(aoe_XPlus)->trigger();
    ASSERT_EQ(machine.Sets.size(), 1u);
    EXPECT_EQ(machine.Sets[0], std::make_pair(1, 6.0));
    EXPECT_EQ(view.result(), QDialog::Accepted);
}

TEST_F(AxisOriginViewTest, ZShowsNoRadiusBlockWhateverTheTool) {
    // The X dialog is shown only so its height can be compared with Z's.
    TAxisOriginView x(nullptr, control);
    Show(x, 1);
    TAxisOriginView z(nullptr, control);
    Show(z, 3);
    EXPECT_EQ(z.TitleLabel()->text(), QStringLiteral("Z-AXIS - SET CURRENT ORIGIN"));
    EXPECT_FALSE(z.AxisZeroWithRadiusLabel()->isVisible());
    for (TAxisOriginEdge edge : {aoe_XMinus, aoe_XPlus, aoe_YMinus, aoe_YPlus}) {
        EXPECT_FALSE(z.EdgeButton(edge)->isVisible());
        EXPECT_FALSE(z.EdgeAction(edge)->isEnabled());
    }
    // Z reports diameter 0 although tool 3 is known, matching AxisOriginToolDiameter for axis 3.
    EXPECT_DOUBLE_EQ(z.ToolDiameter(), 0);
    // The dialog shrinks by the block.
    EXPECT_LT(z.height(), x.height());
    // The keypad fills its area.
    EXPECT_TRUE(z.TouchKeyboardArea()->isVisible());
    EXPECT_EQ(z.TouchKeyboardArea()->height(), TAxisOriginView::KeyboardAreaHeight);
}

TEST_F(AxisOriginViewTest, EnterSetsTheTypedPositionAtOnce) {
    TAxisOriginView view(nullptr, control);
    Show(view, 3);
    // The edit starts at "0.0" before anything is typed.
    EXPECT_EQ(view.AxisPositionEdit()->text(), QStringLiteral("0.0"));
    TypeAndEnter(view, QStringLiteral("12.5"));
    ASSERT_EQ(machine.Sets.size(), 1u);
    EXPECT_EQ(machine.Sets[0], std::make_pair(3, 12.5));
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_FALSE(view.isVisible());
}

TEST_F(AxisOriginViewTest, AnInchEntryIsSetInMillimetres) {
    // In inch mode the entry "2*0.5" comes to 1 inch, which is set as 25.4 mm.
    SetUnitsModeProvider([] { return unmdINCH; });
    TAxisOriginView view(nullptr, control);
    Show(view, 1);
    TypeAndEnter(view, QStringLiteral("2*0.5"));
    // The provider is reset before the assertions, so an assertion that fails here cannot leave
    // later tests in inch mode.
    SetUnitsModeProvider(nullptr);
    ASSERT_EQ(machine.Sets.size(), 1u);
    EXPECT_DOUBLE_EQ(machine.Sets[0].second, 25.4);
}

TEST_F(AxisOriginViewTest, AnEntryOutsideTheTravelSetsNothing) {
    // The position may lie between min - M and max - M: -5 .. 95 here.
    TAxisOriginView view(nullptr, control);
    Show(view, 1);
    // The seam expects the out-of-bounds message and answers it with the first button.
    zctest::TDialogSeam seam;
    seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Entered value out of bounds"));
    // With M = 5 the range is -5 .. 95, so 96 is refused and the dialog stays open.
    TypeAndEnter(view, QStringLiteral("96"));
    EXPECT_TRUE(machine.Sets.empty());
    EXPECT_TRUE(view.isVisible());
    // The edit shows the previous value again.
    EXPECT_EQ(view.AxisPositionEdit()->text(), QStringLiteral("0.0"));
    // -5 is the inclusive lower bound and is accepted.
    TypeAndEnter(view, QStringLiteral("-5"));
    ASSERT_EQ(machine.Sets.size(), 1u);
    EXPECT_DOUBLE_EQ(machine.Sets[0].second, -5);
}

TEST_F(AxisOriginViewTest, SetIsRefusedWithoutTheFeature) {
    // SET is disabled and Enter sets nothing. X+ stays enabled because 5 + 6 = 11 is within 0 ..
    // 100.
    machine.SetAvailable = false;
    TAxisOriginView view(nullptr, control);
    Show(view, 1);
    EXPECT_FALSE(view.SetButton()->isEnabled());
    EXPECT_TRUE(view.CancelButton()->isEnabled());
    TypeAndEnter(view, QStringLiteral("1"));
    EXPECT_TRUE(machine.Sets.empty());
    // The radius buttons follow only their limits.
    EXPECT_TRUE(view.EdgeButton(aoe_XPlus)->isEnabled());
    view.CancelAction()->trigger();
    EXPECT_EQ(view.result(), QDialog::Rejected);
    EXPECT_TRUE(machine.Sets.empty());
}

TEST_F(AxisOriginViewTest, AnEdgeIsCheckedAgainWhenPressed) {
    // At Y 50, Y- is enabled because 50 - 6 = 44.
    machine.Position = 50;
    TAxisOriginView view(nullptr, control);
    Show(view, 2);
    EXPECT_TRUE(view.EdgeButton(aoe_YMinus)->isVisible());
    EXPECT_TRUE(view.EdgeButton(aoe_YMinus)->isEnabled());
    // The axis moved toward its lower limit since the last update.
    machine.Position = 1;
    view.EdgeAction(aoe_YMinus)->trigger();
    EXPECT_TRUE(machine.Sets.empty());
    EXPECT_TRUE(view.isVisible());
}

TEST_F(AxisOriginViewTest, WithoutAFactoryTheDialogReadsTheRecordAndSetsThroughTheControl) {
    control.Record.Features.Include(cncf_SetProgramPosition);
    // Without board settings the travel is 0 .. 0: at Z -4 only 4 may be typed.
    control.Record.TCPMachinePosition = {7, 8, -4, 0, 0, 0};
    const TAxisOriginView::TSource source = TAxisOriginView::ControlSource(control, 2);
    // Axis id n reads entry n - 1 of the record, so axis 2 gives 8, and axis 7, past the six
    // entries, gives 0.
    EXPECT_DOUBLE_EQ(source.MachinePosition(2), 8);
    EXPECT_DOUBLE_EQ(source.MachinePosition(7), 0);
    EXPECT_TRUE(source.SetAvailable());
    double diameter = -1;
    EXPECT_FALSE(source.ToolDiameter(3, diameter)) << "no tools library";

    TAxisOriginView view(nullptr, control);
    view.SetAxisID(3);
    view.show();
    EXPECT_TRUE(view.SetButton()->isEnabled());
    TypeAndEnter(view, QStringLiteral("4"));
    // The control records the set as axis 3, value 4.
    EXPECT_EQ(control.Calls, QStringList{QStringLiteral("ProgramPositionSet 3 4")});

    // Clearing the features removes cncf_SetProgramPosition, so a new dialog shows SET disabled.
    control.Record.Features = {};
    TAxisOriginView refused(nullptr, control);
    refused.SetAxisID(3);
    refused.show();
    EXPECT_FALSE(refused.SetButton()->isEnabled());
}
