// The refresh rules of the board settings editor, one routine per section.

#include "osControllerSettingsRules.h"

#include "osControllerSettings.h"
#include "osControllerSettingsBinding.h"
#include "osControllerSettingsControls.h"
#include "osDialogUtils.h"
#include "osTranslate.h"
#include "osUnitsUtils.h"

#include <cmath>
#include <limits>

namespace {

// Axis letters in settings order; an axis's position here is its slot in the masks, and its axes
// tab is that position plus 1.
const char* const kRuleAxes[] = {"X", "Y", "Z", "A", "B", "C", "U", "V", "W"};
const char* const kRuleRotary[] = {"A", "B", "C"};
// Pages of the axes tab widget: 0 is the machine page, 1 to 9 the axis tabs, 10 the kinematics
// page.
constexpr int kMachineTab = 0;
constexpr int kKinematicsTab = 10;

// Bit mask of allowed axis types: Bits({0, 5, 6}) is 1 + 32 + 64 = 97.
constexpr uint8_t Bits(std::initializer_list<int> types) {
    uint8_t m = 0;
    for (int t : types)
        m |= uint8_t(1u << t);
    return m;
}

QString S(const char* text) {
    return QLatin1String(text);
}

// A whole number from an extended value: none when it is not finite or would not fit.
bool Trunc64(long double v, int64_t& out) {
    // The ±9.2e18 bound stays inside int64_t's range, so the cast below cannot overflow.
    if (!std::isfinite(v) || v >= 9.2e18L || v <= -9.2e18L)
        return false;
    out = int64_t(v); // towards zero
    return true;
}

// Builds one section's display from the settings and the editor's context. Helpers only record
// requests in D and never touch widgets, while Set both corrects the stored value and logs the
// correction, so later rules read the corrected value.
class TRules {
public:
    TRules(TControllerSettings& Settings, const TBoardSettingsRulesContext& Context,
           TBoardSettingsSectionDisplay& D)
        : S_(Settings), C(Context), D(D) {}

    int32_t V(const QString& key) const { return S_.GetValueByName(key); }
    // Writes only a real change to an existing key, and records it as "key: old -> new", such as
    // "KinematicsModel: 7 -> 0".
    void Set(const QString& key, int32_t value) {
        const int32_t old = V(key);
        if (old == value || S_.GetIndex(key) < 0)
            return;
        S_.SetValueByName(key, value);
        D.Corrections << QStringLiteral("%1: %2 -> %3").arg(key).arg(old).arg(value);
    }

    // Indexing creates an empty entry on first use, so only the fields set here reach the editor.
    TBoardControlDisplay& At(const QString& name) { return D.Controls[name]; }
    void Enable(const QString& name, bool on) {
        // Bindings with no label or unit give an empty name, which is skipped.
        if (!name.isEmpty())
            At(name).Enabled = on;
    }
    void Visible(const QString& name, bool on) { At(name).Visible = on; }
    void Text(const QString& name, const QString& text) { At(name).Text = text; }
    void Blank(const QString& name) { At(name).ItemIndex = -1; }

    // The stored value into the value control, by its kind.
    void Show(const QString& name) {
        // Names with no value control are ignored.
        const TBoardValueControl* c = FindBoardValueControl(name);
        if (!c)
            return;
        const TBoardBinding b = BindValueControl(name, c->Kind);
        const int32_t v = V(b.Key);
        switch (c->Kind) {
        case bvkEdit:
            Text(name, S_.GetValueAsTextByName(b.Key, unmdMM));
            break;
        case bvkList:
            // The list shows the stored value as its item index when it is within the list's
            // items; otherwise -1 leaves the combo blank.
            At(name).ItemIndex = (v >= 0 && v < BoardListItemCount(c->ListId)) ? int(v) : -1;
            break;
        case bvkCheck:
        case bvkToggle:
            At(name).Checked = v != 0;
            break;
        }
    }

    // Passing updateText false enables the group but keeps a text the caller sets itself.
    void EditGroup(const QString& name, bool enabled, bool updateText = true) {
        const TBoardBinding b = BindName(name, bckEdit);
        Enable(name, enabled);
        Enable(b.Label, enabled);
        Enable(b.Unit, enabled);
        if (updateText)
            Show(name);
    }
    void ComboGroup(const QString& name, bool enabled) {
        const TBoardBinding b = BindName(name, bckList);
        Show(name);
        Enable(name, enabled);
        Enable(b.Label, enabled);
        Enable(b.Unit, enabled);
    }
    void CheckGroup(const QString& name, bool enabled) {
        Show(name);
        Enable(name, enabled);
    }
    void ToggleGroup(const TBoardBinding& b, bool enabled) {
        Show(b.LogicControl);
        Enable(b.LogicControl, enabled);
        Enable(b.LogicLabelNO, enabled);
        Enable(b.LogicLabelNC, enabled);
        // The toggle's colour role follows whether it can be used.
        At(b.LogicControl).Color = enabled ? TBoardColorRole::ToggleBase : TBoardColorRole::ToggleButton;
    }
    void Toggle(const QString& name, bool enabled) {
        const TBoardBinding b = BindName(name, bckToggle);
        ToggleGroup(b, enabled);
        Enable(b.Label, enabled);
    }
    // Answers whether an input is chosen.
    bool InputGroup(const QString& prefix, bool enabled, bool alarm = false) {
        // Alarm groups also have a mode control, enabled only while an input is chosen.
        const TBoardBinding b = BindName(prefix, alarm ? bckAlarmInputGroup : bckInputGroup);
        Show(b.Control);
        // A stored input number of 0 means none chosen, which disables the logic toggle.
        const bool chosen = V(b.Key) != 0;
        Enable(b.Control, enabled);
        Enable(b.Label, enabled);
        ToggleGroup(b, enabled && chosen);
        if (alarm) {
            Show(b.ModeControl);
            Enable(b.ModeControl, enabled && chosen);
        }
        return chosen;
    }
    bool OutputGroup(const QString& prefix, bool enabled) {
        const TBoardBinding b = BindName(prefix, bckOutputGroup);
        Show(b.Control);
        Enable(b.Control, enabled);
        Enable(b.Label, enabled);
        Enable(b.InfoLabel, enabled);
        // Answers whether an output is chosen, i.e. a non-zero output number.
        return V(b.Key) != 0;
    }
    void Tab(const char* tabWidget, int index, bool visible) {
        D.Tabs.push_back({S(tabWidget), index, visible});
    }

