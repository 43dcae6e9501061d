/*
 * Builds the main-controls panel: the override knobs at the top left, the cycle buttons (START to
 * STOP) beside them, and two rows of switch buttons for spindle, coolant, jog mode, probe, torch,
 * THC and eight aux outputs. ReadMainControlsState takes one snapshot of the machine control, and
 * pure rules turn it into which buttons are enabled (MainControlsEnabled), hidden
 * (MainControlsHidden) and how they look (MainControlsLooks, MainControlsColor). UpdateObjects
 * applies the enabled flags before the looks, because the CONTINUE look reads that action's
 * enabled state. UpdateConfiguration applies hiding, then UpdateActions, then UpdateTheme, which
 * ends in UpdateObjects. A button tap runs ActionExecute, which sends the command to the machine
 * control and logs any exception.
 */
#include "osMainControlsFrame.h"
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osClock.h"
#include "osControllerSettings.h"
#include "osExceptionUtils.h"
#include "osGNUGetTextUtils.h"
#include "osIGCodeEditor.h"
#include "osIMachineControl.h"
#include "osOverridesFrame.h"
#include "osProgramSettings.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPalette>

#include <algorithm>

namespace {
// Category for the warnings logged when a refresh or a command throws.
Q_LOGGING_CATEGORY(lcMainControls, "zc.panels.maincontrols")

constexpr int64_t kBlinkPeriodMs = 700;
// A phase from 0 to 350 inclusive counts as "on", so the on half lasts 351 of the 700 ms. For
// example, Now = 1050 gives phase 350 (on), and Now = 1051 gives phase 351 (off).
constexpr int64_t kBlinkOnMs = 350;
// Applied only to the cycle buttons, in UpdateTheme.
constexpr double kCycleInnerOffset = 5;

// Placement: the knobs at the top left, the cycle buttons in two columns at their right,
// the caption and then two rows of eight switch buttons below.
constexpr int kGap = 4;
// The overrides frame sits at (0,0), and the cycle block starts right of it at x = 576 + 4 = 580.
constexpr int kOverridesWidth = 576;
constexpr int kOverridesHeight = 290;
constexpr int kCycleWidth = 92;
constexpr int kCycleHeight = 68;
// The caption top is 290 + 6 = 296.
constexpr int kLabelTop = kOverridesHeight + 6;
constexpr int kLabelHeight = 22;
// The first switch row starts at 296 + 22 + 4 = 322, and the second at 322 + 72 + 4 = 398.
constexpr int kSwitchTop = kLabelTop + kLabelHeight + kGap;
constexpr int kSwitchWidth = 92;
constexpr int kSwitchHeight = 72;

// kButtons is indexed by TMainControlsButton, so the table rows must stay in the enum's order. The
// constructor, MainControlsInitialImage and IsCycleButton all depend on that.
struct TButtonDef {
    const char* ButtonName;
    const char* ActionName; // null: no action
    const char* Image;
    int Column; // cycle block: 0..1; switch rows: 0..7
    int Row;
};
// clang-format off
constexpr TButtonDef kButtons[mcbt_Count] = {
    {"CNCStartButton",          "CNCStartAction",          "cnc-start",            0, 0},
    {"CNCStartFromLineButton",  "CNCStartFromLineAction",  "cnc-start-from-line",  0, 1},
    {"CNCPauseButton",          "CNCPauseAction",          "cnc-pause",            1, 0},
    {"CNCContinueButton",       "CNCContinueAction",       "cnc-continue",         1, 1},
    {"CNCResumeButton",         "CNCResumeAction",         "cnc-resume",           0, 2},
    {"CNCResumeFromLineButton", "CNCResumeFromLineAction", "cnc-resume-from-line", 0, 3},
    {"CNCStopButton",           "CNCStopAction",           "cnc-stop",             1, 3},
    {"Main01Button",            "SpindleCWAction",         "spindle-cw",           0, 0},
    {"Main02Button",            "SpindleCCWAction",        "spindle-ccw",          1, 0},
    {"Main03Button",            "CoolerMistAction",        "mist",                 2, 0},
    {"Main04Button",            "CoolerFloodAction",       "flood",                3, 0},
    {"Main05Button",            "JogModeAction",           "jog-mode-n",           4, 0},
    {"Main06Button",            nullptr,                   "probe-off",            5, 0},
    {"Function01Button",        "TorchAction",             "plasma-torch",         6, 0},
    {"Function06Button",        "THCDisableAction",        "thc-disable-off",      7, 0},
    {"Function02Button",        "Aux1Action",              "aux-1-off",            0, 1},
    {"Function03Button",        "Aux2Action",              "aux-2-off",            1, 1},
    {"Function04Button",        "Aux3Action",              "aux-3-off",            2, 1},
    {"Function05Button",        "Aux4Action",              "aux-4-off",            3, 1},
    {"Function07Button",        "Aux5Action",              "aux-5-off",            4, 1},
    {"Function08Button",        "Aux6Action",              "aux-6-off",            5, 1},
    {"Function09Button",        "Aux7Action",              "aux-7-off",            6, 1},
    {"Function10Button",        "Aux8Action",              "aux-8-off",            7, 1},
};
// clang-format on

bool IsCycleButton(int Which) {
    // The cycle buttons are the enum values up to and including mcbt_Stop, which are the first
    // seven rows of kButtons.
    return Which <= mcbt_Stop;
}

// Index is zero-based, so Index 2 with On gives "aux-3-on".
QString AuxImage(int Index, bool On) {
    return QStringLiteral("aux-%1-%2").arg(Index + 1).arg(On ? QStringLiteral("on") : QStringLiteral("off"));
}

} // namespace

