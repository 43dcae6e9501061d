// The read-out's rules without widgets: which rows show, how they stack, their colour
// state, the two column titles, the work-origin button, the ghost digits and the info
// block's tool line, feed and speed.

#include "osDROFrame.h"
#include "osDROInfoFrame.h"
#include "osKavroDataMonitor.h"
#include "osUIStyleManager.h"

#include <gtest/gtest.h>

namespace {

using TTypes = std::array<int32_t, DROAxisCount>;

// Turns a six-character string for X to C into row flags; any character other than '1' means
// hidden.
TDROAxisFlags Flags(const char* Shown) {
    TDROAxisFlags flags{};
    for (int i = 0; i < DROAxisCount; ++i)
        flags[size_t(i)] = Shown[i] == '1';
    return flags;
}

// Every state the loops below go through, so each rule is checked against each state.
const TStateMachine kAllStates[] = {smDisconnected, smSimulator,     smInit,   smInitFieldBus, smAlarm,
                                    smIdle,         smHoming,        smJog,    smRun,          smPause,
                                    smLimit,        smMeasureTool,   smScan3D, smSafetyIdle,   smChangeTool,
                                    smSafety,       smWaitMainPower, smRetract};

} // namespace

TEST(DRORows, PresentByAxisTypeAndViewMode) {
    struct TCase {
        TTypes Types;
        TDROViewMode Mode;
        const char* Shown; // X Y Z A B C
    };
    // clang-format off
    const TCase cases[] = {
        {{0, 0, 0, 0, 0, 0}, drovm_AllAxes,        "000000"},
        {{1, 1, 1, 0, 0, 0}, drovm_AllAxes,        "111000"},
        {{1, 0, 1, 0, 0, 0}, drovm_AllAxes,        "101000"},
        // A gantry axis has no row of its own; rotary types do.
        {{1, 1, 1, 5, 0, 0}, drovm_AllAxes,        "111000"},
        {{1, 1, 1, 6, 6, 5}, drovm_AllAxes,        "111000"},
        {{1, 1, 1, 2, 3, 4}, drovm_AllAxes,        "111111"},
        {{1, 1, 1, 1, 0, 2}, drovm_AllAxes,        "111101"},
        // Only the linear rows, whatever the rotary ones are.
        {{1, 1, 1, 2, 3, 4}, drovm_OnlyLinearAxes, "111000"},
        {{0, 1, 0, 2, 0, 0}, drovm_OnlyLinearAxes, "010000"},
        // X, Y and Z show for any type but 0, gantry included.
        {{5, 6, 2, 0, 0, 0}, drovm_AllAxes,        "111000"},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Shown);
        // X, Y and Z keep a row for any non-zero type; A, B and C keep one only for the types 1 to
        // 4 tested here. Types 5 and 6 give no rotary row, and OnlyLinearAxes drops A to C
        // whatever their type.
        EXPECT_EQ(DROPresentRows(c.Types, c.Mode), Flags(c.Shown));
    }
}

TEST(DROLayout, StacksFromTheTitlesWithOverlappingBorders) {
    // Nothing shown: the titles alone.
    TDROLayout none = DROLayout(Flags("000000"), 60, false, 52);
    // With the titles alone the client height is 44, and every top is -1, which marks an item as
    // not placed.
    EXPECT_EQ(none.ClientHeight, 44);
    EXPECT_EQ(none.InfoTop, -1);
    for (int top : none.RowTop)
        EXPECT_EQ(top, -1);

    // The info block alone starts where the first row would.
    TDROLayout info = DROLayout(Flags("000000"), 60, true, 52);
    // The titles take 36 pixels, so the first placed item starts at 36; the height adds the
    // 52-pixel block and a 6-pixel bottom margin.
    EXPECT_EQ(info.InfoTop, 36);
    EXPECT_EQ(info.ClientHeight, 36 + 52 + 6);

    // X, Z and B: each one 2 pixels over the bottom of the one before.
    TDROLayout some = DROLayout(Flags("101010"), 60, true, 52);
    // Rows are 60 high and overlap by 2: X sits at 36, Z at 36 + 58 = 94 and B at 94 + 58 = 152,
    // with the info block at 152 + 58 = 210. Hidden Y keeps -1.
    EXPECT_EQ(some.RowTop[0], 36);
    EXPECT_EQ(some.RowTop[1], -1);
    EXPECT_EQ(some.RowTop[2], 94);
    EXPECT_EQ(some.RowTop[4], 152);
    EXPECT_EQ(some.InfoTop, 210);
    EXPECT_EQ(some.ClientHeight, 210 + 52 + 6);

    TDROLayout rows = DROLayout(Flags("111000"), 60, false, 52);
    // Three rows without the block: 36 + 180 - 4 of overlap + 6 of margin = 218.
    EXPECT_EQ(rows.ClientHeight, 36 + 3 * 60 - 2 * 2 + 6);
}

