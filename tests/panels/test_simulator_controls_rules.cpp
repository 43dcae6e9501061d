// The simulator controls' refresh rule without widgets: the notices, the buttons and
// both bars by machine and playback state, the speed texts and the fallback.

#include "osCNCSimulatorManager.h"
#include "osSimulatorControlsFrame.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A compiled program with samples, disconnected, playback idle at the start.
TSimulatorControlsState Ready() {
    // SpeedTrack is left at its default, which the disabled-look test reads as thumb 0 and x1.0.
    TSimulatorControlsState s;
    s.Compiled = true;
    s.HasData = true;
    s.DataStatus = cses_HasData;
    s.MachineState = smDisconnected;
    s.State = csst_Idle;
    // Can in button order start, pause, stop, continue, step bw, step fw: only START and STEP FW,
    // as for an idle playback at its first sample.
    s.Can = {true, false, false, false, false, true};
    s.WorkEstimatedTime = 60000;
    return s;
}

// All buttons off, the look of every case where the buttons do not follow the playback.
constexpr std::array<bool, scbt_Count> kNone{};

TEST(SimulatorControlsRules, TheNoticeStandsInPlaceOfBothBarsWhenThereIsNothingToPlay) {
    // One row per data situation; NoticeShown tells whether the notice takes the bars' place and
    // Notice is a piece its text must contain.
    struct Case {
        const char* Name;
        bool Compiled;
        bool HasData;
        TCNCSimulatorDataStatus Status;
        bool NoticeShown;
        const char* Notice; // a piece of the notice's text
    };
    // clang-format off
    const Case cases[] = {
        {"no compilation",            false, false, cses_Empty,              false, ""},
        {"off in the settings",       true,  false, cses_DisabledByOption,   true,  "Simulator disabled in <B>Program Settings</B> option."},
        {"off, not yet compiled",     false, false, cses_DisabledByOption,   true,  "Simulator disabled in <B>Program Settings</B> option."},
        {"refused by the compiler",   true,  false, cses_DisabledByCompiler, true,  "estimated time exceeds 5 hours."},
        {"no motion",                 true,  false, cses_Empty,              true,  "No axes movement data available."},
        {"off after the samples came", true, true,  cses_DisabledByOption,   true,  "Simulator disabled in"},
        {"samples",                   true,  true,  cses_HasData,            false, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each row changes only these three fields of the ready state, so the machine stays
        // disconnected and the playback idle.
        TSimulatorControlsState s = Ready();
        s.Compiled = c.Compiled;
        s.HasData = c.HasData;
        s.DataStatus = c.Status;
        const TSimulatorControlsDisplay d = SimulatorControlsDisplay(s);
        // The rows give the rule: no notice without compilation unless the simulator is off by
        // option, and a notice for every status but cses_HasData, even when samples exist.
        EXPECT_EQ(d.NoticeShown, c.NoticeShown) << c.Name;
        if (!c.NoticeShown)
            continue;
        // The notice carries the status unchanged, so the text below comes from the same status.
        EXPECT_EQ(d.NoticeStatus, c.Status) << c.Name;
        const QString text = SimulatorNoticeText(d.NoticeStatus);
        // The text is HTML, one centred paragraph.
        EXPECT_TRUE(text.startsWith(QStringLiteral("<P align=\"center\">"))) << c.Name;
        EXPECT_TRUE(text.endsWith(QStringLiteral("</P>"))) << c.Name;
        EXPECT_TRUE(text.contains(QLatin1String(c.Notice))) << c.Name << text.toStdString();
        // Buttons are checked only for the rows without samples; for samples disabled by option
        // the table says nothing of them.
        if (!c.HasData) {
            EXPECT_EQ(d.Buttons, kNone) << c.Name;
        }
    }
    // The data status itself has no notice, so its text is empty.
    EXPECT_EQ(SimulatorNoticeText(cses_HasData), QString());
}

TEST(SimulatorControlsRules, ButtonsAndTimeLineFollowTheMachineAndThePlayback) {
    // Machine and playback state in, then the expected buttons, time line and speed bar; Maximum 1
    // marks the states in which the time line does not use the estimate.
    struct Case {
        const char* Name;
        TStateMachine Machine;
        TCNCSimulatorState Playback;
        bool FrameEnabled;
        bool ButtonsFollow;
        bool TimeLineEnabled;
        bool TimeLineGrey;
        const char* Value;
        int Thumb;
        int Maximum;
        bool SpeedEnabled;
    };
    // CurrentTime 3723000 ms is 01:02:03; the estimate 60000 ms.
    // clang-format off
    const Case cases[] = {
        {"disconnected",          smDisconnected,  csst_Idle,  true,  true,  true,  false, "00:00:00", 0,       60000, true},
        {"idle",                  smIdle,          csst_Idle,  true,  true,  true,  false, "00:00:00", 0,       60000, true},
        {"playing",               smSimulator,     csst_Run,   true,  true,  false, true,  "01:02:03", 3723000, 60000, true},
        {"paused",                smSimulator,     csst_Pause, true,  true,  true,  false, "01:02:03", 3723000, 60000, true},
        {"paused, frame disabled", smSimulator,    csst_Pause, false, true,  false, false, "01:02:03", 3723000, 60000, true},
        {"no main power",         smWaitMainPower, csst_Idle,  true,  true,  false, true,  "00:00:00", 0,       1,     true},
        {"a job runs",            smRun,           csst_Idle,  true,  false, false, true,  "00:00:00", 0,       1,     false},
        {"alarm",                 smAlarm,         csst_Idle,  true,  false, false, true,  "00:00:00", 0,       1,     false},
        {"jog",                   smJog,           csst_Idle,  true,  false, false, true,  "00:00:00", 0,       1,     false},
    };
    // clang-format on
    for (const Case& c : cases) {
        TSimulatorControlsState s = Ready();
        s.MachineState = c.Machine;
        s.State = c.Playback;
        s.FrameEnabled = c.FrameEnabled;
        s.CurrentTime = 3723000;
        // Can differs from Ready's, so a row that copies it can be told from one that falls back
        // to all off.
        s.Can = {false, true, true, false, true, false};
        const TSimulatorControlsDisplay d = SimulatorControlsDisplay(s);
        // The buttons follow the playback in disconnected, idle, simulator and main power wait
        // states, and are all off while a job runs, in alarm and in jog.
        EXPECT_EQ(d.Buttons, c.ButtonsFollow ? s.Can : kNone) << c.Name;
        // In these rows the time line is enabled for an idle playback on a disconnected or idle
        // machine and for a paused one with the frame enabled; playing turns it off and grey, a
        // disabled frame turns it off without grey.
        EXPECT_EQ(d.TimeLine.Enabled, c.TimeLineEnabled) << c.Name;
        EXPECT_EQ(d.TimeLine.GutterGrey, c.TimeLineGrey) << c.Name;
        // An idle playback shows zero and thumb 0 whatever CurrentTime holds; run and pause show
        // CurrentTime, 3723000 ms as 01:02:03.
        EXPECT_EQ(d.TimeLine.Value, QLatin1String(c.Value)) << c.Name;
        EXPECT_EQ(d.TimeLine.Thumb, c.Thumb) << c.Name;
        EXPECT_EQ(d.TimeLine.Minimum, 0) << c.Name;
        EXPECT_EQ(d.TimeLine.Maximum, c.Maximum) << c.Name;
        // The time line's value is grey and without hint in every row.
        EXPECT_EQ(d.TimeLine.ValueColor, sccr_InfoTextDisabled) << c.Name;
        EXPECT_FALSE(d.TimeLine.ValueHint) << c.Name;
        EXPECT_EQ(d.Speed.Enabled, c.SpeedEnabled) << c.Name;
        // The speed bar greys exactly when it is disabled, which the job, alarm and jog rows do.
        EXPECT_EQ(d.Speed.GutterGrey, !c.SpeedEnabled) << c.Name;
        EXPECT_FALSE(d.NoticeShown) << c.Name;
    }
}

TEST(SimulatorControlsRules, TheDisabledLooksAreGreyWithTheirOwnTexts) {
    TSimulatorControlsState s = Ready();
    // A running job is a state in which both bars are disabled.
    s.MachineState = smRun;
    const TSimulatorControlsDisplay d = SimulatorControlsDisplay(s);
    EXPECT_EQ(d.TimeLine.CaptionColor, sccr_InfoTextDisabled);
    EXPECT_EQ(d.Speed.CaptionColor, sccr_InfoTextDisabled);
    EXPECT_EQ(d.Speed.ValueColor, sccr_InfoTextDisabled);
    // Track 0 still reads x1.0 when disabled, and the full -100..100 range is kept.
    EXPECT_EQ(d.Speed.Value, QStringLiteral("x1.0"));
    EXPECT_FALSE(d.Speed.ValueHint);
    EXPECT_EQ(d.Speed.Thumb, 0);
    EXPECT_EQ(d.Speed.Minimum, -100);
    EXPECT_EQ(d.Speed.Maximum, 100);
    // The enabled time line's caption is bright, its value stays grey.
    s.MachineState = smIdle;
    const TSimulatorControlsDisplay idle = SimulatorControlsDisplay(s);
    EXPECT_EQ(idle.TimeLine.CaptionColor, sccr_InfoTextEnabled);
    // Enabled, the speed value turns bright and offers a hint, while the time line's value stays
    // grey as in the table above.
    EXPECT_EQ(idle.Speed.ValueColor, sccr_InfoTextEnabled);
    EXPECT_TRUE(idle.Speed.ValueHint);
}

TEST(SimulatorControlsRules, TheSpeedReadsAsAFactorOrADivisorAndAHeldBarKeepsItsThumb) {
    // Non-negative tracks read as a factor with x, negative ones as a divisor with /, e.g. 5 gives
    // x1.5 and -50 gives /6.0.
    const struct {
        int32_t Track;
        const char* Text;
    } cases[] = {{-100, "/11.0"}, {-50, "/6.0"}, {-1, "/1.1"}, {0, "x1.0"}, {5, "x1.5"}, {100, "x11.0"}};
    for (const auto& c : cases) {
        TSimulatorControlsState s = Ready();
        s.SpeedTrack = c.Track;
        // The factor comes from the manager's own CalcSpeedFactor, so the text is checked against
        // what the simulator would use.
        s.SpeedFactor = TCNCSimulatorManager::CalcSpeedFactor(c.Track);
        const TSimulatorControlsDisplay d = SimulatorControlsDisplay(s);
        EXPECT_EQ(d.Speed.Value, QLatin1String(c.Text)) << c.Track;
        EXPECT_EQ(d.Speed.Thumb, c.Track) << c.Track;
        // Unheld, the thumb moves to the track; held, it stays where the finger left it.
        EXPECT_TRUE(d.Speed.MoveThumb) << c.Track;
        s.SpeedHeld = true;
        EXPECT_FALSE(SimulatorControlsDisplay(s).Speed.MoveThumb) << c.Track;
    }
}

TEST(SimulatorControlsRules, AReadThatRaisesGivesTheFallback) {
    // The reader throws, so the display comes from the fallback rather than from the rule.
    const TSimulatorControlsDisplay d =
        SimulatorControlsDisplayOf([]() -> TSimulatorControlsState { throw std::runtime_error("gone"); });
    // The fallback is built with cses_HasData, so it shows the bars but no notice, with every
    // control disabled.
    EXPECT_EQ(d, SimulatorControlsFallback(cses_HasData));
    EXPECT_EQ(d.Buttons, kNone);
    EXPECT_FALSE(d.TimeLine.Enabled);
    EXPECT_FALSE(d.Speed.Enabled);
    EXPECT_FALSE(d.NoticeShown);
    // A read that works is the rule's.
    EXPECT_EQ(SimulatorControlsDisplayOf(Ready), SimulatorControlsDisplay(Ready()));
}

} // namespace
