// The overrides panel's rules without widgets: the knob rules, the layout, the write
// condition, the hold-off and the shrinking label's font.

#include "osOverridesFrame.h"

#include "osClock.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

// How a knob shows, in short.
enum Show { Inactive, Locked, Touchable, Kept };

struct Seen {
    Show show;
    int position; // -1: not set
};

// Keep decides first, whatever Active and Enabled say; otherwise inactive unless Active, then
// touchable or locked by Enabled; an unset position reads as -1.
Seen Look(const TOverrideKnobDisplay& d) {
    Seen s{Inactive, d.Position ? *d.Position : -1};
    if (d.Keep)
        s.show = Kept;
    else if (!d.Active)
        s.show = Inactive;
    else
        s.show = d.Enabled ? Touchable : Locked;
    return s;
}

TOverridesState Base(TStateMachine State, TUserControlMode Mode) {
    TOverridesState s;
    s.State = State;
    s.ControlMode = Mode;
    // Values in kind order, so Fast holds 11, Feed 12 and Jog 13.
    s.Values = {11, 12, 13, 14, 15, 16, 17, 18};
    s.Modes.fill(8); // touchable
    return s;
}

} // namespace

// Reading the rows: Jog shows its value 13 when locked or touchable, 100 when inactive in idle or
// safety idle, 0 when inactive elsewhere, and ucmdDisabled keeps it unset; in the safe mode it
// never becomes touchable, while in the machine mode jog status 2 makes it touchable in safety
// idle and jog. For example smIdle, ucmdMachine, jog status 1 gives Locked at 13.
TEST(OverridesRules, JogKnobByStateControlModeAndJogStatus) {
    struct Case {
        TStateMachine state;
        TUserControlMode mode;
        int jogStatus;
        Show show;
        int position;
    };
    // clang-format off
    const Case cases[] = {
        {smIdle,       ucmdSafe,    0, Inactive,  100},
        {smIdle,       ucmdSafe,    1, Locked,    13},
        {smLimit,      ucmdSafe,    2, Locked,    13},
        {smSafetyIdle, ucmdSafe,    3, Inactive,  100},
        {smJog,        ucmdSafe,    2, Locked,    13},
        {smRun,        ucmdSafe,    1, Inactive,  0},
        {smIdle,       ucmdMachine, 0, Inactive,  100},
        {smIdle,       ucmdMachine, 1, Locked,    13},
        {smSafetyIdle, ucmdMachine, 2, Touchable, 13},
        {smJog,        ucmdMachine, 0, Locked,    13},
        {smJog,        ucmdMachine, 2, Touchable, 13},
        {smPause,      ucmdMachine, 2, Inactive,  0},
        {smIdle,       ucmdDisabled, 2, Kept,     -1},
        {smRun,        ucmdDisabled, 0, Kept,     -1},
        {smDisconnected, ucmdMachine, 2, Inactive, 0},
        {smSimulator,  ucmdMachine, 2, Inactive,  0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "state " << int(c.state) << " mode " << int(c.mode) << " jog " << c.jogStatus);
        // Base leaves JogStatus alone, so it is set after.
        TOverridesState s = Base(c.state, c.mode);
        s.JogStatus = c.jogStatus;
        const Seen seen = Look(OverridesKnobRules(s)[ovrk_Jog]);
        EXPECT_EQ(seen.show, c.show);
        EXPECT_EQ(seen.position, c.position);
    }
}

