#pragma once
// The block of buttons at the bottom left of the work pages: the cycle commands (start,
// hold, continue, resume, stop), the spindle, coolant, torch, THC and aux switches, the jog
// mode and the probe input, with the override knobs at its top left. What a button may do
// and how it looks are pure functions of one state record read per refresh; the frame only
// applies them.

#include "osAvailableFeatures.h"
#include "osCNCTypes.h"
#include "osIUpdateFrame.h"
#include "osKavroDataMonitorReadings.h"
#include "osSysUtils.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

class IMachineControl;
class QLabel;
class TAggButton;
class TAggButtonAction;
class TOverridesFrame;
class TUIStyleManager;

// The panel's buttons; each but the probe has an action of its own.
enum TMainControlsButton : uint8_t {
    mcbt_Start,
    mcbt_StartFromLine,
    mcbt_Pause,
    mcbt_Continue,
    mcbt_Resume,
    mcbt_ResumeFromLine,
    mcbt_Stop,
    mcbt_SpindleCW,
    mcbt_SpindleCCW,
    mcbt_Mist,
    mcbt_Flood,
    mcbt_JogMode,
    mcbt_Probe,
    mcbt_Torch,
    mcbt_THCDisable,
    mcbt_Aux1,
    mcbt_Aux8 = mcbt_Aux1 + 7,
    mcbt_Count
};
constexpr int MainControlsAuxCount = 8;

// The style fields a button's image colour comes from; mccr_Keep leaves the colour as the
// theme (or an earlier refresh) set it.
enum TMainControlsColorRole : uint8_t {
    mccr_Keep,
    mccr_UIButtonImageEnabled,
    mccr_UIButtonImageEnabledBliking,
    mccr_UIButtonImageDisabled,
    mccr_SpindleImageDisabled,
    mccr_SpindleImageNotReady,
    mccr_SpindleImageReady,
    mccr_SpindleImageActive01,
    mccr_SpindleImageActive02,
    mccr_MistImageDisabled,
    mccr_MistImageActive,
    mccr_MistImageInactive,
    mccr_FloodImageDisabled,
    mccr_FloodImageActive,
    mccr_FloodImageInactive,
    mccr_ProbeImageDisabled,
    mccr_ProbeImageActive,
    mccr_ProbeImageInactive,
    mccr_THCDisableImageActive,
    mccr_THCDisableImageInactive,
    mccr_TorchImageActive01,
    mccr_TorchImageActive02,
    mccr_TorchImageInactive,
    mccr_AUXImageDisabled,
    mccr_AUXImageActive,
    mccr_AUXImageInactive,
};
// The one place where roles meet the style; clNone for mccr_Keep.
TColor MainControlsColor(TMainControlsColorRole Role, const TUIStyleManager& Style);

// A program setting pair that shows (Visible) and allows (Enabled) one function.
struct TMainControlsSwitch {
    bool Visible = true;
    bool Enabled = true;
};

// Everything the rules read, taken once per refresh.
struct TMainControlsState {
    TStateMachine State = smDisconnected;
    TConnectionState Connection = cncs_Disconnected;
    TUserControlMode ControlMode = ucmdMachine;
    TCNCAvailableFeatures Features;
    // The manager's FunctionStateIsActive of the switch groups.
    bool SpindlesActive = false;
    bool CoolersActive = false;
    bool JogModeActive = false;
    bool TorchActive = false;
    bool THCDisabledActive = false;
    // Program settings.
    TMainControlsSwitch SpindleCW, SpindleCCW, Mist, Flood, JogMode, Torch, THCDisable;
    std::array<TMainControlsSwitch, MainControlsAuxCount> Aux;
    // The board parameter "JogModeDefault".
    int32_t JogModeDefault = 0;
    // The data monitor; BlockAValid: connected with a valid block A.
    bool BlockAValid = false;
    bool SpindleNotReady = false;
    bool SpindleCWOn = false;
    bool SpindleCCWOn = false;
    bool MistOn = false;
    bool FloodOn = false;
    int ActiveJogMode = 0;
    bool ProbeOn = false;
    bool THCDisabledOn = false;
    bool TorchOn = false;
    std::array<bool, MainControlsAuxCount> AuxOn{};
    // The program clock, milliseconds.
    int64_t Now = 0;
};

// What the refresh paints into one button. An empty Image keeps the image.
struct TMainControlsLook {
    QString Image;
    TMainControlsColorRole EnabledColor = mccr_Keep;
    TMainControlsColorRole DisabledColor = mccr_Keep;
    bool operator==(const TMainControlsLook&) const = default;
};

using TMainControlsFlags = std::array<bool, mcbt_Count>;
using TMainControlsLooks = std::array<TMainControlsLook, mcbt_Count>;

// What runs blinks: the blink colour shows while Now modulo 700 is at most 350.
bool MainControlsBlinkOn(int64_t Now);
// The states in which the switches are drawn grey (disconnected, starting, alarm, no main
// power, or the simulator without a board).
bool MainControlsGreyState(TStateMachine State, TConnectionState Connection);
// Which actions are enabled (the probe never is).
TMainControlsFlags MainControlsEnabled(const TMainControlsState& S);
// Which buttons hide their contents because a program setting does not show them.
TMainControlsFlags MainControlsHidden(const TMainControlsState& S);
// Images and colours by state; ContinueEnabled is the CONTINUE action's enabled state.
TMainControlsLooks MainControlsLooks(const TMainControlsState& S, bool ContinueEnabled);
// The image names a button is created with.
QString MainControlsInitialImage(TMainControlsButton Button);

// What the rules read of the last machine cycle, the settings and the clock now.
TMainControlsState ReadMainControlsState(const IMachineControl& Control);

class TMainControlsFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int FrameWidth = 776;
    static constexpr int FrameHeight = 480;

    // Control: what the buttons read and command.
    TMainControlsFrame(QWidget* Parent, IMachineControl& Control);
    ~TMainControlsFrame() override;

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    TOverridesFrame* OverridesFrame() const { return FOverridesFrame; }
    TAggButton* Button(TMainControlsButton Which) const { return FButtons[Which]; }
    // Null for the probe, which has none.
    TAggButtonAction* Action(TMainControlsButton Which) const { return FActions[Which]; }
    QLabel* FunctionsStatesLabel() const { return FFunctionsStatesLabel; }

    // The state record as the last machine cycle, the settings and the clock give it now.
    TMainControlsState ReadState() const;
    // Runs the actions' update rules.
    void UpdateActions();
    // What a tap on a button's action does.
    void ActionExecute(TMainControlsButton Which);

    QSize sizeHint() const override { return {FrameWidth, FrameHeight}; }

private:
    void RetranslateMainControls();
    void ApplyEnabled(const TMainControlsFlags& Enabled);
    void ApplyLooks(const TMainControlsLooks& Looks);

    IMachineControl& FControl;
    TOverridesFrame* FOverridesFrame = nullptr;
    QLabel* FFunctionsStatesLabel = nullptr;
    std::array<TAggButton*, mcbt_Count> FButtons{};
    std::array<TAggButtonAction*, mcbt_Count> FActions{};
};
