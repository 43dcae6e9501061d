/*
 * The jog panel of the desktop: free rule functions turn the board's status and program settings
 * into jog-button commands, captions, step modes and a display record, and TJogControlsFrame lays
 * out four override knobs, the axis jog buttons, twelve main buttons bound to actions and the JOG
 * SPACE edit. UpdateConfiguration reads the axes and knob ranges, then UpdateTheme restyles
 * everything and ends in UpdateObjects, which reads the state and applies it. A jog press checks
 * the step against the axis resolution, sends JogCommand and records the held button. While a
 * button is held, an application-wide event filter turns lost releases into JogRelease. FInUpdate
 * marks programmatic changes so that knob moves and edit exits made by the panel itself are not
 * written back to the board.
 */
#include "osJogControlsFrame.h"
#include "osStyledWidgets.h"

#include "osMainControlsFrame.h"
#include "osOverridesFrame.h"

#include "osAggButtons.h"
#include "osAggKnobs.h"
#include "osAxisSettings.h"
#include "osClock.h"
#include "osComponentsHashManager.h"
#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osGNUGetTextUtils.h"
#include "osIMachineControl.h"
#include "osProgramSettings.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUnitsUtils.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Marks that no resolution message is scheduled; ResolutionTimerTick compares the deadline only
// while FResolutionPending is set.
constexpr int64_t NoDeadline = std::numeric_limits<int64_t>::min();

// clang-format off
constexpr TJogCommand JogButtonCommands[JogButtonCount] = {
    jgcmXFw, jgcmXBw, jgcmYFw, jgcmYBw, jgcmZFw, jgcmZBw,
    jgcmAFw, jgcmABw, jgcmBFw, jgcmBBw, jgcmCFw, jgcmCBw};
// Object names in the same order as JogButtonCommands: each axis has a plus entry at an even index
// followed by its minus entry.
constexpr const char* JogButtonNames[JogButtonCount] = {
    "JogXPButton", "JogXMButton", "JogYPButton", "JogYMButton", "JogZPButton", "JogZMButton",
    "JogAPButton", "JogAMButton", "JogBPButton", "JogBMButton", "JogCPButton", "JogCMButton"};
// Indexed by axis 0..5; a visible jog button is enabled only when the board reports its axis'
// feature.
constexpr TCNCAvailableFeature JogAxisFeatures[6] = {
    cncf_ExecuteJogX, cncf_ExecuteJogY, cncf_ExecuteJogZ,
    cncf_ExecuteJogA, cncf_ExecuteJogB, cncf_ExecuteJogC};
// FREE, 0.1, 0.01, 0.001, CUSTOM: the panel never chooses jsmdStepA.
constexpr TJogSpaceMode JogStepButtonModes[JogStepButtonCount] = {
    jsmdDisabled, jsmdStepB, jsmdStepC, jsmdStepD, jsmdCustom};
// clang-format on

constexpr const char* AxisLetters = "XYZABC";

} // namespace

// ---------------------------------------------------------------------------
// Rules

TJogCommand JogButtonCommand(int Button) {
    // Anything outside 0..JogButtonCount-1 gives jgcmNone, so no jog is sent. For example, 3 gives
    // jgcmYBw.
    return Button >= 0 && Button < JogButtonCount ? JogButtonCommands[Button] : jgcmNone;
}

// The caption is the letter of the button's axis followed by '+' for an even index or '-' for an
// odd one. It is empty for an index out of range.
QString JogButtonCaption(int Button) {
    if (Button < 0 || Button >= JogButtonCount)
        return {};
    return QString(QChar::fromLatin1(AxisLetters[JogButtonAxis(Button)])) +
           (Button % 2 == 0 ? QLatin1Char('+') : QLatin1Char('-'));
}

// Out of range falls back to jsmdDisabled, the FREE mode. For example, 2 gives jsmdStepC.
TJogSpaceMode JogStepButtonMode(int StepButton) {
    return StepButton >= 0 && StepButton < JogStepButtonCount ? JogStepButtonModes[StepButton] : jsmdDisabled;
}

// The inverse of JogStepButtonMode. It returns -1 for a mode no button has (jsmdStepA), and then
// no step button is highlighted.
int JogStepButtonOfMode(TJogSpaceMode Mode) {
    for (int i = 0; i < JogStepButtonCount; ++i)
        if (JogStepButtonModes[i] == Mode)
            return i;
    return -1;
}

// Axis i is enabled when bit i of the board's AxesEnabledMask is set. Its minimum movement comes
// from AxisQuantum only for enabled axes with controller settings present; otherwise it is 0.
TJogAxesData ReadJogAxesData(const IMachineControl& Control) {
    TJogAxesData Axes;
    const int Mask = Control.Status().AxesEnabledMask;
    const TControllerSettings* Settings = Control.ControllerSettings();
    for (int i = 0; i < 6; ++i) {
        Axes.Enabled[size_t(i)] = (Mask >> i) & 1;
        Axes.MinMovement[size_t(i)] = Axes.Enabled[size_t(i)] && Settings ? AxisQuantum(*Settings, i) : 0;
    }
    return Axes;
}

// FREE jog has no step and is always allowed. Any step mode needs its distance from JogSpaceOfMode
// (custom value included) to reach the axis' minimum movement.
bool JogStepResolutionAllowed(TJogSpaceMode Mode, int32_t Custom, int32_t MinMovement) {
    if (Mode == jsmdDisabled)
        return true;
    return TJogManager::JogSpaceOfMode(Mode, Custom) >= MinMovement;
}

