// The machining information panel: which extents are highlighted and carry a program
// line, the mode buttons, and the tap that moves the editor.

#include "ZcFakeMachineControl.h"

#include "osAggButtons.h"
#include "osAxisSettings.h"
#include "osCNCInfoFrame.h"
#include "osControllerSettings.h"
#include "osIGCodeEditor.h"
#include "osMachineStatus.h"
#include "osMachiningInfoFrame.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Stands for an extent that is not known, which the joint view marks on both sides.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A plain concrete editor whose caret the frame moves on a tap.
class TTestEditor : public TTextGCodeEditor {};

// X, Y, Z, A enabled; travel -100..500 mm on every axis (micrometres).
TMachiningInfoInputs Machine(TInfoMode Mode) {
    TMachiningInfoInputs in;
    in.Mode = Mode;
    // A is enabled, while B and C are not.
    in.AxisEnabled = {true, true, true, true, false, false};
    // -100'000 and 500'000 micrometres are -100 mm and 500 mm; the extents below are given in
    // millimetres.
    in.MinLimit.fill(-100'000);
    in.MaxLimit.fill(500'000);
    return in;
}

} // namespace

// An extent is lit only beyond the limit of an enabled axis that is not gantry. NaN lights both
// sides, and being equal to a limit does not.
TEST(MachiningInfoRules, JointLimitsHighlightOnlyPastTheLimitOfAnEnabledAxis) {
    // clang-format off
    const struct {
        const char* Name; int Axis; double Min; double Max; bool Enabled; bool Gantry;
        bool MinLit; bool MaxLit;
    } cases[] = {
        {"inside",                 0, -50,        400,        true,  false, false, false},
        {"min equal to the limit", 0, -100,       400,        true,  false, false, false},
        {"max equal to the limit", 1, 0,          500,        true,  false, false, false},
        {"min just below",         0, -100.001,   400,        true,  false, true,  false},
        {"max just above",         2, 0,          500.001,    true,  false, false, true},
        {"both unknown",           1, NaN,        NaN,        true,  false, true,  true},
        {"disabled axis",          4, -1000,      1000,       false, false, false, false},
        {"gantry A",               3, -1e9,       1e9,        true,  true,  false, false},
        {"gantry A unknown",       3, NaN,        NaN,        true,  true,  false, false},
        {"rotary A past",          3, -120,       0,          true,  false, true,  false},
    };
    // clang-format on
    for (const TInfoMode mode : {inmdJointsFast, inmdJointsFeed}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (mode == inmdJointsFast ? " fast" : " feed"));
            TMachiningInfoInputs in = Machine(mode);
            in.AxisEnabled[c.Axis] = c.Enabled;
            in.AxisGantry[c.Axis] = c.Gantry;
            TCNCToolPathInfo& info = in.Info;
            TCNCAxesData& min =
                mode == inmdJointsFast ? info.MinJointsPositionFast : info.MinJointsPositionFeed;
            TCNCAxesData& max =
                mode == inmdJointsFast ? info.MaxJointsPositionFast : info.MaxJointsPositionFeed;
            min.Data[c.Axis] = c.Min;
            max.Data[c.Axis] = c.Max;
            // The other kind of motion carries lines that must not leak into this view.
            (mode == inmdJointsFast ? info.LineMinTrespassedFast : info.LineMinTrespassedFeed).Data[c.Axis] =
                70;
            (mode == inmdJointsFast ? info.LineMaxTrespassedFast : info.LineMaxTrespassedFeed).Data[c.Axis] =
                120;
            (mode == inmdJointsFast ? info.LineMaxTrespassedFeed : info.LineMaxTrespassedFast).Data[c.Axis] =
                999;
            const TMachiningInfoDisplay d = EvaluateMachiningInfo(in);
            const TMachiningInfoCell& lo = d.Joints[c.Axis][TMachiningInfoFrame::colMin];
            const TMachiningInfoCell& hi = d.Joints[c.Axis][TMachiningInfoFrame::colMax];
            EXPECT_EQ(lo.Highlighted, c.MinLit);
            EXPECT_EQ(hi.Highlighted, c.MaxLit);
            // A lit cell carries its trespass line as the tag; an unlit cell carries 0.
            EXPECT_EQ(lo.Tag, c.MinLit ? 70 : 0);
            EXPECT_EQ(hi.Tag, c.MaxLit ? 120 : 0);
            // The length column is never lit.
            EXPECT_FALSE(d.Joints[c.Axis][TMachiningInfoFrame::colLength].Highlighted);
            // AxisID counts from 1.
            EXPECT_EQ(lo.AxisID, c.Axis + 1);
        }
    }
}