// ---------------------------------------------------------------------------
// The rules.

TColor MainControlsColor(TMainControlsColorRole Role, const TUIStyleManager& Style) {
    // Maps a role to the style's colour. ApplyLooks never passes mccr_Keep, so the clNone returned
    // for it is not applied.
    switch (Role) {
    case mccr_Keep:
        return clNone;
    case mccr_UIButtonImageEnabled:
        return Style.UIButtonImageEnabledColor;
    case mccr_UIButtonImageEnabledBliking:
        return Style.UIButtonImageEnabledBlikingColor;
    case mccr_UIButtonImageDisabled:
        return Style.UIButtonImageDisabledColor;
    case mccr_SpindleImageDisabled:
        return Style.SpindleImageDisabledColor;
    case mccr_SpindleImageNotReady:
        return Style.SpindleImageNotReadyColor;
    case mccr_SpindleImageReady:
        return Style.SpindleImageReadyColor;
    case mccr_SpindleImageActive01:
        return Style.SpindleImageActive01Color;
    case mccr_SpindleImageActive02:
        return Style.SpindleImageActive02Color;
    case mccr_MistImageDisabled:
        return Style.MistImageDisabledColor;
    case mccr_MistImageActive:
        return Style.MistImageActiveColor;
    case mccr_MistImageInactive:
        return Style.MistImageInactiveColor;
    case mccr_FloodImageDisabled:
        return Style.FloodImageDisabledColor;
    case mccr_FloodImageActive:
        return Style.FloodImageActiveColor;
    case mccr_FloodImageInactive:
        return Style.FloodImageInactiveColor;
    case mccr_ProbeImageDisabled:
        return Style.ProbeImageDisabledColor;
    case mccr_ProbeImageActive:
        return Style.ProbeImageActiveColor;
    case mccr_ProbeImageInactive:
        return Style.ProbeImageInactiveColor;
    case mccr_THCDisableImageActive:
        return Style.THCDisableImageActiveColor;
    case mccr_THCDisableImageInactive:
        return Style.THCDisableImageInactiveColor;
    case mccr_TorchImageActive01:
        return Style.TorchImageActive01Color;
    case mccr_TorchImageActive02:
        return Style.TorchImageActive02Color;
    case mccr_TorchImageInactive:
        return Style.TorchImageInactiveColor;
    case mccr_AUXImageDisabled:
        return Style.AUXImageDisabledColor;
    case mccr_AUXImageActive:
        return Style.AUXImageActiveColor;
    case mccr_AUXImageInactive:
        return Style.AUXImageInactiveColor;
    }
    // Reached only for a value that matches none of the cases.
    return clNone;
}

bool MainControlsBlinkOn(int64_t Now) {
    // The clock never runs backwards past zero, but keep the phase right if it did.
    int64_t phase = Now % kBlinkPeriodMs;
    // In C++ the remainder keeps the sign of the dividend, so Now = -100 gives -100, which becomes
    // 600 here and counts as off.
    if (phase < 0)
        phase += kBlinkPeriodMs;
    return phase <= kBlinkOnMs;
}

