// The board settings editor's controls, written by loops over axis letters, numbers
// and prefixes.

#include "osControllerSettingsControls.h"

#include "osControllerSettingsBinding.h"

#include <QHash>
#include <QSet>

#include <initializer_list>

namespace {

// clang-format off
enum TFixedListId : int {
    // Each enumerator is a position in the table returned by BoardFixedLists, and BoardListItems
    // and BoardListItemCount index that table by ListId. The two sequences must stay in the same
    // order: inserting an entry here but not there shifts every later list. For example,
    // flHomeMode is 7, and entry 7 of the table is "HomeMode".
    flParametersUpdate, flActionIfDisconnected, flNotHomedCommands, flWithdrawMode, flEV715,
    flMachineType, flKinematicsModel, flHomeMode, flHomeSequence, flHomeDirection, flMotionMode,
    flAxisConvention, flWrappedRotary, flParallelTo, flAxisOriginMode, flGantryMode,
    flGantryMasterAxis, flGantryHomingMode, flSpindleMode, flSpindleAnalogMode, flOverrideMode,
    flOverrideControlMode, flJogControllerType, flJogModeDefault, flAxisLubeMode, flSpindleLubeMode,
    flToolChangeType, flScanAxis, flPTorchHeightControlMode, flPTorchInputMode, flDisabledEnabled,
    flPTorchRegulationMode, flCustomInputMode, flCustomAlr02InputMode,
};
// clang-format on

const char* const kAxes9[] = {"X", "Y", "Z", "A", "B", "C", "U", "V", "W"};
// These are the rotary axes that get a row in the rotary settings table in BuildAxes. Each letter
// also falls on the udtpAngle branch of AxisKind.
const char* const kRotary3[] = {"A", "B", "C"};

// Pads to at least two digits, so 1 gives "01" and 8 gives "08". Macro, custom alarm and array
// element names depend on that fixed width, such as "Macro01" or
// "ScanLaserLinearizationPs_ARRAY_01".
QString Two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Accumulates descriptor rows in call order and stamps each row with the current section, tab,
// group and group caption. Call Section first, then Tab or Group, then the control helpers. Each
// helper funnels into Add, so a control keeps whatever position was current when it was added.
class TBuilder {
public:
    // Rows come out in the order the Build functions add them. MakeDescriptors moves this vector
    // out once building is done.
    std::vector<TBoardControlDescriptor> Rows;