TEST(MachiningInfoRules, BeforeACompilationALimitExcludingZeroHighlightsWithoutALine) {
    TMachiningInfoInputs in = Machine(inmdJointsFast);
    in.MinLimit[2] = 10'000; // Z travels 10..500 mm: the zero extent lies outside
    // The extents are left at their default zero. Z's travel of 10 to 500 mm excludes 0, so Z's
    // minimum is lit with no line; X, which includes 0, is not.
    const TMachiningInfoDisplay d = EvaluateMachiningInfo(in);
    EXPECT_TRUE(d.Joints[2][0].Highlighted);
    EXPECT_EQ(d.Joints[2][0].Tag, 0);
    EXPECT_FALSE(d.Joints[0][0].Highlighted);
}

TEST(MachiningInfoRules, TravelLimitsComeFromTheBoardWhenItHasThemOnWidenedByAQuantum) {
    struct Case {
        const char* Name;
        int Axis;
        int32_t Type;
        bool BoardOn;
        double Min;
        double Max;
    };
    // The setting -100..400 mm, the board's -90..390 mm, a quantum of 5 micrometres.
    // clang-format off
    const Case cases[] = {
        {"setting",           0, 1, false, -100'005, 400'005},
        {"board",             1, 1, true,  -90'005,  390'005},
        {"gantry B",          4, 5, true,  -2147483648.0, 2147483647.0},
        {"gantry type 6 C",   5, 6, false, -2147483648.0, 2147483647.0},
        {"type 5 on Z",       2, 5, false, -100'005, 400'005},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The last argument selects the side: false for the minimum, true for the maximum.
        EXPECT_DOUBLE_EQ(AxisTravelLimit(c.Axis, c.Type, -100'000, 5, c.BoardOn, -90'000, false), c.Min);
        EXPECT_DOUBLE_EQ(AxisTravelLimit(c.Axis, c.Type, 400'000, 5, c.BoardOn, 390'000, true), c.Max);
    }

    TControllerSettings settings;
    settings.SetValueByName(std::string_view("YPulse"), 200);
    settings.SetValueByName(std::string_view("YMeasure"), 1000);
    settings.SetValueByName(std::string_view("YMinLimit"), -100'000);
    settings.SetValueByName(std::string_view("YMaxLimit"), 400'000);
    settings.SetValueByName(std::string_view("ZPulse"), 0);
    // The quantum is Measure over Pulse, 1000 / 200 = 5. A pulse of 0 gives a quantum of 0.
    EXPECT_EQ(AxisQuantum(settings, 1), 5);
    EXPECT_EQ(AxisQuantum(settings, 2), 0) << "no pulse";
    // Disconnected the record's board limits never count.
    TMachineStatus status;
    EXPECT_DOUBLE_EQ(AxisTravelLimit(settings, status, 1, false), -100'005);
    EXPECT_DOUBLE_EQ(AxisTravelLimit(settings, status, 1, true), 400'005);
}

TEST(MachiningInfoRules, TCPExtentsHighlightWhereTheCompilerReportedATrespass) {
    TMachiningInfoInputs in = Machine(inmdTCP);
    in.AxisEnabled[1] = false;
    // In TCP only the reported trespass line decides, so -500 lights nothing by itself.
    in.Info.MinTCPPositionFast.Data = {-500, -500, -500}; // values never decide in TCP
    in.Info.LineMinTrespassedFast.Data[0] = 12;
    in.Info.LineMaxTrespassedFeed.Data[2] = 40;
    in.Info.LineMaxTrespassedFeed.Data[1] = 41; // Y is disabled
    // A line of -1 is not a trespass, so X's feed minimum stays unlit.
    in.Info.LineMinTrespassedFeed.Data[0] = -1;
    const TMachiningInfoDisplay d = EvaluateMachiningInfo(in);
    EXPECT_TRUE(d.TCPFast[0][0].Highlighted);
    EXPECT_EQ(d.TCPFast[0][0].Tag, 12);
    EXPECT_FALSE(d.TCPFast[1][0].Highlighted);
    EXPECT_TRUE(d.TCPFeed[2][1].Highlighted);
    EXPECT_EQ(d.TCPFeed[2][1].Tag, 40);
    EXPECT_FALSE(d.TCPFeed[1][1].Highlighted);
    // Disabled Y is neither lit nor tagged, although its line was 41.
    EXPECT_EQ(d.TCPFeed[1][1].Tag, 0);
    EXPECT_FALSE(d.TCPFeed[0][0].Highlighted);
    EXPECT_EQ(d.TCPFast[0][0].Value, -500);
}

// ---- the frame ----

class MachiningInfoFrameTest : public testing::Test {
protected:
    void SetUp() override {
        Inputs = Machine(inmdTCP);
        Inputs.Info.MaxJointsPositionFast.Data[0] = 612.5;
        Inputs.Info.LineMaxTrespassedFast.Data[0] = 120;
        Inputs.Info.PathDistanceFast = 25.4;
        Inputs.Info.WorkEstimatedTime = 3'723'000;
        // The callback returns the fixture's current inputs, so a change to Inputs reaches the
        // frame on its next update.
        Frame.OnReadInputs = [this] { return Inputs; };
        Frame.OnActiveEditor = [this]() -> IGCodeEditor* { return &Editor; };
        Frame.show();
        Frame.UpdateObjects();
    }
    TMachiningInfoInputs Inputs;
    TTestEditor Editor;
    // Control is declared before Frame, so it already exists when Frame is built with a reference
    // to it.
    TFakeMachineControl Control;
    TMachiningInfoFrame Frame{nullptr, Control};
};

TEST_F(MachiningInfoFrameTest, ATapOnAHighlightedMaxMovesTheEditorToItsLine) {
    Frame.JointsFastInfoAction()->trigger();
    ASSERT_EQ(Frame.InfoMode(), inmdJointsFast);
    QLabel* maxX = Frame.JointsLabel(0, TMachiningInfoFrame::colMax);
    // Extents show with three decimals and the mm unit.
    EXPECT_EQ(maxX->text(), "612.500 mm");
    // The trespassed maximum is drawn in the highlight role's colour.
    EXPECT_EQ(maxX->palette().color(QPalette::WindowText), ColorToQColor(CNCInfoRoleColor(cicrHighlight)));
    EXPECT_EQ(Frame.TagOf(maxX), 120);

    Editor.SetCaretY(3);
    QTest::mouseClick(maxX, Qt::LeftButton);
    EXPECT_EQ(Editor.GetCaretY(), 120);

    // A value in the normal colour carries no line; a tap leaves the editor alone.
    Editor.SetCaretY(3);
    QLabel* minX = Frame.JointsLabel(0, TMachiningInfoFrame::colMin);
    EXPECT_EQ(Frame.TagOf(minX), 0);
    QTest::mouseClick(minX, Qt::LeftButton);
    EXPECT_EQ(Editor.GetCaretY(), 3);

    // A disabled editor is not moved.
    Editor.SetEnabled(false);
    QTest::mouseClick(maxX, Qt::LeftButton);
    EXPECT_EQ(Editor.GetCaretY(), 3);
}

TEST_F(MachiningInfoFrameTest, ModesSwitchPanelsAndKeepExactlyOneButtonDown) {
    EXPECT_TRUE(Frame.TCPInfoPanel()->isVisibleTo(&Frame));
    EXPECT_FALSE(Frame.JointsInfoPanel()->isVisibleTo(&Frame));
    // Distances use three decimals: 25.4 shows as 25.400 mm.
    EXPECT_EQ(Frame.InfoToolPathInFast()->text(), "25.400 mm");
    EXPECT_EQ(Frame.InfoWorkEstimatedTime()->text(), "01:02:03");

    // Pressing the current mode changes nothing but keeps its button down.
    Frame.TCPInfoAction()->trigger();
    EXPECT_EQ(Frame.InfoMode(), inmdTCP);
    EXPECT_TRUE(Frame.TCPInfoAction()->isChecked());

    Frame.JointsFeedInfoAction()->trigger();
    EXPECT_EQ(Frame.InfoMode(), inmdJointsFeed);
    EXPECT_FALSE(Frame.TCPInfoPanel()->isVisibleTo(&Frame));
    EXPECT_TRUE(Frame.JointsInfoPanel()->isVisibleTo(&Frame));
    EXPECT_EQ(Frame.JointsExtentsLabel()->text(), "JOINTS EXTENTS IN FEED");
    EXPECT_FALSE(Frame.TCPInfoAction()->isChecked());
    EXPECT_FALSE(Frame.JointsFastInfoAction()->isChecked());
    EXPECT_TRUE(Frame.JointsFeedInfoAction()->isChecked());
    // In feed the rapid trespass of X is not shown.
    EXPECT_EQ(Frame.TagOf(Frame.JointsLabel(0, TMachiningInfoFrame::colMax)), 0);
}
