#pragma once
// The jog panel: twelve press-and-hold axis buttons, the step choice (free or a fixed
// step), the jog, spindle and custom feed knobs, spindle, coolant and jog-mode buttons, the
// probe indicator and STOP. It holds no jog of its own: the jog manager does. Only a
// release stops a jog, so every way a release can be lost while a button is held (touch
// cancel, focus or activation lost, a modal window, the panel hidden, the button disabled)
// releases the jog too.

#include "osAvailableFeatures.h"
#include "osIUpdateFrame.h"
#include "osJogManager.h"
#include "osOverridesFrame.h"
#include "osSysUtils.h"
#include "osUnitsTypes.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class IMachineControl;
class QLabel;
class QLineEdit;
class TAggButton;
class TAggButtonAction;
class TAggKnob;
class TComponentsHashManager;
enum TStateMachine : uint8_t;

// ---------------------------------------------------------------------------
// The panel's rules, without widgets.

// The jog buttons in order X+, X-, Y+, Y-, Z+, Z-, A+, A-, B+, B-, C+, C-.
constexpr int JogButtonCount = 12;
TJogCommand JogButtonCommand(int Button);
QString JogButtonCaption(int Button);
// The axis of a jog button, 0 (X) to 5 (C).
inline int JogButtonAxis(int Button) {
    return Button / 2;
}

// The step buttons FREE, 0.1, 0.01, 0.001, CUSTOM.
constexpr int JogStepButtonCount = 5;
TJogSpaceMode JogStepButtonMode(int StepButton);
// The step button showing Mode as chosen; -1 for a mode no button chooses (jsmdStepA).
int JogStepButtonOfMode(TJogSpaceMode Mode);

// The configured axes and their smallest movements, thousandths of the axis unit (0 for
// an axis that is not configured).
struct TJogAxesData {
    std::array<bool, 6> Enabled{};
    std::array<int32_t, 6> MinMovement{};
};
// The enabled axes of the last machine cycle, their smallest movements from the board
// settings (Measure / Pulse; 0 without settings).
TJogAxesData ReadJogAxesData(const IMachineControl& Control);

// Whether a step jog in Mode may start on an axis whose smallest movement is MinMovement:
// free jogging always may; otherwise the step must not be smaller.
bool JogStepResolutionAllowed(TJogSpaceMode Mode, int32_t Custom, int32_t MinMovement);

// The texts of the refused step's dialog (not translated).
struct TJogResolutionMessage {
    QString Title;
    QString Instruction;
    QString Content;
};
TJogResolutionMessage JogResolutionMessage(int Axis, const TJogAxesData& Axes, TUnitsMode Mode);
// How long after the refused press the dialog opens.
constexpr int JogResolutionMessageDelay = 150;

// What the refresh reads, once per tick.
struct TJogPanelState {
    TCNCAvailableFeatures Features;
    bool SpindlesActive = false; // FunctionStateIsActive(cncfsn_Spindles)
    bool CoolersActive = false;  // FunctionStateIsActive(cncfsn_Coolers)
    bool JogModeActive = false;  // FunctionStateIsActive(cncfsn_JogMode)
    bool SpindleCWEnabled = false;
    bool SpindleCCWEnabled = false;
    bool MistEnabled = false;
    bool FloodEnabled = false;
    bool JogModeEnabled = false;
    TJogSpaceMode JogSpaceMode = jsmdDisabled;
    int AxesEnabledMask = 0; // bit 0 X .. bit 5 C: the configured axes
};
// What the refresh shows.
struct TJogPanelDisplay {
    std::array<bool, JogButtonCount> JogEnabled{};
    // Keys of an axis the machine does not have are not shown at all.
    std::array<bool, JogButtonCount> JogVisible{};
    bool Stop = false;
    bool SpindleCW = false;
    bool SpindleCCW = false;
    bool Mist = false;
    bool Flood = false;
    bool JogMode = false;
    int ActiveStepButton = -1; // shown in the active colour; -1 none
    bool CustomStepEditable = false;
    bool operator==(const TJogPanelDisplay&) const = default;
};
TJogPanelDisplay JogPanelDisplay(const TJogPanelState& State);
// The state of the last machine cycle, with the program settings' switches.
TJogPanelState ReadJogPanelState(const IMachineControl& Control);

// ---------------------------------------------------------------------------

class TJogControlsFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    TJogControlsFrame(QWidget* Parent, IMachineControl& Control);
    ~TJogControlsFrame() override;

    // IUpdateFrame
    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    // The main controls' size, so that the two panels swap in one place.
    QSize sizeHint() const override { return {776, 480}; }

    void RetranslateJogControls();
    // Writes the custom step of the last machine cycle into the step field.
    void ShowJogSpace();
    // The resolution check of a press on Axis (0 X .. 5 C); a refusal schedules the
    // dialog and answers false.
    bool CheckAxisMinMovement(int Axis, int32_t MinMovement);

    // The press and release handlers of the jog buttons.
    void JogButtonDown(TAggButton* Sender);
    void JogButtonUp(TAggButton* Sender);
    // The step field's commit (left, or Enter).
    void EditExit();
    // The step buttons' actions: FREE, 0.1, 0.01, 0.001, CUSTOM.
    TAggButtonAction* StepAction(int StepButton) const { return FStepActions.at(size_t(StepButton)); }

    // The controls, for the host and the tests.
    TAggButton* JogButton(int Button) const { return FJogButtons.at(size_t(Button)); }
    // Main01Button .. Main12Button by number 1 to 12.
    TAggButton* MainButton(int Number) const { return FMainButtons.at(size_t(Number - 1)); }
    QLineEdit* JogSpaceEdit() const { return FJogSpace; }
    // "Jog", "Spindle", "XFw", "XBw"; null for any other name.
    TAggKnob* Knob(const QString& Name) const;
    QLabel* KnobLabel(const QString& Name) const;
    // The jog button held now (pressed and not yet released or lost); null when none.
    TAggButton* HeldJogButton() const;

    // The refused step's dialog: whether it waits, and the timer's handler. A tick before
    // the deadline on the program clock only waits for the rest; tests call it after
    // moving the manual clock.
    bool ResolutionMessagePending() const { return FResolutionPending; }
    void ResolutionTimerTick();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void CreateControls();
    TAggButtonAction* NewAction(const char* Name, void (TJogControlsFrame::*Execute)(TAggButtonAction*),
                                void (TJogControlsFrame::*Update)(TAggButtonAction*));
    void ApplyDisplay(const TJogPanelDisplay& Display);
    void ShowJogSpace(int32_t Custom);
    // The probe, jog mode, spindle and coolant buttons look as on the main controls.
    void ApplyLooks();
    void SetHeldButton(TAggButton* Button);
    void ReleaseHeldJog();
    // Whether the event means that the held button's release may never come.
    bool IsLostRelease(QObject* Watched, QEvent* Event) const;

    void ActionCNCExecute(TAggButtonAction* Sender);
    void ActionCNCUpdate(TAggButtonAction* Sender);
    void ActionSpindleExecute(TAggButtonAction* Sender);
    void ActionSpindleUpdate(TAggButtonAction* Sender);
    void ActionCoolerExecute(TAggButtonAction* Sender);
    void ActionCoolerUpdate(TAggButtonAction* Sender);
    void ActionJogExecute(TAggButtonAction* Sender);
    void ActionJogUpdate(TAggButtonAction* Sender);

    void UpdateKnobsConfiguration();
    void UpdateKnobs();
    void UpdateKnobsTheme();
    void OVRKnobPositionChange(TAggKnob* Sender, bool IsFromTouch, double Value);

    IMachineControl& FControl;
    std::unique_ptr<TComponentsHashManager> FComponentsHashManager;
    bool FInUpdate = false;
    bool FRightJustifyEditFields = false;
    // Read at each press: the refused step's dialog lists them.
    TJogAxesData FAxes;
    // The refresh leaves a touched knob alone for a while.
    TOverrideHoldOff FHoldOff;

    std::array<TAggButton*, JogButtonCount> FJogButtons{};
    std::array<TAggButton*, 12> FMainButtons{};
    QLineEdit* FJogSpace = nullptr;
    QLabel* FJogSpaceLabel = nullptr;
    QPointer<TAggButton> FHeldButton;
    std::vector<TAggButtonAction*> FActions;
    TAggButtonAction* FJogModeAction = nullptr;
    TAggButtonAction* FSpindleCWAction = nullptr;
    TAggButtonAction* FSpindleCCWAction = nullptr;
    TAggButtonAction* FMistAction = nullptr;
    TAggButtonAction* FFloodAction = nullptr;
    std::array<TAggButtonAction*, JogStepButtonCount> FStepActions{};
    TAggButtonAction* FStopAction = nullptr;

    // The refused step's dialog.
    QTimer FResolutionTimer;
    bool FResolutionPending = false;
    int64_t FResolutionDeadline = 0;
    int FResolutionAxis = 0;
};