    // Starting a section clears the tab to -1 and the group counter to 0. Rows added before the
    // first Tab call therefore carry tab -1, as the tool change type and checks in BuildToolChange
    // do.
    void Section(int s) {
        FSection = s;
        FTab = -1;
        FGroup = 0;
        FCaption.clear();
    }
    // Each tab also opens a new uncaptioned group, so controls on different tabs never share a
    // group number within a section.
    void Tab(int t) {
        FTab = t;
        ++FGroup;
        FCaption.clear();
    }
    // Group numbers only count upward inside a section. In BuildGeneral the homing group is 1, the
    // withdraw group 2 and the EV715 group 3.
    void Group(const QString& caption) {
        ++FGroup;
        FCaption = caption;
    }
    // The list defaults to blstNone and the units to udtpDummy. The unit caption is only set by
    // callers that pass one explicitly, such as readouts that show "mm" or "Hz".
    void Add(const QString& name, TBoardControlKind kind, int list = blstNone,
             const QString& label = QString(), TUnitsDataType units = udtpDummy,
             const QString& unitCaption = QString()) {
        TBoardControlDescriptor d;
        d.Name = name;
        d.Kind = kind;
        d.ListId = list;
        d.Section = FSection;
        d.Tab = FTab;
        d.Group = FGroup;
        d.GroupCaption = FCaption;
        // An empty label falls back to a caption derived from the object name.
        // "HomeVelocityDivider" becomes "Home Velocity Divider". Callers that want a blank caption
        // pass " " instead of an empty string so this fallback does not fire.
        d.Label = label.isEmpty() ? BoardCaptionFromKey(name) : label;
        d.Units = units;
        d.UnitCaption = unitCaption;
        Rows.push_back(d);
    }
    // Passes units but no unit caption. The row's UnitCaption stays empty, and only Units records
    // the kind of quantity.
    void Edit(const QString& key, TUnitsDataType units = udtpDummy, const QString& label = QString()) {
        Add(key, bckEdit, blstNone, label, units);
    }
    void List(const QString& key, int list, const QString& label = QString()) {
        Add(key, bckList, list, label);
    }
    // A list of IO numbers, whose items come from the blstIONumbers branch of BoardListItems.
    void IO(const QString& key, const QString& label = QString()) { Add(key, bckList, blstIONumbers, label); }
    void Check(const QString& key, const QString& label = QString()) { Add(key, bckCheck, blstNone, label); }
    void Toggle(const QString& key, const QString& label = QString()) {
        Add(key, bckToggle, blstNone, label);
    }
    // One row for the whole input group keyed by its prefix. MakeValueControls and
    // BoardControlObjectNames later expand it into the InputNum list and InputLogic toggle, plus
    // their labels.
    void Input(const QString& prefix, const QString& label = QString()) {
        Add(prefix, bckInputGroup, blstNone, label);
    }
    void Inputs(std::initializer_list<const char*> prefixes) {
        for (const char* p : prefixes)
            Input(QLatin1String(p));
    }
    // One row keyed by the prefix. The actual number list control's name comes from BindName when
    // the row is expanded.
    void Output(const QString& prefix, const QString& label = QString()) {
        Add(prefix, bckOutputGroup, blstNone, label);
    }
    void Outputs(std::initializer_list<const char*> prefixes) {
        for (const char* p : prefixes)
            Output(QLatin1String(p));
    }
    // The caption text is stored as the row's label, so the name does not need to produce readable
    // text.
    void Caption(const QString& name, const QString& text) { Add(name, bckCaption, blstNone, text); }

private:
    // Tab -1 means no tab page, which is the state of sections without a tab widget in
    // BoardSections.
    int FSection = 0;
    int FTab = -1;
    int FGroup = 0;
    QString FCaption;
};

// A, B and C measure in angle units. Every other letter, including U, V and W, measures in space
// units.
TUnitsDataType AxisKind(const QString& axis) {
    return (axis == QLatin1String("A") || axis == QLatin1String("B") || axis == QLatin1String("C"))
               ? udtpAngle
               : udtpSpace;
}

// Section 0 has no tabs, so every row here keeps tab -1 and only the three groups separate the
// controls.
void BuildGeneral(TBuilder& b) {
    b.Section(0);
    b.Group(QStringLiteral(" General Settings for Homing "));
    b.Edit(QStringLiteral("HomeVelocityDivider"));
    b.List(QStringLiteral("NotHomedAllowedCommands"), flNotHomedCommands,
           QStringLiteral("Commands allowed when not Homed"));
    // A caption row spans the two jog speed edits, which is why those edits carry the short labels
    // "Linear Axes" and "Rotary Axes".
    b.Caption(QStringLiteral("JogNonHomedSpeedLabel"), QStringLiteral("Jog Speed when not Homed"));
    b.Edit(QStringLiteral("JogNonHomedLinearSpeed"), udtpSpeed, QStringLiteral("Linear Axes"));
    b.Edit(QStringLiteral("JogNonHomedRotarySpeed"), udtpSpeed, QStringLiteral("Rotary Axes"));
    b.List(QStringLiteral("ParametersUpdateAllowedStates"), flParametersUpdate,
           QStringLiteral("Parameters Update Allowed"));
    b.List(QStringLiteral("ActionIfDisconnectedInRun"), flActionIfDisconnected,
           QStringLiteral("Action if Disconnected in Run"));
    b.Group(QStringLiteral(" Withdraw/Retract Tool at Stop Settings "));
    b.List(QStringLiteral("WithdrawModeAtStop"), flWithdrawMode, QStringLiteral("Mode"));
    b.Edit(QStringLiteral("WithdrawDistanceAtStop"), udtpSpace, QStringLiteral("Distance"));
    b.Edit(QStringLiteral("WithdrawVelocityAtStop"), udtpDummy, QStringLiteral("Velocity"));
    b.Group(QStringLiteral(" EV715 Accessory Settings "));
    b.List(QStringLiteral("EnableEV715"), flEV715, QStringLiteral("EV715 Accessory"));
}

// Tab indexes here follow the Axes tab captions in BoardSections: 0 is Machine, 1 to 9 are the
// axis letters in kAxes9 order, 10 is Kinematics and 11 is Extra.
void BuildAxes(TBuilder& b) {
    b.Section(1);
    b.Tab(0);
    b.List(QStringLiteral("MachineType"), flMachineType);
    b.List(QStringLiteral("KinematicsModel"), flKinematicsModel);
    b.Group(QStringLiteral(" Axes Types "));
    for (const char* l : kAxes9)
        b.List(QLatin1String(l) + QLatin1String("AxisType_IDX"), blstAxisTypes,
               QStringLiteral("%1 Axis Type").arg(QLatin1String(l)));
    // The rotary settings of A, B and C: one table under shared column captions.
    b.Group(QStringLiteral(" Rotary Axes Settings "));
    // clang-format off
    const struct { const char* Name; const char* Text; } columns[] = {
        {"MotionModeLabel", "Motion Mode"}, {"ConventionLabel", "Convention"},
        {"WrappedRotaryLabel", "Wrapped Rotary"}, {"ParallelToLabel", "Parallel To"},
        {"AxisOriginModeLabel", "Origin Mode"}, {"AxisOriginXLabel", "Origin X"},
        {"AxisOriginYLabel", "Origin Y"}, {"AxisOriginZLabel", "Origin Z"},
    };
    // clang-format on
    for (const auto& c : columns)
        b.Caption(QLatin1String(c.Name), QLatin1String(c.Text));
    // For each of A, B and C, one row caption is followed by eight cells in the column order
    // above. There are five list cells and three origin edits in space units. For example, A
    // yields AMotionMode, AAxisConvention, AWrappedRotary, AParallelTo, AAxisOriginMode,
    // AAxisOriginX, AAxisOriginY and AAxisOriginZ.
    for (const char* l : kRotary3) {
        const QString L = QLatin1String(l);
        b.Caption(L + QLatin1String("RotaryAxisLabel"), QStringLiteral("%1 Axis").arg(L));
        b.Add(L + QLatin1String("MotionMode"), bckTableCell, flMotionMode);
        b.Add(L + QLatin1String("AxisConvention"), bckTableCell, flAxisConvention);
        b.Add(L + QLatin1String("WrappedRotary"), bckTableCell, flWrappedRotary);
        b.Add(L + QLatin1String("ParallelTo"), bckTableCell, flParallelTo);
        b.Add(L + QLatin1String("AxisOriginMode"), bckTableCell, flAxisOriginMode);
        for (const char* c : {"X", "Y", "Z"})
            b.Add(L + QLatin1String("AxisOrigin") + QLatin1String(c), bckTableCell, blstNone, QString(),
                  udtpSpace);
    }
    // The bound 9 is the length of kAxes9, and tab 1 + a puts X on tab 1 and W on tab 9.
    for (int a = 0; a < 9; ++a) {
        const QString L = QLatin1String(kAxes9[a]);
        // The unit kind is picked once per axis and reused for every length-like edit. Y gets
        // udtpSpace and B gets udtpAngle.
        const TUnitsDataType k = AxisKind(L);
        b.Tab(1 + a);
        b.Edit(L + QLatin1String("Pulse"), udtpDummy, QStringLiteral("Pulses"));
        b.Edit(L + QLatin1String("Measure"), k, QStringLiteral("Measure for Pulses"));
        b.Edit(L + QLatin1String("MaxVelocity"), udtpSpeed);
        b.Edit(L + QLatin1String("Acceleration"), k);
        b.Edit(L + QLatin1String("JogAcceleration"), k);
        b.Edit(L + QLatin1String("JogDeceleration"), k);
        b.Edit(L + QLatin1String("MinLimit"), k);
        b.Edit(L + QLatin1String("MaxLimit"), k);
        b.Edit(L + QLatin1String("DirHoldTime"), udtpDummy, QStringLiteral("Direction Hold Time"));
        b.Check(L + QLatin1String("NegateDirSignal"), QStringLiteral("Negate Direction Signal"));
        b.Check(L + QLatin1String("NegateStepSignal"), QStringLiteral("Negate Step Signal"));
        // Each axis tab's Tab call opened an uncaptioned group, and these two Group calls add the
        // Homing and Derived Values groups after it.
        b.Group(QStringLiteral(" Homing "));
        b.List(L + QLatin1String("HomeMode"), flHomeMode);
        b.List(L + QLatin1String("HomeSequence"), flHomeSequence);
        b.List(L + QLatin1String("HomeDirection"), flHomeDirection);
        b.IO(L + QLatin1String("HomingIndexInputNum"), QStringLiteral("Index Input"));
        b.IO(L + QLatin1String("HomingPushingOutNum"), QStringLiteral("Pushing Output"));
        b.Edit(L + QLatin1String("HomingPushingPosition"), k);
        b.Edit(L + QLatin1String("HomeOffset"), k);
        b.Edit(L + QLatin1String("HomePosition"), k);
        b.Edit(L + QLatin1String("HomeVelocity"), udtpSpeed);
        b.Edit(L + QLatin1String("HomingAcceleration"), k);
        b.Edit(L + QLatin1String("HomingDeceleration"), k);
        b.Group(QStringLiteral(" Derived Values "));
        // This is the unit text shown beside the per-pulse readouts: "deg" for A, B and C and "mm"
        // for the others.
        const QString perPulse = k == udtpAngle ? QStringLiteral("deg") : QStringLiteral("mm");
        // Readouts produce no value control in MakeValueControls. They only contribute object
        // names through their label and unit companions.
        b.Add(L + QLatin1String("MinMovement"), bckReadOut, blstNone, QStringLiteral("Movement per Pulse"), k,
              perPulse);
        b.Add(L + QLatin1String("MaxAccelerationTime"), bckReadOut, blstNone,
              QStringLiteral("Time to Max Velocity"), udtpDummy, QStringLiteral("s"));
        b.Add(L + QLatin1String("HomingDecelerationSpace"), bckReadOut, blstNone,
              QStringLiteral("Homing Deceleration Space"), k, perPulse);
        b.Add(L + QLatin1String("MaxStepFrequency"), bckReadOut, blstNone,
              QStringLiteral("Max Step Frequency"), udtpDummy, QStringLiteral("Hz"));
    }
    b.Tab(10);
    b.Edit(QStringLiteral("ExtraOverrideWithKinematics"));
    b.Check(QStringLiteral("EnableRotaryFeedHandling"), QStringLiteral("Enable Rotary Feed Handling"));
    // This is a placeholder row for a grid. It falls to the default branches, so it yields only
    // its own object name.
    b.Add(QStringLiteral("RTCPGrid"), bckGridPlace);
    b.Tab(11);
    b.Edit(QStringLiteral("CotangencyThreshold"), udtpAngle);
    b.Edit(QStringLiteral("CorneringMinimumSpeed"), udtpSpeed);
    b.Edit(QStringLiteral("CorneringAccelerationOverride"));
    b.Edit(QStringLiteral("BlendingAccelerationOverride"));
    b.Check(QStringLiteral("AllowImmediateDirectionChange"),
            QStringLiteral("Allow Immediate Direction Change"));
}

void BuildGantries(TBuilder& b) {
    b.Section(2);
    // Gantry 1 goes on tab 0 and Gantry 2 on tab 1, with keys "Gantry1Mode", "Gantry2Mode" and so
    // on.
    for (int n = 1; n <= 2; ++n) {
        const QString G = QStringLiteral("Gantry%1").arg(n);
        b.Tab(n - 1);
        b.List(G + QLatin1String("Mode"), flGantryMode, QStringLiteral("Mode"));
        b.List(G + QLatin1String("MasterAxis"), flGantryMasterAxis, QStringLiteral("Master Axis"));
        b.List(G + QLatin1String("HomingMode"), flGantryHomingMode, QStringLiteral("Homing Mode"));
        b.IO(G + QLatin1String("DigitalOutNum"), QStringLiteral("Digital Output"));
        b.Edit(G + QLatin1String("MaxHomingDisalignament"), udtpSpace,
               QStringLiteral("Max Homing Misalignment"));
        b.Edit(G + QLatin1String("HomingSwitchCompensation"), udtpSpace,
               QStringLiteral("Homing Switch Compensation"));
        b.Edit(G + QLatin1String("MaxDisalignament"), udtpSpace, QStringLiteral("Max Misalignment"));
    }
}

// The six tabs match the Spindle captions in BoardSections, in order: General, Normal, Automatic
// Range Change, Feature, Feedback and Cooling System.
void BuildSpindle(TBuilder& b) {
    b.Section(3);
    b.Tab(0);
    b.List(QStringLiteral("SpindleMode"), flSpindleMode, QStringLiteral("Mode"));
    b.List(QStringLiteral("SpindleAnalogMode"), flSpindleAnalogMode, QStringLiteral("Analog Mode"));
    // A label of a single space keeps Add from deriving a caption from the name, so the label
    // starts out blank.
    b.Add(QStringLiteral("SpindleAnalogModeSelectedLabel"), bckCaption, blstNone, QStringLiteral(" "));
    b.Add(QStringLiteral("SpindleAnalogModeImage"), bckPicture);
    b.Tab(1);
    b.Edit(QStringLiteral("SpindleMaxSpeed"), udtpDummy, QStringLiteral("Max Speed"));
    b.Edit(QStringLiteral("SpindleStartTime"), udtpDummy, QStringLiteral("Start Time"));
    b.Tab(2);
    // These _ALIAS edits bind to the same keys as the tab 1 edits through rule 3, so the same
    // parameter appears on two tabs. They remain separate value controls with distinct names.
    b.Edit(QStringLiteral("SpindleMaxSpeed_ALIAS"), udtpDummy, QStringLiteral("Max Speed"));
    b.Edit(QStringLiteral("SpindleStartTime_ALIAS"), udtpDummy, QStringLiteral("Start Time"));
    b.Edit(QStringLiteral("SpindleGearStages"), udtpDummy, QStringLiteral("Gear Stages"));
    b.Edit(QStringLiteral("SpindleGearStageChangingSpeed"), udtpDummy, QStringLiteral("Changing Speed"));
    b.Edit(QStringLiteral("SpindleGearStageInputTimeout"), udtpDummy, QStringLiteral("Input Timeout"));
    // Five gear stages, each in its own captioned group. The stage number is part of the prefix,
    // so stage 3 gives "SpindleGearStage3UpperSpeed".
    for (int n = 1; n <= 5; ++n) {
        const QString G = QStringLiteral("SpindleGearStage%1").arg(n);
        b.Group(QStringLiteral(" Gear Stage %1 ").arg(n));
        b.Edit(G + QLatin1String("UpperSpeed"), udtpDummy, QStringLiteral("Upper Speed"));
        b.Add(G + QLatin1String("Ratio"), bckReadOut, blstNone, QStringLiteral("Ratio"));
        // The input and output groups share the prefix "SpindleGearStageN". They stay distinct
        // because the input expands to InputNum and InputLogic names, while the output's name
        // comes from BindName.
        b.Input(G, QStringLiteral("Input"));
        b.Output(G, QStringLiteral("Output"));
    }
    b.Tab(3);
    b.Inputs({"SpindleCW", "SpindleCCW", "SpindleStop", "AtSpeed", "ZeroSpeed", "SpindleNotReady",
              "SpindleS1", "SpindleS2", "SpindleS4", "SpindleS5"});
    b.Tab(4);
    b.Check(QStringLiteral("SpindleEnableTachometer"), QStringLiteral("Enable Tachometer"));
    b.Edit(QStringLiteral("SpindleTachometerFactor"), udtpDummy, QStringLiteral("Tachometer Factor"));
    b.Edit(QStringLiteral("SpindleActRpmAnalogInputNum"), udtpDummy,
           QStringLiteral("Actual RPM Analog Input"));
    b.Edit(QStringLiteral("SpindleActCurrentAnalogInputNum"), udtpDummy,
           QStringLiteral("Actual Current Analog Input"));
    b.Edit(QStringLiteral("SpindleActTorqueAnalogInputNum"), udtpDummy,
           QStringLiteral("Actual Torque Analog Input"));
    b.Tab(5);
    b.Output(QStringLiteral("SpindleCoolingPump"), QStringLiteral("Cooling Pump Output"));
    b.Edit(QStringLiteral("SpindleCoolingPumpTime"), udtpDummy, QStringLiteral("Cooling Pump Time"));
}

// Tab 0 holds the shared mode. Tabs 1 to 8 follow the prefixes below in the order of the Overrides
// tab captions, so "XFw" lands on "Feed Custom 1" and "XBw" on "Feed Custom 2".
void BuildOverrides(TBuilder& b) {
    b.Section(4);
    b.Tab(0);
    b.List(QStringLiteral("OverrideMode"), flOverrideMode, QStringLiteral("Override Mode"));
    const char* const prefixes[] = {"Jog", "Spindle", "Fast",        "Feed",
                                    "XFw", "XBw",     "PlasmaPower", "PlasmaVoltage"};
    // The bound 8 is the number of entries in prefixes. Tab 1 + i puts "Jog" on tab 1 and
    // "PlasmaVoltage" on tab 8.
    for (int i = 0; i < 8; ++i) {
        const QString P = QLatin1String(prefixes[i]);
        b.Tab(1 + i);
        b.List(P + QLatin1String("OverrideControlMode"), flOverrideControlMode,
               QStringLiteral("Control Mode"));
        b.Edit(P + QLatin1String("OverrideMin"), udtpDummy, QStringLiteral("Min Override"));
        b.Edit(P + QLatin1String("OverrideMax"), udtpDummy, QStringLiteral("Max Override"));
        b.Edit(P + QLatin1String("AnalogLowerThreshold"), udtpDummy,
               QStringLiteral("Analog Lower Threshold"));
        b.Edit(P + QLatin1String("AnalogUpperThreshold"), udtpDummy,
               QStringLiteral("Analog Upper Threshold"));
    }
}

void BuildJogController(TBuilder& b) {
    b.Section(5);
    b.Tab(0);
    b.List(QStringLiteral("JogControllerType"), flJogControllerType, QStringLiteral("Controller Type"));
    b.Check(QStringLiteral("EnableJogControllerZero"), QStringLiteral("Enable Controller Zero"));
    b.Edit(QStringLiteral("JogControllerZeroTime"), udtpDummy, QStringLiteral("Controller Zero Time"));
    b.Edit(QStringLiteral("JogControllerPPR"), udtpDummy, QStringLiteral("Pulses per Revolution"));
    b.Edit(QStringLiteral("HandWheelVelocity"), udtpSpeed, QStringLiteral("Handwheel Velocity"));
    b.List(QStringLiteral("JogModeDefault"), flJogModeDefault, QStringLiteral("Default Jog Mode"));
    b.Edit(QStringLiteral("JogInterpolatedVelocity"), udtpSpeed, QStringLiteral("Interpolated Velocity"));
    b.Group(QStringLiteral(" Jog Mode Input "));
    b.Input(QStringLiteral("JogMode"), QStringLiteral("Jog Mode"));
    b.Caption(QStringLiteral("JogModeInputNumTip1Label"), QStringLiteral("Active only with a tilting head:"));
    b.Caption(QStringLiteral("JogModeInputNumTip2Label"),
              QStringLiteral("the input switches to jog along the tool."));
    // dir 0 builds the "Bw" inputs on tab 1 and dir 1 the "Fw" inputs on tab 2, matching "Joystick
    // - Backward" and "Joystick - Forward". For X the inputs are "JogXBw" and "JogXFw".
    for (int dir = 0; dir < 2; ++dir) {
        b.Tab(1 + dir);
        for (const char* l : kAxes9)
            b.Input(QLatin1String("Jog") + QLatin1String(l) + QLatin1String(dir == 0 ? "Bw" : "Fw"),
                    QStringLiteral("%1 Axis").arg(QLatin1String(l)));
    }
}

void BuildInputs(TBuilder& b) {
    b.Section(6);
    b.Tab(0);
    b.Inputs({"EStop1", "EStop2", "Limit", "Pause", "Start", "Stop", "OptionalStop", "ResumeJob",
              "ResumeStop", "AlarmReset", "MainPower"});
    b.Tab(1);
    // The probe's logic is a standalone toggle, not part of an input group. Its object names are
    // ProbeLogic, its LabelNO and LabelNC, and ProbeLogicLabel.
    b.Toggle(QStringLiteral("ProbeLogic"), QStringLiteral("Probe"));
    b.Input(QStringLiteral("ProbeReady"));
    b.Tab(2);
    b.Input(QStringLiteral("AxesHoming"));
    // Every axis letter gets a homing switch logic toggle and an "is also limit" check, named like
    // "HomeXInputLogic" and "HomeXIsLim".
    for (const char* l : kAxes9) {
        const QString L = QLatin1String(l);
        b.Toggle(QLatin1String("Home") + L + QLatin1String("InputLogic"),
                 QStringLiteral("%1 Homing Switch").arg(L));
        b.Check(QLatin1String("Home") + L + QLatin1String("IsLim"), QStringLiteral("Is also Limit Switch"));
    }
    b.Tab(3);
    b.Inputs({"DriverEnable", "XDriverEnable", "YDriverEnable", "ZDriverEnable", "ADriverEnable",
              "BDriverEnable", "CDriverEnable", "SDriverEnable"});
    b.Tab(4);
    // Two() gives the eight macro inputs fixed-width names, Macro01 to Macro08.
    for (int n = 1; n <= 8; ++n)
        b.Input(QLatin1String("Macro") + Two(n));
    b.Tab(5);
    b.Input(QStringLiteral("DoorSecurity"));
    b.Edit(QStringLiteral("DoorSecurityVelocity"), udtpSpeed);
    b.Edit(QStringLiteral("DoorSecurityRotVelocity"), udtpSpeed,
           QStringLiteral("Door Security Rotary Velocity"));
}

// Tab 0 is M-Code, tab 1 is Feature and tab 2 is Board State, per the Outputs captions in
// BoardSections.
void BuildOutputs(TBuilder& b) {
    b.Section(7);
    b.Tab(0);
    b.Outputs({"M3", "M4"});
    b.Add(QStringLiteral("AUXGrid"), bckGridPlace);
    b.Tab(1);
    b.Outputs({"PCIsConnected", "AxesHomingDone", "ToolChange", "DoorSecurityState", "EmergencyInputActive",
               "ResetAlarm", "ProbeTriggered", "ReadyToStart"});
    b.Edit(QStringLiteral("ReadyToStartBlinkingPeriod"));
    b.Output(QStringLiteral("ReadyToResumeStop"));
    b.Output(QStringLiteral("EndWork"));
    b.Edit(QStringLiteral("EndWorkTime"));
    b.Tab(2);
    b.Outputs({"WaitMainPowerState", "IdleState", "HomingState", "RunState", "PauseState", "AlarmState",
               "NotAlarmState"});
}

// Coolant has no tab widget in BoardSections, so only groups divide it and every row keeps tab -1.
void BuildCoolant(TBuilder& b) {
    b.Section(8);
    b.Group(QStringLiteral(" Outputs "));
    b.Outputs({"M7", "M8"});
    b.Group(QStringLiteral(" Inputs "));
    b.Inputs({"Mist", "Flood"});
    b.Group(QStringLiteral(" Times "));
    for (const char* k : {"MistInhibitionTime", "MistMessageTime", "MistAlarmTime", "FloodInhibitionTime",
                          "FloodMessageTime", "FloodAlarmTime"})
        b.Edit(QLatin1String(k));
}

void BuildLubrications(TBuilder& b) {
    b.Section(9);
    const char* const lubes[] = {"AxisLube", "SpindleLube"};
    // Axis lubrication is on tab 0 with flAxisLubeMode, and spindle lubrication on tab 1 with
    // flSpindleLubeMode. Both tabs otherwise get identical keys under their own prefix.
    for (int i = 0; i < 2; ++i) {
        const QString Q = QLatin1String(lubes[i]);
        b.Tab(i);
        b.List(Q + QLatin1String("Mode"), i == 0 ? flAxisLubeMode : flSpindleLubeMode,
               QStringLiteral("Mode"));
        b.Edit(Q + QLatin1String("PumpCycleInterval"), udtpDummy, QStringLiteral("Pump Cycle Interval"));
        b.Edit(Q + QLatin1String("PumpActivationTime"), udtpDummy, QStringLiteral("Pump Activation Time"));
        b.Edit(Q + QLatin1String("PumpFeedbackPulses"), udtpDummy, QStringLiteral("Pump Feedback Pulses"));
        b.Edit(Q + QLatin1String("PumpFeedbackPulsesTimeout"), udtpDummy,
               QStringLiteral("Feedback Pulses Timeout"));
        b.Output(Q + QLatin1String("MainPump"), QStringLiteral("Main Pump"));
        b.Input(Q + QLatin1String("ManualStart"), QStringLiteral("Manual Start"));
        b.Input(Q + QLatin1String("PumpFeedbackPulse"), QStringLiteral("Pump Feedback Pulse"));
        b.Input(Q + QLatin1String("ReservoirWarning"), QStringLiteral("Reservoir Warning"));
        b.Input(Q + QLatin1String("ReservoirAlarm"), QStringLiteral("Reservoir Alarm"));
    }
}

// The three rows added before Tab(0) carry tab -1, above the tab widget, while the macro editor
// placeholder sits on tab 0.
void BuildToolChange(TBuilder& b) {
    b.Section(10);
    b.List(QStringLiteral("ToolChangeType"), flToolChangeType, QStringLiteral("Tool Change Type"));
    b.Check(QStringLiteral("EnableSlotID"), QStringLiteral("Enable Slot ID"));
    b.Check(QStringLiteral("EnableRandomToolChanger"), QStringLiteral("Enable Random Tool Changer"));
    b.Tab(0);
    b.Add(QStringLiteral("CustomMacroEditorPanel"), bckMacroPlace);
}

void BuildScan3D(TBuilder& b) {
    b.Section(11);
    b.Tab(0);
    b.List(QStringLiteral("ScanProbeAxis"), flScanAxis, QStringLiteral("Axis"));
    b.Edit(QStringLiteral("ScanProbeAccDecOverride"), udtpDummy, QStringLiteral("Acc/Dec Override"));
    b.Edit(QStringLiteral("ScanProbeApproachVelocity"), udtpSpeed, QStringLiteral("Approach Velocity"));
    b.Edit(QStringLiteral("ScanProbeDetachVelocity"), udtpSpeed, QStringLiteral("Detach Velocity"));
    b.Tab(1);
    b.List(QStringLiteral("ScanLaserAxis"), flScanAxis, QStringLiteral("Axis"));
    for (const char* c : {"X", "Y", "Z"})
        b.Edit(QLatin1String("ScanLaserOffset") + QLatin1String(c), udtpSpace,
               QStringLiteral("Offset %1").arg(QLatin1String(c)));
    b.Edit(QStringLiteral("ScanLaserAccDecOverride"), udtpDummy, QStringLiteral("Acc/Dec Override"));
    b.Edit(QStringLiteral("ScanLaserMaxVelInScanning"), udtpSpeed,
           QStringLiteral("Max Velocity in Scanning"));
    b.Edit(QStringLiteral("ScanLaserMaxVelInRepositioning"), udtpSpeed,
           QStringLiteral("Max Velocity in Repositioning"));
    b.Edit(QStringLiteral("ScanLaserAnalogFilterTime"), udtpDummy, QStringLiteral("Analog Filter Time"));
    b.Edit(QStringLiteral("ScanLaserMeasureCenter"), udtpSpace, QStringLiteral("Measure at Center"));
    b.Edit(QStringLiteral("ScanLaserMeasureAtUpper"), udtpSpace, QStringLiteral("Measure at Upper"));
    b.Edit(QStringLiteral("ScanLaserMeasureAtLower"), udtpSpace, QStringLiteral("Measure at Lower"));
    b.Tab(2);
    b.Edit(QStringLiteral("ScanLaserLinearizationPoints"), udtpDummy, QStringLiteral("Linearization Points"));
    // As with the spindle mode label, " " keeps the label blank instead of deriving one from the
    // name.
    b.Add(QStringLiteral("ScanLaserInfoLabel"), bckCaption, blstNone, QStringLiteral(" "));
    // What the laser reads now (live only while connected).
    b.Group(QStringLiteral(" Laser Reading "));
    b.Add(QStringLiteral("ScanLaserAnalogInput"), bckReadOut, blstNone, QStringLiteral("Analog Input"));
    b.Add(QStringLiteral("ScanLaserLinearizedMeasure"), bckReadOut, blstNone,
          QStringLiteral("Linearized Measure"), udtpSpace, QStringLiteral("mm"));
    b.Add(QStringLiteral("ScanLaserTCPZAxis"), bckReadOut, blstNone, QStringLiteral("TCP Z Axis"), udtpSpace,
          QStringLiteral("mm"));
    b.Group(QStringLiteral(" Linearization "));
    // This builds two 20-element arrays in alternating rows. Under rule 2,
    // "ScanLaserLinearizationPs_ARRAY_01" is element 0 of ScanLaserLinearizationPs, and
    // "_ARRAY_20" is element 19. Only the P elements carry space units.
    for (int n = 1; n <= 20; ++n) {
        b.Add(QLatin1String("ScanLaserLinearizationPs_ARRAY_") + Two(n), bckArrayElement, blstNone,
              QStringLiteral("P%1").arg(n), udtpSpace);
        b.Add(QLatin1String("ScanLaserLinearizationMs_ARRAY_") + Two(n), bckArrayElement, blstNone,
              QStringLiteral("M%1").arg(n));
    }
}

void BuildPlasmaTorch(TBuilder& b) {
    b.Section(12);
    b.Tab(0);
    b.Check(QStringLiteral("PTorchEnabled"), QStringLiteral("Plasma Torch Enabled"));
    b.List(QStringLiteral("PTorchHeightControlMode"), flPTorchHeightControlMode,
           QStringLiteral("Height Control Mode"));
    b.Caption(QStringLiteral("PTorchGeneralColumnLabel"), QStringLiteral("Inputs and Outputs"));
    b.Output(QStringLiteral("PTorch"), QStringLiteral("Torch"));
    b.List(QStringLiteral("PTorchProbeInputMode"), flPTorchInputMode, QStringLiteral("Probe Input Mode"));
    b.Input(QStringLiteral("PTorchArcOk"), QStringLiteral("Arc OK"));
    b.List(QStringLiteral("PTorchArcOkInputMode"), flPTorchInputMode, QStringLiteral("Arc OK Input Mode"));
    b.Input(QStringLiteral("PTorchAntiColl"), QStringLiteral("Anti Collision"));
    b.List(QStringLiteral("PTorchAntiCollInputMode"), flPTorchInputMode,
           QStringLiteral("Anti Collision Input Mode"));
    b.List(QStringLiteral("PTorchProbeInputCanBeAntiCollInput"), flDisabledEnabled,
           QStringLiteral("Probe Input can be Anti Collision Input"));
    b.List(QStringLiteral("PTorchAntiCollInputCanBeProbeInput"), flDisabledEnabled,
           QStringLiteral("Anti Collision Input can be Probe Input"));
    b.Tab(1);
    b.Caption(QStringLiteral("PTorchExternalColumnLabel"), QStringLiteral("External Height Control"));
    b.Edit(QStringLiteral("PTorchHeightControlVelocityMax"), udtpSpeed, QStringLiteral("Max Velocity"));
    b.Edit(QStringLiteral("PTorchHeightControlAccelerationOverride"), udtpDummy,
           QStringLiteral("Acceleration Override"));
    b.Edit(QStringLiteral("PTorchHeightControlAutoDisableVelocity"), udtpSpeed,
           QStringLiteral("Auto Disable Velocity"));
    b.Input(QStringLiteral("PTorchUp"), QStringLiteral("Up"));
    b.Input(QStringLiteral("PTorchDown"), QStringLiteral("Down"));
    b.Output(QStringLiteral("PTorchControlState"), QStringLiteral("Control State"));
    b.Tab(2);
    b.Caption(QStringLiteral("PTorchInternalColumnLabel"), QStringLiteral("Internal Height Control"));
    b.List(QStringLiteral("PTorchHeightControlRegulationMode"), flPTorchRegulationMode,
           QStringLiteral("Regulation Mode"));
    b.Edit(QStringLiteral("PTorchMaxPower"), udtpDummy, QStringLiteral("Max Power"));
    b.Edit(QStringLiteral("PTorchMaxVoltage"), udtpDummy, QStringLiteral("Max Voltage"));
    b.Edit(QStringLiteral("PTorchVoltageAutoAcquiringSpace"), udtpSpace,
           QStringLiteral("Voltage Auto Acquiring Space"));
    // These aliases repeat the External THC settings on the Internal THC tab. Rule 3 binds them to
    // the same keys as the rows on tab 1.
    b.Edit(QStringLiteral("PTorchHeightControlVelocityMax_ALIAS"), udtpSpeed, QStringLiteral("Max Velocity"));
    b.Edit(QStringLiteral("PTorchHeightControlVelocityMin"), udtpSpeed, QStringLiteral("Min Velocity"));
    b.Edit(QStringLiteral("PTorchHeightControlAccelerationOverride_ALIAS"), udtpDummy,
           QStringLiteral("Acceleration Override"));
    b.Edit(QStringLiteral("PTorchHeightControlAutoDisableVelocity_ALIAS"), udtpSpeed,
           QStringLiteral("Auto Disable Velocity"));
    b.Edit(QStringLiteral("PTorchHeightControlVoltageBandwidthA"), udtpDummy,
           QStringLiteral("Voltage Band A"));
    b.Edit(QStringLiteral("PTorchHeightControlVoltageBandwidthB"), udtpDummy,
           QStringLiteral("Voltage Band B"));
    b.Edit(QStringLiteral("PTorchHeightControlRegulationTime"), udtpDummy, QStringLiteral("Regulation Time"));
    b.Output(QStringLiteral("PTorchControlState_ALIAS"), QStringLiteral("Control State"));
    b.Edit(QStringLiteral("PTorchVoltageAnalogInputNum"), udtpDummy, QStringLiteral("Voltage Analog Input"));
    b.Edit(QStringLiteral("PTorchPowerAnalogOutputNum"), udtpDummy, QStringLiteral("Power Analog Output"));
}

// The two kinds are alarms on tab 0 and warnings on tab 1, eight each, with prefixes CustomAlr01
// to CustomAlr08 and CustomWrn01 to CustomWrn08.
void BuildCustomAlarms(TBuilder& b) {
    b.Section(13);
    for (int kind = 0; kind < 2; ++kind) {
        b.Tab(kind);
        for (int n = 1; n <= 8; ++n) {
            const QString P = QLatin1String(kind == 0 ? "CustomAlr" : "CustomWrn") + Two(n);
            // Only CustomAlr02 uses its own mode list. Every other alarm and warning shares
            // flCustomInputMode. The list id is kept on the group row and later becomes the
            // InputMode control's list.
            const int list = P == QLatin1String("CustomAlr02") ? flCustomAlr02InputMode : flCustomInputMode;
            b.Add(P, bckAlarmInputGroup, list,
                  (kind == 0 ? QStringLiteral("Alarm %1") : QStringLiteral("Warning %1")).arg(n));
        }
    }
}

void BuildModbus(TBuilder& b) {
    b.Section(14);
    b.Check(QStringLiteral("MBTCPSlaveEnabled"), QStringLiteral("Modbus TCP Slave Enabled"));
    b.Edit(QStringLiteral("MBTCPSlavePort"), udtpDummy, QStringLiteral("Port"));
    b.Edit(QStringLiteral("MBTCPSlaveUnitID"), udtpDummy, QStringLiteral("Unit ID"));
    b.Edit(QStringLiteral("MBTCPSlaveUpdateTime"), udtpDummy, QStringLiteral("Update Time"));
    b.Check(QStringLiteral("MBTCPSlaveWritesEnabled"), QStringLiteral("Writes Enabled"));
}

// Call order fixes both the row order and the section numbers, which must match the order of
// BoardSections. General is 0 and Advanced is 16.
std::vector<TBoardControlDescriptor> MakeDescriptors() {
    TBuilder b;
    BuildGeneral(b);
    BuildAxes(b);
    BuildGantries(b);
    BuildSpindle(b);
    BuildOverrides(b);
    BuildJogController(b);
    BuildInputs(b);
    BuildOutputs(b);
    BuildCoolant(b);
    BuildLubrications(b);
    BuildToolChange(b);
    BuildScan3D(b);
    BuildPlasmaTorch(b);
    BuildCustomAlarms(b);
    BuildModbus(b);
    // PLC and Advanced have no Build function. Each is a single grid placeholder in sections 15
    // and 16.
    b.Section(15);
    b.Add(QStringLiteral("PLCGrid"), bckGridPlace);
    b.Section(16);
    b.Add(QStringLiteral("AdvancedGrid"), bckGridPlace);
    // Moving out avoids copying the vector. The builder is discarded right after.
    return std::move(b.Rows);
}

// This derives the controls that hold a parameter value from the descriptor rows. Captions,
// readouts, pictures and placeholders hit the default branch and yield nothing. Group rows can
// yield two or three controls.
std::vector<TBoardValueControl> MakeValueControls() {
    std::vector<TBoardValueControl> v;
    // The element flag is true only for array element rows. Every other call relies on the false
    // default.
    auto add = [&v](const QString& name, TBoardValueKind kind, int list, int section, bool element = false) {
        v.push_back({name, kind, list, section, element});
    };
    for (const TBoardControlDescriptor& d : BoardControlDescriptors()) {
        switch (d.Kind) {
        case bckEdit:
            add(d.Name, bvkEdit, blstNone, d.Section);
            break;
        case bckArrayElement:
            add(d.Name, bvkEdit, blstNone, d.Section, true);
            break;
        // A table cell is a list when it carries a list id and an edit otherwise. AMotionMode
        // becomes a list on flMotionMode, and AAxisOriginX becomes an edit.
        case bckTableCell:
            add(d.Name, d.ListId == blstNone ? bvkEdit : bvkList, d.ListId, d.Section);
            break;
        case bckList:
            add(d.Name, bvkList, d.ListId, d.Section);
            break;
        case bckCheck:
            add(d.Name, bvkCheck, blstNone, d.Section);
            break;
        case bckToggle:
            add(d.Name, bvkToggle, blstNone, d.Section);
            break;
        case bckInputGroup:
        case bckAlarmInputGroup:
            // A prefix such as "EStop1" becomes "EStop1InputNum", a list of IO numbers, and
            // "EStop1InputLogic", a toggle. Alarm groups also get "InputMode", which uses the list
            // id stored on the row.
            add(d.Name + QLatin1String("InputNum"), bvkList, blstIONumbers, d.Section);
            add(d.Name + QLatin1String("InputLogic"), bvkToggle, blstNone, d.Section);
            if (d.Kind == bckAlarmInputGroup)
                add(d.Name + QLatin1String("InputMode"), bvkList, d.ListId, d.Section);
            break;
        case bckOutputGroup:
            // Unlike input groups, the output's control name is not formed here. It comes from the
            // binding rules for the prefix.
            add(BindName(d.Name, d.Kind).Control, bvkList, blstIONumbers, d.Section);
            break;
        default:
            break;
        }
    }
    return v;
}

} // namespace

