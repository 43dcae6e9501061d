// The machine information panel: state and spindle texts, the value rules by state, the
// modal G-code lines, the group layout, and the frame applying them.

#include "ZcFakeMachineControl.h"

#include "osBlinkText.h"
#include "osCNCInfoFrame.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// $BBGGRR: red and grey, written "#ff0000" and "#808080" in the HTML.
constexpr TColor Red = 0x0000FF;
constexpr TColor Grey = 0x808080;
// Hl opens the red highlight that the modal lines put around tolerance and acceleration values.
// Sep is the grey bar between two codes, and each code after it brings its own leading space.
const QString Hl = QStringLiteral("<FONT color=\"#ff0000\">");
const QString Sep = QStringLiteral(" <FONT color=\"#808080\">|</FONT>");

// Builds one reading in the given state, with fixed raw values and both colours, so every rule
// test starts from the same numbers. Parameters not in the map read as NaN.
TCNCInfoInputs Inputs(int State, std::map<int, double> Parameters = {}) {
    TCNCInfoInputs in;
    in.State = State;
    in.HighlightColor = Red;
    in.SeparatorColor = Grey;
    // The tests read these by value index: 1270 is the programmed feed and 1000 the target feed.
    // 12000.7 is the programmed speed, shown as "12000". 123 and 456 are spindle load and torque
    // in tenths, shown as "12.3" and "45.6".
    in.Raw = {1270, 1000, 900, 12000.7, 11000, 10999, 123, 456};
    // The map is captured by copy, so the reader outlives the argument. A later edit to the
    // caller's map never reaches it; the frame tests instead call Inputs again on every read.
    in.Parameter = [Parameters](int Index) {
        const auto it = Parameters.find(Index);
        return it == Parameters.end() ? NaN : it->second;
    };
    return in;
}

} // namespace

// Every state from smDisconnected to smRetract has its own text. One past smRetract, 200 and -1
// all give an empty text rather than a neighbouring one.
TEST(CNCInfoRules, StateTextsFollowTheMachineStateAndNothingPastTheLast) {
    // clang-format off
    const struct { int State; const char* Text; } cases[] = {
        {smDisconnected, "DISCONNECTED"}, {smSimulator, "SIMULATOR"}, {smInit, "INIT"},
        {smInitFieldBus, "INIT FIELD BUS"}, {smAlarm, "ALARM"}, {smIdle, "IDLE"},
        {smHoming, "HOMING"}, {smJog, "JOG"}, {smRun, "RUN"}, {smPause, "PAUSE"},
        {smLimit, "LIMIT"}, {smMeasureTool, "MEASURE TOOL"}, {smScan3D, "SCANNING"},
        {smSafetyIdle, "SAFETY JOG"}, {smChangeTool, "CHANGE TOOL"}, {smSafety, "SAFETY"},
        {smWaitMainPower, "WAIT MAIN POWER"}, {smRetract, "RETRACT"},
        {smRetract + 1, ""}, {200, ""}, {-1, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.State);
        const TCNCInfoDisplay d = EvaluateCNCInfo(Inputs(c.State));
        EXPECT_EQ(d.StateText, QString::fromLatin1(c.Text));
        // Only the disconnected state greys the state text; the simulator and alarm states keep it
        // enabled.
        EXPECT_EQ(d.StateEnabled, c.State != smDisconnected);
    }
}

// A failed read overrides the state it came with (RUN here). The result is the disconnected
// display, with every value disabled and its raw value 0.
TEST(CNCInfoRules, AFailedReadShowsTheDisconnectedDisplay) {
    TCNCInfoInputs in = Inputs(smRun);
    in.ReadFailed = true;
    const TCNCInfoDisplay d = EvaluateCNCInfo(in);
    EXPECT_EQ(d.StateText, "DISCONNECTED");
    EXPECT_FALSE(d.StateEnabled);
    for (const TCNCInfoValueDisplay& v : d.Values) {
        EXPECT_FALSE(v.Enabled);
        EXPECT_EQ(v.Raw, 0);
    }
    // The modal group still shows, because the disconnected state is one of those in which the
    // modal lines are shown, as the visibility test below lists.
    EXPECT_TRUE(d.ModalVisible);
}