// The axis index is clamped to 0..5, so a bad index still names X or C. The list shows only
// enabled axes, X, Y and Z as distances and A, B and C as angles, each with three decimals in
// Mode.
TJogResolutionMessage JogResolutionMessage(int Axis, const TJogAxesData& Axes, TUnitsMode Mode) {
    TJogResolutionMessage Message;
    Message.Title = QStringLiteral("NOT ENOUGHT AXIS RESOLUTION");
    Message.Instruction = QStringLiteral("JOG MOVEMENT NOT POSSIBLE:");
    const QString Letter = QString(QChar::fromLatin1(AxisLetters[std::clamp(Axis, 0, 5)]));
    QString Content =
        QStringLiteral("The Minimum %1-Axis Movement is Less Than the Required JOG Movement.").arg(Letter);
    Content += QStringLiteral("\\n\\nAxes minimum movements:\\n");
    for (int i = 0; i < 6; ++i) {
        if (!Axes.Enabled[size_t(i)])
            continue;
        const TUnitsDataType Type = i < 3 ? udtpSpace : udtpAngle;
        Content += QStringLiteral("\u00B7 %1 = %2\\n")
                       .arg(QChar::fromLatin1(AxisLetters[i]))
                       .arg(FormatFixedUnitsValueByMode(Mode, 3, Type, Axes.MinMovement[size_t(i)]));
    }
    Message.Content = Content;
    return Message;
}

// A jog button is visible when its axis bit is set in the mask, and enabled only when visible and
// the axis' jog feature is present. Each spindle and cooler flag needs both its function group
// active and its program setting on. The highlighted step button is -1 when the mode has no
// button, and the custom edit is editable only in jsmdCustom.
TJogPanelDisplay JogPanelDisplay(const TJogPanelState& State) {
    TJogPanelDisplay Display;
    for (int b = 0; b < JogButtonCount; ++b) {
        Display.JogVisible[size_t(b)] = (State.AxesEnabledMask >> JogButtonAxis(b)) & 1;
        Display.JogEnabled[size_t(b)] =
            Display.JogVisible[size_t(b)] && State.Features.Contains(JogAxisFeatures[JogButtonAxis(b)]);
    }
    Display.Stop = State.Features.Contains(cncf_ProgramStop);
    Display.SpindleCW = State.SpindlesActive && State.SpindleCWEnabled;
    Display.SpindleCCW = State.SpindlesActive && State.SpindleCCWEnabled;
    Display.Mist = State.CoolersActive && State.MistEnabled;
    Display.Flood = State.CoolersActive && State.FloodEnabled;
    Display.JogMode = State.JogModeActive && State.JogModeEnabled;
    Display.ActiveStepButton = JogStepButtonOfMode(State.JogSpaceMode);
    Display.CustomStepEditable = State.JogSpaceMode == jsmdCustom;
    return Display;
}

// Without program settings, the five enable flags keep TJogPanelState's own initial values.
TJogPanelState ReadJogPanelState(const IMachineControl& Control) {
    TJogPanelState State;
    const TMachineStatus& Status = Control.Status();
    State.Features = Status.Features;
    State.SpindlesActive = Status.FunctionStateIsActive(cncfsn_Spindles);
    State.CoolersActive = Status.FunctionStateIsActive(cncfsn_Coolers);
    State.JogModeActive = Status.FunctionStateIsActive(cncfsn_JogMode);
    if (const TProgramSettings* Settings = Control.ProgramSettings()) {
        State.SpindleCWEnabled = Settings->SpindleCWEnabled;
        State.SpindleCCWEnabled = Settings->SpindleCCWEnabled;
        State.MistEnabled = Settings->MistEnabled;
        State.FloodEnabled = Settings->FloodEnabled;
        State.JogModeEnabled = Settings->JogModeEnabled;
    }
    State.JogSpaceMode = Status.JogSpaceMode;
    State.AxesEnabledMask = Status.AxesEnabledMask;
    return State;
}

// ---------------------------------------------------------------------------
// The panel

namespace {

// Setting the disabled group too keeps the same colours when the edit is disabled, so only these
// colours show whether it is editable.
void SetEditColors(QLineEdit* Edit, QColor Base, QColor Text) {
    QPalette Palette = Edit->palette();
    Palette.setColor(QPalette::Base, Base);
    Palette.setColor(QPalette::Text, Text);
    Palette.setColor(QPalette::Disabled, QPalette::Base, Base);
    Palette.setColor(QPalette::Disabled, QPalette::Text, Text);
    // Every refresh asks: a palette set again is propagated and restyled for nothing.
    if (Edit->testAttribute(Qt::WA_SetPalette) && Palette == Edit->palette())
        return;
    // Reached only when the edit has no palette of its own yet or the colours actually changed.
    Edit->setPalette(Palette);
}

// The four knobs of the panel: short name, caption.
struct TJogKnobInfo {
    // Knob() and KnobLabel() find the widgets by the object names "OVR<Name>Knob" and
    // "OVR<Name>Label" built from this.
    const char* Name;
    const char* Caption;
    // Selects the override rules for the knob, its min/max board parameters and the override
    // written when it turns.
    TOverrideKind Kind;
    // Pointer to the style colour of this knob's position arc, read through Style->* in
    // UpdateKnobsTheme.
    TColor TUIStyleManager::*PositionColor;
};
// The table order gives the knobs' grid columns 0..3 and the order of every knob loop.
constexpr TJogKnobInfo JogKnobs[] = {
    {"Jog", "JOG", ovrk_Jog, &TUIStyleManager::OVRKnobPositionForJogColor},
    {"Spindle", "SPINDLE", ovrk_Spindle, &TUIStyleManager::OVRKnobPositionForSpindleColor},
    {"XFw", "FEED CSM 1", ovrk_XFw, &TUIStyleManager::OVRKnobPositionForXFwColor},
    {"XBw", "FEED CSM 2", ovrk_XBw, &TUIStyleManager::OVRKnobPositionForXBwColor}};

} // namespace

