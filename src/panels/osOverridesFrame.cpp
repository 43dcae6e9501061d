/*
 * Builds the override knobs panel: one knob and one caption label per override kind, shown in the
 * slots that the visible kinds take up. UpdateConfiguration reads each knob's range and the
 * visibility settings, lays the knobs out, and ends in UpdateTheme, which ends in UpdateObjects.
 * On each refresh, UpdateObjects reads a state record and passes it to the pure rule functions to
 * get each knob's look, lock and position. A touch on a knob while connected writes the override
 * and starts a hold-off. While the hold-off runs, refreshes leave the position of adjustable knobs
 * alone.
 */
#include "osOverridesFrame.h"
#include "osStyledWidgets.h"

#include "osAggKnobs.h"
#include "osClock.h"
#include "osComponentsHashManager.h"
#include "osControllerSettings.h"
#include "osGNUGetTextUtils.h"
#include "osIMachineControl.h"
#include "osProgramSettings.h"
#include "osUIStyleManager.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace {

// clang-format off
struct TOverrideInfo {
    const char* Name;
    const char* Caption;
    // Member pointers, so that one loop can read each kind's visibility setting and position
    // colour.
    bool TProgramSettings::*Visible;
    TColor TUIStyleManager::*PositionColor;
};
// Indexed by TOverrideKind, so the rows must follow the enum's order. Caption is the label text
// set at construction.
const std::array<TOverrideInfo, ovrk_Count> kOverrides{{
    {"Fast",          "FAST",           &TProgramSettings::FastOverrideVisible,          &TUIStyleManager::OVRKnobPositionForFastColor},
    {"Feed",          "FEED",           &TProgramSettings::FeedOverrideVisible,          &TUIStyleManager::OVRKnobPositionForFeedColor},
    {"Jog",           "JOG",            &TProgramSettings::JogOverrideVisible,           &TUIStyleManager::OVRKnobPositionForJogColor},
    {"Spindle",       "SPINDLE",        &TProgramSettings::SpindleOverrideVisible,       &TUIStyleManager::OVRKnobPositionForSpindleColor},
    {"XFw",           "FEED CSM 1",     &TProgramSettings::XForwardOverrideVisible,      &TUIStyleManager::OVRKnobPositionForXFwColor},
    {"XBw",           "FEED CSM 2",     &TProgramSettings::XBackwardOverrideVisible,     &TUIStyleManager::OVRKnobPositionForXBwColor},
    {"PlasmaPower",   "PLASMA POWER",   &TProgramSettings::PlasmaPowerOverrideVisible,   &TUIStyleManager::OVRKnobPositionForPlasmaPowerColor},
    {"PlasmaVoltage", "PLASMA VOLTAGE", &TProgramSettings::PlasmaVoltageOverrideVisible, &TUIStyleManager::OVRKnobPositionForPlasmaVoltageColor},
}};
// clang-format on

constexpr int kKnobWidth = 120;
constexpr int kKnobHeight = 118;
constexpr int kLabelHeight = 25;
constexpr int kRightMargin = 15;
// Radius of the plus and minus buttons on an adjustable knob that is not locked. Locked and
// inactive knobs get 0.
constexpr double kButtonsRadius = 16;

QString OverrideName(TOverrideKind Kind) {
    return OverrideShortName(Kind);
}

} // namespace

// ---------------------------------------------------------------------------

std::array<int, ovrk_Count> OverridesLayout(const std::array<bool, ovrk_Count>& Visible) {
    // Each kind gets a slot index, or -1 when it is not shown. Slots are handed out in
    // OverridesLayoutOrder, not enum order, and stop at OverridesMaxShown. For example, if only
    // two kinds are visible, the one that comes first in the layout order gets slot 0 and the
    // other gets slot 1.
    std::array<int, ovrk_Count> slotOf;
    slotOf.fill(-1);
    int next = 0;
    for (TOverrideKind kind : OverridesLayoutOrder)
        if (Visible[kind] && next < OverridesMaxShown)
            slotOf[kind] = next++;
    return slotOf;
}