TEST(DROCoordinates, SystemFollowsTheDesktop) {
    // drocm_System takes whatever the desktop uses, while drocm_Program and drocm_Machine force
    // their own coordinates.
    EXPECT_EQ(DROResolveCoordinates(drocm_System, comdMachine), comdMachine);
    EXPECT_EQ(DROResolveCoordinates(drocm_System, comdProgram), comdProgram);
    EXPECT_EQ(DROResolveCoordinates(drocm_Program, comdMachine), comdProgram);
    EXPECT_EQ(DROResolveCoordinates(drocm_Machine, comdProgram), comdMachine);
}

TEST(DRORowState, ByStateAndHomingBit) {
    for (TStateMachine s : kAllStates) {
        SCOPED_TRACE(int(s));
        for (int axis = 0; axis < DROAxisCount; ++axis) {
            // First this axis is the only one homed, then every axis but this one is homed, so
            // only the row's own bit decides between done and to-do.
            const TAxisValuesState done = DRORowState(s, 1 << axis, axis);
            const TAxisValuesState todo = DRORowState(s, 0x3F & ~(1 << axis), axis);
            // The disconnected and simulator states ignore the homing bits entirely.
            if (s == smDisconnected) {
                EXPECT_EQ(done, avst_Disabled);
                EXPECT_EQ(todo, avst_Disabled);
            } else if (s == smSimulator) {
                EXPECT_EQ(done, avst_Simulator);
                EXPECT_EQ(todo, avst_Simulator);
            } else {
                EXPECT_EQ(done, avst_HomingDone);
                EXPECT_EQ(todo, avst_HomingToDo);
            }
        }
    }
}

TEST(DRORowState, AFailedReadDisablesEveryRow) {
    TDROInputs in;
    in.State = smIdle;
    in.HomingDone = 0x3F;
    in.AxisTypes = {1, 1, 1, 2, 0, 0};
    // A failed read disables every row, even though the state is idle and all six axes are homed.
    in.StateRead = false;
    const TDRODisplay shown = DRODisplay(in, drocm_Program, drovm_AllAxes);
    for (TAxisValuesState s : shown.RowState)
        EXPECT_EQ(s, avst_Disabled);
}

TEST(DROValueColor, OnlyThePositionOfAnAxisToHomeTakesTheHomingColour) {
    TUIStyleManager style{QString(), QString()};
    style.AxisFontDisabledColor = 0x000001;
    style.AxisFontSimulatorColor = 0x000002;
    style.AxisFontHomingDoneColor = 0x000003;
    style.AxisFontHomingToDoColor = 0x000004;
    struct TCase {
        TAxisValuesState State;
        TColor Position;
        TColor Others;
    };
    const TCase cases[] = {
        {avst_Disabled, 1, 1}, {avst_Simulator, 2, 2}, {avst_HomingDone, 3, 3}, {avst_HomingToDo, 4, 3}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.State));
        EXPECT_EQ(DROValueColor(style, c.State, true), c.Position);
        EXPECT_EQ(DROValueColor(style, c.State, false), c.Others);
    }
}