    // A list of type 0 alone disables the combo and its label; a single other type shows it but
    // locks the combo. A stored type not in the list is corrected to the first allowed: mask
    // Bits({1}) with stored 0 sets type 1.
    void FillAxisTypeCombo(const QString& L, uint8_t mask) {
        const QString name = L + QLatin1String("AxisType_IDX");
        const QString key = L + QLatin1String("AxisType");
        std::vector<int> types;
        for (int t = 0; t <= 6; ++t)
            if (mask & (1u << t))
                types.push_back(t);
        const bool onlyDisabled = types.size() == 1 && types[0] == 0;
        const bool single = types.size() == 1 && !onlyDisabled;
        Enable(key + QLatin1String("Label"), !onlyDisabled);
        Enable(name, !onlyDisabled && !single);
        int item = -1;
        // The item is the type's position in the list, not the type: mask Bits({0, 2, 4}) with
        // type 4 gives item 2.
        for (int i = 0; i < int(types.size()); ++i)
            if (types[i] == V(key))
                item = i;
        if (item < 0 && !types.empty()) {
            item = 0;
            Set(key, types[0]);
        }
        At(name).AxisTypes = types;
        At(name).ItemIndex = item;
    }

    void General();
    void Axes();
    void AxisTab(const QString& L);
    void RotaryGroup(const QString& L, int model);
    void Gantries();
    void Spindle();
    void Overrides();
    void JogController();
    void Inputs();
    void Outputs();
    void Coolant();
    void Lubrications();
    void ToolChange();
    void Scan3D();
    void PlasmaTorch();
    void CustomAlarms();
    void Modbus();

private:
    TControllerSettings& S_;
    const TBoardSettingsRulesContext& C;
    TBoardSettingsSectionDisplay& D;
};

// The non-homed jog speeds depend on NotHomedAllowedCommands being 1, and the withdraw distance
// and velocity on a non-zero WithdrawModeAtStop.
void TRules::General() {
    for (const char* k : {"ParametersUpdateAllowedStates", "ActionIfDisconnectedInRun",
                          "NotHomedAllowedCommands", "WithdrawModeAtStop", "EnableEV715"})
        ComboGroup(S(k), true);
    EditGroup(S("HomeVelocityDivider"), true);
    const bool reduced = V(S("NotHomedAllowedCommands")) == 1;
    EditGroup(S("JogNonHomedLinearSpeed"), reduced);
    EditGroup(S("JogNonHomedRotarySpeed"), reduced);
    Enable(S("JogNonHomedSpeedLabel"), reduced);
    const bool withdraw = V(S("WithdrawModeAtStop")) != 0;
    EditGroup(S("WithdrawDistanceAtStop"), withdraw);
    EditGroup(S("WithdrawVelocityAtStop"), withdraw);
}

// One setting a kinematics model forces to a value.
struct TForcedValue {
    const char* Key = nullptr; // null ends the list
    int Value = 0;
};
// Allowed slot 3 and Masks slot 4 are shared by U, V and W.
struct TModelRule {
    TForcedValue Forced[9];
    uint8_t Allowed[4]; // A, B, C, U/V/W: the stored types kept; others become 0
    uint8_t Masks[5];   // X/Y/Z, A, B, C, U/V/W
};

// clang-format off
const TModelRule kModels[6] = {
    // 0 Trivial
    {{{"UAxisType", 0}, {"VAxisType", 0}, {"WAxisType", 0}},
     {Bits({0, 5, 6}), Bits({0, 5, 6}), Bits({0, 5, 6}), Bits({0})},
     {Bits({0, 1}), Bits({0}), Bits({0}), Bits({0}), Bits({0})}},
    // 1 Independent Rotational Axes
    {{},
     {Bits({0, 2, 4, 5, 6}), Bits({0, 2, 4, 5, 6}), Bits({0, 2, 4, 5, 6}), Bits({0, 5, 6})},
     {Bits({0, 1}), Bits({0, 2, 4, 5, 6}), Bits({0, 2, 4, 5, 6}), Bits({0, 2, 4, 5, 6}), Bits({0, 5, 6})}},
    // 2 Rotary Table A/C
    {{{"XAxisType", 1}, {"YAxisType", 1}, {"ZAxisType", 1}, {"AAxisType", 4}, {"AMotionMode", 0},
      {"AParallelTo", 0}, {"CMotionMode", 0}, {"CParallelTo", 2}},
     {Bits({4}), Bits({0, 2, 5, 6}), Bits({0, 4, 5, 6}), Bits({0, 5, 6})},
     {Bits({1}), Bits({4}), Bits({0, 2, 5, 6}), Bits({0, 4, 5, 6}), Bits({0, 5, 6})}},
    // 3 Rotary Table B/C
    {{{"XAxisType", 1}, {"YAxisType", 1}, {"ZAxisType", 1}, {"BAxisType", 4}, {"CAxisType", 4},
      {"BMotionMode", 0}, {"BParallelTo", 1}, {"CMotionMode", 0}, {"CParallelTo", 2}},
     {Bits({0, 2, 5, 6}), Bits({4}), Bits({4}), Bits({0, 5, 6})},
     {Bits({1}), Bits({0, 2, 5, 6}), Bits({4}), Bits({4}), Bits({0, 5, 6})}},
    // 4 Tilting Head C/A
    {{{"XAxisType", 1}, {"YAxisType", 1}, {"ZAxisType", 1}, {"AAxisType", 3}, {"AMotionMode", 0},
      {"AParallelTo", 0}, {"CMotionMode", 0}, {"CParallelTo", 2}},
     {Bits({3}), Bits({0, 2, 5, 6}), Bits({0, 3, 5, 6}), Bits({0, 5, 6})},
     {Bits({1}), Bits({3}), Bits({0, 2, 5, 6}), Bits({0, 3, 5, 6}), Bits({0, 5, 6})}},
    // 5 Tilting Head A/B
    {{{"XAxisType", 1}, {"YAxisType", 1}, {"ZAxisType", 1}, {"AAxisType", 3}, {"AMotionMode", 0},
      {"AParallelTo", 0}, {"BMotionMode", 0}, {"BParallelTo", 1}},
     {Bits({3}), Bits({0, 3, 5, 6}), Bits({0, 2, 5, 6}), Bits({0, 5, 6})},
     {Bits({1}), Bits({3}), Bits({0, 3, 5, 6}), Bits({0, 2, 5, 6}), Bits({0, 5, 6})}},
};
// clang-format on

QString AxisTypeKey(const char* L) {
    return QLatin1String(L) + QLatin1String("AxisType");
}

// Corrects the machine and axis types first, then builds combos, tabs and rotary groups from the
// corrected values, so every later step reads consistent settings.
void TRules::Axes() {
    // The machine type is editable only while the context's DT flag is set.
    ComboGroup(S("MachineType"), C.DT);
    const bool lathe = V(S("MachineType")) == 1;
    uint8_t masks[9] = {};
    // A lathe forces model 0 and leaves only X and Z, as linear axes of type 1; every other axis
    // is disabled.
    if (lathe) {
        Set(S("KinematicsModel"), 0);
        for (int a = 0; a < 9; ++a) {
            const bool linear = a == 0 || a == 2;
            Set(AxisTypeKey(kRuleAxes[a]), linear ? 1 : 0);
            masks[a] = linear ? Bits({1}) : Bits({0});
        }
        ComboGroup(S("KinematicsModel"), false);
    } else {
        // Outside a lathe, X, Y and Z may be only 0 or 1; a higher type is reset to 0.
        for (int a = 0; a < 3; ++a)
            if (V(AxisTypeKey(kRuleAxes[a])) > 1)
                Set(AxisTypeKey(kRuleAxes[a]), 0);
        int model = V(S("KinematicsModel"));
        if (model >= 0 && model <= 5) {
            const TModelRule& r = kModels[model];
            // The forced list ends at the first null key.
            for (const TForcedValue& f : r.Forced)
                if (f.Key)
                    Set(S(f.Key), f.Value);
            for (int a = 3; a < 9; ++a) {
                const QString key = AxisTypeKey(kRuleAxes[a]);
                // A, B and C use Allowed 0 to 2, while U, V and W share Allowed 3; a type outside
                // 0..6 is reset as well.
                const uint8_t allowed = r.Allowed[a < 6 ? a - 3 : 3];
                const int32_t t = V(key);
                if (t < 0 || t > 6 || !(allowed & (1u << t)))
                    Set(key, 0);
            }
            for (int a = 0; a < 9; ++a)
                masks[a] = r.Masks[a < 3 ? 0 : (a < 6 ? a - 2 : 4)];
        } else {
            // An unknown model, such as 7, falls back to model 0 with X, Y and Z linear and the
            // other axes off. Each rotary setting is reset, and each ParallelTo is set to the
            // rotary's own index.
            model = 0;
            Set(S("KinematicsModel"), 0);
            for (int a = 0; a < 9; ++a)
                Set(AxisTypeKey(kRuleAxes[a]), a < 3 ? 1 : 0);
            for (int a = 0; a < 3; ++a) {
                const QString L = QLatin1String(kRuleRotary[a]);
                Set(L + QLatin1String("MotionMode"), 0);
                Set(L + QLatin1String("AxisConvention"), 0);
                Set(L + QLatin1String("WrappedRotary"), 0);
                Set(L + QLatin1String("ParallelTo"), a);
            }
            for (int a = 0; a < 9; ++a)
                masks[a] = a < 3 ? Bits({0, 1}) : (a < 6 ? Bits({0, 5, 6}) : Bits({0}));
        }
        ComboGroup(S("KinematicsModel"), true);
    }
    for (int a = 0; a < 9; ++a)
        FillAxisTypeCombo(QLatin1String(kRuleAxes[a]), masks[a]);

    // Step 4: the axis tabs.
    bool visible[12] = {true};
    for (int a = 0; a < 9; ++a) {
        visible[1 + a] = V(AxisTypeKey(kRuleAxes[a])) != 0;
        Tab("AxesPageControl", 1 + a, visible[1 + a]);
        if (visible[1 + a])
            AxisTab(QLatin1String(kRuleAxes[a]));
    }
    visible[11] = true;

    // Step 5: kinematics, RTCP, rotary groups.
    const int model = V(S("KinematicsModel"));
    // True when any of A, B or C has one of the given types.
    auto anyType = [this](std::initializer_list<int> types) {
        for (const char* L : kRuleRotary)
            for (int t : types)
                if (V(AxisTypeKey(L)) == t)
                    return true;
        return false;
    };
    for (const char* L : kRuleRotary)
        RotaryGroup(QLatin1String(L), lathe ? 0 : model);
    bool kinematicsTab = false;
    // The row count includes the header row, which SetGridRows removes again.
    auto rtcpGrid = [this](int rows, bool on) {
        D.GridRows[S("RTCPGrid")] = rows;
        Enable(S("RTCPGrid"), on);
        Visible(S("RTCPGrid"), on);
    };
    auto noRotaryFeed = [this] {
        Set(S("EnableRotaryFeedHandling"), 0);
        At(S("EnableRotaryFeedHandling")).Checked = false;
        Enable(S("EnableRotaryFeedHandling"), false);
    };
    auto noExtraOverride = [this] {
        Text(S("ExtraOverrideWithKinematics"), QString());
        EditGroup(S("ExtraOverrideWithKinematics"), false, false);
    };
    if (lathe || model == 0) {
        if (!lathe)
            rtcpGrid(2, false);
        noExtraOverride();
        noRotaryFeed();
    } else if (model == 1) {
        rtcpGrid(2, false);
        noExtraOverride();
        // In model 1 the kinematics page and rotary feed handling need a rotary axis of type 2 or
        // 4.
        kinematicsTab = anyType({2, 4});
        if (kinematicsTab)
            CheckGroup(S("EnableRotaryFeedHandling"), true);
        else
            noRotaryFeed();
    } else {
        const auto& infos = S_.RTCPParametersModeInfos();
        // A model past the RTCP table gets a grid of just the header row.
        const int count = model - 2 < int(infos.size()) ? int(infos[model - 2].size()) : 0;
        rtcpGrid(count + 1, true);
        EditGroup(S("ExtraOverrideWithKinematics"), true);
        Visible(S("ExtraOverrideWithKinematics"), true);
        noRotaryFeed();
        // Models 2 and 3 show the kinematics page for rotary types 2 or 4, models 4 and 5 for
        // types 2 or 3.
        kinematicsTab = model <= 3 ? anyType({2, 4}) : anyType({2, 3});
    }
    visible[kKinematicsTab] = kinematicsTab;
    Tab("AxesPageControl", kKinematicsTab, kinematicsTab);

    // Step 6.
    for (const char* k : {"CotangencyThreshold", "CorneringMinimumSpeed", "CorneringAccelerationOverride",
                          "BlendingAccelerationOverride"})
        EditGroup(S(k), true);
    Show(S("AllowImmediateDirectionChange"));

    // Step 7: the rotary table's column captions.
    auto anyEnabled = [this](const char* suffix) {
        for (const char* L : kRuleRotary) {
            const auto it = D.Controls.constFind(QLatin1String(L) + QLatin1String(suffix));
            if (it != D.Controls.constEnd() && it->Enabled.value_or(false))
                return true;
        }
        return false;
    };
    const bool kinematic = !lathe && model > 1;
    Enable(S("MotionModeLabel"), kinematic || anyEnabled("MotionMode"));
    Enable(S("ConventionLabel"), kinematic || anyEnabled("AxisConvention"));
    Enable(S("WrappedRotaryLabel"), kinematic || anyEnabled("WrappedRotary"));
    Enable(S("ParallelToLabel"), kinematic || anyEnabled("ParallelTo"));
    const bool origin = anyEnabled("AxisOriginMode");
    for (const char* k : {"AxisOriginModeLabel", "AxisOriginXLabel", "AxisOriginYLabel", "AxisOriginZLabel"})
        Enable(S(k), origin);

    // Step 8.
    int active = C.ActiveAxesTab;
    // The editor's previous tab stays selected only if it is still shown; otherwise the machine
    // page is chosen.
    if (active < 0 || active > 11 || !visible[active])
        active = kMachineTab;
    D.ActiveAxesTab = active;
}

// Lays out one rotary axis row in one of three ways: blank for a missing or non-rotary axis or
// model 0, editable for model 1, and mostly locked for models 2 to 5.
void TRules::RotaryGroup(const QString& L, int model) {
    const int type = V(L + QLatin1String("AxisType"));
    const QString motion = L + QLatin1String("MotionMode");
    const QString convention = L + QLatin1String("AxisConvention");
    const QString wrapped = L + QLatin1String("WrappedRotary");
    const QString parallel = L + QLatin1String("ParallelTo");
    const QString originMode = L + QLatin1String("AxisOriginMode");
    auto cell = [this](const QString& name, int how) { // 0 disabled blank, 1 shown enabled, 2 shown disabled
        if (how == 0)
            Blank(name);
        else
            Show(name);
        Enable(name, how == 1);
    };
    auto originXYZ = [this, &L](bool show, bool enabled) {
        for (const char* c : {"X", "Y", "Z"}) {
            const QString name = L + QLatin1String("AxisOrigin") + QLatin1String(c);
            if (show)
                Show(name);
            else
                Text(name, QString());
            Enable(name, enabled);
            Enable(name + QLatin1String("Unit"), enabled);
        }
    };
    auto originVisible = [this, &L, &originMode](bool on) {
        Visible(originMode, on);
        for (const char* c : {"X", "Y", "Z"}) {
            const QString name = L + QLatin1String("AxisOrigin") + QLatin1String(c);
            Visible(name, on);
            Visible(name + QLatin1String("Unit"), on);
        }
    };
    // Types 0, 5 and 6, and model 0, have no rotary settings.
    const bool none = type == 0 || type == 5 || type == 6 || model == 0;
    Enable(L + QLatin1String("RotaryAxisLabel"), !none);
    if (none) {
        for (const QString& n : {motion, convention, wrapped, parallel})
            cell(n, 0);
        cell(originMode, 0);
        originXYZ(false, false);
        return;
    }
    if (model == 1) {
        // In model 1 type 2 has no convention, parallel axis or origin. For other types the origin
        // X, Y and Z are editable only while the origin mode is 0.
        const bool free = type == 2;
        cell(motion, 1);
        cell(convention, free ? 0 : 1);
        cell(wrapped, 1);
        cell(parallel, free ? 0 : 1);
        originVisible(true);
        if (free) {
            cell(originMode, 0);
            originXYZ(false, false);
        } else {
            cell(originMode, 1);
            originXYZ(true, V(originMode) == 0);
        }
        return;
    }
    // In models 2 to 5 the forced motion mode and parallel axis are shown but locked, and the
    // origin controls are hidden and disabled.
    const bool free = type == 2;
    cell(motion, free ? 1 : 2);
    cell(convention, free ? 0 : 1);
    cell(wrapped, free ? 0 : 1);
    cell(parallel, free ? 0 : 2);
    originVisible(false);
    Enable(originMode, false);
    originXYZ(true, false);
}

void TRules::AxisTab(const QString& L) {
    auto k = [&L](const char* suffix) { return L + QLatin1String(suffix); };
    for (const char* s : {"Pulse", "Measure", "MaxVelocity", "Acceleration", "JogAcceleration",
                          "JogDeceleration", "MinLimit", "MaxLimit", "DirHoldTime"})
        EditGroup(k(s), true);
    ComboGroup(k("HomeMode"), true);
    Show(k("NegateDirSignal"));
    Show(k("NegateStepSignal"));
    // Modes 2 to 8 move the axis, 6 to 8 also push, and 1 to 8 use a home offset; mode 0 disables
    // all of them.
    const int mode = V(k("HomeMode"));
    const bool moving = mode >= 2 && mode <= 8;
    const bool pushing = mode >= 6 && mode <= 8;
    ComboGroup(k("HomeSequence"), moving);
    ComboGroup(k("HomeDirection"), moving);
    ComboGroup(k("HomingIndexInputNum"), moving);
    ComboGroup(k("HomingPushingOutNum"), pushing);
    EditGroup(k("HomingPushingPosition"), pushing);
    EditGroup(k("HomeOffset"), mode >= 1 && mode <= 8);
    for (const char* s : {"HomePosition", "HomeVelocity", "HomingAcceleration", "HomingDeceleration"})
        EditGroup(k(s), moving);

    const TBoardAxisFigures f =
        ComputeBoardAxisFigures(V(k("Pulse")), V(k("Measure")), V(k("MaxVelocity")), V(k("Acceleration")),
                                V(k("HomeVelocity")), V(k("HomingDeceleration")));
    // The minimum movement shows whenever Pulse is non-zero, even when the other figures fail and
    // read "Error".
    if (f.MinMovementValid)
        Text(k("MinMovement"), f.MinMovement);
    const QString error = ZTr("Error");
    Text(k("MaxAccelerationTime"), f.Valid ? f.MaxAccelerationTime : error);
    Text(k("HomingDecelerationSpace"), f.Valid ? f.HomingDecelerationSpace : error);
    Text(k("MaxStepFrequency"), f.Valid ? f.MaxStepFrequency : error);
    At(k("MaxAccelerationTime")).Color =
        f.Valid && f.MaxAccelerationTimeRed ? TBoardColorRole::Red : TBoardColorRole::WindowText;
    At(k("MaxStepFrequency")).Color =
        f.Valid && f.MaxStepFrequencyRed ? TBoardColorRole::Red : TBoardColorRole::WindowText;
}

void TRules::Gantries() {
    // Both gantries use one rule: everything but the mode needs a non-zero mode, and the homing
    // tolerances also a non-zero homing mode.
    for (int n = 1; n <= 2; ++n) {
        auto k = [n](const char* s) { return QStringLiteral("Gantry%1").arg(n) + QLatin1String(s); };
        const bool on = V(k("Mode")) != 0;
        ComboGroup(k("Mode"), true);
        ComboGroup(k("MasterAxis"), on);
        ComboGroup(k("HomingMode"), on);
        ComboGroup(k("DigitalOutNum"), on);
        const bool homing = on && V(k("HomingMode")) != 0;
        EditGroup(k("MaxHomingDisalignament"), homing);
        EditGroup(k("HomingSwitchCompensation"), homing);
        EditGroup(k("MaxDisalignament"), on);
    }
}

void TRules::Spindle() {
    ComboGroup(S("SpindleMode"), true);
    ComboGroup(S("SpindleAnalogMode"), true);
    const int analog = V(S("SpindleAnalogMode"));
    QString label;
    QString picture;
    // Analog modes other than 0 and 1 leave the label and picture empty.
    if (analog == 0) {
        label = ZTr("Mode A with Spindle at 50% of Maximum Speed:");
        picture = S("spindle-analog-mode-a");
    } else if (analog == 1) {
        label = ZTr("Mode B with Spindle at 50% of Maximum Speed:");
        picture = S("spindle-analog-mode-b");
    }
    Text(S("SpindleAnalogModeSelectedLabel"), label);
    // The tag is mode + 10; a mode outside the int range never matches a loaded one.
    const int tag = analog >= -10 && analog <= 1000 ? analog + 10 : -1;
    D.SpindlePictureTag = tag;
    D.SpindlePictureChanged = tag != C.SpindlePictureTag;
    D.SpindlePicture = picture;
    // Mode 1 shows page 2 and hides page 1; any other mode does the reverse.
    const bool ranges = V(S("SpindleMode")) == 1;
    Tab("SpindlePageControl", 1, !ranges);
    Tab("SpindlePageControl", 2, ranges);
    for (const char* k :
         {"SpindleMaxSpeed", "SpindleStartTime", "SpindleGearStages", "SpindleMaxSpeed_ALIAS",
          "SpindleStartTime_ALIAS", "SpindleGearStageInputTimeout", "SpindleGearStageChangingSpeed"})
        EditGroup(S(k), true);
    const int gears = V(S("SpindleGearStages"));
    const int32_t maxSpeed = V(S("SpindleMaxSpeed"));
    for (int n = 1; n <= 5; ++n) {
        const QString G = QStringLiteral("SpindleGearStage%1").arg(n);
        // Stage n is in use when the stored count is at least n: 3 stages enable stages 1 to 3.
        const bool on = gears >= n;
        EditGroup(G + QLatin1String("UpperSpeed"), on, on);
        InputGroup(G, on);
        OutputGroup(G, on);
        const QString ratio = G + QLatin1String("Ratio");
        // Every ratio stays enabled while there is at least one stage, but only stages in use get
        // a new text.
        EditGroup(ratio, gears >= 1, false);
        if (on)
            Text(ratio, BoardGearRatioText(V(G + QLatin1String("UpperSpeed")), maxSpeed));
    }
    for (const char* p : {"SpindleCW", "SpindleCCW", "SpindleStop", "AtSpeed", "ZeroSpeed", "SpindleNotReady",
                          "SpindleS1", "SpindleS2", "SpindleS4", "SpindleS5"})
        InputGroup(S(p), true);
    CheckGroup(S("SpindleEnableTachometer"), true);
    EditGroup(S("SpindleTachometerFactor"), V(S("SpindleEnableTachometer")) != 0);
    for (const char* k :
         {"SpindleActRpmAnalogInputNum", "SpindleActCurrentAnalogInputNum", "SpindleActTorqueAnalogInputNum"})
        EditGroup(S(k), true);
    const bool pump = OutputGroup(S("SpindleCoolingPump"), true);
    EditGroup(S("SpindleCoolingPumpTime"), pump);
}

void TRules::Overrides() {
    ComboGroup(S("OverrideMode"), true);
    for (const char* p : {"Jog", "Spindle", "Fast", "Feed", "XFw", "XBw", "PlasmaPower", "PlasmaVoltage"}) {
        const QString P = QLatin1String(p);
        ComboGroup(P + QLatin1String("OverrideControlMode"), true);
        const int m = V(P + QLatin1String("OverrideControlMode"));
        // Modes 1 to 4, 8 and 9 to 12 are digital, modes 5 to 7 and 13 to 20 analog. Both kinds
        // need min and max, only analog needs the thresholds, and any other mode disables all
        // four.
        const bool digital = (m >= 1 && m <= 4) || (m >= 9 && m <= 12) || m == 8;
        const bool analog = (m >= 5 && m <= 7) || (m >= 13 && m <= 20);
        EditGroup(P + QLatin1String("OverrideMin"), digital || analog);
        EditGroup(P + QLatin1String("OverrideMax"), digital || analog);
        EditGroup(P + QLatin1String("AnalogLowerThreshold"), analog);
        EditGroup(P + QLatin1String("AnalogUpperThreshold"), analog);
    }
}

void TRules::JogController() {
    ComboGroup(S("JogControllerType"), true);
    const int type = V(S("JogControllerType"));
    // Type 1 uses PPR and wheel velocity, type 2 the zero time, and either of them the zero check.
    CheckGroup(S("EnableJogControllerZero"), type == 1 || type == 2);
    EditGroup(S("JogControllerZeroTime"), type == 2);
    EditGroup(S("JogControllerPPR"), type == 1);
    EditGroup(S("HandWheelVelocity"), type == 1);
    ComboGroup(S("JogModeDefault"), true);
    EditGroup(S("JogInterpolatedVelocity"), true);
    const int model = V(S("KinematicsModel"));
    // The jog mode input applies only to models 4 and 5.
    const bool head = model == 4 || model == 5;
    InputGroup(S("JogMode"), head);
    Enable(S("JogModeInputNumTip1Label"), head);
    Enable(S("JogModeInputNumTip2Label"), head);
    for (const char* l : kRuleAxes) {
        // An axis's jog buttons need the axis enabled and controller type 0 or 1.
        const bool on = V(AxisTypeKey(l)) != 0 && (type == 0 || type == 1);
        InputGroup(QLatin1String("Jog") + QLatin1String(l) + QLatin1String("Bw"), on);
        InputGroup(QLatin1String("Jog") + QLatin1String(l) + QLatin1String("Fw"), on);
    }
}

void TRules::Inputs() {
    for (const char* p :
         {"MainPower",     "EStop1",        "EStop2",        "Limit",         "Pause",
          "Start",         "Stop",          "ResumeJob",     "OptionalStop",  "ResumeStop",
          "AlarmReset",    "AxesHoming",    "SDriverEnable", "DriverEnable",  "XDriverEnable",
          "YDriverEnable", "ZDriverEnable", "ADriverEnable", "BDriverEnable", "CDriverEnable"})
        InputGroup(S(p), true);
    // Macro inputs have two-digit names, Macro01 to Macro08.
    for (int n = 1; n <= 8; ++n)
        InputGroup(QStringLiteral("Macro%1").arg(n, 2, 10, QLatin1Char('0')), true);
    const bool door = InputGroup(S("DoorSecurity"), true);
    EditGroup(S("DoorSecurityVelocity"), door);
    EditGroup(S("DoorSecurityRotVelocity"), door);
    for (const char* l : kRuleAxes) {
        Toggle(QLatin1String("Home") + QLatin1String(l) + QLatin1String("InputLogic"), true);
        Show(QLatin1String("Home") + QLatin1String(l) + QLatin1String("IsLim"));
    }
    Toggle(S("ProbeLogic"), true);
    InputGroup(S("ProbeReady"), true);
}

void TRules::Outputs() {
    for (const char* p :
         {"M3", "M4", "PCIsConnected", "AxesHomingDone", "ToolChange", "DoorSecurityState",
          "EmergencyInputActive", "ResetAlarm", "ProbeTriggered", "ReadyToResumeStop", "WaitMainPowerState",
          "IdleState", "HomingState", "RunState", "PauseState", "AlarmState", "NotAlarmState"})
        OutputGroup(S(p), true);
    // The blinking period and end time are enabled only while their output is chosen.
    EditGroup(S("ReadyToStartBlinkingPeriod"), OutputGroup(S("ReadyToStart"), true));
    EditGroup(S("EndWorkTime"), OutputGroup(S("EndWork"), true));
}

void TRules::Coolant() {
    OutputGroup(S("M7"), true);
    OutputGroup(S("M8"), true);
    InputGroup(S("Mist"), true);
    InputGroup(S("Flood"), true);
    for (const char* k : {"MistInhibitionTime", "MistMessageTime", "MistAlarmTime", "FloodInhibitionTime",
                          "FloodMessageTime", "FloodAlarmTime"})
        EditGroup(S(k), true);
}

void TRules::Lubrications() {
    for (const char* q : {"AxisLube", "SpindleLube"}) {
        const QString Q = QLatin1String(q);
        ComboGroup(Q + QLatin1String("Mode"), true);
        const int mode = V(Q + QLatin1String("Mode"));
        // Mode 0 turns this lubrication off; mode 2 also enables the feedback pulse settings.
        const bool on = mode != 0;
        const bool pulses = mode == 2;
        EditGroup(Q + QLatin1String("PumpCycleInterval"), on);
        EditGroup(Q + QLatin1String("PumpActivationTime"), on);
        InputGroup(Q + QLatin1String("ManualStart"), on);
        InputGroup(Q + QLatin1String("ReservoirWarning"), on);
        InputGroup(Q + QLatin1String("ReservoirAlarm"), on);
        OutputGroup(Q + QLatin1String("MainPump"), on);
        EditGroup(Q + QLatin1String("PumpFeedbackPulses"), pulses);
        EditGroup(Q + QLatin1String("PumpFeedbackPulsesTimeout"), pulses);
        InputGroup(Q + QLatin1String("PumpFeedbackPulse"), pulses);
    }
}

void TRules::ToolChange() {
    ComboGroup(S("ToolChangeType"), true);
    CheckGroup(S("EnableSlotID"), V(S("ToolChangeType")) != 0);
    // The random tool changer is editable only while the context's DT flag is set.
    CheckGroup(S("EnableRandomToolChanger"), C.DT);
}

void TRules::Scan3D() {
    ComboGroup(S("ScanProbeAxis"), true);
    ComboGroup(S("ScanLaserAxis"), true);
    for (const char* k :
         {"ScanProbeAccDecOverride", "ScanProbeApproachVelocity", "ScanProbeDetachVelocity",
          "ScanLaserOffsetX", "ScanLaserOffsetY", "ScanLaserOffsetZ", "ScanLaserAccDecOverride",
          "ScanLaserMaxVelInScanning", "ScanLaserMaxVelInRepositioning", "ScanLaserAnalogFilterTime",
          "ScanLaserMeasureCenter", "ScanLaserMeasureAtUpper", "ScanLaserMeasureAtLower",
          "ScanLaserLinearizationPoints"})
        EditGroup(S(k), true);
    const int points = V(S("ScanLaserLinearizationPoints"));
    // Rows up to the stored point count are enabled and refilled; later rows are disabled and
    // their text is not rewritten.
    for (int n = 1; n <= 20; ++n) {
        const QString two = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        const QString p = QLatin1String("ScanLaserLinearizationPs_ARRAY_") + two;
        const QString m = QLatin1String("ScanLaserLinearizationMs_ARRAY_") + two;
        const bool on = n <= points;
        Enable(p, on);
        Enable(m, on);
        if (on) {
            // P is stored in thousandths and shown with three decimals in millimetres; M is a
            // plain count.
            Text(p, FormatFixedUnitsValueByMode(unmdMM, 3, udtpSpace, S_.GetScanLaserLinearizationPs(n - 1)));
            Text(m, QString::number(S_.GetScanLaserLinearizationMs(n - 1)));
        }
    }
}

void TRules::PlasmaTorch() {
    const bool E = V(S("PTorchEnabled")) != 0;
    const int mode = V(S("PTorchHeightControlMode"));
    const bool X = E && mode == 1;
    const bool I = E && mode == 2;
    Tab("PlasmaTorchPageControl", 1, mode == 1);
    Tab("PlasmaTorchPageControl", 2, mode == 2);
    CheckGroup(S("PTorchEnabled"), true);
    ComboGroup(S("PTorchHeightControlMode"), E);
    Enable(S("PTorchGeneralColumnLabel"), E);
    const bool arcOk = InputGroup(S("PTorchArcOk"), E);
    const bool antiColl = InputGroup(S("PTorchAntiColl"), E);
    OutputGroup(S("PTorch"), E);
    ComboGroup(S("PTorchProbeInputMode"), E);
    // Each input mode needs its input to be chosen.
    ComboGroup(S("PTorchArcOkInputMode"), E && arcOk);
    ComboGroup(S("PTorchAntiCollInputMode"), E && antiColl);
    ComboGroup(S("PTorchProbeInputCanBeAntiCollInput"), E && antiColl);
    // This choice is shown but never editable.
    ComboGroup(S("PTorchAntiCollInputCanBeProbeInput"), false);
    for (const char* k : {"PTorchHeightControlVelocityMax", "PTorchHeightControlAccelerationOverride",
                          "PTorchHeightControlAutoDisableVelocity"})
        EditGroup(S(k), X);
    Enable(S("PTorchExternalColumnLabel"), X);
    InputGroup(S("PTorchUp"), X);
    InputGroup(S("PTorchDown"), X);
    OutputGroup(S("PTorchControlState"), X);
    // Regulation mode 1 adds the minimum velocity, mode 2 the regulation time, and either of them
    // bandwidth B.
    const int regulation = V(S("PTorchHeightControlRegulationMode"));
    ComboGroup(S("PTorchHeightControlRegulationMode"), I);
    for (const char* k :
         {"PTorchMaxPower", "PTorchMaxVoltage", "PTorchVoltageAutoAcquiringSpace",
          "PTorchHeightControlVelocityMax_ALIAS", "PTorchHeightControlAccelerationOverride_ALIAS",
          "PTorchHeightControlAutoDisableVelocity_ALIAS", "PTorchHeightControlVoltageBandwidthA",
          "PTorchVoltageAnalogInputNum", "PTorchPowerAnalogOutputNum"})
        EditGroup(S(k), I);
    Enable(S("PTorchInternalColumnLabel"), I);
    OutputGroup(S("PTorchControlState_ALIAS"), I);
    EditGroup(S("PTorchHeightControlVelocityMin"), I && regulation == 1);
    EditGroup(S("PTorchHeightControlVoltageBandwidthB"), I && (regulation == 1 || regulation == 2));
    EditGroup(S("PTorchHeightControlRegulationTime"), I && regulation == 2);
}

void TRules::CustomAlarms() {
    // Alarm and warning inputs 01 to 08 each have a mode control.
    for (const char* kind : {"CustomAlr", "CustomWrn"})
        for (int n = 1; n <= 8; ++n)
            InputGroup(QLatin1String(kind) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')), true,
                       true);
}

void TRules::Modbus() {
    CheckGroup(S("MBTCPSlaveEnabled"), true);
    const bool on = V(S("MBTCPSlaveEnabled")) != 0;
    EditGroup(S("MBTCPSlavePort"), on);
    EditGroup(S("MBTCPSlaveUnitID"), on);
    EditGroup(S("MBTCPSlaveUpdateTime"), on);
    CheckGroup(S("MBTCPSlaveWritesEnabled"), on);
}

} // namespace