// The controls must exist before UpdateConfiguration reads and styles them. The final
// RetranslateJogControls sets the captions and runs UpdateConfiguration once more.
TJogControlsFrame::TJogControlsFrame(QWidget* Parent, IMachineControl& Control)
    : QWidget(Parent), FControl(Control), FComponentsHashManager(std::make_unique<TComponentsHashManager>()) {
    setObjectName(QStringLiteral("JogControlsFrame"));
    FResolutionTimer.setSingleShot(true);
    FResolutionTimer.setTimerType(Qt::PreciseTimer);
    connect(&FResolutionTimer, &QTimer::timeout, this, [this] { ResolutionTimerTick(); });
    FResolutionDeadline = NoDeadline;
    CreateControls();
    UpdateConfiguration();
    if (TGNURetranslateManager* Manager = GNURetranslateManager())
        Manager->Add(this, [this] { RetranslateJogControls(); });
    RetranslateJogControls();
}

// Stopping the timer keeps a pending resolution message from appearing after destruction.
// Releasing the held jog makes sure the board is told to stop, and removing the retranslate
// callback keeps it from reaching a destroyed frame.
TJogControlsFrame::~TJogControlsFrame() {
    FResolutionTimer.stop();
    ReleaseHeldJog();
    if (TGNURetranslateManager* Manager = GNURetranslateManager())
        Manager->Remove(this);
}

// The action is parented to the frame. Triggering it calls Execute and Update() calls Update, each
// with the action itself, so one handler can serve several actions by comparing the sender.
// FActions lets UpdateObjects refresh all of them.
TAggButtonAction* TJogControlsFrame::NewAction(const char* Name,
                                               void (TJogControlsFrame::*Execute)(TAggButtonAction*),
                                               void (TJogControlsFrame::*Update)(TAggButtonAction*)) {
    auto* Action = new TAggButtonAction(this);
    Action->setObjectName(QLatin1StringView(Name));
    connect(Action, &QAction::triggered, this, [this, Action, Execute] { (this->*Execute)(Action); });
    Action->OnUpdate = [this, Update](TAggButtonAction* Sender) { (this->*Update)(Sender); };
    FActions.push_back(Action);
    return Action;
}

// Grid: knobs in row 0 and their labels in row 1, columns 0..3; the JOG SPACE label at row 0
// column 4 and its edit at row 1 columns 4..5; jog buttons in rows 2..3 by axis column; main
// buttons 1..12 in rows 4..5, six per row.
void TJogControlsFrame::CreateControls() {
    auto* Layout = new QGridLayout(this);
    Layout->setContentsMargins(4, 4, 4, 4);
    Layout->setSpacing(4);
    // Knobs with their labels across the top.
    int Column = 0;
    for (const TJogKnobInfo& Info : JogKnobs) {
        auto* Knob = new TAggKnob(this);
        Knob->setObjectName(QStringLiteral("OVR%1Knob").arg(QLatin1StringView(Info.Name)));
        Knob->setFixedSize(120, 120);
        auto* Label = new QLabel(QLatin1StringView(Info.Caption), this);
        Label->setObjectName(QStringLiteral("OVR%1Label").arg(QLatin1StringView(Info.Name)));
        Label->setAlignment(Qt::AlignCenter);
        // Registering both widgets makes the name lookups in Knob() and KnobLabel() find them.
        FComponentsHashManager->Add(Knob);
        FComponentsHashManager->Add(Label);
        // The callback's (Value, IsFromTouch) order is swapped to fit OVRKnobPositionChange's
        // parameters.
        Knob->OnPositionChange = [this](TAggKnob* Sender, double Value, bool IsFromTouch) {
            OVRKnobPositionChange(Sender, IsFromTouch, Value);
        };
        Layout->addWidget(Knob, 0, Column);
        Layout->addWidget(Label, 1, Column);
        ++Column;
    }
    // The jog buttons: plus above minus, X Y Z on the left, A B C beside them.
    for (int b = 0; b < JogButtonCount; ++b) {
        auto* Button = new TAggButton(this);
        Button->setObjectName(QLatin1StringView(JogButtonNames[b]));
        // The frame filters each jog button's events so that focus loss, hiding or disabling of
        // the held button can release its jog.
        Button->setAttribute(Qt::WA_AcceptTouchEvents);
        Button->installEventFilter(this);
        Button->OnMouseDown = [this](TAggButton* Sender, QMouseEvent*) { JogButtonDown(Sender); };
        Button->OnMouseUp = [this](TAggButton* Sender, QMouseEvent*) { JogButtonUp(Sender); };
        FJogButtons[size_t(b)] = Button;
        // The rows of buttons share what the knobs leave (their own size wish would push
        // the knobs under them).
        Button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        const int Axis = JogButtonAxis(b);
        // A plus button (even index) goes to row 2 and a minus button to row 3, in its axis'
        // column.
        Layout->addWidget(Button, 2 + b % 2, Axis);
    }
    for (int n = 1; n <= 12; ++n) {
        auto* Button = new TAggButton(this);
        // Named Main01..Main12; FMainButtons keeps button n at index n-1.
        Button->setObjectName(QStringLiteral("Main%1Button").arg(n, 2, 10, QLatin1Char('0')));
        FMainButtons[size_t(n - 1)] = Button;
        Button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        // Button n goes to row 4 + (n-1)/6 and column (n-1)%6. For example, n = 8 gives row 5,
        // column 1.
        Layout->addWidget(Button, 4 + (n - 1) / 6, (n - 1) % 6);
    }
    // Jog and main button rows share the height left below the knobs equally.
    for (int Row = 2; Row < 6; ++Row)
        Layout->setRowStretch(Row, 1);
    FJogSpaceLabel = new QLabel(QStringLiteral("JOG SPACE"), this);
    FJogSpaceLabel->setObjectName(QStringLiteral("JogSpaceLabel"));
    FJogSpace = new QLineEdit(this);
    FJogSpace->setObjectName(QStringLiteral("JogSpace"));
    // The filter commits the custom step on focus loss or Return/Enter.
    FJogSpace->installEventFilter(this);
    Layout->addWidget(FJogSpaceLabel, 0, 4);
    Layout->addWidget(FJogSpace, 1, 4, 1, 2);

    // clang-format off
    struct TBinding { int Number; TAggButtonAction* Action; const char* Image; };
    // Main buttons: 1 probe (no action), 2 jog mode, 3 spindle CW, 4 mist, 5 spindle CCW, 6 flood,
    // 7..11 the step modes, 12 stop.
    FJogModeAction   = NewAction("JogModeAction", &TJogControlsFrame::ActionJogExecute, &TJogControlsFrame::ActionJogUpdate);
    FSpindleCWAction = NewAction("SpindleCWAction", &TJogControlsFrame::ActionSpindleExecute, &TJogControlsFrame::ActionSpindleUpdate);
    FMistAction      = NewAction("CoolerMistAction", &TJogControlsFrame::ActionCoolerExecute, &TJogControlsFrame::ActionCoolerUpdate);
    FSpindleCCWAction = NewAction("SpindleCCWAction", &TJogControlsFrame::ActionSpindleExecute, &TJogControlsFrame::ActionSpindleUpdate);
    FFloodAction     = NewAction("CoolerFloodAction", &TJogControlsFrame::ActionCoolerExecute, &TJogControlsFrame::ActionCoolerUpdate);
    static constexpr const char* StepActionNames[JogStepButtonCount] = {
        "JogSpaceModeFreeAction", "JogSpaceModeStepAAction", "JogSpaceModeStepBAction",
        "JogSpaceModeStepCAction", "JogSpaceModeCustomAction"};
    // Step action i belongs to step button i of JogStepButtonModes and to main button 7+i. They
    // all share ActionJogExecute, which finds the index by pointer.
    for (int i = 0; i < JogStepButtonCount; ++i)
        FStepActions[size_t(i)] = NewAction(StepActionNames[i], &TJogControlsFrame::ActionJogExecute, &TJogControlsFrame::ActionJogUpdate);
    FStopAction      = NewAction("CNCStopAction", &TJogControlsFrame::ActionCNCExecute, &TJogControlsFrame::ActionCNCUpdate);
    const TBinding Bindings[] = {
        {2, FJogModeAction, "jog-mode-n"},  {3, FSpindleCWAction, "spindle-cw"}, {4, FMistAction, "mist"},
        {5, FSpindleCCWAction, "spindle-ccw"}, {6, FFloodAction, "flood"},
        {7, FStepActions[0], "jog-space-mode-free"}, {8, FStepActions[1], "jog-space-mode-step"},
        {9, FStepActions[2], "jog-space-mode-step"}, {10, FStepActions[3], "jog-space-mode-step"},
        {11, FStepActions[4], "jog-space-mode-step"}, {12, FStopAction, "cnc-stop"}};
    // clang-format on
    for (const TBinding& Binding : Bindings) {
        TAggButton* Button = MainButton(Binding.Number);
        Button->SetImageEnabledName(QLatin1StringView(Binding.Image));
        Button->SetAction(Binding.Action);
        // Only the step and stop buttons (7..12) show their action's text, below the image;
        // buttons 2..6 show the image only.
        Binding.Action->SetShowCaption(Binding.Number >= 7);
        if (Binding.Number >= 7)
            Button->SetCaptionPosition(tatpBottom);
    }
    // The stop button shows the same image when disabled; only the colours set in UpdateTheme
    // differ.
    MainButton(12)->SetImageDisabledName(QStringLiteral("cnc-stop"));
    // Button 1 gets no action and stays disabled; ApplyLooks may replace both its images with the
    // shared probe look.
    MainButton(1)->SetImageEnabledName(QStringLiteral("probe-off"));
    MainButton(1)->SetImageDisabledName(QStringLiteral("probe-off"));
    MainButton(1)->setEnabled(false);
}