// In these states every spindle and coolant look is drawn disabled. The simulator counts as grey
// only while it is not connected.
bool MainControlsGreyState(TStateMachine State, TConnectionState Connection) {
    switch (State) {
    case smDisconnected:
    case smInit:
    case smInitFieldBus:
    case smAlarm:
    case smWaitMainPower:
        return true;
    case smSimulator:
        // In the simulator, anything other than cncs_Connected counts as grey.
        return Connection != cncs_Connected;
    default:
        return false;
    }
}

namespace {
// A switch is enabled only when its function state is active and the setting is both visible and
// enabled. A hidden button is therefore never enabled.
bool SwitchOn(bool Active, const TMainControlsSwitch& Setting) {
    return Active && Setting.Visible && Setting.Enabled;
}

// Torch, THC and the aux outputs stay dark without a board that runs.
bool OutputsOff(TStateMachine State) {
    // In MainControlsEnabled only the aux buttons use this. Torch and THC take their enabled flag
    // from their function states, while their looks use this rule.
    return State == smDisconnected || State == smSimulator || State == smAlarm;
}
} // namespace

// Cycle buttons follow the controller's feature set, and switch buttons follow the function states
// and program settings.
TMainControlsFlags MainControlsEnabled(const TMainControlsState& S) {
    TMainControlsFlags e{};
    e[mcbt_Start] = S.Features.Contains(cncf_ProgramStart);
    // START FROM LINE follows START's member, not its own.
    e[mcbt_StartFromLine] = S.Features.Contains(cncf_ProgramStart);
    e[mcbt_Pause] = S.Features.Contains(cncf_ProgramPause);
    e[mcbt_Continue] = S.Features.Contains(cncf_ProgramContinue);
    e[mcbt_Resume] = S.Features.Contains(cncf_ProgramResume);
    e[mcbt_ResumeFromLine] = S.Features.Contains(cncf_ProgramResumeFromLine);
    e[mcbt_Stop] = S.Features.Contains(cncf_ProgramStop);
    e[mcbt_SpindleCW] = SwitchOn(S.SpindlesActive, S.SpindleCW);
    e[mcbt_SpindleCCW] = SwitchOn(S.SpindlesActive, S.SpindleCCW);
    e[mcbt_Mist] = SwitchOn(S.CoolersActive, S.Mist);
    e[mcbt_Flood] = SwitchOn(S.CoolersActive, S.Flood);
    e[mcbt_JogMode] = SwitchOn(S.JogModeActive, S.JogMode);
    // The probe is never enabled, which matches the button disabled in the constructor.
    e[mcbt_Probe] = false;
    e[mcbt_Torch] = SwitchOn(S.TorchActive, S.Torch);
    e[mcbt_THCDisable] = SwitchOn(S.THCDisabledActive, S.THCDisable);
    // For example, in smSimulator or outside ucmdMachine all eight aux buttons are disabled,
    // whatever the settings say.
    const bool auxAllowed = !OutputsOff(S.State) && S.ControlMode == ucmdMachine;
    for (int i = 0; i < MainControlsAuxCount; ++i)
        e[mcbt_Aux1 + i] = SwitchOn(auxAllowed, S.Aux[size_t(i)]);
    return e;
}

TMainControlsFlags MainControlsHidden(const TMainControlsState& S) {
    // The flags start as all false, so the cycle buttons and the probe are never hidden.
    TMainControlsFlags h{};
    h[mcbt_SpindleCW] = !S.SpindleCW.Visible;
    h[mcbt_SpindleCCW] = !S.SpindleCCW.Visible;
    h[mcbt_Mist] = !S.Mist.Visible;
    h[mcbt_Flood] = !S.Flood.Visible;
    h[mcbt_JogMode] = !S.JogMode.Visible;
    h[mcbt_Torch] = !S.Torch.Visible;
    h[mcbt_THCDisable] = !S.THCDisable.Visible;
    for (int i = 0; i < MainControlsAuxCount; ++i)
        h[mcbt_Aux1 + i] = !S.Aux[size_t(i)].Visible;
    return h;
}