// Works in long double on the raw integer settings. Valid is set only if every divisor is non-zero
// and every result fits int64_t; otherwise the texts stay empty.
TBoardAxisFigures ComputeBoardAxisFigures(int32_t Pulse, int32_t Measure, int32_t MaxVelocity,
                                          int32_t Acceleration, int32_t HomeVelocity,
                                          int32_t HomingDeceleration) {
    TBoardAxisFigures f;
    const long double P = Pulse, M = Measure, V = MaxVelocity, A = Acceleration, HV = HomeVelocity,
                      HD = HomingDeceleration;
    // Pulse 0 gives no figures at all.
    if (P == 0)
        return f;
    f.MinMovementValid = true;
    // Measure / Pulse in thousandths: Measure 5000 and Pulse 1000 give 0.005.
    f.MinMovement = FloatToTextTrimZeros(3, double(M / P / 1000)) + QLatin1String("  ");
    if (A == 0 || HD == 0 || M == 0)
        return f;
    int64_t t = 0;
    // Acceleration time in hundredths: MaxVelocity 600 and Acceleration 1000 give 600000 / 60000 *
    // 100 = 1000, shown as 10. Above 3276700 no figures are given.
    if (!Trunc64(V * 1000 / (A * 60) * 100, t) || t > 3276700)
        return f;
    int64_t space = 0;
    // (HV/60)² / (2·HD/1000), scaled by 1000 so the text can show thousandths.
    if (!Trunc64((HV / 60) * (HV / 60) / (2 * HD / 1000) * 1000, space))
        return f;
    int64_t frequency = 0;
    // Step frequency in hundredths: V 600, P 1000 and M 5000 give 6e10 / 3e5 = 200000, shown as
    // 2000.
    if (!Trunc64(V * 1000 * 100 * P / (M * 60), frequency))
        return f;
    f.Valid = true;
    f.MaxAccelerationTime = FloatToTextTrimZeros(2, double(t) / 100) + QLatin1String("  ");
    // Red above 300 for the time and above 1000000 for the frequency, in display units.
    f.MaxAccelerationTimeRed = t > 30000;
    f.HomingDecelerationSpace = FloatToTextTrimZeros(3, double(space) / 1000) + QLatin1String("  ");
    f.MaxStepFrequency = FloatToTextTrimZeros(2, double(frequency) / 100) + QLatin1String("  ");
    f.MaxStepFrequencyRed = frequency > 100000000;
    return f;
}