// This is built once on first call. A list's position in this table is its list id, and the
// leading string is only its name: lookups go by index, never by that string.
const std::vector<TBoardFixedList>& BoardFixedLists() {
    // clang-format off
    static const std::vector<TBoardFixedList> lists = {
        {"ParametersUpdateAllowedStates", {"Only when axes are stopped", "Only when axes are disabled"}},
        {"ActionIfDisconnectedInRun", {"Go To PAUSE State", "Go To ALARM State"}},
        {"NotHomedAllowedCommands", {"All", "Jog at Reduced Speed", "None"}},
        {"WithdrawModeAtStop", {"Disabled", "Normal", "Along Tool Direction"}},
        {"EnableEV715", {"Disabled Accessory", "Enabled Accessory"}},
        {"MachineType", {"Mill", "Lathe"}},
        {"KinematicsModel", {"Trivial", "Independent Rotational Axes", "Rotary Table A/C", "Rotary Table B/C",
                             "Tilting Head C/A", "Tilting Head A/B"}},
        {"HomeMode", {"Disabled", "No Movement", "Rising Edge", "Falling Edge", "Absolute",
                      "Absolute with Final Position", "Pushing", "Pushing Switch Rising Edge",
                      "Pushing Switch Falling Edge"}},
        {"HomeSequence", {"Sequence 1", "Sequence 2", "Sequence 3", "Sequence 4", "Sequence 5", "Sequence 6"}},
        {"HomeDirection", {"Forward", "Backward"}},
        {"MotionMode", {"Continuous", "Indexing"}},
        {"AxisConvention", {"Normal", "Inverse"}},
        {"WrappedRotary", {"Disabled", "Enabled"}},
        {"ParallelTo", {"X", "Y", "Z"}},
        {"AxisOriginMode", {"Custom"}},
        {"GantryMode", {"Disabled", "Use only master motor control", "Use slave motor control"}},
        {"GantryMasterAxis", {"None", "X", "Y", "Z", "A", "B", "C", "U", "V", "W"}},
        {"GantryHomingMode", {"Disabled", "Master held during alignment"}},
        {"SpindleMode", {"Normal", "With Automatic Range Changes"}},
        {"SpindleAnalogMode", {"Mode A: CW+ and CCW+", "Mode B: CW+ and CCW-"}},
        {"OverrideMode", {"Speed", "Speed & Acceleration"}},
        {"OverrideControlMode", {"None", "MPG 1", "MPG 2", "MPG 3", "MPG 4", "Analog 1", "Analog 2", "Analog 3",
                                 "Only at PC", "MPG 5", "MPG 6", "MPG 7", "MPG 8", "Analog 4", "Analog 5",
                                 "Analog 6", "Analog 7", "Analog 8", "Analog 9", "Analog 10", "Analog 11"}},
        {"JogControllerType", {"None", "Handwheel A/B", "Single Joystick", "Multiple Joystick"}},
        {"JogModeDefault", {"Normal", "Interpolated"}},
        {"AxisLubeMode", {"None", "Control Over Axes Movement Time, Pump ON for a Time",
                          "Control Over Axes Movement Time, Pump ON for Feedback Pulses"}},
        {"SpindleLubeMode", {"None", "Control Over Spindle Activity Time, Pump ON for a Time",
                             "Control Over Spindle Activity, Pump ON for Feedback Pulses"}},
        {"ToolChangeType", {"None", "Macro", "PLC"}},
        {"ScanAxis", {"X", "Y"}},
        {"PTorchHeightControlMode", {"Disabled", "External THC", "Internal THC"}},
        {"PTorchInputMode", {"Put CNC in ALARM State and Display an ALARM Message",
                             "Execute STOP Command and Display a WARNING Message"}},
        {"DisabledEnabled", {"Disabled", "Enabled"}},
        {"PTorchHeightControlRegulationMode", {"1: Max Vel. out of Band A",
                                               "2: Max Vel. out of Band B, Dyn. vel. till Band A",
                                               "3: Max Vel. out of Band B, Dyn. vel. till Target with OFF Timer"}},
        {"CustomInputMode", {"Always", "RUN", "CHANGE TOOL"}},
        {"CustomAlr02InputMode", {"Always", "RUN state", "CHANGE TOOL"}},
    };
    // clang-format on
    return lists;
}