// ContinueEnabled comes from the CONTINUE action's current state, so UpdateObjects calls this
// after ApplyEnabled. Buttons not assigned below keep the default members of TMainControlsLook.
TMainControlsLooks MainControlsLooks(const TMainControlsState& S, bool ContinueEnabled) {
    TMainControlsLooks l;
    // The phase is read once, so every blinking button switches on the same refresh.
    const bool blink = MainControlsBlinkOn(S.Now);
    const bool grey = MainControlsGreyState(S.State, S.Connection);
    const bool connected = S.Connection == cncs_Connected;
    // Gives an empty Image, so ApplyLooks keeps the current image, and the same role for the
    // enabled and disabled colours.
    const auto same = [](TMainControlsColorRole Role) { return TMainControlsLook{{}, Role, Role}; };

    // 1. CONTINUE blinks while it may be used.
    l[mcbt_Continue].EnabledColor = !ContinueEnabled ? mccr_UIButtonImageDisabled
                                    : blink          ? mccr_UIButtonImageEnabledBliking
                                                     : mccr_UIButtonImageEnabled;

    // 2. Spindle.
    if (grey) {
        // Grey takes precedence over not-ready, and both override the running state.
        l[mcbt_SpindleCW] = l[mcbt_SpindleCCW] = same(mccr_SpindleImageDisabled);
    } else if (S.SpindleNotReady) {
        l[mcbt_SpindleCW] = l[mcbt_SpindleCCW] = same(mccr_SpindleImageNotReady);
    } else {
        // A running spindle alternates between its two active colours with the blink phase; a
        // stopped one shows Ready.
        const auto running = [blink](bool On) {
            return On ? (blink ? mccr_SpindleImageActive02 : mccr_SpindleImageActive01)
                      : mccr_SpindleImageReady;
        };
        l[mcbt_SpindleCW] = same(running(S.SpindleCWOn));
        l[mcbt_SpindleCCW] = {{}, running(S.SpindleCCWOn), mccr_SpindleImageReady};
    }

    // 3. Coolant.
    if (grey) {
        // When grey, both colours are set. Otherwise only the enabled colour changes below, and
        // the disabled colour keeps the look's default.
        l[mcbt_Mist] = same(mccr_MistImageDisabled);
        l[mcbt_Flood] = same(mccr_FloodImageDisabled);
    } else {
        l[mcbt_Mist].EnabledColor = S.MistOn ? mccr_MistImageActive : mccr_MistImageInactive;
        l[mcbt_Flood].EnabledColor = S.FloodOn ? mccr_FloodImageActive : mccr_FloodImageInactive;
    }

    // 4. Jog mode: the board's default mode names the image until the board reports along-tool.
    const QString defaultJogImage = S.JogModeDefault == 0   ? QStringLiteral("jog-mode-n")
                                    : S.JogModeDefault == 1 ? QStringLiteral("jog-mode-i")
                                                            : QString();
    // For a JogModeDefault other than 0 or 1, defaultJogImage is empty, so the button keeps
    // whatever image it had.
    if (!connected) {
        l[mcbt_JogMode] = same(mccr_UIButtonImageDisabled);
        l[mcbt_JogMode].Image = defaultJogImage;
    } else {
        l[mcbt_JogMode] = same(mccr_UIButtonImageEnabled);
        // ActiveJogMode 0 shows the default image and 1 shows along-tool. Any other value leaves
        // Image empty, so the previous image stays.
        if (S.ActiveJogMode == 0)
            l[mcbt_JogMode].Image = defaultJogImage;
        else if (S.ActiveJogMode == 1)
            l[mcbt_JogMode].Image = QStringLiteral("jog-mode-at");
    }

    // 5. Probe: the button is always disabled, so its disabled colour is the one seen.
    if (connected && S.BlockAValid) {
        // Only DisabledColor is set, because the probe button is disabled. BlockAValid gates use
        // of the monitor's probe input.
        l[mcbt_Probe].DisabledColor = S.ProbeOn ? mccr_ProbeImageActive : mccr_ProbeImageInactive;
        l[mcbt_Probe].Image = S.ProbeOn ? QStringLiteral("probe-on") : QStringLiteral("probe-off");
    } else {
        l[mcbt_Probe].DisabledColor = mccr_ProbeImageDisabled;
        l[mcbt_Probe].Image = QStringLiteral("probe-off");
    }

    // Computed once for THC, torch and aux, which all go dark in the same states.
    const bool outputsOff = OutputsOff(S.State);
    // 6. THC disable.
    if (outputsOff) {
        // Uses the generic disabled UI colour rather than a THC role.
        l[mcbt_THCDisable] = same(mccr_UIButtonImageDisabled);
        l[mcbt_THCDisable].Image = QStringLiteral("thc-disable-off");
    } else {
        l[mcbt_THCDisable] =
            same(S.THCDisabledOn ? mccr_THCDisableImageActive : mccr_THCDisableImageInactive);
        l[mcbt_THCDisable].Image =
            S.THCDisabledOn ? QStringLiteral("thc-disable-on") : QStringLiteral("thc-disable-off");
    }

    // 7. Torch.
    if (outputsOff)
        l[mcbt_Torch] = same(mccr_UIButtonImageDisabled);
    else if (!S.TorchOn)
        l[mcbt_Torch] = same(mccr_TorchImageInactive);
    else
        l[mcbt_Torch] = same(blink ? mccr_TorchImageActive02 : mccr_TorchImageActive01);

    // 8. Aux outputs.
    for (int i = 0; i < MainControlsAuxCount; ++i) {
        // A reference, so the look is filled in place inside the returned array.
        TMainControlsLook& a = l[mcbt_Aux1 + i];
        if (outputsOff) {
            a = same(mccr_AUXImageDisabled);
            // Shows the off image for its own index, e.g. "aux-5-off" for i = 4.
            a.Image = AuxImage(i, false);
        } else {
            const bool on = S.AuxOn[size_t(i)];
            a = same(on ? mccr_AUXImageActive : mccr_AUXImageInactive);
            a.Image = AuxImage(i, on);
        }
    }
    return l;
}