// Sets only the position and a zero button radius; every other field keeps the struct's default.
TOverrideKnobDisplay OverrideInactiveKnob(int32_t Value) {
    TOverrideKnobDisplay d;
    d.Position = Value;
    d.ButtonsRadius = 0;
    return d;
}

TOverrideKnobDisplay OverrideActiveKnob(int32_t Mode, int32_t Value, bool Locked, bool HoldOff) {
    // The unsigned cast folds negative modes into the range check: -1 becomes 4294967295, which
    // gives an inactive knob at 0.
    const uint32_t m = static_cast<uint32_t>(Mode);
    if (m > 20)
        return OverrideInactiveKnob(0);
    TOverrideKnobDisplay d;
    d.Active = true;
    // Modes 1–4 and 8–12 are adjustable. Touch and buttons follow Locked, and during the hold-off
    // no position is set, so a refresh cannot undo a change just made by touch. Modes 0, 5–7 and
    // 13–20 show an active knob with touch off, and its position always comes from the board.
    if ((m >= 1 && m <= 4) || (m >= 8 && m <= 12)) {
        d.Enabled = !Locked;
        d.Touch = !Locked;
        d.ButtonsRadius = Locked ? 0 : kButtonsRadius;
        if (!HoldOff)
            d.Position = Value;
    } else {
        d.Touch = false;
        d.Position = Value;
    }
    return d;
}

std::array<TOverrideKnobDisplay, ovrk_Count> OverridesKnobRules(const TOverridesState& S) {
    std::array<TOverrideKnobDisplay, ovrk_Count> d;
    // Disconnected and simulator states return early with every knob inactive. The simulator shows
    // 100 on Fast, Feed and Spindle; disconnected shows 0 on all of them.
    if (S.State == smDisconnected || S.State == smSimulator) {
        const int32_t v = S.State == smSimulator ? 100 : 0;
        for (int k = 0; k < ovrk_Count; ++k)
            d[k] = OverrideInactiveKnob(k == ovrk_Fast || k == ovrk_Feed || k == ovrk_Spindle ? v : 0);
        return d;
    }
    const auto active = [&S](TOverrideKind Kind, bool Locked) {
        return OverrideActiveKnob(S.Modes[Kind], S.Values[Kind], Locked, S.HoldOff);
    };

    const bool idle = S.State == smIdle || S.State == smLimit || S.State == smSafetyIdle;
    switch (S.ControlMode) {
    case ucmdSafe:
        // In safe mode the jog knob is at most shown locked: when JogStatus is 1 or 2 while idle,
        // or in the jog state. Otherwise it is inactive, at 100 when idle and at 0 elsewhere.
        if (idle)
            d[ovrk_Jog] =
                S.JogStatus == 1 || S.JogStatus == 2 ? active(ovrk_Jog, true) : OverrideInactiveKnob(100);
        else if (S.State == smJog)
            d[ovrk_Jog] = active(ovrk_Jog, true);
        else
            d[ovrk_Jog] = OverrideInactiveKnob(0);
        break;
    case ucmdMachine:
        // In machine mode only JogStatus 2 unlocks the jog knob. For example, JogStatus 1 while
        // idle gives an active but locked knob.
        if (idle)
            d[ovrk_Jog] = S.JogStatus == 1   ? active(ovrk_Jog, true)
                          : S.JogStatus == 2 ? active(ovrk_Jog, false)
                                             : OverrideInactiveKnob(100);
        else if (S.State == smJog)
            d[ovrk_Jog] = active(ovrk_Jog, S.JogStatus != 2);
        else
            d[ovrk_Jog] = OverrideInactiveKnob(0);
        break;
    default:
        // In any other control mode the jog knob is marked Keep, so UpdateObjects leaves its last
        // look untouched.
        d[ovrk_Jog].Keep = true;
        break;
    }

    // Safe mode locks every other knob. Otherwise Fast, Feed and Spindle are locked when the
    // monitor reports their override disabled, and the rest stay unlocked.
    if (S.ControlMode == ucmdSafe) {
        for (TOverrideKind k :
             {ovrk_Fast, ovrk_Feed, ovrk_PlasmaPower, ovrk_PlasmaVoltage, ovrk_Spindle, ovrk_XBw, ovrk_XFw})
            d[k] = active(k, true);
    } else {
        d[ovrk_Fast] = active(ovrk_Fast, !S.FastEnabled);
        d[ovrk_Feed] = active(ovrk_Feed, !S.FeedEnabled);
        d[ovrk_Spindle] = active(ovrk_Spindle, !S.SpindleEnabled);
        for (TOverrideKind k : {ovrk_PlasmaPower, ovrk_PlasmaVoltage, ovrk_XBw, ovrk_XFw})
            d[k] = active(k, false);
    }
    return d;
}