TEST(CNCInfoRules, ValuesByStateAndTheirTexts) {
    const TCNCInfoDisplay run = EvaluateCNCInfo(Inputs(smRun));
    for (const TCNCInfoValueDisplay& v : run.Values)
        EXPECT_TRUE(v.Enabled);
    // FeedText marks a feed left to the unit formatting. The frame test shows this 1270 with
    // "mm/min" beside it.
    EXPECT_TRUE(run.Values[civProgrammedFeed].FeedText);
    EXPECT_EQ(run.Values[civProgrammedFeed].Raw, 1270);
    // 12000.7 shows as "12000": the speed keeps whole units only, without rounding up.
    EXPECT_EQ(run.Values[civProgrammedSpeed].Text, "12000");
    // Load and torque arrive as tenths, so raw 123 gives "12.3".
    EXPECT_EQ(run.Values[civSpindleLoad].Text, "12.3");
    EXPECT_EQ(run.Values[civSpindleTorque].Text, "45.6");

    // The simulator shows its feeds; the spindle values are disabled zeros.
    const TCNCInfoDisplay sim = EvaluateCNCInfo(Inputs(smSimulator));
    for (int i = 0; i < civCount; ++i) {
        SCOPED_TRACE(i);
        // Exactly the first CNCInfoFeedCount indices are enabled, so in the index order the feeds
        // come before the spindle values.
        EXPECT_EQ(sim.Values[i].Enabled, i < CNCInfoFeedCount);
    }
    EXPECT_EQ(sim.Values[civTargetFeed].Raw, 1000);
    // Disabled values keep their format: a zero speed has no decimals, a zero load has one.
    EXPECT_EQ(sim.Values[civActualSpeed].Text, "0");
    EXPECT_EQ(sim.Values[civSpindleLoad].Text, "0.0");

    // When disconnected, even the feeds are disabled and their raw value is zeroed, not only
    // greyed.
    const TCNCInfoDisplay off = EvaluateCNCInfo(Inputs(smDisconnected));
    EXPECT_FALSE(off.Values[civProgrammedFeed].Enabled);
    EXPECT_EQ(off.Values[civProgrammedFeed].Raw, 0);
    EXPECT_EQ(off.Values[civProgrammedSpeed].Text, "0");
}