QString MainControlsInitialImage(TMainControlsButton Button) {
    // Any Button at or past mcbt_Count gives an empty string instead of reading past the table.
    return Button < mcbt_Count ? QLatin1String(kButtons[Button].Image) : QString();
}

// ---------------------------------------------------------------------------
// The frame.

TMainControlsFrame::TMainControlsFrame(QWidget* Parent, IMachineControl& Control)
    : QWidget(Parent), FControl(Control) {
    setObjectName(QStringLiteral("MainControlsFrame"));
    // Needed so the Window colour set in UpdateTheme paints the frame's background.
    setAutoFillBackground(true);
    resize(FrameWidth, FrameHeight);

    // The cycle block's x offset assumes the knobs take kOverridesWidth from the left edge.
    FOverridesFrame = new TOverridesFrame(this, FControl);
    FOverridesFrame->setObjectName(QStringLiteral("OverridesFrame"));
    FOverridesFrame->move(0, 0);

    FFunctionsStatesLabel = new QLabel(this);
    FFunctionsStatesLabel->setObjectName(QStringLiteral("FunctionsStatesLabel"));
    // The caption spans the frame width less one gap on each side.
    FFunctionsStatesLabel->setGeometry(kGap, kLabelTop, FrameWidth - 2 * kGap, kLabelHeight);

    // FButtons gets an entry for every index, but FActions only where ActionName is set.
    // FActions[mcbt_Probe] stays null, and ApplyEnabled and UpdateConfiguration skip null actions.
    for (int i = 0; i < mcbt_Count; ++i) {
        const TButtonDef& def = kButtons[i];
        auto* button = new TAggButton(this);
        button->setObjectName(QLatin1String(def.ButtonName));
        button->SetImageEnabledName(QLatin1String(def.Image));
        if (IsCycleButton(i)) {
            // For example, Stop (column 1, row 3) lands at x = 580 + 96 = 676, y = 3 × 72 = 216,
            // size 92 × 68.
            button->setGeometry(kOverridesWidth + kGap + def.Column * (kCycleWidth + kGap),
                                def.Row * (kCycleHeight + kGap), kCycleWidth, kCycleHeight);
        } else {
            // For example, Aux8 (column 7, row 1) lands at x = 4 + 7 × 96 = 676, y = 322 + 76 =
            // 398, size 92 × 72.
            button->setGeometry(kGap + def.Column * (kSwitchWidth + kGap),
                                kSwitchTop + def.Row * (kSwitchHeight + kGap), kSwitchWidth, kSwitchHeight);
            // Switch buttons show only their images.
            button->SetShowCaption(false);
        }
        FButtons[size_t(i)] = button;
        if (!def.ActionName)
            continue;
        auto* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1String(def.ActionName));
        if (!IsCycleButton(i))
            action->SetShowCaption(false);
        // The enum value is captured by value, so each lambda sends its own button.
        const auto which = TMainControlsButton(i);
        // With this frame as the context object, the connection is dropped when the frame is
        // destroyed.
        connect(action, &QAction::triggered, this, [this, which] { ActionExecute(which); });
        FActions[size_t(i)] = action;
        button->SetAction(action);
    }
    // With no action attached, this disables the probe for good; its looks come from its disabled
    // colour.
    FButtons[mcbt_Probe]->setEnabled(false);

    // The captions before the theme, which shows a cycle caption only when there is one.
    RetranslateMainControls();
    // A single call applies hiding, enabled flags, theme and looks for the first time.
    UpdateConfiguration();
    // The callback captures this, so the destructor removes it from the manager before the frame
    // goes away.
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { RetranslateMainControls(); });
}