// Entry n describes the section that a Build function opens with Section(n). Tab caption k belongs
// to the rows added after Tab(k). An empty tab widget name marks a section without tabs.
const std::vector<TBoardSectionInfo>& BoardSections() {
    // clang-format off
    static const std::vector<TBoardSectionInfo> sections = {
        {"General", "GeneralPanel", "", {}},
        {"Axes", "AxesPanel", "AxesPageControl",
         {"Machine", "X", "Y", "Z", "A", "B", "C", "U", "V", "W", "Kinematics", "Extra"}},
        {"Gantries", "GantriesPanel", "GantriesPageControl", {"Gantry 1", "Gantry 2"}},
        {"Spindle", "SpindlePanel", "SpindlePageControl",
         {"General", "Normal", "Automatic Range Change", "Feature", "Feedback", "Cooling System"}},
        {"Overrides", "OverridesPanel", "OverridesPage",
         {"General", "Jog", "Spindle", "Fast", "Feed", "Feed Custom 1", "Feed Custom 2", "Plasma Power",
          "Plasma Voltage"}, true},
        {"Jog Controller", "JogControllerPanel", "JogControllerPageControl",
         {"General", "Joystick - Backward", "Joystick - Forward"}},
        {"Inputs", "InputsPanel", "InputsPageControl",
         {"Feature", "Probe", "Homing", "Drivers", "Macro", "Door Security"}},
        {"Outputs", "OutputsPanel", "OutputsPageControl", {"M-Code", "Feature", "Board State"}},
        {"Coolant", "CoolantPanel", "", {}},
        {"Lubrications", "LubricationsPanel", "LubricationsPageControl", {"Axes", "Spindle"}, true},
        {"Tool Change", "ToolChangePanel", "ToolChangePageControl", {"Macro"}},
        {"Scan 3D", "Scan3DPanel", "Scan3DPageControl",
         {"Probe", "Laser - Analogic", "Laser - Analogic : Linearization"}},
        {"Plasma Torch", "PlasmaTorchPanel", "PlasmaTorchPageControl",
         {"General", "External THC", "Internal THC"}, true},
        {"Custom Alarms", "CustomAlarmsPanel", "CustomAlarmsPageControl", {"Alarms", "Warnings"}},
        {"Modbus TCP Slave", "ModbusTCPSlavePanel", "", {}},
        {"PLC", "PLCPanel", "", {}},
        {"Advanced", "AdvancedPanel", "", {}},
    };
    // clang-format on
    return sections;
}