TEST(OverridesRules, OtherKnobsByStateControlModeAndEnables) {
    struct Case {
        TStateMachine state;
        TUserControlMode mode;
        // Fast, Feed and Spindle share one value per row.
        bool enabled; // the three enable flags
        std::array<Show, ovrk_Count> show;
        std::array<int, ovrk_Count> position;
    };
    const Show I = Inactive, L = Locked, T = Touchable;
    // Jog's -1 is never compared, since rows that use this array skip Jog.
    const std::array<int, ovrk_Count> values{11, 12, -1, 14, 15, 16, 17, 18};
    // clang-format off
    const Case cases[] = {
        // Fast, Feed, (Jog), Spindle, XFw, XBw, PlasmaPower, PlasmaVoltage
        {smDisconnected, ucmdMachine, true,  {I, I, I, I, I, I, I, I}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {smSimulator,    ucmdSafe,    true,  {I, I, I, I, I, I, I, I}, {100, 100, 0, 100, 0, 0, 0, 0}},
        {smRun,          ucmdSafe,    true,  {L, L, I, L, L, L, L, L}, values},
        {smRun,          ucmdMachine, true,  {T, T, I, T, T, T, T, T}, values},
        {smRun,          ucmdMachine, false, {L, L, I, L, T, T, T, T}, values},
        {smAlarm,        ucmdDisabled, false,{L, L, Kept, L, T, T, T, T}, values},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "state " << int(c.state) << " mode " << int(c.mode) << " enabled " << c.enabled);
        TOverridesState s = Base(c.state, c.mode);
        s.FastEnabled = s.FeedEnabled = s.SpindleEnabled = c.enabled;
        const auto display = OverridesKnobRules(s);
        for (int k = 0; k < ovrk_Count; ++k) {
            // Jog has its own table and is checked here only in the disconnected and simulator
            // rows, where it is inactive at 0 like every knob.
            if (k == ovrk_Jog && c.state != smDisconnected && c.state != smSimulator)
                continue; // its own table
            SCOPED_TRACE(OverrideShortName(TOverrideKind(k)).toStdString());
            const Seen seen = Look(display[k]);
            EXPECT_EQ(seen.show, c.show[k]);
            EXPECT_EQ(seen.position, c.position[k]);
        }
    }
    // Each enable flag unlocks its own knob only.
    TOverridesState s = Base(smIdle, ucmdMachine);
    s.FeedEnabled = true;
    const auto display = OverridesKnobRules(s);
    EXPECT_EQ(Look(display[ovrk_Feed]).show, Touchable);
    EXPECT_EQ(Look(display[ovrk_Fast]).show, Locked);
    EXPECT_EQ(Look(display[ovrk_Spindle]).show, Locked);
}

// The knob rules for one mode value, a board value of 42, the lock and the hold-off: 1, 4 and 12
// turn with a button radius of 16 unless locked (radius 0); 4 under hold-off leaves the position
// unset so the touched value stays; 0, 5, 7, 13 and 20 lock without changing the radius; 21 and -1
// go inactive at 0 with radius 0.
TEST(OverridesRules, ModeParameterDecidesWhetherTheKnobTurns) {
    struct Case {
        int32_t mode;
        bool locked;
        bool holdOff;
        Show show;
        bool touch;
        double radius; // -1: left as it was
        int position;  // -1: not set
    };
    // clang-format off
    const Case cases[] = {
        {0,  false, false, Locked,    false, -1, 42},
        {1,  false, false, Touchable, true,  16, 42},
        {4,  false, true,  Touchable, true,  16, -1}, // touched: the refresh leaves it
        {4,  true,  true,  Locked,    false, 0,  -1},
        {5,  false, false, Locked,    false, -1, 42},
        {7,  false, true,  Locked,    false, -1, 42},
        {8,  true,  false, Locked,    false, 0,  42},
        {12, false, false, Touchable, true,  16, 42},
        {13, false, false, Locked,    false, -1, 42},
        {20, false, false, Locked,    false, -1, 42},
        {21, false, false, Inactive,  false, 0,  0},
        {-1, false, false, Inactive,  false, 0,  0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " locked " << c.locked << " hold-off " << c.holdOff);
        const TOverrideKnobDisplay d = OverrideActiveKnob(c.mode, 42, c.locked, c.holdOff);
        const Seen seen = Look(d);
        EXPECT_EQ(seen.show, c.show);
        EXPECT_EQ(seen.position, c.position);
        // An unset Touch counts as false and an unset radius as -1, the table's "left as it was".
        EXPECT_EQ(d.Touch.value_or(false), c.touch);
        EXPECT_EQ(d.ButtonsRadius.value_or(-1), c.radius);
    }
    // The same mode reaches the panel's rules from the board parameter.
    TOverridesState s = Base(smIdle, ucmdMachine);
    s.FeedEnabled = true;
    // Mode 21 set for Feed alone makes the knob inactive at 0 even with FeedEnabled.
    s.Modes[ovrk_Feed] = 21;
    EXPECT_EQ(Look(OverridesKnobRules(s)[ovrk_Feed]).show, Inactive);
    EXPECT_EQ(Look(OverridesKnobRules(s)[ovrk_Feed]).position, 0);
}