TMainControlsFrame::~TMainControlsFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

void TMainControlsFrame::RetranslateMainControls() {
    const QString fromLine = QStringLiteral("\\n") + ZTr("FROM LINE");
    // These direct indexes rely on every cycle button having an action in kButtons.
    FActions[mcbt_Continue]->setText(ZTr("CONTINUE"));
    FActions[mcbt_Pause]->setText(ZTr("PAUSE"));
    FActions[mcbt_Resume]->setText(ZTr("RESUME"));
    FActions[mcbt_ResumeFromLine]->setText(ZTr("RESUME") + fromLine);
    FActions[mcbt_Start]->setText(ZTr("START"));
    FActions[mcbt_StartFromLine]->setText(ZTr("START") + fromLine);
    FActions[mcbt_Stop]->setText(ZTr("STOP"));
    FFunctionsStatesLabel->setText(ZTr("FUNCTIONS / STATES"));
    // Refreshes the states so the new texts show with the current looks.
    UpdateObjects();
}

// A snapshot taken once per refresh. When program or controller settings are missing, those
// members keep their defaults. Now comes from a monotonic clock and drives the blink phase.
TMainControlsState ReadMainControlsState(const IMachineControl& Control) {
    TMainControlsState s;
    s.Now = MonotonicMilliseconds();
    const TMachineStatus& status = Control.Status();
    s.Connection = status.ConnectionState;
    s.ControlMode = status.UserControlMode;
    s.Features = status.Features;
    s.SpindlesActive = status.FunctionStateIsActive(cncfsn_Spindles);
    s.CoolersActive = status.FunctionStateIsActive(cncfsn_Coolers);
    s.JogModeActive = status.FunctionStateIsActive(cncfsn_JogMode);
    s.TorchActive = status.FunctionStateIsActive(cncfsn_Torch);
    s.THCDisabledActive = status.FunctionStateIsActive(cncfsn_THCDisabled);
    if (const TProgramSettings* p = Control.ProgramSettings()) {
        s.SpindleCW = {p->SpindleCWVisible, p->SpindleCWEnabled};
        s.SpindleCCW = {p->SpindleCCWVisible, p->SpindleCCWEnabled};
        s.Mist = {p->MistVisible, p->MistEnabled};
        s.Flood = {p->FloodVisible, p->FloodEnabled};
        s.JogMode = {p->JogModeVisible, p->JogModeEnabled};
        s.Torch = {p->TorchVisible, p->TorchEnabled};
        s.THCDisable = {p->THCDisableVisible, p->THCDisableEnabled};
        s.Aux = {{{p->Aux1Visible, p->Aux1Enabled},
                  {p->Aux2Visible, p->Aux2Enabled},
                  {p->Aux3Visible, p->Aux3Enabled},
                  {p->Aux4Visible, p->Aux4Enabled},
                  {p->Aux5Visible, p->Aux5Enabled},
                  {p->Aux6Visible, p->Aux6Enabled},
                  {p->Aux7Visible, p->Aux7Enabled},
                  {p->Aux8Visible, p->Aux8Enabled}}};
    }
    if (const TControllerSettings* c = Control.ControllerSettings())
        s.JogModeDefault = c->GetValueByName(std::string_view("JogModeDefault"));
    const TKavroDataMonitorReadings& d = status.Monitor;
    s.State = status.State;
    // The monitor readings below are copied whether or not block A is valid; only the probe look
    // checks BlockAValid.
    s.BlockAValid = d.HasValueBlockA();
    s.SpindleNotReady = d.SpindleNotReady();
    s.SpindleCWOn = d.SpindleCW();
    s.SpindleCCWOn = d.SpindleCCW();
    s.MistOn = d.Mist();
    s.FloodOn = d.Flood();
    s.ActiveJogMode = d.ActiveJogMode();
    s.ProbeOn = d.ProbeInputStatus();
    s.THCDisabledOn = d.THCControlDisabledState();
    s.TorchOn = d.PlasmaTorch();
    for (int i = 0; i < MainControlsAuxCount; ++i)
        s.AuxOn[size_t(i)] = d.AuxOutput(i + 1);
    return s;
}