TEST(DROTitles, PositionNamesTheCoordinates) {
    // Programme coordinates add "[ WCS.TCP ]" to the title and machine coordinates add "[ MCS.TCP
    // ]".
    EXPECT_EQ(DROPositionTitle(QStringLiteral("POSITION"), comdProgram),
              QStringLiteral("POSITION [ WCS.TCP ]"));
    EXPECT_EQ(DROPositionTitle(QStringLiteral("POSITION"), comdMachine),
              QStringLiteral("POSITION [ MCS.TCP ]"));
}

TEST(DROTitles, WorkOriginBySource) {
    const QString origin = QStringLiteral("WORK ORIGIN");
    // Parameter 5220 says G56 (truncated), the board says G59.1.
    const double parameter = 3.7;
    const int board = 7;
    for (TStateMachine s : kAllStates) {
        SCOPED_TRACE(int(s));
        // While disconnected the parameter is truncated, so 3.7 gives 3, which is G56. The states
        // in the switch's second group show the bare title, and every other state uses the board's
        // 7, which is G59.1.
        const QString title = DROOriginTitle(origin, s, parameter, board);
        switch (s) {
        case smDisconnected:
            EXPECT_EQ(title, QStringLiteral("WORK ORIGIN - G56"));
            break;
        case smInit:
        case smInitFieldBus:
        case smAlarm:
        case smHoming:
        case smMeasureTool:
        case smWaitMainPower:
            EXPECT_EQ(title, origin);
            break;
        default:
            EXPECT_EQ(title, QStringLiteral("WORK ORIGIN - G59.1"));
        }
    }
    // Board numbers run from 1 for G54 up to 9 for G59.3.
    EXPECT_EQ(DROOriginTitle(origin, smIdle, 0, 9), QStringLiteral("WORK ORIGIN - G59.3"));
    EXPECT_EQ(DROOriginTitle(origin, smIdle, 0, 1), QStringLiteral("WORK ORIGIN - G54"));
}

TEST(DROWorkOriginButton, EnabledOnlyWhenIdleLimitOrSafety) {
    for (TStateMachine s : kAllStates) {
        SCOPED_TRACE(int(s));
        // The button is enabled in exactly these four states.
        const bool expected = s == smIdle || s == smLimit || s == smSafetyIdle || s == smSafety;
        EXPECT_EQ(DROWorkOriginButtonEnabled(s), expected);
    }
    // Axis numbers 1 to 6 give the icons x to c, while 0 and 7 fall back to the plain icon.
    EXPECT_EQ(DROWorkOriginIcon(1), QStringLiteral("work-part-zero-x"));
    EXPECT_EQ(DROWorkOriginIcon(4), QStringLiteral("work-part-zero-a"));
    EXPECT_EQ(DROWorkOriginIcon(6), QStringLiteral("work-part-zero-c"));
    EXPECT_EQ(DROWorkOriginIcon(0), QStringLiteral("work-part-zero"));
    EXPECT_EQ(DROWorkOriginIcon(7), QStringLiteral("work-part-zero"));
}

TEST(DROGhost, ZerosFillTheUnusedPlaces) {
    struct TCase {
        const char* Value;
        int Digits;
        const char* Ghost;
    };
    // clang-format off
    const TCase cases[] = {
        {"2.000",          12, "0000000     "},
        {"",               12, "000000000000"},
        {"12345678.901",   12, "            "},
        {"1234567890.123", 12, "              "},
        {"100",            4,  "0   "},
        {"  2.000 ",       8,  "000     "},
        // Never zeros before a sign: "00-2.000" would read as the value.
        {"-2.000",         8,  "        "},
        {"-12.5",          12, "            "},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value);
        // Zeros fill the places the trimmed value leaves free, with blanks under the value.
        // "2.000" in 12 places gives 7 zeros and 5 blanks, and "  2.000 " trims to 5 characters,
        // giving 3 zeros in 8. A value as long as the width or longer gives blanks of its own
        // length, and a negative value makes the whole width blank.
        EXPECT_EQ(DROGhostText(QString::fromLatin1(c.Value), c.Digits), QString::fromLatin1(c.Ghost));
    }
}