TEST(OverridesRules, AtMostSixKnobsTakeTheSlotsInTheirOrder) {
    struct Case {
        const char* what;
        std::array<bool, ovrk_Count> visible; // Fast, Feed, Jog, Spindle, XFw, XBw, Power, Voltage
        std::array<int, ovrk_Count> slot;
    };
    // clang-format off
    const Case cases[] = {
        {"none",  {false, false, false, false, false, false, false, false}, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"seven", {true, true, true, true, true, true, true, false},        {4, 5, 0, 1, 3, 2, -1, -1}},
        {"eight", {true, true, true, true, true, true, true, true},         {4, 5, 0, 1, 3, 2, -1, -1}},
        {"gaps",  {true, false, false, false, false, false, true, true},    {0, -1, -1, -1, -1, -1, 1, 2}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OverridesLayout(c.visible), c.slot);
    }
}

TEST(OverridesRules, OnlyATouchWhileConnectedIsWritten) {
    // A touch is written only when connected; Connecting and Error count as not connected, and a
    // change that is not a touch is never written.
    for (TConnectionState state : {cncs_Disconnected, cncs_Connecting, cncs_Connected, cncs_Error}) {
        EXPECT_EQ(OverrideChangeWritten(true, state), state == cncs_Connected) << int(state);
        EXPECT_FALSE(OverrideChangeWritten(false, state)) << int(state);
    }
}

TEST(OverridesRules, SymbolAndParameterNames) {
    // Symbols are INTFMON. plus the kind's short name plus Override or OverrideChangeEvent;
    // parameters are the short name plus OverrideMin, OverrideMax or OverrideControlMode.
    EXPECT_EQ(OverrideValueSymbol(ovrk_XFw), QStringLiteral("INTFMON.XFwOverride"));
    EXPECT_EQ(OverrideChangeEventSymbol(ovrk_PlasmaVoltage),
              QStringLiteral("INTFMON.PlasmaVoltageOverrideChangeEvent"));
    EXPECT_EQ(OverrideMinParameter(ovrk_Spindle), QStringLiteral("SpindleOverrideMin"));
    EXPECT_EQ(OverrideMaxParameter(ovrk_Fast), QStringLiteral("FastOverrideMax"));
    EXPECT_EQ(OverrideModeParameter(ovrk_XBw), QStringLiteral("XBwOverrideControlMode"));
}

TEST(OverridesRules, HoldOffLastsTwoHundredMillisecondsOnTheProgramClock) {
    // On the manual clock the hold-off's length can be stepped exactly.
    UseManualClock();
    TOverrideHoldOff h;
    EXPECT_FALSE(h.Active());
    h.Start();
    // A running hold-off has a nonzero deadline, since 0 stands for none.
    EXPECT_NE(h.Deadline(), 0u);
    AdvanceManualClock(199);
    EXPECT_TRUE(h.Active());
    AdvanceManualClock(1);
    EXPECT_FALSE(h.Active());
    EXPECT_EQ(h.Deadline(), 0u); // a passed deadline is cleared

    // Across the wrap of the 32-bit millisecond counter.
    UseManualClock(int64_t(UINT32_MAX) - 50);
    h.Start();
    AdvanceManualClock(100);
    EXPECT_TRUE(h.Active());
    AdvanceManualClock(100);
    EXPECT_FALSE(h.Active());
    // The real clock is put back so later tests do not run on the manual one.
    UseRealClock();
}

TEST(OverridesRules, ANarrowLabelGetsANarrowerFontOfTheSameHeight) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    const QString text = QStringLiteral("PLASMA VOLTAGE");
    // The text's width at 20 pixels is the width in which it fits unchanged.
    const int natural = QFontMetrics(font).horizontalAdvance(text);

    EXPECT_EQ(OverrideLabelFittingFont(font, text, natural), font); // fits as it is

    // Three quarters of the natural width, for example 150 of 200 pixels, is only reached by
    // condensing the font: stretch below 100, with the same pixel size, family and line height.
    const int narrow = natural * 3 / 4;
    const QFont fitted = OverrideLabelFittingFont(font, text, narrow);
    EXPECT_LT(fitted.stretch(), 100);
    EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(text), narrow);
    EXPECT_EQ(fitted.pixelSize(), font.pixelSize());
    EXPECT_EQ(fitted.family(), font.family());
    EXPECT_EQ(QFontMetrics(fitted).height(), QFontMetrics(font).height());

    // Nothing fits in a few pixels: the normal font.
    EXPECT_EQ(OverrideLabelFittingFont(font, text, 3), font);
}