TMainControlsState TMainControlsFrame::ReadState() const {
    return ReadMainControlsState(FControl);
}

void TMainControlsFrame::UpdateActions() {
    ApplyEnabled(MainControlsEnabled(ReadState()));
}

// An action is only touched when its flag differs, so unchanged actions get no setEnabled call.
void TMainControlsFrame::ApplyEnabled(const TMainControlsFlags& Enabled) {
    for (int i = 0; i < mcbt_Count; ++i)
        if (TAggButtonAction* a = FActions[size_t(i)]; a && a->isEnabled() != Enabled[size_t(i)])
            a->setEnabled(Enabled[size_t(i)]);
}

void TMainControlsFrame::UpdateConfiguration() {
    // Hiding goes through the action's contents, while the button keeps its place in the grid.
    const TMainControlsFlags hidden = MainControlsHidden(ReadState());
    for (int i = 0; i < mcbt_Count; ++i)
        if (TAggButtonAction* a = FActions[size_t(i)])
            a->SetHideContents(hidden[size_t(i)]);
    // The overrides frame picks up the configuration too.
    UpdateFrameConfiguration(FOverridesFrame, false);
    UpdateActions();
    // UpdateTheme ends in UpdateObjects, so this single call also refreshes the enabled flags and
    // looks.
    UpdateTheme();
}

void TMainControlsFrame::UpdateObjects() {
    // A throw while reading or applying is logged, and the overrides frame below is still
    // refreshed.
    try {
        const TMainControlsState s = ReadState();
        ApplyEnabled(MainControlsEnabled(s));
        // The CONTINUE action's state read here was just set by ApplyEnabled, so the look matches
        // this refresh.
        ApplyLooks(MainControlsLooks(s, FActions[mcbt_Continue]->isEnabled()));
    } catch (...) {
        qCWarning(lcMainControls).noquote() << "Main controls: the refresh raised:" << CurrentExceptionText();
    }
    UpdateFrameObjects(FOverridesFrame, true);
}

void TMainControlsFrame::ApplyLooks(const TMainControlsLooks& Looks) {
    // Without a style manager, images are still applied but colour roles are skipped.
    const TUIStyleManager* style = UIStyleManager.get();
    for (int i = 0; i < mcbt_Count; ++i) {
        const TMainControlsLook& look = Looks[size_t(i)];
        TAggButton* b = FButtons[size_t(i)];
        // The button repaints only for a value that changed.
        b->BeginUpdate();
        // An empty Image means the rule left this button's image as it is.
        if (!look.Image.isEmpty())
            b->SetImageEnabledName(look.Image);
        if (style && look.EnabledColor != mccr_Keep)
            b->SetImageEnabledColor(MainControlsColor(look.EnabledColor, *style));
        if (style && look.DisabledColor != mccr_Keep)
            b->SetImageDisabledColor(MainControlsColor(look.DisabledColor, *style));
        b->EndUpdate();
    }
}