// ---------------------------------------------------------------------------

void TOverrideHoldOff::Start() {
    // A wrapping 32-bit millisecond deadline; 0 is reserved for "none", so a sum that lands on 0
    // is moved to 1.
    FDeadline = static_cast<uint32_t>(MonotonicMilliseconds()) + HoldOffMs;
    if (FDeadline == 0) // 0 means none
        FDeadline = 1;
}

bool TOverrideHoldOff::Active() {
    if (FDeadline == 0)
        return false;
    const uint32_t now = static_cast<uint32_t>(MonotonicMilliseconds());
    // The signed difference survives clock wrap: with a deadline of 5 and now at 4294967290, the
    // difference is 11, so the hold-off is still active.
    if (static_cast<int32_t>(FDeadline - now) > 0)
        return true;
    // Once the deadline has passed it is cleared, so later calls return false without reading the
    // clock.
    FDeadline = 0;
    return false;
}

// Only changes made by touch while connected are written; changes set by code are never written.
bool OverrideChangeWritten(bool IsFromTouch, TConnectionState Connection) {
    return IsFromTouch && Connection == cncs_Connected;
}

// ---------------------------------------------------------------------------

QFont OverrideLabelFittingFont(const QFont& Font, const QString& Text, int Width) {
    const QFontMetrics metrics(Font);
    if (metrics.horizontalAdvance(Text) <= Width)
        return Font;
    // The narrower fonts keep the height: only the stretch changes, as a share of the
    // font's own average character width.
    const int average = std::max(1, metrics.averageCharWidth());
    // Tries stretches for average widths of 20 down to 1 pixel, so the widest that fits wins. For
    // example, with an average of 8, width 6 gives stretch 75. The clamp keeps values within
    // QFont's stretch range, 1 to 4000. If nothing fits, the original font is returned.
    for (int width = 20; width >= 1; --width) {
        QFont font(Font);
        font.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * width / average)), 1, 4000));
        if (QFontMetrics(font).horizontalAdvance(Text) <= Width)
            return font;
    }
    return Font;
}

void TOverrideLabel::SetAutoSize(bool Value) {
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    update();
}