// Returns null when no component has the name or it is not a knob. The knob loops dereference the
// result, relying on CreateControls having registered all four.
TAggKnob* TJogControlsFrame::Knob(const QString& Name) const {
    return dynamic_cast<TAggKnob*>(
        FComponentsHashManager->Find(QStringLiteral("OVR") + Name + QStringLiteral("Knob")));
}

QLabel* TJogControlsFrame::KnobLabel(const QString& Name) const {
    return qobject_cast<QLabel*>(
        FComponentsHashManager->Find(QStringLiteral("OVR") + Name + QStringLiteral("Label")));
}

TAggButton* TJogControlsFrame::HeldJogButton() const {
    return FHeldButton;
}

// Applied only once; FRightJustifyEditFields keeps later calls from aligning the edit again.
void TJogControlsFrame::UpdateAfterSoftOnShow() {
    if (FRightJustifyEditFields)
        return;
    FRightJustifyEditFields = true;
    SetEditAlignment(FJogSpace, 1, 2, 3);
}

// Axes data, knob ranges, the five state-dependent actions and the shown custom step are re-read.
// An exception is logged and stops the rest of this block. UpdateTheme still runs afterwards, and
// it ends with UpdateObjects.
void TJogControlsFrame::UpdateConfiguration() {
    try {
        FAxes = ReadJogAxesData(FControl);
        UpdateKnobsConfiguration();
        for (TAggButtonAction* Action :
             {FMistAction, FFloodAction, FJogModeAction, FSpindleCWAction, FSpindleCCWAction})
            Action->Update();
        ShowJogSpace();
    } catch (...) {
        qWarning().noquote() << "TJogControlsFrame::UpdateConfiguration:" << CurrentExceptionText();
    }
    UpdateTheme();
}

// Order: knob states, every action's enabled state, the shared looks of buttons 1..6, then the
// display record for the step buttons, edit and jog buttons. A failure is logged and skips the
// remaining steps.
void TJogControlsFrame::UpdateObjects() {
    try {
        UpdateKnobs();
        for (TAggButtonAction* Action : FActions)
            Action->Update();
        ApplyLooks();
        ApplyDisplay(JogPanelDisplay(ReadJogPanelState(FControl)));
    } catch (...) {
        qWarning().noquote() << "TJogControlsFrame::UpdateObjects:" << CurrentExceptionText();
    }
}