void TMainControlsFrame::UpdateTheme() {
    // Without a style, the palette and buttons are left alone, but the overrides frame and the
    // looks are still refreshed.
    if (const TUIStyleManager* s = UIStyleManager.get()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ColorToQColor(s->MainAndJogControlsBackgroundColor));
        setPalette(pal);
        for (int i = 0; i < mcbt_Count; ++i) {
            TAggButton* b = FButtons[size_t(i)];
            b->BeginUpdate();
            b->SetImageCollection(SharedSVGImages());
            b->SetColor(s->MainAndJogControlsBackgroundColor);
            b->SetButtonColor(s->UIButtonColor);
            b->SetCaptionDisabledColor(s->UIButtonCaptionDisabledColor);
            b->SetCaptionEnabledColor(s->UIButtonCaptionEnabledColor);
            if (IsCycleButton(i)) {
                // Only the cycle buttons get the inner offset, the image colours and the font
                // here. The switch images get their colours from ApplyLooks.
                b->SetButtonInnerOffset(kCycleInnerOffset);
                b->SetImageDisabledColor(s->UIButtonImageDisabledColor);
                b->SetImageEnabledColor(s->UIButtonImageEnabledColor);
                // The cycle font is one point smaller than the style's button font.
                b->setFont(
                    StyleFont(s->UIButtonFontName, s->UIButtonFontSize - 1, s->UIButtonFontStyle, b->font()));
                // FActions is set for every cycle button, and the caption is shown only when the
                // action has text.
                b->SetShowCaption(!FActions[size_t(i)]->text().isEmpty());
            }
            b->EndUpdate();
        }
        QPalette labelPal = FFunctionsStatesLabel->palette();
        labelPal.setColor(QPalette::WindowText, ColorToQColor(s->UIButtonCaptionEnabledColor));
        FFunctionsStatesLabel->setPalette(labelPal);
    }
    // Hidden or not: a page built before a theme switch shows its knobs in the new theme
    // when it is entered again, without being themed anew.
    UpdateFrameTheme(FOverridesFrame, false);
    // Reapplies the state looks, which replace the generic image colours just set, e.g. the
    // blinking CONTINUE colour.
    UpdateObjects();
}

void TMainControlsFrame::ActionExecute(TMainControlsButton Which) {
    // A plain pointer, so the caretLine lambda can capture it by value.
    IMachineControl* m = &FControl;
    try {
        const auto caretLine = [m]() -> uint32_t {
            const IGCodeEditor* editor = m->ActiveGCodeEditor();
            return editor ? uint32_t(std::max(1, editor->GetCaretY())) : 1u;
        };
        // The manager reports what fails; the panel does not look at the answers.
        switch (Which) {
        case mcbt_Continue:
            m->JobContinue();
            break;
        case mcbt_Pause:
            m->JobPause();
            break;
        case mcbt_Resume:
            m->JobResume();
            break;
        case mcbt_ResumeFromLine:
            m->ExecuteProgramResumeFromLine(caretLine());
            break;
        case mcbt_Start:
            m->ExecuteProgram();
            break;
        case mcbt_StartFromLine:
            m->ExecuteProgramFromLine(caretLine());
            break;
        case mcbt_Stop:
            m->JobStop();
            break;
        case mcbt_SpindleCW:
            m->FunctionStateChange(cncfsn_SpindleCW, cncfsm_Toogle);
            break;
        case mcbt_SpindleCCW:
            m->FunctionStateChange(cncfsn_SpindleCCW, cncfsm_Toogle);
            break;
        case mcbt_Mist:
            m->FunctionStateChange(cncfsn_Mist, cncfsm_Toogle);
            break;
        case mcbt_Flood:
            m->FunctionStateChange(cncfsn_Flood, cncfsm_Toogle);
            break;
        case mcbt_JogMode:
            // Jog mode uses its own toggle mode rather than cncfsm_Toogle.
            m->FunctionStateChange(cncfsn_JogMode, cncfsm_JogModeToogle);
            break;
        // Does nothing; the probe has no action, so a tap never reaches here.
        case mcbt_Probe:
            break;
        case mcbt_Torch:
            m->FunctionStateChange(cncfsn_Torch, cncfsm_Toogle);
            break;
        case mcbt_THCDisable:
            m->FunctionStateChange(cncfsn_THCDisabled, cncfsm_Toogle);
            break;
        default:
            // Relies on Aux1 to Aux8 being contiguous in the enum, so mcbt_Aux3 toggles output 3.
            if (Which >= mcbt_Aux1 && Which <= mcbt_Aux8)
                m->ToggleAuxOutput(Which - mcbt_Aux1 + 1);
            break;
        }
    } catch (...) {
        // Logged only; the exception does not leave the slot.
        qCWarning(lcMainControls).noquote() << "Main controls: the command raised:" << CurrentExceptionText();
    }
}