// ---- the info block --------------------------------------------------------------------

TEST(DROCustomizedValue, FactorOffsetAndDecimals) {
    struct TCase {
        double Raw;
        double Factor;
        double Offset;
        int Decimals;
        const char* Text;
    };
    // clang-format off
    const TCase cases[] = {
        {12345, 1,   0,   2,  "123.45"},
        {12345, 1,   0,   0,  "12345"},
        // Negative decimals count as none: the integer part.
        {12345, 1,   0,   -3, "12345"},
        {1234,  0.5, 0.9, -3, "617"},
        {100,   2,   5,   1,  "20.5"},
        {10,    1,   0,   3,  "0.010"},
        // The integer part goes toward zero.
        {-7,    1,   0.5, 0,  "-6"},
        {-12345, 1,  0,   2,  "-123.45"},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Raw times factor plus offset is taken toward zero and shown with the given decimals. So
        // 100 * 2 + 5 = 205 gives 20.5 with one decimal, 1234 * 0.5 + 0.9 = 617.9 gives 617, and
        // -7 + 0.5 = -6.5 gives -6.
        EXPECT_EQ(DROCustomizedValueText(c.Raw, c.Factor, c.Offset, c.Decimals), QString::fromLatin1(c.Text));
    }
}

TEST(DROToolLine, SourceByState) {
    for (TStateMachine s : kAllStates) {
        SCOPED_TRACE(int(s));
        // Disconnected reads the parameters, the six states listed next show no tool line, and
        // every other state reads the monitor.
        TDROToolLineSource expected = drotls_Monitor;
        if (s == smDisconnected)
            expected = drotls_Parameters;
        else if (s == smInit || s == smInitFieldBus || s == smHoming || s == smMeasureTool ||
                 s == smChangeTool || s == smWaitMainPower)
            expected = drotls_None;
        EXPECT_EQ(DROToolLineSource(s), expected);
    }
}

TEST(DROToolLine, DisconnectedWithG49ShowsNoOffsets) {
    TDROInfoInputs in;
    in.State = smDisconnected;
    // The tool 7.9 shows as T7; with length compensation 49 every offset shows 0, whatever the
    // parameters hold.
    in.ParamTool = 7.9;
    in.ParamSlot = 3;
    in.ParamLengthCompensation = 49;
    in.ParamOffsetX = 1.5;
    in.ParamOffsetY = -2;
    in.ParamOffsetZ = 30.25;
    // The board's values are not read while disconnected.
    in.ToolIDInUse = 99;
    in.ToolOffsetZ = 5000;
    TDROInfoDisplay shown = DROInfoDisplay(in);
    EXPECT_FALSE(shown.ToolLineEmpty);
    // Colours are stored blue-green-red, so 0x0000FF comes out as #FF0000.
    EXPECT_EQ(DROToolLineText(shown.ToolLine, 0x0000FF, in.Units),
              QStringLiteral("<FONT color=\"#FF0000\">T7 - X:0 Y:0 Z:0</FONT>"));

    // With slot numbering on, the slot follows the tool.
    in.ToolChangeType = 1;
    in.EnableSlotID = 1;
    shown = DROInfoDisplay(in);
    EXPECT_EQ(DROToolLineText(shown.ToolLine, 0x0000FF, in.Units),
              QStringLiteral("<FONT color=\"#FF0000\">T7 Slot:3 - X:0 Y:0 Z:0</FONT>"));

    // Without G49 the offsets of parameters 5401 to 5403 show.
    in.ParamLengthCompensation = 43;
    shown = DROInfoDisplay(in);
    EXPECT_EQ(
        DROToolLineText(shown.ToolLine, 0x0000FF, in.Units),
        QStringLiteral("<FONT color=\"#FF0000\">T7 Slot:3 - <B>X:1.5</B> <B>Y:-2</B> <B>Z:30.25</B></FONT>"));
}