// The cases fit (Raw * Factor + Offset) / 10^Decimals shown with Decimals places. For example, 10
// * 2.5 + 1 = 26 gives "2.6", and 12345 with 2 places gives "123.45".
TEST(CNCInfoRules, CustomizedValuesFollowTheOperatorsRuleAndHiddenOnesAreLeftAlone) {
    // clang-format off
    const struct { double Raw; double Factor; double Offset; int Decimals; const char* Text; } cases[] = {
        {12345, 1,   0,  2, "123.45"},
        {12345, 1,   0, -3, "12345"},    // a negative count of decimals counts as none
        {12345, 1,   0,  0, "12345"},
        {10,    2.5, 1,  1, "2.6"},
        {-7,    1,   0,  0, "-7"},
        {127,   1,   0,  1, "12.7"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // The option is built as two true flags followed by factor, offset and decimal count.
        EXPECT_EQ(CustomizedValueText(c.Raw, {true, true, c.Factor, c.Offset, c.Decimals}), c.Text);
    }
    TCNCInfoInputs in = Inputs(smIdle);
    // A customized feed leaves the unit formatting: raw 1270 with one decimal gives "127.0", and
    // FeedText turns false.
    in.Options[civProgrammedFeed] = {true, true, 1, 0, 1};
    // A hidden value gets no text at all, not even a zero.
    in.Options[civTargetFeed].Visible = false;
    const TCNCInfoDisplay d = EvaluateCNCInfo(in);
    EXPECT_FALSE(d.Values[civProgrammedFeed].FeedText);
    EXPECT_EQ(d.Values[civProgrammedFeed].Text, "127.0");
    EXPECT_FALSE(d.Values[civTargetFeed].Visible);
    EXPECT_TRUE(d.Values[civTargetFeed].Text.isEmpty());
}

// While waiting, a turning spindle (CW or CCW) waits on its at-speed input if one is numbered, and
// otherwise on the settle time. A stopped spindle waits on its zero-speed input if numbered, and
// otherwise on the settle time.
TEST(CNCInfoRules, SpindleTexts) {
    // Waiting texts are red, bold and wrapped in BLINK tags; the frame test below shows these tags
    // toggled away on the label.
    const QString blinking = QStringLiteral("<FONT color=\"#ff0000\"><B><BLINK>%1</BLINK></B></FONT>");
    // clang-format off
    const struct {
        // AtSpeed and Zero are input numbers, with 0 taken as none. Enabled is expected of both
        // the spindle text and the times.
        int State; bool Connected; bool Waiting; bool CW; bool CCW; int AtSpeed; int Zero;
        QString Text; bool Enabled;
    } cases[] = {
        {smDisconnected, true,  false, true,  false, 0, 0, "OFF", false},
        {smSimulator,    false, false, true,  false, 0, 0, "OFF", false},
        {smSimulator,    true,  false, true,  false, 0, 0, "CW",  true},
        {smIdle,         false, false, false, false, 0, 0, "OFF", true},
        {smRun,          false, false, true,  false, 0, 0, "CW",  true},
        {smRun,          false, false, false, true,  0, 0, "CCW", true},
        {smRun,          false, false, true,  true,  0, 0, "CCW", true},
        {smRun,          false, true,  true,  false, 3, 0, blinking.arg("WAIT AT SPEED INPUT"), true},
        {smRun,          false, true,  false, true,  0, 4, blinking.arg("WAIT SEATTLE TIME"),   true},
        {smRun,          false, true,  false, false, 3, 4, blinking.arg("WAIT ZERO INPUT"),     true},
        {smRun,          false, true,  false, false, 3, 0, blinking.arg("WAIT SEATTLE TIME"),   true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString() + " in state " + std::to_string(c.State));
        // Disconnected shows OFF even with the board connected. The simulator needs the board
        // before it shows a direction. With both directions set, CCW wins. Idle without a
        // direction is OFF but still enabled.
        TCNCInfoInputs in = Inputs(c.State);
        in.BoardConnected = c.Connected;
        in.WaitingForSpindle = c.Waiting;
        in.SpindleCW = c.CW;
        in.SpindleCCW = c.CCW;
        in.AtSpeedInputNum = c.AtSpeed;
        in.ZeroSpeedInputNum = c.Zero;
        const TCNCInfoDisplay d = EvaluateCNCInfo(in);
        // Every spindle text, blinking ones included, sits in a right-aligned paragraph.
        EXPECT_EQ(d.SpindleStateText, "<P align=\"right\">" + c.Text + "</P>");
        EXPECT_EQ(d.SpindleStateEnabled, c.Enabled);
        // The times are enabled exactly when the spindle text is.
        EXPECT_EQ(d.TimesEnabled, c.Enabled);
    }
}

// Times are milliseconds: 3,723,999 ms is 3723 s, or 1 h 2 min 3 s, with the 999 ms dropped. 100
// hours stay 100 and do not wrap at 24.
TEST(CNCInfoRules, TimesAreHoursMinutesSecondsWithoutWrappingTheHours) {
    EXPECT_EQ(CNCInfoTimeText(0), "00:00:00");
    EXPECT_EQ(CNCInfoTimeText(3'723'999), "01:02:03");
    EXPECT_EQ(CNCInfoTimeText(100LL * 3600 * 1000 + 59'000), "100:00:59");
}

// Whole codes are padded to two digits (0 gives "G00") but never shortened (540 gives "G540"). A
// code with a fraction shows one decimal and no padding, so 5.1 stays "G5.1".
TEST(CNCInfoRules, ModalCodesAreTwoDigitsOrOneDecimal) {
    // clang-format off
    const struct { double Code; const char* Text; } cases[] = {
        {0, "G00"}, {1, "G01"}, {17, "G17"}, {90, "G90"}, {540, "G540"},
        {59.1, "G59.1"}, {41.1, "G41.1"}, {61.1, "G61.1"}, {5.1, "G5.1"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(CNCInfoModalCode(c.Code), c.Text) << c.Code;
}

TEST(CNCInfoRules, ModalLinesFromTheInterpretersParameters) {
    std::map<int, double> p = {{5112, 59.1},    {5101, 1},    {5102, 17},     {5106, 21}, {5107, 41.1},
                               {5108, 49},      {5103, 90},   {5104, 91.1},   {5117, 16}, {5111, 50},
                               {5116, 69},      {5105, 94},   {5110, 98},     {5113, 64}, {5140, 0.01},
                               {5141, 0.005},   {5128, 2500}, {5129, 1250.5}, {5127, 80}, {5130, 1270},
                               {5131, 12000.25}};
    TCNCInfoInputs in = Inputs(smIdle, p);
    auto lines = CNCInfoModalLines(in);
    EXPECT_EQ(lines[0], "G59.1" + Sep + " G01" + Sep + " G17" + Sep + " G21" + Sep + " G41.1" + Sep + " G49" +
                            Sep + " G90" + Sep + " G91.1");
    EXPECT_EQ(lines[1], "G16" + Sep + " G50" + Sep + " G69" + Sep + " G94" + Sep + " G98");
    // Only the values sit inside the red highlight; the G64 and G104 codes stay outside it.
    EXPECT_EQ(lines[2],
              "G64 " + Hl + "P0.01 Q0.005</FONT>" + Sep + " G104 " + Hl + "A2500 D1250.5 J80</FONT>");
    EXPECT_EQ(lines[3], "F1270" + Sep + " S12000.25");

    // Inches convert the feed, never the spindle speed.
    in.Units = unmdINCH;
    // 1270 divided by 25.4 gives F50, while S keeps 12000.25.
    EXPECT_EQ(CNCInfoModalLines(in)[3], "F50" + Sep + " S12000.25");

    // The other path modes carry no tolerances; unknown accelerations read 0.
    // clang-format off
    const struct { double Mode; QString Line; } modes[] = {
        {61,   "G61"   + Sep + " G104 " + Hl + "A0 D0 J0</FONT>"},
        {61.1, "G61.1" + Sep + " G104 " + Hl + "A0 D0 J0</FONT>"},
        {0,    Sep + " G104 " + Hl + "A0 D0 J0</FONT>"},
    };
    // clang-format on
    for (const auto& m : modes) {
        in = Inputs(smIdle, {{5113, m.Mode}, {5140, 0.01}, {5141, 0.005}});
        // A mode of 0 yields no code at all, so the line opens with the separator. G61 and G61.1
        // drop P and Q even though 5140 and 5141 are set.
        EXPECT_EQ(CNCInfoModalLines(in)[2], m.Line) << m.Mode;
    }
}

// The loop relies on the states from smDisconnected to smRetract being consecutive numbers.
TEST(CNCInfoRules, ModalLinesShowOnlyWhileTheMachineStands) {
    for (int state = smDisconnected; state <= smRetract; ++state) {
        SCOPED_TRACE(state);
        const bool shown = state == smDisconnected || state == smAlarm || state == smIdle ||
                           state == smLimit || state == smSafetyIdle;
        // In the states not shown, every line must also be empty, not only the group hidden.
        const TCNCInfoDisplay d = EvaluateCNCInfo(Inputs(state, {{5113, 61}}));
        EXPECT_EQ(d.ModalVisible, shown);
        for (const QString& line : d.ModalLines)
            EXPECT_EQ(line.isEmpty(), !shown);
    }
}

// A visible line is h high, and each later visible line follows a one-pixel separator, so three
// lines take 3h + 2. Separator tops fill their slots in order of use, not by line. Unused slots,
// like hidden lines, read -1, and with no visible line the height is 0.
TEST(CNCInfoRules, GroupLinesStackWithASeparatorBeforeEachLaterLine) {
    const int h = TCNCInfoFrame::LineHeight;
    // clang-format off
    const struct { std::vector<bool> Visible; std::vector<int> Lines; std::vector<int> Separators; int Height; } cases[] = {
        {{true, true, true},   {0, h + 1, 2 * h + 2}, {h, 2 * h + 1}, 3 * h + 2},
        {{false, true, true},  {-1, 0, h + 1},        {h, -1},        2 * h + 1},
        {{true, false, true},  {0, -1, h + 1},        {h, -1},        2 * h + 1},
        {{false, false, true}, {-1, -1, 0},           {-1, -1},       h},
        {{false, false, false},{-1, -1, -1},          {-1, -1},       0},
    };
    // clang-format on
    for (const auto& c : cases) {
        const TCNCInfoGroupLayout layout = CNCInfoGroupLayout(c.Visible);
        EXPECT_EQ(layout.LineTops, c.Lines);
        EXPECT_EQ(layout.SeparatorTops, c.Separators);
        EXPECT_EQ(layout.Height, c.Height);
    }
}

// ---- the frame ----

TEST(CNCInfoFrame, TheModalGroupHidesWhileRunningAndReturnsInIdle) {
    // The frame is never shown, so visibility is checked with isVisibleTo against it. Each
    // UpdateObjects calls OnReadInputs, so changing state between calls changes the reading.
    int state = smIdle;
    TFakeMachineControl control;
    TCNCInfoFrame frame(nullptr, control);
    frame.OnReadInputs = [&] { return Inputs(state, {{5113, 64}, {5140, 0.01}, {5141, 0.005}}); };
    frame.UpdateObjects();
    EXPECT_TRUE(frame.ModalPanel()->isVisibleTo(&frame));
    EXPECT_TRUE(frame.StatusLine(2)->text().contains("P0.01 Q0.005"));
    EXPECT_EQ(frame.StatesCNCState()->text(), "IDLE");

    state = smRun;
    frame.UpdateObjects();
    EXPECT_FALSE(frame.ModalPanel()->isVisibleTo(&frame));
    // Running both hides the modal panel and empties its lines, matching the rule test.
    EXPECT_TRUE(frame.StatusLine(2)->text().isEmpty());
    EXPECT_EQ(frame.StatesCNCState()->text(), "RUN");

    state = smIdle;
    frame.UpdateObjects();
    EXPECT_TRUE(frame.ModalPanel()->isVisibleTo(&frame));
}

TEST(CNCInfoFrame, ValuesAndColoursReachTheLabels) {
    int state = smRun;
    TFakeMachineControl control;
    TCNCInfoFrame frame(nullptr, control);
    frame.OnReadInputs = [&] { return Inputs(state); };
    frame.UpdateObjects();
    EXPECT_EQ(frame.ValueLabel(civProgrammedFeed)->text(), "1270");
    // The feed keeps its unit-formatted text and gets "mm/min" in its unit label.
    EXPECT_EQ(frame.UnitLabel(civProgrammedFeed)->text(), "mm/min");
    EXPECT_EQ(frame.ValueLabel(civSpindleLoad)->text(), "12.3");
    const QColor enabled = ColorToQColor(CNCInfoRoleColor(cicrEnabled));
    const QColor disabled = ColorToQColor(CNCInfoRoleColor(cicrDisabled));
    // The two colours must differ, or the colour checks below could pass with either.
    ASSERT_NE(enabled, disabled);
    EXPECT_EQ(frame.ValueLabel(civActualSpeed)->palette().color(QPalette::WindowText), enabled);

    state = smDisconnected;
    frame.UpdateObjects();
    EXPECT_EQ(frame.ValueLabel(civProgrammedFeed)->text(), "0");
    EXPECT_EQ(frame.ValueLabel(civActualSpeed)->palette().color(QPalette::WindowText), disabled);
    // Disconnected greys the state text as well as the values.
    EXPECT_EQ(frame.StatesCNCState()->palette().color(QPalette::WindowText), disabled);
    EXPECT_EQ(frame.StatesCNCState()->text(), "DISCONNECTED");
}

TEST(CNCInfoFrame, AnUnchangedReadingTouchesNoLabelAndAChangeShowsAtTheNextRefresh) {
    int state = smIdle;
    TFakeMachineControl control;
    TCNCInfoFrame frame(nullptr, control);
    frame.OnReadInputs = [&] { return Inputs(state); };
    frame.UpdateObjects();
    ASSERT_EQ(frame.StatesCNCState()->text(), "IDLE");
    // Texts a refresh would put back if it wrote the labels again.
    frame.StatesCNCState()->setText(QStringLiteral("kept"));
    frame.ValueLabel(civProgrammedFeed)->setText(QStringLiteral("kept"));
    // Two refreshes show that the hand-set texts survive more than one unchanged reading.
    frame.UpdateObjects();
    frame.UpdateObjects();
    EXPECT_EQ(frame.StatesCNCState()->text(), "kept");
    EXPECT_EQ(frame.ValueLabel(civProgrammedFeed)->text(), "kept");

    state = smRun;
    frame.UpdateObjects();
    // Once the reading changes, the feed label is written again too, so a new state rewrites more
    // than the state label.
    EXPECT_EQ(frame.StatesCNCState()->text(), "RUN");
    EXPECT_EQ(frame.ValueLabel(civProgrammedFeed)->text(), "1270");

    // A new theme writes the labels anew, whatever the record.
    frame.StatesCNCState()->setText(QStringLiteral("kept"));
    // No UpdateObjects runs in between; the theme change alone restores "RUN".
    frame.UpdateTheme();
    EXPECT_EQ(frame.StatesCNCState()->text(), "RUN");
}

TEST(CNCInfoFrame, AParameterThatChangesAloneShowsAtTheNextRefresh) {
    // The machine's reading stays the same; only the interpreter's modal values move.
    std::map<int, double> parameters{{5113, 64}, {5140, 0.01}, {5141, 0.005}, {5130, NaN}};
    TFakeMachineControl control;
    TCNCInfoFrame frame(nullptr, control);
    // The lambda holds the map by reference and Inputs copies it at each call, so each edit in the
    // loop reaches the next refresh.
    frame.OnReadInputs = [&] { return Inputs(smIdle, parameters); };
    frame.UpdateObjects();
    // Two refreshes come first so the frame has a reading on record before any parameter moves.
    frame.UpdateObjects();
    ASSERT_TRUE(frame.StatusLine(2)->text().contains("P0.01 Q0.005"));
    // clang-format off
    const struct { int Parameter; double Value; int Line; const char* Shown; } cases[] = {
        {5140, 0.02, 2, "P0.02 Q0.005"}, {5113, 61, 2, "G61"}, {5101, 18, 0, "G18"},
        {5130, 1500, 3, "F1500"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Parameter);
        parameters[c.Parameter] = c.Value;
        frame.UpdateObjects();
        EXPECT_TRUE(frame.StatusLine(c.Line)->text().contains(QLatin1String(c.Shown)))
            << frame.StatusLine(c.Line)->text().toStdString();
    }
}

TEST(CNCInfoFrame, TheWaitingSpindleBlinksInItsPlace) {
    TFakeMachineControl control;
    TCNCInfoFrame frame(nullptr, control);
    frame.OnReadInputs = [] {
        TCNCInfoInputs in = Inputs(smRun);
        // Waiting while turning CW with no at-speed input numbered gives the settle-time text, as
        // in the spindle rule test.
        in.WaitingForSpindle = true;
        in.SpindleCW = true;
        return in;
    };
    frame.UpdateObjects();
    TBlinkText* blink = frame.SpindleStateBlink();
    EXPECT_TRUE(blink->Text().contains("<BLINK>WAIT SEATTLE TIME</BLINK>"));
    EXPECT_TRUE(blink->IsBlinking());
    EXPECT_EQ(blink->Interval(), 350);
    const QString shown = frame.StatesSpindleState()->text();
    // Toggle flips the label: its text changes, and the BLINK tags never reach it.
    blink->Toggle();
    EXPECT_NE(frame.StatesSpindleState()->text(), shown);
    EXPECT_FALSE(frame.StatesSpindleState()->text().contains("BLINK"));
}

TEST(CNCInfoFrame, WithoutVisibleFeedsTheSpindleGroupMovesToTheTop) {
    TFakeMachineControl control;
    TCNCInfoFrame frame(nullptr, control);
    TCNCInfoInputs in = Inputs(smIdle);
    // The inputs are captured by reference, so hiding the feeds after the first configuration
    // reaches the second.
    frame.OnReadInputs = [&] { return in; };
    frame.UpdateConfiguration();
    const int withFeeds = frame.FrameHeight();
    EXPECT_TRUE(frame.FeedPanel()->isVisibleTo(&frame));
    EXPECT_GT(frame.SpindlePanel()->y(), 0);

    // Only the first CNCInfoFeedCount options are feeds, as the simulator rule test shows.
    for (int i = 0; i < CNCInfoFeedCount; ++i)
        in.Options[i].Visible = false;
    frame.UpdateConfiguration();
    EXPECT_FALSE(frame.FeedPanel()->isVisibleTo(&frame));
    EXPECT_EQ(frame.SpindlePanel()->y(), 0);
    EXPECT_FALSE(frame.ValueLabel(civTargetFeed)->isVisibleTo(&frame));
    EXPECT_LE(frame.FrameHeight(), withFeeds);
}

// Eight modal codes are wider than a column: each line breaks between its codes and gets
// the height its text needs, nothing of it cut at the right edge, at any frame width.
TEST(CNCInfoFrame, LongModalLinesWrapInsideTheColumn) {
    TFakeMachineControl control;
    TCNCInfoFrame frame(nullptr, control);
    frame.OnReadInputs = [&] {
        return Inputs(smIdle, {{5112, 59.1},
                               {5101, 1},
                               {5102, 17},
                               {5106, 21},
                               {5107, 41.1},
                               {5108, 43},
                               {5103, 90},
                               {5104, 91.1},
                               {5113, 64},
                               {5140, 0.0125},
                               {5141, 0.005},
                               {5128, 12345.678},
                               {5129, 9876.5},
                               {5127, 100}});
    };
    // The narrow width is one pixel more than two columns; it and 800 must both pass the same
    // checks.
    for (int width : {2 * TCNCInfoFrame::ColumnWidth + 1, 800}) {
        frame.resize(width, 400);
        frame.UpdateObjects();
        int bottom = 0;
        for (int i = 0; i < 4; ++i) {
            QLabel* line = frame.StatusLine(i);
            SCOPED_TRACE(line->text().toStdString());
            EXPECT_TRUE(line->wordWrap());
            // heightForWidth at the label's own width is the height its wrapped text needs, and
            // the label must be at least that tall.
            EXPECT_LE(line->heightForWidth(line->width()), line->height());
            // geometry().right() is inclusive, hence width - 1.
            EXPECT_LE(line->geometry().right(), frame.ModalPanel()->width() - 1);
            EXPECT_GE(line->y(), bottom) << "lines do not overlap";
            // bottom() is inclusive too, so the next line may start at bottom + 1 but no higher.
            bottom = line->geometry().bottom() + 1;
        }
        EXPECT_LE(bottom, frame.ModalPanel()->height());
        EXPECT_GT(frame.StatusLine(0)->height(), 22) << "the first line breaks at this width";
    }
}
