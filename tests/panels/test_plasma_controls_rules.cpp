// The plasma parameters panel: the trim step's target, the rows by machine state, phase,
// mode and reason, and the frame with its eight trim actions, inside the CNC information
// frame on a plasma machine.

#include "ZcFakeMachineControl.h"

#include "osAggButtons.h"
#include "osCNCInfoFrame.h"
#include "osPlasmaControlsFrame.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Builds a connected, running snapshot whose raw numbers the tests below trace into text. Voltages
// are in tenths of a volt, so 1205 shows as "120" and 1193 as "119.3 V". The delay is divided by
// 1000, so 500 shows as "0.5". Heights are in micrometres, so 3800 shows as "3.8" millimetres.
TPlasmaControlsState Running(int State = smRun) {
    TPlasmaControlsState s;
    s.State = State;
    s.VoltageReference = 1205;
    s.VoltageActual = 1193;
    s.PiercingDelay = 500;
    s.PiercingHeight = 3800;
    s.WorkingHeight = 1500;
    s.PiercingCounter = 7;
    s.Phase = 0;
    s.CurrentPoint = 2;
    s.PointCount = 7;
    return s;
}

} // namespace

// The target is Current plus Step, clamped into Min..Max. There is no target when Current already
// sits on the limit the step points at. A current beyond the range is pulled back to the limit:
// 32500 plus 500 gives 30000, and 32500 minus 500 (32000, still above the top) also gives 30000.
// Neither becomes a sum outside int16_t that wraps negative.
TEST(PlasmaTrimTarget, StepsWithinTheLimitsAndNeverWrapsAcross) {
    struct Case {
        const char* What;
        int32_t Current;
        int32_t Step;
        int32_t Min;
        int32_t Max;
        std::optional<int16_t> Target;
    };
    // clang-format off
    const Case cases[] = {
        {"plus from 0",                  0,      10,  -500,   500,   int16_t(10)},
        {"plus just below the top",      495,    10,  -500,   500,   int16_t(500)},
        {"plus at the top",              500,    10,  -500,   500,   std::nullopt},
        {"minus at -495",                -495,   -10, -500,   500,   int16_t(-500)},
        {"minus at the bottom",          -500,   -10, -500,   500,   std::nullopt},
        {"minus from the top",           500,    -10, -500,   500,   int16_t(490)},
        {"plus past the top",            32500,  500, -30000, 30000, int16_t(30000)}, // never wraps to the minimum
        {"minus past the top",           32500,  -500, -30000, 30000, int16_t(30000)},
        {"minus past the bottom",        -32600, -500, -30000, 30000, int16_t(-30000)},
        {"plus past the bottom",         -32600, 500, -30000, 30000, int16_t(-30000)},
        {"delay at its top",             30000,  500, -30000, 30000, std::nullopt},
        {"height at its bottom",         -20000, -500, -20000, 20000, std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(PlasmaTrimTarget(c.Current, c.Step, c.Min, c.Max), c.Target) << c.What;
    // The table's steps and limits.
    EXPECT_EQ(PlasmaTrimInfo(pltr_Voltage).Step, 10);
    // The table in use here lets the delay rise to 30000 and the working height fall to -20000,
    // the same limits the last two cases above stop at.
    EXPECT_EQ(PlasmaTrimInfo(pltr_PiercingDelay).Maximum, 30000);
    EXPECT_EQ(PlasmaTrimInfo(pltr_WorkingHeight).Minimum, -20000);
}

// Three snapshots switch the panel off: a disconnected machine, the simulator, and a snapshot
// whose read failed. In each of them every row goes to the disabled role, with no trim labels and
// its buttons off.
TEST(PlasmaControlsRules, OffWhileDisconnectedInTheSimulatorAndOnARaisingRead) {
    TPlasmaControlsState failed = Running();
    failed.ReadFailed = true;
    for (const TPlasmaControlsState& s : {Running(smDisconnected), Running(smSimulator), failed}) {
        const TPlasmaControlsDisplay d = PlasmaControlsDisplay(s);
        for (int r = 0; r < plrw_Count; ++r) {
            EXPECT_EQ(d[r].CaptionRole, cicrDisabled);
            EXPECT_EQ(d[r].ValueRole, cicrDisabled);
            EXPECT_FALSE(d[r].ButtonsEnabled);
            EXPECT_TRUE(d[r].Minus.isEmpty() && d[r].Plus.isEmpty());
        }
        // Off rows do not share one placeholder: set points and counters show "***", while the
        // actual voltage, phase, mode and reason show a zero or an OFF/NONE text.
        EXPECT_EQ(d[plrw_VoltageReference].Value, "***");
        EXPECT_EQ(d[plrw_PiercingCounter].Value, "***");
        EXPECT_EQ(d[plrw_TrackInProcess].Value, "***");
        EXPECT_EQ(d[plrw_VoltageActual].Value, "0.0 V");
        EXPECT_EQ(d[plrw_Phase].Value, "OFF");
        EXPECT_EQ(d[plrw_ControlMode].Value, "NONE");
        EXPECT_EQ(d[plrw_StateReason].Value, "NONE");
    }
    // Every other state is on.
    for (int state : {smInit, smAlarm, smIdle, smHoming, smJog, smRun, smPause, smRetract})
        EXPECT_TRUE(PlasmaControlsDisplay(Running(state))[plrw_VoltageReference].ButtonsEnabled) << state;
}

TEST(PlasmaControlsRules, ValuesAndTrimLabels) {
    TPlasmaControlsState s = Running();
    TPlasmaControlsDisplay d = PlasmaControlsDisplay(s);
    EXPECT_EQ(d[plrw_VoltageReference].Value, "120"); // truncated volts
    EXPECT_EQ(d[plrw_VoltageReference].CaptionRole, cicrEnabled);
    EXPECT_EQ(d[plrw_PiercingDelay].Value, "0.5");
    EXPECT_EQ(d[plrw_PiercingHeight].Value, "3.8");
    EXPECT_EQ(d[plrw_WorkingHeight].Value, "1.5");
    EXPECT_EQ(d[plrw_PiercingCounter].Value, "7");
    // CurrentPoint is zero based, so point 2 of 7 reads as 3, with two spaces on each side of
    // "of".
    EXPECT_EQ(d[plrw_TrackInProcess].Value, "3  of  7");
    EXPECT_EQ(d[plrw_VoltageActual].Value, "119.3 V");
    EXPECT_EQ(d[plrw_ControlMode].Value, "PROGRAMMED");

    // Five plus presses from 0, as the board reports each back: 1 to 5 in the highlight colour.
    for (int press = 1; press <= 5; ++press) {
        // Each press moves the offset by the voltage step of 10, and the plus label shows the
        // offset divided by that step, so an offset of 30 reads "3". Any nonzero offset puts both
        // caption and value in the highlight role.
        s.Offsets[pltr_Voltage] = 10 * press;
        d = PlasmaControlsDisplay(s);
        EXPECT_EQ(d[plrw_VoltageReference].Plus, QString::number(press));
        EXPECT_TRUE(d[plrw_VoltageReference].Minus.isEmpty());
        EXPECT_EQ(d[plrw_VoltageReference].CaptionRole, cicrHighlight);
        EXPECT_EQ(d[plrw_VoltageReference].ValueRole, cicrHighlight);
    }
    // -495 over the step of 10 is -49.5, and the minus label shows 49, dropping the half step
    // toward zero.
    s.Offsets[pltr_Voltage] = -495;
    EXPECT_EQ(PlasmaControlsDisplay(s)[plrw_VoltageReference].Minus, "49");

    // A delay of 2000 with a trim of -3000 is no negative time.
    s.PiercingDelay = 2000;
    // 2000 minus 3000 would be -1000, so the value clamps to "0.0", while the minus label still
    // shows the full trim, 3000 divided by 1000.
    s.Offsets[pltr_PiercingDelay] = -3000;
    d = PlasmaControlsDisplay(s);
    EXPECT_EQ(d[plrw_PiercingDelay].Value, "0.0");
    EXPECT_EQ(d[plrw_PiercingDelay].Minus, "3.0");
    EXPECT_TRUE(d[plrw_PiercingDelay].Plus.isEmpty());

    // 1500 plus a trim of 500 micrometres shows as 2.0 mm, and the plus label shows the trim alone
    // as 0.5.
    s.Offsets[pltr_WorkingHeight] = 500;
    d = PlasmaControlsDisplay(s);
    EXPECT_EQ(d[plrw_WorkingHeight].Value, "2.0");
    EXPECT_EQ(d[plrw_WorkingHeight].Plus, "0.5");

    // Inches: 25400 micrometres are 1.0.
    s.Units = unmdINCH;
    // In inch mode heights are divided by 25400 instead of 1000, and the captions add the unit in
    // square brackets.
    s.PiercingHeight = 25400;
    EXPECT_EQ(PlasmaControlsDisplay(s)[plrw_PiercingHeight].Value, "1.0");
    EXPECT_EQ(PlasmaHeightCaption("PIERCING HEIGHT", unmdINCH), "PIERCING HEIGHT [in]");
    EXPECT_EQ(PlasmaHeightCaption("WORKING HEIGHT", unmdMM), "WORKING HEIGHT [mm]");

    // With no point in progress, -1 plus one gives 0, shown against a count of 0.
    s.CurrentPoint = -1;
    s.PointCount = 0;
    EXPECT_EQ(PlasmaControlsDisplay(s)[plrw_TrackInProcess].Value, "0  of  0");
    // Mode 1 reads AUTOMATIC, where the snapshot above read PROGRAMMED.
    s.ControlMode = 1;
    EXPECT_EQ(PlasmaControlsDisplay(s)[plrw_ControlMode].Value, "AUTOMATIC");
}

// The table pins each phase band's edges while the machine runs or pauses: 1 to 6 probing, 7 and 8
// toward piercing height, 9 to 13 torch activation, 14 and 15 piercing, 16 and 17 toward working
// height, 18 to 49 enabling THC. While the THC controls Z the row reads CUTTING whatever the
// phase, including 0, 50 and -1, and phase 0 without control reads STANDBY. Idle and jog read
// STANDBY even with a phase or control set.
TEST(PlasmaControlsRules, PhaseBandsByMachineState) {
    struct Case {
        int State;
        int Phase;
        bool Controlling;
        const char* Text;
    };
    // clang-format off
    const Case cases[] = {
        {smRun,   1,  false, "PROBING"},            {smRun,   6,  false, "PROBING"},
        {smRun,   7,  false, "TO PIERCING HEIGHT"}, {smPause, 8,  false, "TO PIERCING HEIGHT"},
        {smRun,   9,  false, "TORCH ACTIVATION"},   {smRun,   13, false, "TORCH ACTIVATION"},
        {smRun,   14, false, "PIERCING TIME"},      {smRun,   15, false, "PIERCING TIME"},
        {smRun,   16, false, "TO WORKING HEIGHT"},  {smRun,   17, false, "TO WORKING HEIGHT"},
        {smRun,   18, false, "ENABLING THC"},       {smRun,   49, false, "ENABLING THC"},
        {smRun,   0,  true,  "CUTTING"},            {smRun,   50, true,  "CUTTING"},
        {smRun,   -1, true,  "CUTTING"},            {smRun,   0,  false, "STANDBY"},
        {smIdle,  18, false, "STANDBY"},            {smIdle,  0,  true,  "STANDBY"},
        {smJog,   1,  false, "STANDBY"},
    };
    // clang-format on
    for (const Case& c : cases) {
        TPlasmaControlsState s = Running(c.State);
        s.Phase = c.Phase;
        s.ThcControllingZ = c.Controlling;
        const TPlasmaRowDisplay row = PlasmaControlsDisplay(s)[plrw_Phase];
        EXPECT_EQ(row.Value, c.Text) << c.State << " " << c.Phase;
        // Unlike the reason row, the phase row stays in the enabled role in every case here.
        EXPECT_EQ(row.ValueRole, cicrEnabled);
    }
}

// With reason 0 the row only tells whether the THC controls Z, in the enabled role. Each nonzero
// reason is highlighted, and codes past 4, up to 255, share the unknown text.
TEST(PlasmaControlsRules, ThcStateByReason) {
    struct Case {
        int Reason;
        bool Controlling;
        const char* Text;
        TCNCInfoColorRole Role;
    };
    // clang-format off
    const Case cases[] = {
        {0, true,  "ACTIVE",               cicrEnabled},
        {0, false, "OFF",                  cicrEnabled},
        {1, false, "MANUALLY OFF",         cicrHighlight},
        {2, false, "OFF FOR VOLTAGE ACQ",  cicrHighlight},
        {3, false, "OFF FOR G-CODE",       cicrHighlight},
        {4, false, "OFF FOR LOW VELOCITY", cicrHighlight},
        {5, false, "OFF FOR UNKNOWN",      cicrHighlight},
        {255, false, "OFF FOR UNKNOWN",    cicrHighlight},
    };
    // clang-format on
    for (const Case& c : cases) {
        TPlasmaControlsState s = Running();
        s.Reason = c.Reason;
        s.ThcControllingZ = c.Controlling;
        const TPlasmaRowDisplay row = PlasmaControlsDisplay(s)[plrw_StateReason];
        EXPECT_EQ(row.Value, c.Text) << c.Reason;
        EXPECT_EQ(row.ValueRole, c.Role) << c.Reason;
        EXPECT_EQ(row.CaptionRole, cicrEnabled);
    }
}

// The fake control records each write as text, so the expected list shows which presses wrote and
// with what value.
TEST(PlasmaControlsFrame, ATrimPressWritesTheNextValueAndNothingAtItsLimit) {
    TFakeMachineControl control;
    TPlasmaControlsFrame frame(nullptr, control);
    TPlasmaControlsState s = Running(smIdle);
    // The lambda captures s by reference, so the changes to s below reach the frame with no
    // further UpdateObjects. The recorded writes show that each press uses the offset current at
    // that moment.
    frame.OnReadState = [&] { return s; };
    frame.UpdateObjects();
    ASSERT_TRUE(frame.Action(pltr_Voltage, true)->isEnabled());
    // The object names reuse the written variable's name seen in the calls below, followed by the
    // side and the kind of object.
    EXPECT_EQ(frame.Action(pltr_Voltage, true)->objectName(), "THCVoltageProgrammedOffsetPlusAction");
    EXPECT_EQ(frame.Button(pltr_WorkingHeight, false)->objectName(), "THCWorkingHeightOffsetMinusButton");

    // From offset 0, this press writes 10.
    frame.Action(pltr_Voltage, true)->trigger();
    s.Offsets[pltr_Voltage] = 500;
    // Offset 500 is the voltage maximum, so there is no target and no call is recorded.
    frame.Action(pltr_Voltage, true)->trigger(); // at its limit
    // The delay offset starts at 0, so one minus press writes -500.
    frame.Action(pltr_PiercingDelay, false)->trigger();
    s.Offsets[pltr_PiercingHeight] = 32500; // beyond the top, written by someone else
    // An offset of 32500 is above the piercing height maximum, so the plus press writes the
    // clamped 20000 rather than nothing.
    frame.Action(pltr_PiercingHeight, true)->trigger();
    EXPECT_EQ(control.Calls, (QStringList{"WritePlasmaTrim INTFMON.THCVoltageProgrammedOffset 10",
                                          "WritePlasmaTrim INTFMON.THCPiercingDelayOffset -500",
                                          "WritePlasmaTrim INTFMON.THCPiercingHeightOffset 20000"}));

    // Disconnected: the eight actions are off, and the labels show what the rule says.
    s = Running(smDisconnected);
    // This refresh reads the disconnected snapshot through the same lambda.
    frame.UpdateObjects();
    for (int t = 0; t < pltr_Count; ++t)
        for (bool plus : {false, true})
            EXPECT_FALSE(frame.Action(TPlasmaTrim(t), plus)->isEnabled());
    EXPECT_EQ(frame.ValueLabel(plrw_VoltageReference)->text(), "***");
}

TEST(PlasmaControlsFrame, ShownInTheCNCInformationFrameOnlyWithAutomaticHeightControl) {
    TFakeMachineControl control;
    TCNCInfoFrame frame(nullptr, control);
    TCNCInfoInputs in;
    in.State = smIdle;
    frame.OnReadInputs = [&] { return in; };
    // The frame starts at two columns plus one pixel for a divider. Adding the plasma frame adds
    // its own width plus one more divider pixel.
    frame.resize(2 * TCNCInfoFrame::ColumnWidth + 1, 400);
    frame.show();
    frame.UpdateConfiguration();
    const int plain = frame.width();
    ASSERT_EQ(plain, 2 * TCNCInfoFrame::ColumnWidth + 1);
    EXPECT_FALSE(frame.PlasmaControlsFrame()->isVisibleTo(&frame));

    in.PlasmaControls = true;
    frame.UpdateConfiguration();
    TPlasmaControlsFrame* plasma = frame.PlasmaControlsFrame();
    EXPECT_TRUE(plasma->isVisibleTo(&frame));
    EXPECT_EQ(frame.width(), plain + TPlasmaControlsFrame::FrameWidth + 1);
    // Right of the states column, behind the second divider, as high as the frame less 1.
    EXPECT_EQ(plasma->x(), frame.StatesPanel()->geometry().right() + 2);
    EXPECT_EQ(plasma->geometry().right(), frame.width() - 1);
    frame.resize(frame.width(), 500);
    // At 500 high, the plasma frame is 499, one pixel short of the frame.
    EXPECT_EQ(plasma->height(), 499);

    in.PlasmaControls = false;
    frame.UpdateConfiguration();
    // Switching the plasma controls off hides the frame and shrinks the width back to exactly the
    // plain width.
    EXPECT_FALSE(plasma->isVisibleTo(&frame));
    EXPECT_EQ(frame.width(), plain);
}