// This is built once, on first use, by running every Build function. Later calls return the same
// vector.
const std::vector<TBoardControlDescriptor>& BoardControlDescriptors() {
    static const std::vector<TBoardControlDescriptor> rows = MakeDescriptors();
    return rows;
}

const std::vector<TBoardValueControl>& BoardValueControls() {
    // Building this calls BoardControlDescriptors, so the descriptors are always complete before
    // any value control is derived from them.
    static const std::vector<TBoardValueControl> controls = MakeValueControls();
    return controls;
}

// The name-to-position hash is built once over BoardValueControls. Because that vector is a const
// static, the returned pointers stay valid for the program's lifetime.
const TBoardValueControl* FindBoardValueControl(const QString& Name) {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const auto& controls = BoardValueControls();
        for (int i = 0; i < int(controls.size()); ++i)
            h.insert(controls[i].Name, i);
        return h;
    }();
    const auto it = index.constFind(Name);
    // An unknown name gives nullptr rather than a default control.
    return it == index.constEnd() ? nullptr : &BoardValueControls()[it.value()];
}

// This collects every object name the editor's controls are expected to have: panels, tab widgets
// and their pages, then each descriptor's own name and companions. It is computed once and cached.
const QStringList& BoardControlObjectNames() {
    static const QStringList names = [] {
        QStringList n;
        for (const TBoardSectionInfo& s : BoardSections()) {
            n << QLatin1String(s.Panel);
            // An empty tab widget name, as for General or Coolant, has a zero first character.
            // Such sections add neither a tab widget nor page names.
            if (*s.TabWidget) {
                n << QLatin1String(s.TabWidget);
                for (int i = 0; i < int(s.Tabs.size()); ++i)
                    n << BoardTabPageName(s.TabWidget, i);
            }
        }
        // Label and Unit are the companions produced by the binding rules. For kinds without them
        // the binding leaves those strings empty, and they are appended as they are.
        auto withCompanions = [&n](const TBoardControlDescriptor& d) {
            const TBoardBinding b = BindName(d.Name, d.Kind);
            n << d.Name << b.Label << b.Unit;
        };
        // A toggle brings two captions, one per state. "X" gives "X", "XLabelNO" and "XLabelNC".
        auto toggle = [&n](const QString& name) {
            n << name << name + QLatin1String("LabelNO") << name + QLatin1String("LabelNC");
        };
        for (const TBoardControlDescriptor& d : BoardControlDescriptors()) {
            switch (d.Kind) {
            case bckEdit:
            case bckList:
            case bckReadOut:
                withCompanions(d);
                break;
            case bckCheck:
                n << d.Name;
                break;
            // Standalone toggles add a fourth name, the plain "Label", which input group logic
            // toggles do not get.
            case bckToggle:
                toggle(d.Name);
                n << d.Name + QLatin1String("Label");
                break;
            // For "EStop1" this adds EStop1InputNum, EStop1InputNumLabel, EStop1InputLogic,
            // EStop1InputLogicLabelNO and EStop1InputLogicLabelNC. Alarm groups add one more name,
            // for the mode list.
            case bckInputGroup:
            case bckAlarmInputGroup:
                n << d.Name + QLatin1String("InputNum") << d.Name + QLatin1String("InputNumLabel");
                toggle(d.Name + QLatin1String("InputLogic"));
                if (d.Kind == bckAlarmInputGroup)
                    n << d.Name + QLatin1String("InputMode");
                break;
            case bckOutputGroup: {
                const TBoardBinding b = BindName(d.Name, d.Kind);
                n << b.Control << b.Label << b.InfoLabel;
                break;
            }
            // Only edit cells, those without a list, have a unit label. "AAxisOriginX" adds
            // "AAxisOriginXUnit", while "AMotionMode" adds nothing extra.
            case bckTableCell:
                n << d.Name;
                if (d.ListId == blstNone)
                    n << d.Name + QLatin1String("Unit");
                break;
            // Captions, pictures, array elements and placeholders contribute only their own name.
            default:
                n << d.Name;
                break;
            }
        }
        return n;
    }();
    return names;
}