void TOverrideLabel::paintEvent(QPaintEvent* Event) {
    // With AutoSize on, the label paints as a plain QLabel. Otherwise an overflowing text is drawn
    // by hand in the narrowed font.
    if (FAutoSize) {
        QLabel::paintEvent(Event);
        return;
    }
    const QFont fitting = OverrideLabelFittingFont(font(), text(), contentsRect().width());
    if (fitting == font()) {
        QLabel::paintEvent(Event);
        return;
    }
    QPainter painter(this);
    painter.setFont(fitting);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

// ---------------------------------------------------------------------------

TOverridesFrame::TOverridesFrame(QWidget* Parent, IMachineControl& Control)
    : QWidget(Parent), FControl(Control), FComponentsHashManager(std::make_unique<TComponentsHashManager>()) {
    setObjectName(QStringLiteral("OverridesFrame"));
    for (int k = 0; k < ovrk_Count; ++k) {
        const TOverrideKind kind = static_cast<TOverrideKind>(k);
        auto* knob = new TAggKnob(this);
        knob->setObjectName(QStringLiteral("OVR") + OverrideName(kind) + QStringLiteral("Knob"));
        knob->resize(kKnobWidth, kKnobHeight);
        knob->OnPositionChange = [this](TAggKnob* Sender, double Value, bool IsFromTouch) {
            OVRKnobPositionChange(Sender, IsFromTouch, Value);
        };
        auto* label = new TOverrideLabel(this);
        label->setObjectName(QStringLiteral("OVR") + OverrideName(kind) + QStringLiteral("Label"));
        label->setText(QString::fromLatin1(kOverrides[k].Caption));
        label->setAlignment(Qt::AlignCenter);
        label->resize(kKnobWidth, kLabelHeight);
        FKnobs[k] = knob;
        FLabels[k] = label;
        // Registered under the object names set above, which FindOverrideControls builds again to
        // look them up.
        FComponentsHashManager->Add(label);
        FComponentsHashManager->Add(knob);
    }
    // The hold-off is cleared before UpdateConfiguration, whose chain ends in UpdateObjects and
    // reads it. The knobs and labels must already exist, since that chain hides, moves and styles
    // them.
    FHoldOff.Clear();
    UpdateConfiguration();
    TranslateComponent(this);
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { Retranslate(); });
}

TOverridesFrame::~TOverridesFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
    // Clears the callbacks so that a position change raised while the base QWidget deletes the
    // child knobs does not reach this frame's members.
    for (TAggKnob* knob : FKnobs)
        knob->OnPositionChange = nullptr;
}

void TOverridesFrame::Retranslate() {
    RetranslateComponent(this);
    UpdateObjects();
}

// Succeeds only when both widgets are found and have the expected types; otherwise a null is left
// in the one that was not.
bool TOverridesFrame::FindOverrideControls(const QString& Name, TOverrideLabel*& Label,
                                           TAggKnob*& Knob) const {
    Label = dynamic_cast<TOverrideLabel*>(
        FComponentsHashManager->Find(QStringLiteral("OVR") + Name + QStringLiteral("Label")));
    Knob = dynamic_cast<TAggKnob*>(
        FComponentsHashManager->Find(QStringLiteral("OVR") + Name + QStringLiteral("Knob")));
    return Label && Knob;
}

void TOverridesFrame::UpdateConfiguration() {
    const TControllerSettings* board = FControl.ControllerSettings();
    const TProgramSettings* program = FControl.ProgramSettings();
    std::array<bool, ovrk_Count> visible{};
    for (int k = 0; k < ovrk_Count; ++k) {
        const TOverrideKind kind = static_cast<TOverrideKind>(k);
        if (board) {
            // FInUpdate stays set while the range changes, so a position the knob clamps is not
            // written back; the rollback restores it at the end of each iteration.
            QScopedValueRollback<bool> update(FInUpdate, true);
            FKnobs[k]->SetPositionMax(board->GetValueByName(OverrideMaxParameter(kind)));
            FKnobs[k]->SetPositionMin(board->GetValueByName(OverrideMinParameter(kind)));
        }
        // Without program settings every knob is hidden.
        visible[k] = program && program->*kOverrides[k].Visible;
    }
    const std::array<int, ovrk_Count> slotOf = OverridesLayout(visible);
    int right = 0;
    for (int k = 0; k < ovrk_Count; ++k) {
        if (slotOf[k] < 0) {
            FKnobs[k]->hide();
            FLabels[k]->hide();
            continue;
        }
        // The label sits OverridesLabelOffset below its knob's slot position.
        const auto [x, y] = OverridesSlots[size_t(slotOf[k])];
        FKnobs[k]->move(x, y);
        FLabels[k]->move(x, y + OverridesLabelOffset);
        FKnobs[k]->show();
        FLabels[k]->show();
        right = std::max(right, x + FKnobs[k]->width());
    }
    // The width reaches the rightmost shown knob plus the margin; with no knob shown it is only
    // the margin.
    setFixedWidth(right + kRightMargin);
    // The minimum height reaches the bottom of the label in slot 1.
    setMinimumHeight(OverridesSlots[1][1] + OverridesLabelOffset + kLabelHeight);
    UpdateTheme();
}