TEST(DROToolLine, MonitorOffsetsInBoldInTheUnits) {
    TDROInfoInputs in;
    in.State = smIdle;
    in.ToolIDInUse = 4;
    in.SlotIDInUse = 2;
    in.ToolOffsetX = 12500; // micrometres
    in.ToolOffsetZ = 25400;
    const TDROInfoDisplay shown = DROInfoDisplay(in);
    // Offsets are in micrometres: 12500 is 12.5 mm or 12500 / 25400 = 0.4921 in, and 25400 is
    // exactly 1 in. Non-zero offsets are bold and zero ones plain.
    EXPECT_EQ(DROToolLineText(shown.ToolLine, 0xFFFFFF, unmdMM),
              QStringLiteral("<FONT color=\"#FFFFFF\">T4 - <B>X:12.5</B> Y:0 <B>Z:25.4</B></FONT>"));
    EXPECT_EQ(DROToolLineText(shown.ToolLine, 0xFFFFFF, unmdINCH),
              QStringLiteral("<FONT color=\"#FFFFFF\">T4 - <B>X:0.4921</B> Y:0 <B>Z:1</B></FONT>"));
}

TEST(DROToolLine, EmptyWhileHomingButFeedAndSpeedStillShow) {
    TDROInfoInputs in;
    in.State = smHoming;
    in.ToolIDInUse = 4;
    in.FeedReference = 1500;
    in.SpeedActual = 12000;
    const TDROInfoDisplay shown = DROInfoDisplay(in);
    // Homing empties only the tool line; the feed, the speed and the normal role stay.
    EXPECT_TRUE(shown.ToolLineEmpty);
    EXPECT_EQ(shown.ReferenceFeed, QStringLiteral("1500"));
    EXPECT_EQ(shown.ActualSpeed, QStringLiteral("12000"));
    EXPECT_EQ(shown.Role, drotr_Normal);
}

TEST(DROInfoValues, CustomisationNeedsBothFlags) {
    TDROInfoInputs in;
    in.State = smRun;
    in.FeedReference = 12345;
    in.SpeedActual = 12345;
    struct TCase {
        bool Visible;
        bool Customized;
        const char* Feed;
    };
    const TCase cases[] = {
        {false, false, "12345"}, {false, true, "12345"}, {true, false, "12345"}, {true, true, "123.45"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Feed);
        in.ReferenceFeed = {c.Visible, c.Customized, 1, 0, 2};
        in.ActualSpeed = {c.Visible, c.Customized, 1, 0, 2};
        const TDROInfoDisplay shown = DROInfoDisplay(in);
        EXPECT_EQ(shown.ReferenceFeed, QString::fromLatin1(c.Feed));
        EXPECT_EQ(shown.ActualSpeed, QString::fromLatin1(c.Feed));
    }
    // The standard feed text in inches; the speed is never converted.
    in.ReferenceFeed = {};
    in.ActualSpeed = {};
    // 254 mm/min is 10 in/min, shown with one decimal, while the speed's 12345 stays as given.
    in.Units = unmdINCH;
    in.FeedReference = 254;
    const TDROInfoDisplay inch = DROInfoDisplay(in);
    EXPECT_EQ(inch.ReferenceFeed, QStringLiteral("10.0"));
    EXPECT_EQ(inch.ActualSpeed, QStringLiteral("12345"));
}

TEST(DROInfoValues, TextRoleByState) {
    for (TStateMachine s : kAllStates) {
        SCOPED_TRACE(int(s));
        TDROInfoInputs in;
        in.State = s;
        const TDROTextRole role = DROInfoDisplay(in).Role;
        // Only the disconnected and simulator states change the role.
        EXPECT_EQ(role, s == smDisconnected ? drotr_Disabled
                        : s == smSimulator  ? drotr_Simulator
                                            : drotr_Normal);
    }
}