// IO number lists are generated: "None" at index 0 followed by the numbers, so the item at index i
// is the number i. This gives BoardIONumberItemCount items in all. Fixed lists are read from the
// table by position. Any other id returns an empty list.
QStringList BoardListItems(int ListId) {
    QStringList items;
    if (ListId == blstIONumbers) {
        items.reserve(BoardIONumberItemCount);
        items << QStringLiteral("None");
        for (int i = 1; i < BoardIONumberItemCount; ++i)
            items << QString::number(i);
    } else if (ListId >= 0 && ListId < int(BoardFixedLists().size())) {
        for (const char* item : BoardFixedLists()[ListId].Items)
            items << QLatin1String(item);
    }
    return items;
}

// This gives item counts for the same ids, plus the axis type list, whose count is the size of
// BoardAxisTypeNames. Ids outside all cases give 0.
int BoardListItemCount(int ListId) {
    if (ListId == blstIONumbers)
        return BoardIONumberItemCount;
    if (ListId == blstAxisTypes)
        return int(BoardAxisTypeNames().size());
    if (ListId >= 0 && ListId < int(BoardFixedLists().size()))
        return int(BoardFixedLists()[ListId].Items.size());
    return 0;
}

// Only space, angle and speed have a caption. udtpDummy and any other kind give an empty string.
QString BoardUnitCaption(TUnitsDataType Units) {
    switch (Units) {
    case udtpSpace:
        return QStringLiteral("mm");
    case udtpAngle:
        return QStringLiteral("deg");
    case udtpSpeed:
        return QStringLiteral("mm/min");
    default:
        return QString();
    }
}