// MaxSpeed 0 gives 0.00; 1500 of 3000 gives "0.50  ".
QString BoardGearRatioText(int32_t UpperSpeed, int32_t MaxSpeed) {
    if (MaxSpeed == 0)
        return QStringLiteral("0.00  ");
    return QString::asprintf("%.2f  ", double(UpperSpeed) / double(MaxSpeed));
}

// Sections 0 (General) to 14 (Modbus) run their routine; 15 and 16 only size the PLC and advanced
// grids, one row above the parameter count for the header. A section out of range returns a
// display with Section left at its default.
TBoardSettingsSectionDisplay RefreshSectionRules(int Section, TControllerSettings& Settings,
                                                 const TBoardSettingsRulesContext& Context) {
    TBoardSettingsSectionDisplay d;
    if (Section < 0 || Section >= BoardSettingsSectionCount)
        return d;
    d.Section = Section;
    TRules r(Settings, Context, d);
    switch (Section) {
    case 0:
        r.General();
        break;
    case 1:
        r.Axes();
        break;
    case 2:
        r.Gantries();
        break;
    case 3:
        r.Spindle();
        break;
    case 4:
        r.Overrides();
        break;
    case 5:
        r.JogController();
        break;
    case 6:
        r.Inputs();
        break;
    case 7:
        r.Outputs();
        break;
    case 8:
        r.Coolant();
        break;
    case 9:
        r.Lubrications();
        break;
    case 10:
        r.ToolChange();
        break;
    case 11:
        r.Scan3D();
        break;
    case 12:
        r.PlasmaTorch();
        break;
    case 13:
        r.CustomAlarms();
        break;
    case 14:
        r.Modbus();
        break;
    case 15:
        d.GridRows[QStringLiteral("PLCGrid")] = Settings.PLCParametersCount() + 1;
        break;
    case 16:
        d.GridRows[QStringLiteral("AdvancedGrid")] = Settings.AdvancedParametersCount() + 1;
        break;
    default:
        break;
    }
    return d;
}

