// The main controls' rules without widgets: which actions are enabled, which buttons hide
// their contents, and the images and colour roles the refresh paints, by machine state,
// connection, monitor bits, settings and the program clock.

#include "osMainControlsFrame.h"
#include "osUIStyleManager.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Idle on a connected board, every function allowed by the manager and the settings.
TMainControlsState Idle() {
    // Everything not set here keeps TMainControlsState's defaults, including each button's Visible
    // and Enabled settings; the first switch case, which expects nothing disabled, shows those
    // defaults allow every button.
    TMainControlsState s;
    s.State = smIdle;
    s.Connection = cncs_Connected;
    s.BlockAValid = true;
    s.SpindlesActive = s.CoolersActive = s.JogModeActive = s.TorchActive = s.THCDisabledActive = true;
    return s;
}

// Copies Idle and applies one change, so each case differs from Idle in exactly what its lambda
// sets; the lambdas take auto& and use the comma operator to set several fields in one statement.
template <typename F> TMainControlsState With(F Change) {
    TMainControlsState s = Idle();
    Change(s);
    return s;
}

// Builds an expected look; an empty image name means the refresh leaves the button's image as it
// is, as the cases that keep the image show.
TMainControlsLook Look(const char* Image, TMainControlsColorRole Enabled, TMainControlsColorRole Disabled) {
    return {QLatin1String(Image), Enabled, Disabled};
}

} // namespace

// The blink is on while Now modulo 700 is from 0 to 350 inclusive: 1050 gives 350 and is on, 1051
// gives 351 and is off, and 700 gives 0 and is on again.
TEST(MainControlsRules, BlinkPhaseIsOnUpTo350msOfEach700) {
    const struct {
        int64_t Now;
        bool On;
    } cases[] = {{0, true},   {350, true},  {351, false}, {699, false},
                 {700, true}, {1050, true}, {1051, false}};
    for (const auto& c : cases)
        EXPECT_EQ(MainControlsBlinkOn(c.Now), c.On) << c.Now;
}

