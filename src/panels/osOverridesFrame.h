#pragma once
// The overrides panel: up to six knobs for the fast, feed, jog and spindle overrides, the
// two custom feed overrides and the plasma power and voltage. A knob shows the override
// the board reports and, when the board's control mode lets the operator turn it, has the
// machine control write a touched value to the board at once (with the board's change
// counter raised, so that the board takes it). The jog panel's knobs follow the same rules.

#include "osAvailableFeatures.h"
#include "osCNCTypes.h"
#include "osIUpdateFrame.h"
#include "osOverrideWriter.h"

#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class IMachineControl;
class TAggKnob;
class TComponentsHashManager;
enum TStateMachine : uint8_t;

// ---------------------------------------------------------------------------
// The rules, without widgets.

// The order in which knobs take the layout's slots.
inline constexpr std::array<TOverrideKind, ovrk_Count> OverridesLayoutOrder{
    ovrk_Jog, ovrk_Spindle, ovrk_XBw, ovrk_XFw, ovrk_Fast, ovrk_Feed, ovrk_PlasmaPower, ovrk_PlasmaVoltage};
inline constexpr int OverridesMaxShown = 6;
inline constexpr int OverridesSlotCount = 8;
// Top left corners of the slots, column by column; a label sits 119 pixels under its knob.
inline constexpr std::array<std::array<int, 2>, OverridesSlotCount> OverridesSlots{
    {{16, 0}, {16, 144}, {152, 0}, {152, 144}, {288, 0}, {288, 144}, {424, 0}, {424, 144}}};
inline constexpr int OverridesLabelOffset = 119;

// The slot of each knob (by TOverrideKind), or -1 when it is hidden: shown knobs take the
// next free slot in the layout order, at most six.
std::array<int, ovrk_Count> OverridesLayout(const std::array<bool, ovrk_Count>& Visible);

struct TOverridesState {
    TStateMachine State{};
    TUserControlMode ControlMode{};
    int JogStatus = 0;
    std::array<int32_t, ovrk_Count> Values{}; // the monitor's override fields
    std::array<int32_t, ovrk_Count> Modes{};  // the "<Name>OverrideControlMode" parameters
    bool FastEnabled = false;                 // the monitor's override enable flags
    bool FeedEnabled = false;
    bool SpindleEnabled = false;
    bool HoldOff = false; // a touched knob is not refreshed yet
};

// What a knob shows. Unset fields keep what the knob showed.
struct TOverrideKnobDisplay {
    bool Keep = false;   // nothing changes (the jog knob while control is disabled)
    bool Active = false; // label and value in the enabled colours
    bool Enabled = false;
    std::optional<bool> Touch;
    std::optional<double> ButtonsRadius;
    std::optional<int> Position;
    bool operator==(const TOverrideKnobDisplay&) const = default;
};

std::array<TOverrideKnobDisplay, ovrk_Count> OverridesKnobRules(const TOverridesState& S);
// One knob shown active by its mode (Locked: the operator may not turn it).
TOverrideKnobDisplay OverrideActiveKnob(int32_t Mode, int32_t Value, bool Locked, bool HoldOff);
TOverrideKnobDisplay OverrideInactiveKnob(int32_t Value);

// ---------------------------------------------------------------------------
// The write of a touched knob.

// The 200 ms after a touch during which the refresh leaves the knob alone; a deadline on
// the program clock's low 32 bits, 0 when none.
class TOverrideHoldOff {
public:
    static constexpr uint32_t HoldOffMs = 200;
    void Start();
    // True while the deadline is set and not reached; a passed deadline is cleared.
    bool Active();
    void Clear() { FDeadline = 0; }
    uint32_t Deadline() const { return FDeadline; }

private:
    uint32_t FDeadline = 0;
};

// Whether a knob change is written: only a touch while the link is connected.
bool OverrideChangeWritten(bool IsFromTouch, TConnectionState Connection);

// ---------------------------------------------------------------------------
// A label that narrows its font until the caption fits its width.

// The font a caption is painted with in a label Width wide: Font when it fits, else Font
// with the first of the average character widths 20, 19 ... 1 (as a stretch of the font's
// own average width; height, face and style kept) whose text fits; Font when none does.
QFont OverrideLabelFittingFont(const QFont& Font, const QString& Text, int Width);

class TOverrideLabel : public QLabel {
public:
    explicit TOverrideLabel(QWidget* Parent = nullptr) : QLabel(Parent) {}
    // Fixed-size labels shrink; an auto-sized one paints as usual.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    bool FAutoSize = false;
};

// ---------------------------------------------------------------------------

// What the knob rules read of the last machine cycle and the board settings.
TOverridesState ReadOverridesState(const IMachineControl& Control, bool HoldOff);

class TOverridesFrame : public QWidget, public IUpdateFrame {
public:
    TOverridesFrame(QWidget* Parent, IMachineControl& Control);
    ~TOverridesFrame() override;

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    TAggKnob* Knob(TOverrideKind Kind) const { return FKnobs[Kind]; }
    TOverrideLabel* Label(TOverrideKind Kind) const { return FLabels[Kind]; }
    // "OVR" + Name + "Label" and "OVR" + Name + "Knob"; false unless both exist.
    bool FindOverrideControls(const QString& Name, TOverrideLabel*& Label, TAggKnob*& Knob) const;

    bool InModifyHoldOff() { return FHoldOff.Active(); }
    const TOverrideHoldOff& HoldOff() const { return FHoldOff; }

    // The knobs' shared change handler (public for tests).
    void OVRKnobPositionChange(TAggKnob* Sender, bool IsFromTouch, double Value);

private:
    void Retranslate();
    TOverridesState ReadState();

    IMachineControl& FControl;
    std::array<TAggKnob*, ovrk_Count> FKnobs{};
    std::array<TOverrideLabel*, ovrk_Count> FLabels{};
    std::unique_ptr<TComponentsHashManager> FComponentsHashManager;
    TOverrideHoldOff FHoldOff;
    bool FInUpdate = false;
};