bool CommitBoardSetting(const QString& Control, const QString& Text, TUnitsMode Mode,
                        TControllerSettings& Settings) {
    const TBoardValueControl* c = FindBoardValueControl(Control);
    // Array elements are bound as such, and their Element is then at least 0; every other control
    // goes through the settings' own text parser.
    const TBoardBinding b = BindName(Control, c && c->ArrayElement ? bckArrayElement : bckEdit);
    if (b.Element < 0)
        return Settings.SetValueAsTextByName(b.Key, Mode, Text);
    int64_t raw = 0;
    // The linearisation's positions are lengths in thousandths; its readings plain counts.
    if (b.Array == QLatin1String("ScanLaserLinearizationPs")) {
        // Positions are checked against the text limits with three decimals and stored as the raw
        // value.
        if (!ValidateFixedUnitsEntryByMode(Mode, Text, S("L"), S("-2000000"), S("2000000"), 3, udtpSpace,
                                           raw))
            return false;
        Settings.SetScanLaserLinearizationPs(b.Element, int32_t(raw));
        return true;
    }
    // Any other array element is stored as a reading M, a whole number from 0 to 4096.
    if (!ValidateFixedUnitsEntryByMode(Mode, Text, S("L"), S("0"), S("4096"), 0, udtpDummy, raw))
        return false;
    Settings.SetScanLaserLinearizationMs(b.Element, int16_t(raw));
    return true;
}

bool CommitBoardSettingItem(const QString& Control, int ItemIndex, int ItemValue,
                            TControllerSettings& Settings) {
    const TBoardBinding b = BindName(Control, bckList);
    if (Settings.GetIndex(b.Key) < 0)
        return false;
    // Lists with item objects store the item's value, others its position.
    Settings.SetValueByName(b.Key, b.ItemObjects ? ItemValue : ItemIndex);
    return true;
}

bool CommitBoardSettingFlag(const QString& Control, bool On, TControllerSettings& Settings) {
    // An unknown setting name is refused without writing.
    if (Settings.GetIndex(Control) < 0)
        return false;
    Settings.SetValueByName(Control, On ? 1 : 0);
    return true;
}