// Buttons 1..6 take the same images and colours as the main controls panel would give them. An
// empty image or mccr_Keep leaves the button's current value, and without a style no colours
// change. Button 1 is always disabled here, so it gets the look's image for its disabled state as
// well.
void TJogControlsFrame::ApplyLooks() {
    // clang-format off
    static constexpr std::pair<int, TMainControlsButton> Shared[] = {
        {1, mcbt_Probe}, {2, mcbt_JogMode}, {3, mcbt_SpindleCW},
        {5, mcbt_SpindleCCW}, {4, mcbt_Mist}, {6, mcbt_Flood}};
    // clang-format on
    const TUIStyleManager* Style = UIStyleManager.get();
    const TMainControlsLooks Looks = MainControlsLooks(ReadMainControlsState(FControl), false);
    for (const auto& [Number, Which] : Shared) {
        const TMainControlsLook& Look = Looks[size_t(Which)];
        TAggButton* Button = MainButton(Number);
        Button->BeginUpdate();
        if (!Look.Image.isEmpty()) {
            Button->SetImageEnabledName(Look.Image);
            if (Number == 1)
                Button->SetImageDisabledName(Look.Image);
        }
        if (Style && Look.EnabledColor != mccr_Keep)
            Button->SetImageEnabledColor(MainControlsColor(Look.EnabledColor, *Style));
        if (Style && Look.DisabledColor != mccr_Keep)
            Button->SetImageDisabledColor(MainControlsColor(Look.DisabledColor, *Style));
        Button->EndUpdate();
    }
}

// The step button of the board's current mode gets FloodImageActiveColor for caption and image;
// the others get the normal enabled colours, or 0 without a style.
void TJogControlsFrame::ApplyDisplay(const TJogPanelDisplay& Display) {
    const TUIStyleManager* Style = UIStyleManager.get();
    for (int i = 0; i < JogStepButtonCount; ++i) {
        TAggButton* Button = MainButton(7 + i);
        const bool Active = i == Display.ActiveStepButton;
        const TColor Caption =
            Style ? (Active ? Style->FloodImageActiveColor : Style->UIButtonCaptionEnabledColor) : 0;
        const TColor Image =
            Style ? (Active ? Style->FloodImageActiveColor : Style->UIButtonImageEnabledColor) : 0;
        Button->BeginUpdate();
        Button->SetCaptionEnabledColor(Caption);
        Button->SetImageEnabledColor(Image);
        Button->EndUpdate();
    }
    // The edit is touched only when its state is out of step: it must be enabled and writable
    // exactly when the custom step is editable.
    if (FJogSpace->isEnabled() != Display.CustomStepEditable ||
        FJogSpace->isReadOnly() == Display.CustomStepEditable) {
        // Disabling the focused field moves the focus away: not an entry to check.
        FInUpdate = true;
        FJogSpace->setReadOnly(!Display.CustomStepEditable);
        FJogSpace->setEnabled(Display.CustomStepEditable);
        FInUpdate = false;
    }
    // White field with black text when editable; grey field with the button background colour as
    // text otherwise.
    if (Display.CustomStepEditable)
        SetEditColors(FJogSpace, QColor(Qt::white), QColor(Qt::black));
    else
        SetEditColors(FJogSpace, ColorToQColor(0x808080),
                      ColorToQColor(Style ? Style->UIButtonBackgroundColor : 0));
    for (int b = 0; b < JogButtonCount; ++b) {
        TAggButton* Button = FJogButtons[size_t(b)];
        // Disabling the held button releases its jog (the event filter sees it).
        if (Button->isEnabled() != Display.JogEnabled[size_t(b)])
            Button->setEnabled(Display.JogEnabled[size_t(b)]);
        // The grid keeps the hidden keys' cells, so the other keys stay in place.
        if (Button->isVisibleTo(this) != Display.JogVisible[size_t(b)])
            Button->setVisible(Display.JogVisible[size_t(b)]);
        // Compared first so an unchanged caption is not set on every refresh.
        if (Button->text() != JogButtonCaption(b))
            Button->setText(JogButtonCaption(b));
    }
}

// Buttons 1..6 get inner offset 12 and 7..12 get 4. Only button 12 gets its image colours here,
// because ApplyLooks colours 1..6 and ApplyDisplay colours 7..11. Without a style nothing is
// restyled, but UpdateObjects still runs.
void TJogControlsFrame::UpdateTheme() {
    try {
        const TUIStyleManager* Style = UIStyleManager.get();
        if (Style) {
            TSVGIconImageCollection* Images = SharedSVGImages();
            SetBackgroundColor(this, Style->MainAndJogControlsBackgroundColor);
            const QFont Font =
                StyleFont(Style->UIButtonFontName, Style->UIButtonFontSize + 4, Style->UIButtonFontStyle);
            for (int n = 1; n <= 12; ++n) {
                TAggButton* Button = MainButton(n);
                Button->BeginUpdate();
                Button->SetButtonInnerOffset(n <= 6 ? 12 : 4);
                Button->SetImageCollection(Images);
                Button->SetColor(Style->MainAndJogControlsBackgroundColor);
                Button->SetButtonColor(Style->UIButtonColor);
                Button->setFont(Font);
                Button->SetCaptionDisabledColor(Style->UIButtonCaptionDisabledColor);
                Button->SetCaptionEnabledColor(Style->UIButtonCaptionEnabledColor);
                if (n == 12) {
                    Button->SetImageDisabledColor(Style->UIButtonImageDisabledColor);
                    Button->SetImageEnabledColor(Style->UIButtonImageEnabledColor);
                }
                Button->EndUpdate();
            }
            for (int b = 0; b < JogButtonCount; ++b) {
                TAggButton* Button = FJogButtons[size_t(b)];
                Button->BeginUpdate();
                Button->SetImageCollection(Images);
                Button->SetColor(Style->MainAndJogControlsBackgroundColor);
                Button->SetButtonColor(Style->UIButtonColor);
                Button->SetCaptionDisabledColor(Style->UIButtonCaptionDisabledColor);
                Button->SetCaptionEnabledColor(Style->UIButtonCaptionEnabledColor);
                // Plus buttons (even index) show an up arrow with the caption below; minus buttons
                // show a down arrow with the caption above, and have no disabled image.
                Button->SetImageEnabledName(QLatin1StringView(b % 2 == 0 ? "jog-up" : "jog-dw"));
                Button->SetImageDisabledName(QString());
                Button->SetCaptionPosition(b % 2 == 0 ? tatpBottom : tatpTop);
                Button->setFont(Font);
                Button->SetButtonInnerOffset(4);
                Button->SetImageDisabledColor(Style->UIButtonImageDisabledColor);
                Button->SetImageEnabledColor(Style->UIButtonImageEnabledColor);
                Button->EndUpdate();
            }
            UpdateKnobsTheme();
        }
    } catch (...) {
        qWarning().noquote() << "TJogControlsFrame::UpdateTheme:" << CurrentExceptionText();
    }
    UpdateObjects();
}