// Disconnected, init, field bus init, alarm and waiting for main power are grey in these cases;
// the simulator is grey unless the connection is cncs_Connected; idle, run, limit and safety are
// not grey.
TEST(MainControlsRules, GreyStatesIncludeTheSimulatorOnlyWithoutABoard) {
    const struct {
        TStateMachine State;
        TConnectionState Connection;
        bool Grey;
    } cases[] = {
        {smDisconnected, cncs_Disconnected, true}, {smInit, cncs_Connected, true},
        {smInitFieldBus, cncs_Connected, true},    {smAlarm, cncs_Connected, true},
        {smWaitMainPower, cncs_Connected, true},   {smSimulator, cncs_Disconnected, true},
        {smSimulator, cncs_Connecting, true},      {smSimulator, cncs_Connected, false},
        {smIdle, cncs_Connected, false},           {smRun, cncs_Connected, false},
        {smLimit, cncs_Connected, false},          {smSafety, cncs_Connected, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainControlsGreyState(c.State, c.Connection), c.Grey)
            << int(c.State) << "/" << int(c.Connection);
}

// Each case starts from a default state with one feature member included and checks every cycle
// button from mcbt_Start to mcbt_Stop, a contiguous range of the enum as the loop uses it; a
// button missing from the case's set must be disabled.
TEST(MainControlsRules, CycleActionsFollowTheirFeatureMembers) {
    const struct {
        TCNCAvailableFeature Member;
        std::set<int> Enabled;
    } cases[] = {
        // START FROM LINE goes with START's member, and not with its own.
        {cncf_ProgramStart, {mcbt_Start, mcbt_StartFromLine}},
        {cncf_ProgramStartFromLine, {}},
        {cncf_ProgramPause, {mcbt_Pause}},
        {cncf_ProgramContinue, {mcbt_Continue}},
        {cncf_ProgramResume, {mcbt_Resume}},
        {cncf_ProgramResumeFromLine, {mcbt_ResumeFromLine}},
        {cncf_ProgramStop, {mcbt_Stop}},
    };
    for (const auto& c : cases) {
        TMainControlsState s;
        // Only this member is in the feature set; every other field of the state keeps its
        // default.
        s.Features.Include(c.Member);
        const TMainControlsFlags e = MainControlsEnabled(s);
        for (int b = mcbt_Start; b <= mcbt_Stop; ++b)
            EXPECT_EQ(e[size_t(b)], c.Enabled.count(b) == 1)
                << "member " << int(c.Member) << ", button " << b;
    }
}

// A switch or output is enabled only when the manager's group flag for it is on and its own
// Visible and Enabled settings are both true. Turning one off disables just the buttons it covers:
// SpindlesActive false disables both spindle buttons, SpindleCW.Enabled false only CW.
TEST(MainControlsRules, SwitchesNeedTheManagersGroupAndBothSettings) {
    const struct {
        const char* What;
        TMainControlsState State;
        std::set<int> Disabled; // of the switches and outputs; the probe always is
    } cases[] = {
        {"idle, everything allowed", Idle(), {}},
        {"no spindle group",
         With([](auto& s) { s.SpindlesActive = false; }),
         {mcbt_SpindleCW, mcbt_SpindleCCW}},
        {"CW not enabled", With([](auto& s) { s.SpindleCW.Enabled = false; }), {mcbt_SpindleCW}},
        {"CCW not shown", With([](auto& s) { s.SpindleCCW.Visible = false; }), {mcbt_SpindleCCW}},
        {"no coolers", With([](auto& s) { s.CoolersActive = false; }), {mcbt_Mist, mcbt_Flood}},
        {"flood not enabled", With([](auto& s) { s.Flood.Enabled = false; }), {mcbt_Flood}},
        {"no jog mode", With([](auto& s) { s.JogModeActive = false; }), {mcbt_JogMode}},
        {"torch not shown", With([](auto& s) { s.Torch.Visible = false; }), {mcbt_Torch}},
        {"no THC group", With([](auto& s) { s.THCDisabledActive = false; }), {mcbt_THCDisable}},
        {"aux 3 not enabled", With([](auto& s) { s.Aux[2].Enabled = false; }), {mcbt_Aux1 + 2}},
        {"aux 8 not shown", With([](auto& s) { s.Aux[7].Visible = false; }), {mcbt_Aux8}},
    };
    for (const auto& c : cases) {
        const TMainControlsFlags e = MainControlsEnabled(c.State);
        EXPECT_FALSE(e[mcbt_Probe]) << c.What;
        // Buttons from mcbt_SpindleCW to the end of the enum are checked, skipping the probe,
        // which is disabled in every case; a button is expected enabled unless the case lists it.
        for (int b = mcbt_SpindleCW; b < mcbt_Count; ++b) {
            if (b != mcbt_Probe) {
                EXPECT_EQ(e[size_t(b)], c.Disabled.count(b) == 0) << c.What << ", button " << b;
            }
        }
    }
}

// Aux outputs are enabled in idle, run and limit, and disabled in alarm, when disconnected, in the
// simulator, and under a safe or disabled control mode. The simulator case keeps Idle's
// cncs_Connected, which is not grey in the grey-state test, so the aux rule is stricter than the
// grey state.
TEST(MainControlsRules, AuxOutputsNeedARunningBoardAndMachineControl) {
    const struct {
        const char* What;
        TMainControlsState State;
        bool Enabled;
    } cases[] = {
        {"idle", Idle(), true},
        {"running", With([](auto& s) { s.State = smRun; }), true},
        {"limit", With([](auto& s) { s.State = smLimit; }), true},
        {"alarm", With([](auto& s) { s.State = smAlarm; }), false},
        {"disconnected", With([](auto& s) { s.State = smDisconnected; }), false},
        {"simulator", With([](auto& s) { s.State = smSimulator; }), false},
        {"safe control mode", With([](auto& s) { s.ControlMode = ucmdSafe; }), false},
        {"control disabled", With([](auto& s) { s.ControlMode = ucmdDisabled; }), false},
    };
    for (const auto& c : cases) {
        const TMainControlsFlags e = MainControlsEnabled(c.State);
        for (int i = 0; i < MainControlsAuxCount; ++i)
            EXPECT_EQ(e[size_t(mcbt_Aux1 + i)], c.Enabled) << c.What << ", aux " << i + 1;
    }
}

// Only a false Visible hides a button's contents: aux 5 is hidden with both settings off, while
// jog mode with only Enabled off stays shown.
TEST(MainControlsRules, AHiddenSettingHidesOnlyItsOwnButton) {
    TMainControlsState s = Idle();
    // TMainControlsFlags{} has every flag false, so Idle hides nothing.
    EXPECT_EQ(MainControlsHidden(s), TMainControlsFlags{});
    s.Mist.Visible = false;
    s.Aux[4].Visible = false;
    s.Aux[4].Enabled = false;
    s.JogMode.Enabled = false; // not shown only by Visible
    TMainControlsFlags expected{};
    expected[mcbt_Mist] = true;
    expected[mcbt_Aux1 + 4] = true;
    EXPECT_EQ(MainControlsHidden(s), expected);
}

// The second argument to MainControlsLooks is whether CONTINUE is enabled. When enabled, it
// switches between the blinking and the plain enabled role on the 700 ms phase: 1400 is 0 modulo
// 700, so it is in the blinking phase. When disabled, it takes the disabled role at any time.
TEST(MainControlsRules, ContinueBlinksWhileEnabled) {
    const struct {
        bool Enabled;
        int64_t Now;
        TMainControlsColorRole Color;
    } cases[] = {
        {true, 350, mccr_UIButtonImageEnabledBliking},  {true, 351, mccr_UIButtonImageEnabled},
        {true, 1400, mccr_UIButtonImageEnabledBliking}, {false, 350, mccr_UIButtonImageDisabled},
        {false, 351, mccr_UIButtonImageDisabled},
    };
    for (const auto& c : cases) {
        TMainControlsState s = Idle();
        s.Now = c.Now;
        const TMainControlsLooks l = MainControlsLooks(s, c.Enabled);
        EXPECT_EQ(l[mcbt_Continue].EnabledColor, c.Color) << c.Enabled << " at " << c.Now;
        // The refresh names no image for CONTINUE, only a colour role.
        EXPECT_TRUE(l[mcbt_Continue].Image.isEmpty());
        // No other cycle button is touched by the refresh.
        for (int b :
             {mcbt_Start, mcbt_StartFromLine, mcbt_Pause, mcbt_Resume, mcbt_ResumeFromLine, mcbt_Stop})
            EXPECT_EQ(l[size_t(b)], TMainControlsLook{}) << b;
    }
}

// Grey states give both spindle buttons and both coolants their disabled role for both colours,
// whatever is on. Outside them, a not-ready spindle paints both spindle buttons not-ready even
// with direction bits set, an idle spindle shows ready, and a running CW button alternates
// Active02 in the on phase with Active01 in the off phase, for both its colours.
TEST(MainControlsRules, SpindleAndCoolantColoursByState) {
    // One role for both colours and no image, the shape of most expected looks here.
    const auto same = [](TMainControlsColorRole r) { return Look("", r, r); };
    const struct {
        const char* What;
        TMainControlsState State;
        TMainControlsLook CW, CCW, Mist, Flood;
    } cases[] = {
        {"disconnected", With([](auto& s) { s.State = smDisconnected, s.Connection = cncs_Disconnected; }),
         same(mccr_SpindleImageDisabled), same(mccr_SpindleImageDisabled), same(mccr_MistImageDisabled),
         same(mccr_FloodImageDisabled)},
        {"alarm with everything on",
         With([](auto& s) { s.State = smAlarm, s.SpindleCWOn = s.MistOn = s.FloodOn = true; }),
         same(mccr_SpindleImageDisabled), same(mccr_SpindleImageDisabled), same(mccr_MistImageDisabled),
         same(mccr_FloodImageDisabled)},
        {"wait main power", With([](auto& s) { s.State = smWaitMainPower; }), same(mccr_SpindleImageDisabled),
         same(mccr_SpindleImageDisabled), same(mccr_MistImageDisabled), same(mccr_FloodImageDisabled)},
        {"simulator without a board",
         With([](auto& s) { s.State = smSimulator, s.Connection = cncs_Disconnected; }),
         same(mccr_SpindleImageDisabled), same(mccr_SpindleImageDisabled), same(mccr_MistImageDisabled),
         same(mccr_FloodImageDisabled)},
        {"not ready, whatever the direction bits say",
         With([](auto& s) { s.SpindleNotReady = s.SpindleCWOn = s.SpindleCCWOn = true; }),
         same(mccr_SpindleImageNotReady), same(mccr_SpindleImageNotReady),
         Look("", mccr_MistImageInactive, mccr_Keep), Look("", mccr_FloodImageInactive, mccr_Keep)},
        {"idle, all off", Idle(), same(mccr_SpindleImageReady), same(mccr_SpindleImageReady),
         Look("", mccr_MistImageInactive, mccr_Keep), Look("", mccr_FloodImageInactive, mccr_Keep)},
        {"CW on at 350 ms, coolants on",
         With([](auto& s) { s.SpindleCWOn = s.MistOn = s.FloodOn = true, s.Now = 350; }),
         same(mccr_SpindleImageActive02), same(mccr_SpindleImageReady),
         Look("", mccr_MistImageActive, mccr_Keep), Look("", mccr_FloodImageActive, mccr_Keep)},
        {"CW on at 351 ms", With([](auto& s) { s.SpindleCWOn = true, s.Now = 351; }),
         same(mccr_SpindleImageActive01), same(mccr_SpindleImageReady),
         Look("", mccr_MistImageInactive, mccr_Keep), Look("", mccr_FloodImageInactive, mccr_Keep)},
        // The CCW button keeps its disabled colour at "ready" while it runs.
        {"CCW on at 350 ms, simulator on a board",
         With([](auto& s) { s.State = smSimulator, s.SpindleCCWOn = true, s.Now = 350; }),
         same(mccr_SpindleImageReady), Look("", mccr_SpindleImageActive02, mccr_SpindleImageReady),
         Look("", mccr_MistImageInactive, mccr_Keep), Look("", mccr_FloodImageInactive, mccr_Keep)},
        {"CCW on at 351 ms", With([](auto& s) { s.SpindleCCWOn = true, s.Now = 351; }),
         same(mccr_SpindleImageReady), Look("", mccr_SpindleImageActive01, mccr_SpindleImageReady),
         Look("", mccr_MistImageInactive, mccr_Keep), Look("", mccr_FloodImageInactive, mccr_Keep)},
    };
    // Outside grey states the coolants set only their enabled colour, active when on and inactive
    // when off, and leave the disabled colour alone through mccr_Keep; CONTINUE's flag is passed
    // as false.
    for (const auto& c : cases) {
        const TMainControlsLooks l = MainControlsLooks(c.State, false);
        EXPECT_EQ(l[mcbt_SpindleCW], c.CW) << c.What;
        EXPECT_EQ(l[mcbt_SpindleCCW], c.CCW) << c.What;
        EXPECT_EQ(l[mcbt_Mist], c.Mist) << c.What;
        EXPECT_EQ(l[mcbt_Flood], c.Flood) << c.What;
    }
}

// While not connected, including cncs_Connecting with the state still idle, the jog button takes
// the disabled role for both colours and its image comes from JogModeDefault: 0 gives jog-mode-n,
// 1 gives jog-mode-i, and 7 leaves the image unchanged. When connected, the roles are enabled and
// the image follows ActiveJogMode: 1 gives jog-mode-at, 2 leaves it unchanged, and 0 falls back to
// the default's image.
TEST(MainControlsRules, JogModeAndProbeByConnection) {
    const struct {
        const char* What;
        TMainControlsState State;
        TMainControlsLook JogMode, Probe;
    } cases[] = {
        {"disconnected, default 1, probe bit left over", With([](auto& s) {
             // The probe's enabled colour is always kept. Its disabled colour is the probe
             // disabled role unless the board is connected with a valid block A; only then does
             // ProbeOn choose active or inactive, and only then can the image be probe-on. Here
             // ProbeOn is set but the board is gone, so the probe shows off.
             s.State = smDisconnected, s.Connection = cncs_Disconnected, s.BlockAValid = false;
             s.JogModeDefault = 1, s.ActiveJogMode = 1, s.ProbeOn = true;
         }),
         Look("jog-mode-i", mccr_UIButtonImageDisabled, mccr_UIButtonImageDisabled),
         Look("probe-off", mccr_Keep, mccr_ProbeImageDisabled)},
        // A block copy left from the last connection gives no probe colour.
        {"disconnected, default 0", With([](auto& s) {
             s.State = smDisconnected, s.Connection = cncs_Disconnected, s.JogModeDefault = 0;
         }),
         Look("jog-mode-n", mccr_UIButtonImageDisabled, mccr_UIButtonImageDisabled),
         Look("probe-off", mccr_Keep, mccr_ProbeImageDisabled)},
        {"connecting, default 7 keeps the image",
         With([](auto& s) { s.Connection = cncs_Connecting, s.JogModeDefault = 7; }),
         Look("", mccr_UIButtonImageDisabled, mccr_UIButtonImageDisabled),
         Look("probe-off", mccr_Keep, mccr_ProbeImageDisabled)},
        {"connected, board mode 1, probe on", With([](auto& s) { s.ActiveJogMode = 1, s.ProbeOn = true; }),
         Look("jog-mode-at", mccr_UIButtonImageEnabled, mccr_UIButtonImageEnabled),
         Look("probe-on", mccr_Keep, mccr_ProbeImageActive)},
        {"connected, board mode 0 shows the default", With([](auto& s) { s.JogModeDefault = 1; }),
         Look("jog-mode-i", mccr_UIButtonImageEnabled, mccr_UIButtonImageEnabled),
         Look("probe-off", mccr_Keep, mccr_ProbeImageInactive)},
        {"connected, board mode 2 keeps the image", With([](auto& s) { s.ActiveJogMode = 2; }),
         Look("", mccr_UIButtonImageEnabled, mccr_UIButtonImageEnabled),
         Look("probe-off", mccr_Keep, mccr_ProbeImageInactive)},
        {"connected without a valid block A", With([](auto& s) { s.BlockAValid = false, s.ProbeOn = true; }),
         Look("jog-mode-n", mccr_UIButtonImageEnabled, mccr_UIButtonImageEnabled),
         Look("probe-off", mccr_Keep, mccr_ProbeImageDisabled)},
    };
    for (const auto& c : cases) {
        const TMainControlsLooks l = MainControlsLooks(c.State, false);
        EXPECT_EQ(l[mcbt_JogMode], c.JogMode) << c.What;
        EXPECT_EQ(l[mcbt_Probe], c.Probe) << c.What;
    }
}

// Alarm and the simulator on a board both darken the torch, THC and aux buttons, even with every
// output on: the torch takes the plain disabled role, THC shows thc-disable-off, and aux 2 shows
// aux-2-off in its disabled roles. The simulator case keeps cncs_Connected, which is not a grey
// state, while init is grey yet not dark here, so this rule is separate from the grey state.
TEST(MainControlsRules, TorchThcAndAuxByState) {
    const auto same = [](TMainControlsColorRole r) { return Look("", r, r); };
    const struct {
        const char* What;
        TMainControlsState State;
        TMainControlsLook Torch, THC, Aux2;
    } cases[] = {
        {"alarm with every output on",
         With([](auto& s) { s.State = smAlarm, s.TorchOn = s.THCDisabledOn = true, s.AuxOn.fill(true); }),
         same(mccr_UIButtonImageDisabled),
         Look("thc-disable-off", mccr_UIButtonImageDisabled, mccr_UIButtonImageDisabled),
         Look("aux-2-off", mccr_AUXImageDisabled, mccr_AUXImageDisabled)},
        {"simulator on a board, outputs on",
         With([](auto& s) { s.State = smSimulator, s.TorchOn = true, s.AuxOn.fill(true); }),
         same(mccr_UIButtonImageDisabled),
         Look("thc-disable-off", mccr_UIButtonImageDisabled, mccr_UIButtonImageDisabled),
         Look("aux-2-off", mccr_AUXImageDisabled, mccr_AUXImageDisabled)},
        {"idle, all off", Idle(), same(mccr_TorchImageInactive),
         Look("thc-disable-off", mccr_THCDisableImageInactive, mccr_THCDisableImageInactive),
         Look("aux-2-off", mccr_AUXImageInactive, mccr_AUXImageInactive)},
        {"torch on at 350 ms, THC disabled, aux 2 on",
         With([](auto& s) { s.TorchOn = s.THCDisabledOn = s.AuxOn[1] = true, s.Now = 350; }),
         same(mccr_TorchImageActive02),
         Look("thc-disable-on", mccr_THCDisableImageActive, mccr_THCDisableImageActive),
         Look("aux-2-on", mccr_AUXImageActive, mccr_AUXImageActive)},
        {"torch on at 351 ms, init (not a dark state here)",
         With([](auto& s) { s.State = smInit, s.TorchOn = true, s.Now = 351; }),
         same(mccr_TorchImageActive01),
         Look("thc-disable-off", mccr_THCDisableImageInactive, mccr_THCDisableImageInactive),
         Look("aux-2-off", mccr_AUXImageInactive, mccr_AUXImageInactive)},
    };
    // Outside the dark states the torch never names an image and alternates Active02 and Active01
    // on the blink phase, while THC and each aux take their on or off image and their active or
    // inactive role for both colours.
    for (const auto& c : cases) {
        const TMainControlsLooks l = MainControlsLooks(c.State, false);
        EXPECT_EQ(l[mcbt_Torch], c.Torch) << c.What;
        EXPECT_EQ(l[mcbt_THCDisable], c.THC) << c.What;
        EXPECT_EQ(l[mcbt_Aux1 + 1], c.Aux2) << c.What;
    }
    // Each output shows its own bit and image.
    TMainControlsState s = Idle();
    // Only output 7, at index 6, is on, so each aux must read its own AuxOn entry; a button
    // reading a neighbour's bit would show the wrong image or colour.
    s.AuxOn = {false, false, false, false, false, false, true, false};
    const TMainControlsLooks l = MainControlsLooks(s, false);
    for (int i = 0; i < MainControlsAuxCount; ++i) {
        const bool on = i == 6;
        EXPECT_EQ(
            l[size_t(mcbt_Aux1 + i)].Image,
            QStringLiteral("aux-%1-%2").arg(i + 1).arg(on ? QStringLiteral("on") : QStringLiteral("off")));
        EXPECT_EQ(l[size_t(mcbt_Aux1 + i)].EnabledColor, on ? mccr_AUXImageActive : mccr_AUXImageInactive);
    }
}

// The style fields get the distinct values 0x010101 upward in table order, 25 of them ending at
// 0x010119. Reading the roles back in the same order must give the same sequence, so two roles
// sharing a field, or a swapped pair, would fail.
TEST(MainControlsRules, EachColourRoleReadsItsOwnStyleField) {
    TUIStyleManager style{QString(), QString()};
    // clang-format off
    const std::pair<TMainControlsColorRole, TColor TUIStyleManager::*> fields[] = {
        {mccr_UIButtonImageEnabled, &TUIStyleManager::UIButtonImageEnabledColor},
        {mccr_UIButtonImageEnabledBliking, &TUIStyleManager::UIButtonImageEnabledBlikingColor},
        {mccr_UIButtonImageDisabled, &TUIStyleManager::UIButtonImageDisabledColor},
        {mccr_SpindleImageDisabled, &TUIStyleManager::SpindleImageDisabledColor},
        {mccr_SpindleImageNotReady, &TUIStyleManager::SpindleImageNotReadyColor},
        {mccr_SpindleImageReady, &TUIStyleManager::SpindleImageReadyColor},
        {mccr_SpindleImageActive01, &TUIStyleManager::SpindleImageActive01Color},
        {mccr_SpindleImageActive02, &TUIStyleManager::SpindleImageActive02Color},
        {mccr_MistImageDisabled, &TUIStyleManager::MistImageDisabledColor},
        {mccr_MistImageActive, &TUIStyleManager::MistImageActiveColor},
        {mccr_MistImageInactive, &TUIStyleManager::MistImageInactiveColor},
        {mccr_FloodImageDisabled, &TUIStyleManager::FloodImageDisabledColor},
        {mccr_FloodImageActive, &TUIStyleManager::FloodImageActiveColor},
        {mccr_FloodImageInactive, &TUIStyleManager::FloodImageInactiveColor},
        {mccr_ProbeImageDisabled, &TUIStyleManager::ProbeImageDisabledColor},
        {mccr_ProbeImageActive, &TUIStyleManager::ProbeImageActiveColor},
        {mccr_ProbeImageInactive, &TUIStyleManager::ProbeImageInactiveColor},
        {mccr_THCDisableImageActive, &TUIStyleManager::THCDisableImageActiveColor},
        {mccr_THCDisableImageInactive, &TUIStyleManager::THCDisableImageInactiveColor},
        {mccr_TorchImageActive01, &TUIStyleManager::TorchImageActive01Color},
        {mccr_TorchImageActive02, &TUIStyleManager::TorchImageActive02Color},
        {mccr_TorchImageInactive, &TUIStyleManager::TorchImageInactiveColor},
        {mccr_AUXImageDisabled, &TUIStyleManager::AUXImageDisabledColor},
        {mccr_AUXImageActive, &TUIStyleManager::AUXImageActiveColor},
        {mccr_AUXImageInactive, &TUIStyleManager::AUXImageInactiveColor},
    };
    // clang-format on
    TColor next = 0x010101;
    // Each entry pairs a role with a pointer to a TColor member, and style.*field selects that
    // member on this instance, so one loop writes every field.
    for (const auto& [role, field] : fields)
        style.*field = next++;
    // Restarting the counter replays the same sequence for the check.
    next = 0x010101;
    for (const auto& [role, field] : fields)
        EXPECT_EQ(MainControlsColor(role, style), next++) << "role " << int(role);
    // mccr_Keep has no style field and gives clNone.
    EXPECT_EQ(MainControlsColor(mccr_Keep, style), clNone);
}