void TOverridesFrame::UpdateTheme() {
    // Without a style manager the theme is skipped, but UpdateObjects still runs.
    if (const TUIStyleManager* s = UIStyleManager.get()) {
        SetBackgroundColor(this, s->MainAndJogControlsBackgroundColor);
        const QFont positionFont =
            StyleFont(s->OVRKnobPositionFontName, s->OVRKnobPositionFontSize, s->OVRKnobPositionFontStyle);
        const QFont labelFont = StyleFont(s->OVRLabelFontName, s->OVRLabelFontSize, s->OVRLabelFontStyle);
        for (int k = 0; k < ovrk_Count; ++k) {
            TAggKnob* knob = FKnobs[k];
            knob->BeginUpdate();
            knob->SetButtonColor(s->OVRKnobButtonColor);
            knob->SetButtonDownColor(s->OVRKnobButtonDownColor);
            knob->SetButtonDragColor(s->OVRKnobButtonDragColor);
            knob->SetButtonDragDivisor(s->OVRKnobButtonDragDivisor);
            knob->SetButtonDragInitialTime(s->OVRKnobButtonDragInitialTime);
            knob->SetButtonDragMode(takbdm_Vertical);
            knob->SetColor(s->MainAndJogControlsBackgroundColor);
            knob->SetLineColor(s->OVRKnobLineColor);
            knob->SetLineSize(s->OVRKnobLineSize);
            // Each kind has its own position colour, read through its row's member pointer.
            knob->SetPositionColor(s->*kOverrides[k].PositionColor);
            knob->SetPositionFontColor(s->OVRKnobPositionFontEnabledColor);
            knob->SetPositionFont(positionFont);
            knob->SetPositionMinusColor(s->OVRKnobPositionMinusColor);
            knob->SetPositionMinusColorOpacity(s->OVRKnobPositionMinusColorOpacity);
            knob->SetPositionMinusDownColor(s->OVRKnobPositionMinusDownColor);
            knob->SetPositionMinusDownColorOpacity(s->OVRKnobPositionMinusDownColorOpacity);
            knob->SetPositionMinusTimedFirst(s->OVRKnobPositionMinusDownTimedFirst);
            knob->SetPositionMinusTimedRepeat(s->OVRKnobPositionMinusDownTimedRepeat);
            knob->SetPositionPlusColor(s->OVRKnobPositionPlusColor);
            knob->SetPositionPlusColorOpacity(s->OVRKnobPositionPlusColorOpacity);
            knob->SetPositionPlusDownColor(s->OVRKnobPositionPlusDownColor);
            knob->SetPositionPlusDownColorOpacity(s->OVRKnobPositionPlusDownColorOpacity);
            knob->SetPositionPlusTimedFirst(s->OVRKnobPositionPlusDownTimedFirst);
            knob->SetPositionPlusTimedRepeat(s->OVRKnobPositionPlusDownTimedRepeat);
            knob->EndUpdate();
            FLabels[k]->setFont(labelFont);
        }
        update();
    }
    UpdateObjects();
}