// Sets the translatable captions and then reruns UpdateConfiguration, which re-themes and
// refreshes the whole panel.
void TJogControlsFrame::RetranslateJogControls() {
    // The step numbers are numbers in every language.
    FStepActions[0]->setText(ZTr("FREE"));
    FStepActions[1]->setText(QStringLiteral("0.1"));
    FStepActions[2]->setText(QStringLiteral("0.01"));
    FStepActions[3]->setText(QStringLiteral("0.001"));
    FStepActions[4]->setText(ZTr("CUSTOM"));
    FStopAction->setText(ZTr("STOP"));
    for (const TJogKnobInfo& Info : JogKnobs)
        if (QLabel* Label = KnobLabel(QLatin1StringView(Info.Name)))
            Label->setText(ZTr(Info.Caption));
    FJogSpaceLabel->setText(ZTr("JOG SPACE"));
    UpdateConfiguration();
}

void TJogControlsFrame::ShowJogSpace() {
    // Shows the board's current custom step, which discards any unsaved text in the edit.
    ShowJogSpace(FControl.Status().JogSpaceCustom);
}

// The value is formatted with three decimals as a distance. FInUpdate is held so EditExit ignores
// anything triggered while the text changes.
void TJogControlsFrame::ShowJogSpace(int32_t Custom) {
    FInUpdate = true;
    FJogSpace->setText(FormatFixedUnitsValue(3, udtpSpace, Custom));
    FInUpdate = false;
}

// Checks the board's current step mode and custom value. On refusal it records the axis and arms
// the message for JogResolutionMessageDelay from now, so another refusal before it shows pushes
// the message later.
bool TJogControlsFrame::CheckAxisMinMovement(int Axis, int32_t MinMovement) {
    const TMachineStatus& Status = FControl.Status();
    if (JogStepResolutionAllowed(Status.JogSpaceMode, Status.JogSpaceCustom, MinMovement))
        return true;
    // The dialog comes later, so that the press handler returns at once.
    FResolutionAxis = Axis;
    FResolutionPending = true;
    FResolutionDeadline = MonotonicMilliseconds() + JogResolutionMessageDelay;
    FResolutionTimer.start(JogResolutionMessageDelay);
    return false;
}

// The timer may fire before the deadline after a later refusal moved it, and is then re-armed for
// the rest. For example, deadline 1000 and now 990 restart it for 10 ms. Past the deadline, the
// pending flag is cleared before the modal dialog opens.
void TJogControlsFrame::ResolutionTimerTick() {
    if (!FResolutionPending)
        return;
    const int64_t Now = MonotonicMilliseconds();
    if (Now < FResolutionDeadline) {
        FResolutionTimer.start(int(FResolutionDeadline - Now));
        return;
    }
    FResolutionPending = false;
    FResolutionDeadline = NoDeadline;
    // The modal dialog would swallow the release of a button held meanwhile.
    ReleaseHeldJog();
    const TJogResolutionMessage Message =
        JogResolutionMessage(FResolutionAxis, FAxes, FControl.Status().UnitsMode);
    ShowErrorMessage(Message.Title, Message.Instruction, Message.Content, QString());
}

// Presses from widgets not in FJogButtons are ignored. The axes are re-read so the check uses the
// current configuration. A refused step sends no command and holds nothing, so the later release
// only sends JogRelease.
void TJogControlsFrame::JogButtonDown(TAggButton* Sender) {
    const auto It = std::find(FJogButtons.begin(), FJogButtons.end(), Sender);
    if (It == FJogButtons.end())
        return;
    const int Button = int(It - FJogButtons.begin());
    const int Axis = JogButtonAxis(Button);
    FAxes = ReadJogAxesData(FControl);
    if (FAxes.Enabled[size_t(Axis)] && !CheckAxisMinMovement(Axis, FAxes.MinMovement[size_t(Axis)]))
        return;
    FControl.JogCommand(JogButtonCommand(Button));
    SetHeldButton(Sender);
}

void TJogControlsFrame::JogButtonUp(TAggButton*) {
    // Any release stops the jog, whichever button went down.
    SetHeldButton(nullptr);
    FControl.JogRelease();
}

// The application-wide filter is installed when the first button becomes held and removed when
// none is, so switching between buttons installs it only once.
void TJogControlsFrame::SetHeldButton(TAggButton* Button) {
    if (FHeldButton == Button)
        return;
    if (!FHeldButton && Button)
        qApp->installEventFilter(this);
    else if (FHeldButton && !Button)
        qApp->removeEventFilter(this);
    FHeldButton = Button;
}

// Does nothing when no button is held, so hiding or destroying an idle panel sends no JogRelease.
void TJogControlsFrame::ReleaseHeldJog() {
    if (!FHeldButton)
        return;
    SetHeldButton(nullptr);
    FControl.JogRelease();
}