QString BoardCaptionFromKey(const QString& Key) {
    QString text;
    for (int i = 0; i < Key.size(); ++i) {
        const QChar c = Key[i];
        if (c == QLatin1Char('_'))
            break;
        // A capital after a small letter starts a word: "MaxVelocity", "PCIsConnected".
        if (i > 0 && c.isUpper() && (Key[i - 1].isLower() || (i + 1 < Key.size() && Key[i + 1].isLower())) &&
            !text.endsWith(QLatin1Char(' ')))
            text += QLatin1Char(' ');
        // The endsWith test in the condition above only matters if the key already holds a space,
        // and it keeps the caption from getting two in a row.
        text += c;
    }
    return text;
}

// A page's object name is the tab widget name followed by "Tab" and the index, so
// ("AxesPageControl", 3) gives "AxesPageControlTab3".
QString BoardTabPageName(const char* TabWidget, int Index) {
    return QLatin1String(TabWidget) + QStringLiteral("Tab%1").arg(Index);
}

// The position of a name is the value its axis type list stores. The seven entries run from
// "Disabled" at 0 to "Slave Axis of Gantry 2" at 6, and BoardListItemCount reports 7 for
// blstAxisTypes.
const std::vector<const char*>& BoardAxisTypeNames() {
    static const std::vector<const char*> names = {"Disabled",
                                                   "Linear Axis",
                                                   "Free Rotary Axis",
                                                   "Rotary Axis for Head",
                                                   "Rotary Axis for Table",
                                                   "Slave Axis of Gantry 1",
                                                   "Slave Axis of Gantry 2"};
    return names;
}