TOverridesState ReadOverridesState(const IMachineControl& Control, bool HoldOff) {
    TOverridesState s;
    const TMachineStatus& status = Control.Status();
    const TKavroDataMonitorReadings& monitor = status.Monitor;
    s.State = status.State;
    s.ControlMode = status.UserControlMode;
    s.JogStatus = monitor.JogStatus();
    // The list order must match the enum order: Fast, Feed, Jog, Spindle, XFw, XBw, PlasmaPower,
    // PlasmaVoltage.
    s.Values = {monitor.FastOverride(),        monitor.FeedOverride(),         monitor.JogOverride(),
                monitor.SpindleOverride(),     monitor.XFwOverride(),          monitor.XBwOverride(),
                monitor.PlasmaPowerOverride(), monitor.PlasmaVoltageOverride()};
    // Without board settings the modes keep the struct's defaults.
    if (const TControllerSettings* board = Control.ControllerSettings())
        for (int k = 0; k < ovrk_Count; ++k)
            s.Modes[k] = board->GetValueByName(OverrideModeParameter(static_cast<TOverrideKind>(k)));
    s.FastEnabled = monitor.FastOverrideIsEnabled();
    s.FeedEnabled = monitor.FeedOverrideIsEnabled();
    s.SpindleEnabled = monitor.SpindleOverrideIsEnabled();
    s.HoldOff = HoldOff;
    return s;
}

TOverridesState TOverridesFrame::ReadState() {
    return ReadOverridesState(FControl, InModifyHoldOff());
}

void TOverridesFrame::UpdateObjects() {
    const std::array<TOverrideKnobDisplay, ovrk_Count> display = OverridesKnobRules(ReadState());
    const TUIStyleManager* s = UIStyleManager.get();
    // Set for the whole loop, so positions and enables set here are not taken as user changes and
    // written back.
    QScopedValueRollback<bool> update(FInUpdate, true);
    for (int k = 0; k < ovrk_Count; ++k) {
        const TOverrideKnobDisplay& d = display[k];
        // A kept knob skips its label colour as well.
        if (d.Keep)
            continue;
        TAggKnob* knob = FKnobs[k];
        if (s) {
            SetTextColor(FLabels[k], d.Active ? s->OVRLabelFontEnabledColor : s->OVRLabelFontDisabledColor);
        }
        knob->BeginUpdate();
        if (s)
            knob->SetPositionFontColor(d.Active ? s->OVRKnobPositionFontEnabledColor
                                                : s->OVRKnobPositionFontDisabledColor);
        // setEnabled is called only when the state actually changes.
        if (knob->isEnabled() != d.Enabled)
            knob->setEnabled(d.Enabled);
        // Only the fields that the rules filled in are applied. For example, an adjustable knob
        // during the hold-off has no Position, so it keeps the value the user set.
        if (d.Touch)
            knob->SetTouchEnabled(*d.Touch);
        if (d.ButtonsRadius) {
            knob->SetPositionMinusRadius(*d.ButtonsRadius);
            knob->SetPositionPlusRadius(*d.ButtonsRadius);
        }
        if (d.Position)
            knob->SetPosition(*d.Position);
        knob->EndUpdate();
    }
}

void TOverridesFrame::OVRKnobPositionChange(TAggKnob* Sender, bool IsFromTouch, double Value) {
    // Changes raised by a refresh, changes not made by touch, and any change while not connected
    // are dropped.
    if (FInUpdate || !OverrideChangeWritten(IsFromTouch, FControl.Status().ConnectionState))
        return;
    // The hold-off starts before the write, so refreshes during HoldOffMs do not pull the knob
    // back to the board's older value.
    FHoldOff.Start();
    const auto value = static_cast<int16_t>(std::lround(Value));
    // FKnobs is indexed by kind, so the sender's offset in the array gives the override to write.
    const auto it = std::find(FKnobs.begin(), FKnobs.end(), Sender);
    if (it == FKnobs.end())
        return;
    // The control raises the board's own change counter, whichever panel writes.
    FControl.WriteOverride(static_cast<TOverrideKind>(it - FKnobs.begin()), value);
}