// Touch cancel and application deactivation always count. Focus loss, hiding and disabling count
// only for the held button. Window deactivation or blocking counts only for this panel's top-level
// window or its QWindow, and a state change counts when the application is no longer active.
bool TJogControlsFrame::IsLostRelease(QObject* Watched, QEvent* Event) const {
    QWidget* Window = window();
    const bool OurWindow = Watched == Window || (Window->windowHandle() &&
                                                 Watched == static_cast<QObject*>(Window->windowHandle()));
    switch (Event->type()) {
    case QEvent::TouchCancel:
        return true;
    case QEvent::FocusOut:
    case QEvent::Hide:
        return Watched == FHeldButton;
    case QEvent::EnabledChange:
        return Watched == FHeldButton && !FHeldButton->isEnabled();
    case QEvent::WindowDeactivate:
    case QEvent::WindowBlocked:
        return OurWindow;
    case QEvent::ApplicationDeactivate:
        return true;
    case QEvent::ApplicationStateChange:
        return static_cast<QApplicationStateChangeEvent*>(Event)->applicationState() != Qt::ApplicationActive;
    default:
        return false;
    }
}

// Gets the jog buttons' and the edit's events and, while a button is held, every application
// event. A lost release is handled first. The event is always passed on to the base filter, so the
// edit still sees its own keys.
bool TJogControlsFrame::eventFilter(QObject* Watched, QEvent* Event) {
    if (FHeldButton && IsLostRelease(Watched, Event))
        ReleaseHeldJog();
    if (Watched == FJogSpace) {
        if (Event->type() == QEvent::FocusOut)
            EditExit();
        else if (Event->type() == QEvent::KeyPress) {
            const int Key = static_cast<QKeyEvent*>(Event)->key();
            if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
                EditExit();
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// A hidden panel can no longer receive the release, so the jog is stopped here.
void TJogControlsFrame::hideEvent(QHideEvent* Event) {
    ReleaseHeldJog();
    QWidget::hideEvent(Event);
}

// Ignored while the panel itself changes the edit, such as when ApplyDisplay disables the focused
// field. The text must be a distance of 0..1000000 with three decimals. An accepted value is sent
// and shown; a refused one is replaced by the board's current value.
void TJogControlsFrame::EditExit() {
    if (FInUpdate)
        return;
    int32_t Value = 0;
    // The helper shows its own message for a refused entry.
    if (ValidateFixedUnitsEntryInt(FJogSpace->text(), QStringLiteral("L"), QStringLiteral("0"),
                                   QStringLiteral("1000000"), 3, udtpSpace, Value)) {
        FControl.SetJogSpaceCustom(Value);
        // The next cycle's record carries it: show it now.
        ShowJogSpace(Value);
        return;
    }
    ShowJogSpace();
}

// ---- actions ----

void TJogControlsFrame::ActionCNCExecute(TAggButtonAction* Sender) {
    // Only the stop action is handled; any other sender does nothing.
    if (Sender == FStopAction)
        FControl.JobStop();
}

void TJogControlsFrame::ActionCNCUpdate(TAggButtonAction* Sender) {
    // Enabled only when the board reports the program stop feature.
    Sender->setEnabled(FControl.Status().Features.Contains(cncf_ProgramStop));
}

void TJogControlsFrame::ActionSpindleExecute(TAggButtonAction* Sender) {
    // Toggles CW for the CW action and CCW for any other sender.
    FControl.FunctionStateChange(Sender == FSpindleCWAction ? cncfsn_SpindleCW : cncfsn_SpindleCCW,
                                 cncfsm_Toogle);
}

void TJogControlsFrame::ActionSpindleUpdate(TAggButtonAction* Sender) {
    // The whole display record is derived for one flag, so these actions follow the same rules as
    // ApplyDisplay.
    const TJogPanelDisplay Display = JogPanelDisplay(ReadJogPanelState(FControl));
    Sender->setEnabled(Sender == FSpindleCWAction ? Display.SpindleCW : Display.SpindleCCW);
}

void TJogControlsFrame::ActionCoolerExecute(TAggButtonAction* Sender) {
    FControl.FunctionStateChange(Sender == FMistAction ? cncfsn_Mist : cncfsn_Flood, cncfsm_Toogle);
}

void TJogControlsFrame::ActionCoolerUpdate(TAggButtonAction* Sender) {
    const TJogPanelDisplay Display = JogPanelDisplay(ReadJogPanelState(FControl));
    Sender->setEnabled(Sender == FMistAction ? Display.Mist : Display.Flood);
}

// The jog mode action toggles jog mode. A step action sends the mode of its index, and any other
// sender is ignored.
void TJogControlsFrame::ActionJogExecute(TAggButtonAction* Sender) {
    if (Sender == FJogModeAction) {
        FControl.FunctionStateChange(cncfsn_JogMode, cncfsm_JogModeToogle);
        return;
    }
    const auto It = std::find(FStepActions.begin(), FStepActions.end(), Sender);
    if (It == FStepActions.end())
        return;
    // The refresh after the next machine cycle shows the chosen step.
    FControl.SetJogSpaceMode(JogStepButtonMode(int(It - FStepActions.begin())));
}

void TJogControlsFrame::ActionJogUpdate(TAggButtonAction* Sender) {
    // Step actions stay enabled in every state; only jog mode depends on the board.
    if (Sender == FJogModeAction)
        Sender->setEnabled(JogPanelDisplay(ReadJogPanelState(FControl)).JogMode);
    else
        Sender->setEnabled(true);
}

// ---- knobs ----

void TJogControlsFrame::UpdateKnobsConfiguration() {
    // Without controller settings the knob ranges stay unchanged. FInUpdate keeps range clamping
    // that moves a knob from writing an override.
    const TControllerSettings* Board = FControl.ControllerSettings();
    if (!Board)
        return;
    FInUpdate = true;
    for (const TJogKnobInfo& Info : JogKnobs) {
        TAggKnob* K = Knob(QLatin1StringView(Info.Name));
        K->SetPositionMax(Board->GetValueByName(OverrideMaxParameter(Info.Kind)));
        K->SetPositionMin(Board->GetValueByName(OverrideMinParameter(Info.Kind)));
    }
    FInUpdate = false;
}

// Knobs whose rule says Keep are left alone. Touch, button radius and position apply only when the
// rule sets them, and FHoldOff's state is passed so the rules can allow for a recent local change.
void TJogControlsFrame::UpdateKnobs() {
    // The fast and feed rules find no knob here.
    const auto Display = OverridesKnobRules(ReadOverridesState(FControl, FHoldOff.Active()));
    const TUIStyleManager* Style = UIStyleManager.get();
    FInUpdate = true;
    for (const TJogKnobInfo& Info : JogKnobs) {
        const TOverrideKnobDisplay& D = Display[size_t(Info.Kind)];
        if (D.Keep)
            continue;
        TAggKnob* K = Knob(QLatin1StringView(Info.Name));
        if (Style)
            SetTextColor(KnobLabel(QLatin1StringView(Info.Name)),
                         D.Active ? Style->OVRLabelFontEnabledColor : Style->OVRLabelFontDisabledColor);
        K->BeginUpdate();
        if (Style)
            K->SetPositionFontColor(D.Active ? Style->OVRKnobPositionFontEnabledColor
                                             : Style->OVRKnobPositionFontDisabledColor);
        if (K->isEnabled() != D.Enabled)
            K->setEnabled(D.Enabled);
        if (D.Touch)
            K->SetTouchEnabled(*D.Touch);
        if (D.ButtonsRadius) {
            K->SetPositionMinusRadius(*D.ButtonsRadius);
            K->SetPositionPlusRadius(*D.ButtonsRadius);
        }
        if (D.Position)
            K->SetPosition(*D.Position);
        K->EndUpdate();
    }
    FInUpdate = false;
}

// Every knob gets the same style except its position colour; the JOG SPACE label uses the knob
// label font and enabled colour.
void TJogControlsFrame::UpdateKnobsTheme() {
    const TUIStyleManager* Style = UIStyleManager.get();
    if (!Style)
        return;
    const QFont PositionFont = StyleFont(Style->OVRKnobPositionFontName, Style->OVRKnobPositionFontSize,
                                         Style->OVRKnobPositionFontStyle);
    const QFont LabelFont =
        StyleFont(Style->OVRLabelFontName, Style->OVRLabelFontSize, Style->OVRLabelFontStyle);
    for (const TJogKnobInfo& Info : JogKnobs) {
        TAggKnob* K = Knob(QLatin1StringView(Info.Name));
        K->BeginUpdate();
        K->SetButtonColor(Style->OVRKnobButtonColor);
        K->SetButtonDownColor(Style->OVRKnobButtonDownColor);
        K->SetButtonDragColor(Style->OVRKnobButtonDragColor);
        K->SetButtonDragDivisor(Style->OVRKnobButtonDragDivisor);
        K->SetButtonDragInitialTime(Style->OVRKnobButtonDragInitialTime);
        K->SetButtonDragMode(takbdm_Vertical);
        K->SetColor(Style->MainAndJogControlsBackgroundColor);
        K->SetLineColor(Style->OVRKnobLineColor);
        K->SetLineSize(Style->OVRKnobLineSize);
        K->SetPositionColor(Style->*Info.PositionColor);
        K->SetPositionFontColor(Style->OVRKnobPositionFontEnabledColor);
        K->SetPositionFont(PositionFont);
        K->SetPositionMinusColor(Style->OVRKnobPositionMinusColor);
        K->SetPositionMinusColorOpacity(Style->OVRKnobPositionMinusColorOpacity);
        K->SetPositionMinusDownColor(Style->OVRKnobPositionMinusDownColor);
        K->SetPositionMinusDownColorOpacity(Style->OVRKnobPositionMinusDownColorOpacity);
        K->SetPositionMinusTimedFirst(Style->OVRKnobPositionMinusDownTimedFirst);
        K->SetPositionMinusTimedRepeat(Style->OVRKnobPositionMinusDownTimedRepeat);
        K->SetPositionPlusColor(Style->OVRKnobPositionPlusColor);
        K->SetPositionPlusColorOpacity(Style->OVRKnobPositionPlusColorOpacity);
        K->SetPositionPlusDownColor(Style->OVRKnobPositionPlusDownColor);
        K->SetPositionPlusDownColorOpacity(Style->OVRKnobPositionPlusDownColorOpacity);
        K->SetPositionPlusTimedFirst(Style->OVRKnobPositionPlusDownTimedFirst);
        K->SetPositionPlusTimedRepeat(Style->OVRKnobPositionPlusDownTimedRepeat);
        K->EndUpdate();
        KnobLabel(QLatin1StringView(Info.Name))->setFont(LabelFont);
    }
    FJogSpaceLabel->setFont(LabelFont);
    SetTextColor(FJogSpaceLabel, Style->OVRLabelFontEnabledColor);
}

// Changes made by the panel itself, and changes OverrideChangeWritten refuses for the connection
// state, are dropped. An accepted change starts FHoldOff and writes the sender's override rounded
// to int16. For example, 99.6 is written as 100.
void TJogControlsFrame::OVRKnobPositionChange(TAggKnob* Sender, bool IsFromTouch, double Value) {
    if (FInUpdate || !OverrideChangeWritten(IsFromTouch, FControl.Status().ConnectionState))
        return;
    FHoldOff.Start();
    for (const TJogKnobInfo& Info : JogKnobs) {
        if (Knob(QLatin1StringView(Info.Name)) != Sender)
            continue;
        // The control raises the board's own change counter, whichever panel writes.
        FControl.WriteOverride(Info.Kind, int16_t(std::lround(Value)));
        return;
    }
}
