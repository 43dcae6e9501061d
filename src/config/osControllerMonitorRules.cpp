/*
 * Turns board settings and status words into what the monitor shows, with no widgets. Sections map
 * to bit sets of symbol groups, and each group maps to its subscribed references.
 * MonitorSubscriptionChange compares two bit sets and returns the references to remove and to add.
 * MonitorFeatures builds key/label rule tables in priority order, then scans input and output
 * numbers 1 to 128 and gives each number the first rule whose setting points at it. The other
 * functions format the order code, the jog controller panel and the grid cells, and turn picked or
 * typed forcing text back into numbers; every caption passes through the caller's Tr.
 */
#include "osControllerMonitorRules.h"

#include <cmath>

namespace {

// Axes that have driver-enable keys and fixed homing inputs; index i is the axis of homing input
// homingFirst + i.
const char kAxes[] = "XYZABC";
// Axis letters used to build the homing index, homing pushing and joystick keys.
const char kAllAxes[] = "XYZABCUVW";

QString L1(const char* Text) {
    return QString::fromLatin1(Text);
}

} // namespace

// The bracket pairs are part of each reference text as written. cmss_Count and any value outside
// the enum give an empty list.
QStringList MonitorGroupSymbols(TControllerMonitorSmartSymbol Group) {
    switch (Group) {
    case cmss_DigitalInputs:
        return {L1("I_O.DigitalInputsState[1, 128]"), L1("I_O.DigitalInputsForcedState[1, 128]")};
    case cmss_DigitalOutputs:
        return {L1("I_O.DigitalOutputsState[1, 128]"), L1("I_O.DigitalOutputsForcedState[1, 128]")};
    case cmss_AnalogInputs:
        return {L1("I_O.AnalogInputsValue[1, 16]"), L1("I_O.AnalogInputsForced[1, 16]"),
                L1("I_O.AnalogInputsForcedValue[1, 16]")};
    case cmss_AnalogOutputs:
        return {L1("I_O.AnalogOutputsValue[1, 16]"), L1("I_O.AnalogOutputsForced[1, 16]"),
                L1("I_O.AnalogOutputsForcedValue[1, 16]")};
    case cmss_MPGInputs:
        return {L1("I_O.MPGInputsValue[1, 16]")};
    // cmss_Count has its own case so the switch covers every enumerator; it falls through to the
    // empty list.
    case cmss_Count:
        break;
    }
    return {};
}

// Section 5 needs both analog inputs and MPG inputs, so it returns 4 | 16 = 20. Sections 0, 6, 7
// and 8, and any index out of range, subscribe to nothing.
TControllerMonitorSmartSymbols MonitorSectionSymbols(int Section) {
    switch (Section) {
    case 1:
        return SmartSymbolBit(cmss_DigitalInputs);
    case 2:
        return SmartSymbolBit(cmss_DigitalOutputs);
    case 3:
        return SmartSymbolBit(cmss_AnalogInputs);
    case 4:
        return SmartSymbolBit(cmss_AnalogOutputs);
    case 5:
        return SmartSymbolBit(cmss_AnalogInputs) | SmartSymbolBit(cmss_MPGInputs);
    default:
        return 0;
    }
}

const char* MonitorSectionCaption(int Section) {
    static const char* const captions[kMonitorSections] = {"Info",
                                                           "User Inputs",
                                                           "User Outputs",
                                                           "Analog Inputs",
                                                           "Analog Outputs",
                                                           "Override Inputs",
                                                           "Jog Controller Inputs",
                                                           "Homing & Probe Inputs",
                                                           "Homing Correction Space"};
    // An index outside 0 to 8 gives an empty string instead of reading past the array.
    return Section >= 0 && Section < kMonitorSections ? captions[Section] : "";
}

TMonitorSubscriptionChange MonitorSubscriptionChange(TControllerMonitorSmartSymbols Old,
                                                     TControllerMonitorSmartSymbols New) {
    TMonitorSubscriptionChange change;
    // Equal sets return both lists empty, so nothing is unsubscribed or resubscribed.
    if (Old == New)
        return change;
    // This pass removes only groups set in Old and cleared in New. For example, Old 1|4 and New
    // 4|16 remove the digital input references only.
    for (int g = 0; g < cmss_Count; ++g) {
        const auto group = TControllerMonitorSmartSymbol(g);
        if ((Old & SmartSymbolBit(group)) && !(New & SmartSymbolBit(group)))
            change.Remove << MonitorGroupSymbols(group);
    }
    // This pass adds every group of New, including groups already in Old. In the example above,
    // both the analog input and the MPG references go into Add.
    for (int g = 0; g < cmss_Count; ++g) {
        const auto group = TControllerMonitorSmartSymbol(g);
        if (New & SmartSymbolBit(group))
            change.Add << MonitorGroupSymbols(group);
    }
    return change;
}

TMonitorFeatures MonitorFeatures(const TMonitorSettingReader& Setting, int32_t KavroCPUID,
                                 const std::vector<int16_t>& AUXParameters, const TTranslate& Tr) {
    TMonitorFeatures f;
    // Analog inputs have no rules, so the list holds sixteen null strings to keep one entry per
    // analog channel.
    f.AnalogInputs = QStringList(kMonitorAnalogs, QString());
    // Logic text of a setting: a missing key gives an empty string, 0 gives N/O and any other
    // value gives N/C.
    const auto logic = [&](const QString& Name) -> QString {
        const std::optional<int32_t> v = Setting(Name);
        if (!v)
            return QString();
        return *v == 0 ? QStringLiteral("N/O") : QStringLiteral("N/C");
    };
    // True only when the setting exists and equals Value, so a missing key never matches.
    const auto is = [&](const QString& Name, int32_t Value) {
        const std::optional<int32_t> v = Setting(Name);
        return v && *v == Value;
    };
    // Keys and labels in rule order; the label may hold one %s.
    struct TRule {
        QString Key;
        QString Label;
    };
    std::vector<TRule> rules;
    // The label is translated first and Arg is substituted afterwards, so the translated text must
    // keep its %s marker. A null Arg leaves the label unchanged.
    auto add = [&](const QString& Key, const char* Label, const QString& Arg = QString()) {
        QString label = Tr(Label);
        if (!Arg.isNull())
            label.replace(QStringLiteral("%s"), Arg);
        rules.push_back({Key, label});
    };
    // Rules are appended in priority order. When two keys name the same input number, the rule
    // added earlier here labels it.
    for (const char letter : QByteArray(kAllAxes))
        add(QStringLiteral("%1HomingIndex").arg(letter), "Homing: Index Input %s",
            QString(QLatin1Char(letter)));
    // clang-format off
    const std::pair<const char*, const char*> spindle[] = {
        {"SpindleCW", "Spindle CW"}, {"SpindleCCW", "Spindle CCW"}, {"SpindleStop", "Spindle Stop"},
        {"AtSpeed", "At Speed"}, {"ZeroSpeed", "Zero Speed"}, {"SpindleNotReady", "Spindle Not Ready"},
        {"SpindleS1", "Spindle S1"}, {"SpindleS2", "Spindle S2"}, {"SpindleS4", "Spindle S4"},
        {"SpindleS5", "Spindle S5"}, {"JogMode", "Jog Mode"},
    };
    // clang-format on
    for (const auto& [key, label] : spindle)
        add(L1(key), label);
    for (const char letter : QByteArray(kAllAxes)) {
        add(QStringLiteral("Jog%1Bw").arg(letter), "Joystick %s Backward", QString(QLatin1Char(letter)));
        add(QStringLiteral("Jog%1Fw").arg(letter), "Joystick %s Forward", QString(QLatin1Char(letter)));
    }
    add(L1("EStop1"), "E Stop 1");
    add(L1("EStop2"), "E Stop 2");
    add(L1("Limit"), "Limit");
    add(L1("Pause"), "Pause");
    // Keys are zero padded to two digits (Macro01 to Macro08), while the label shows the plain
    // number, as in Macro 3.
    for (int i = 1; i <= 8; ++i)
        add(QStringLiteral("Macro%1").arg(i, 2, 10, QLatin1Char('0')), "Macro %s", QString::number(i));
    // clang-format off
    const std::pair<const char*, const char*> machine[] = {
        {"AxesHoming", "Start Axes Homing"}, {"ResumeJob", "Continue"}, {"MainPower", "Main Power"},
        {"ProbeReady", "Probe Ready"}, {"DoorSecurity", "Door Security"}, {"Start", "Start"}, {"Stop", "Stop"},
        {"OptionalStop", "Optional Stop"}, {"AlarmReset", "Alarm Reset"}, {"DriverEnable", "Axes Drivers Enable"},
    };
    // clang-format on
    for (const auto& [key, label] : machine)
        add(L1(key), label);
    // Driver-enable rules exist only for the six letters of kAxes, for example XDriverEnable.
    for (const char letter : QByteArray(kAxes))
        add(QStringLiteral("%1DriverEnable").arg(letter), "%s Axis Driver Enable",
            QString(QLatin1Char(letter)));
    add(L1("SDriverEnable"), "Spindle Driver Enable");
    // Plasma torch rules exist only when PTorchEnabled is exactly 1. Up and down also need
    // PTorchHeightControlMode 1; otherwise the input numbers they name are not labelled by them.
    if (is(QStringLiteral("PTorchEnabled"), 1)) {
        if (is(QStringLiteral("PTorchHeightControlMode"), 1)) {
            add(L1("PTorchUp"), "Plasma Torch Up");
            add(L1("PTorchDown"), "Plasma Torch Down");
        }
        add(L1("PTorchArcOk"), "Plasma Torch Arc Ok");
        add(L1("PTorchAntiColl"), "Plasma Torch Anti-Collision");
    }
    add(L1("Mist"), "Mist");
    add(L1("Flood"), "Flood");
    // Here the key and the label both use two digits, for example CustomAlr05 and Custom Alarm 05.
    for (int i = 1; i <= 8; ++i)
        add(QStringLiteral("CustomAlr%1").arg(i, 2, 10, QLatin1Char('0')), "Custom Alarm %s",
            QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 1; i <= 8; ++i)
        add(QStringLiteral("CustomWrn%1").arg(i, 2, 10, QLatin1Char('0')), "Custom Warning %s",
            QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));

    // The fixed homing inputs of the board kind.
    int homingFirst = 0, homingAxes = 0;
    // Only ids 'R' and 'U' reserve homing inputs: for 'R', inputs 13 to 16 belong to X, Y, Z and
    // A; for 'U', inputs 3 to 8 belong to X through C. Any other id leaves homingAxes at 0, which
    // skips the homing check.
    if (KavroCPUID == 'R') {
        homingFirst = 13;
        homingAxes = 4;
    } else if (KavroCPUID == 'U') {
        homingFirst = 3;
        homingAxes = 6;
    }
    for (int n = 1; n <= kMonitorDigitals; ++n) {
        QString entry;
        // Offset into kAxes. For example, with 'U', input 5 gives axis 2, which is Z.
        const int axis = n - homingFirst;
        if (homingAxes > 0 && axis >= 0 && axis < homingAxes) {
            const QString a(QLatin1Char(kAxes[axis]));
            const std::optional<int32_t> type = Setting(a + QStringLiteral("AxisType"));
            const std::optional<int32_t> mode = Setting(a + QStringLiteral("HomeMode"));
            // The input shows homing only when the axis type is set and nonzero and the home mode
            // is set and is none of 0, 1, 4 or 5. Otherwise entry stays empty and the rule scan
            // below labels the input.
            const bool homes =
                type && *type != 0 && mode && *mode != 0 && *mode != 1 && *mode != 4 && *mode != 5;
            if (homes) {
                const std::optional<int32_t> lim =
                    Setting(QStringLiteral("Home") + a + QStringLiteral("IsLim"));
                // Untranslated example: homing on X with HomeXIsLim 1 and HomeXInputLogic 0 reads
                // "Homing: HMX with Limit ON=N/O".
                entry = Tr("Homing: %s").replace(QStringLiteral("%s"), QStringLiteral("HM") + a) +
                        QLatin1Char(' ') + Tr(lim && *lim != 0 ? "with Limit ON" : "with Limit OFF") +
                        QLatin1Char('=') + logic(QStringLiteral("Home") + a + QStringLiteral("InputLogic"));
            }
        }
        // The scan stops at the first rule whose <Key>InputNum equals n. An input that no rule
        // names keeps an empty entry, so the list still has one entry per input.
        for (size_t r = 0; entry.isEmpty() && r < rules.size(); ++r)
            if (is(rules[r].Key + QStringLiteral("InputNum"), n))
                entry =
                    rules[r].Label + QLatin1Char('=') + logic(rules[r].Key + QStringLiteral("InputLogic"));
        f.DigitalInputs << entry;
    }

    // Output rules use the same first-match order but carry no logic, so output entries contain no
    // '='.
    std::vector<TRule> outputs;
    auto out = [&](const QString& Key, const char* Label, const QString& Arg = QString()) {
        QString label = Tr(Label);
        if (!Arg.isNull())
            label.replace(QStringLiteral("%s"), Arg);
        outputs.push_back({Key, label});
    };
    for (const char letter : QByteArray(kAllAxes))
        out(QStringLiteral("%1HomingPushing").arg(letter), "Homing: Pushing Output %s",
            QString(QLatin1Char(letter)));
    // The argument is translated on its own and then placed into the translated label.
    out(L1("Gantry1Digital"), "Homing: Digital Output %s", Tr("Gantry 1"));
    out(L1("Gantry2Digital"), "Homing: Digital Output %s", Tr("Gantry 2"));
    // clang-format off
    const std::pair<const char*, const char*> states[] = {
        {"SpindleCoolingPump", "Spindle Cooling Pump"}, {"M3", "M3 (Spindle ON CW)"}, {"M4", "M4 (Spindle ON CCW)"},
        {"ReadyToStart", "Work Ready to be Started"}, {"PCIsConnected", "PCI Is Connected"},
        {"AlarmState", "Board in ALARM State"}, {"NotAlarmState", "Board Not in ALARM State"},
        {"IdleState", "Board in IDLE State"}, {"HomingState", "Board in HOMING State"},
        {"RunState", "Board in RUN State"}, {"ResetAlarm", "Reset Alarms Done"},
        {"ToolChange", "Tool Change in Progress"}, {"DoorSecurityState", "Door Security State"},
        {"EndWork", "End Work State"}, {"AxesHomingDone", "Axes Homing Done"},
        {"PauseState", "Board in PAUSE State"}, {"WaitMainPowerState", "Board in WAIT MAIN POWER State"},
        {"EmergencyInputActive", "EStop 1 Input State"}, {"ProbeTriggered", "Probe Triggered"},
        {"PTorchControlState", "M17 (Torch Height Control ON)"}, {"PTorch", "M3 (Torch ON)"},
        {"M7", "M7 (Mist ON)"}, {"M8", "M8 (Flood ON)"},
    };
    // clang-format on
    for (const auto& [key, label] : states)
        out(L1(key), label);
    for (int n = 1; n <= kMonitorDigitals; ++n) {
        QString entry;
        // An output matches when its <Key>OutNum setting equals n.
        for (size_t r = 0; entry.isEmpty() && r < outputs.size(); ++r)
            if (is(outputs[r].Key + QStringLiteral("OutNum"), n))
                entry = outputs[r].Label;
        // AUX outputs are checked only when no named output claims n. AUXParameters[i] holds the
        // output number of AUX i+1, so the value 5 at index 0 labels output 5 as AUX1.
        for (size_t i = 0; entry.isEmpty() && i < AUXParameters.size(); ++i)
            if (int16_t(AUXParameters[i]) == n)
                entry = QStringLiteral("AUX%1").arg(i + 1);
        f.DigitalOutputs << entry;
    }
    return f;
}

// Splits at the last '=', so a label that itself holds '=' keeps it; "Limit=N/C" gives "Limit". An
// entry without '=', such as an output or an empty entry, is returned whole.
QString MonitorFeatureName(const QString& Entry) {
    const qsizetype at = Entry.lastIndexOf(QLatin1Char('='));
    return at < 0 ? Entry : Entry.left(at);
}

// "Limit=N/C" gives "N/C", "Limit=" gives an empty string, and an entry with no '=' gives a null
// string.
QString MonitorFeatureLogic(const QString& Entry) {
    const qsizetype at = Entry.lastIndexOf(QLatin1Char('='));
    return at < 0 ? QString() : Entry.mid(at + 1);
}

// Takes the eight nibbles of FeatureInfo1 from the top, then only the two top nibbles of
// FeatureInfo2. For example, 0x12345678 and 0xAB000000 give "1 / 2 / 3 / 4 / 5 / 6 / 7 / 8 / A /
// B".
QString MonitorOrderCodeText(uint32_t FeatureInfo1, uint32_t FeatureInfo2) {
    QStringList digits;
    for (int shift = 28; shift >= 0; shift -= 4)
        digits << QString::number((FeatureInfo1 >> shift) & 0xFu, 16).toUpper();
    for (int shift = 28; shift >= 24; shift -= 4)
        digits << QString::number((FeatureInfo2 >> shift) & 0xFu, 16).toUpper();
    return digits.join(QStringLiteral(" / "));
}

// Each nibble of F, from bit 28 down to bit 8, selects one feature line. C chooses the table for
// the I/O expansion and group B nibbles, and codes a table lacks read "Unknown".
QString MonitorFeaturesHtml(uint32_t F, int32_t C, const TTranslate& Tr) {
    const QString indent = QStringLiteral("<BR><IND x=\"12\">");
    auto entry = [&](const QString& Caption, const QString& Value) {
        return QStringLiteral("<B> · ") + Caption + QStringLiteral(":") + indent +
               QStringLiteral("<FONT color=\"#0080FF\">") + Value + QStringLiteral("</FONT></B><BR>");
    };
    // For example, F = 0x64000000 gives nibble(28) = 6 and nibble(24) = 4.
    auto nibble = [&](int Shift) { return int((F >> Shift) & 0xFu); };
    // The axis count is the raw top nibble, printed as a number.
    QString html = entry(Tr("Number of Axes"), QString::number(nibble(28)) + QLatin1Char(' ') + Tr("Axes"));

    QString control;
    // Codes 6 to 9, 11 to 13 and 15 fall through to Unknown.
    switch (nibble(24)) {
    case 0:
        control = Tr("STEP/DIR at 125 kHz for Axis");
        break;
    case 1:
        control = Tr("STEP/DIR at 200 kHz for Axis");
        break;
    case 2:
        control = Tr("STEP/DIR at 300 kHz for Axis");
        break;
    case 3:
        control = Tr("STEP/DIR at 500 kHz for Axis");
        break;
    case 4:
        control = Tr("STEP/DIR at 1 MHz for Axis");
        break;
    case 5:
        control = Tr("STEP/DIR at 2 MHz for Axis");
        break;
    case 10:
        control = Tr("Position Control Loop");
        break;
    case 14:
        control = QStringLiteral("EtherCAT");
        break;
    default:
        control = Tr("Unknown");
        break;
    }
    html += entry(Tr("Axis Control Type"), control);

    QString io = Tr("Unknown");
    const int e = nibble(20);
    // Id 'R' accepts codes 0 to 3 and id 'U' only 0 and 1; any other id always shows Unknown.
    if (C == 'R') {
        const char* r[] = {"Not Present", "Base Expansion", "Analog Inputs Expansion", "Full Expansion"};
        if (e < 4)
            io = Tr(r[e]);
    } else if (C == 'U') {
        if (e == 0)
            io = Tr("Not Present");
        else if (e == 1)
            io = QStringLiteral("CN21-CN22-CN24");
    }
    // This caption stays untranslated.
    html += entry(QStringLiteral("I/O Expansion"), io);

    const char* remote[] = {"No Communication", "OPC", "OPC + Data Exchange 4.0"};
    // The bounds check keeps the index within the three array entries; the same pattern guards the
    // four-entry group A table.
    html += entry(Tr("Remote Communication"), nibble(16) < 3 ? Tr(remote[nibble(16)]) : Tr("Unknown"));
    const char* groupA[] = {"No Function Enabled", "RTCP", "Jerk Control", "RTCP + Jerk Control"};
    html += entry(Tr("Functions Group A"), nibble(12) < 4 ? Tr(groupA[nibble(12)]) : Tr("Unknown"));

    QString groupB = Tr("Unknown");
    const int b = nibble(8);
    const QString laser = Tr("Laser Acquisition"), thc = Tr("Internal THC"), head = Tr("Tilting Head A/B");
    const QString join = QStringLiteral(" + ") + indent;
    // For these ids, 1 is laser, 2 is internal THC and 4 is tilting head; 5, 6 and 7 join those
    // parts with " + " and an indent. Code 3 has no case and stays Unknown.
    if (C == 'N' || C == 'S' || C == 'U') {
        switch (b) {
        case 0:
            groupB = Tr("None Function Enabled");
            break;
        case 1:
            groupB = laser;
            break;
        case 2:
            groupB = thc;
            break;
        case 4:
            groupB = head;
            break;
        case 5:
            groupB = laser + join + head;
            break;
        case 6:
            groupB = thc + join + head;
            break;
        case 7:
            groupB = laser + join + thc + join + head;
            break;
        default:
            break;
        }
    } else if (C == 'R') {
        if (b == 0)
            groupB = Tr("None Function Enabled");
        else if (b == 1)
            groupB = laser;
        else if (b == 2)
            groupB = thc;
    }
    html += entry(Tr("Functions Group B"), groupB);
    return html;
}

// Rich text has no IND tag, so each indent becomes a span with a 12-pixel left margin holding
// three non-breaking spaces.
QString MonitorHtmlForRichText(const QString& Html) {
    QString text = Html;
    text.replace(QStringLiteral("<IND x=\"12\">"),
                 QStringLiteral("<span style=\"margin-left:12px\">&nbsp;&nbsp;&nbsp;</span>"));
    return text;
}

TMonitorJogPanel MonitorJogPanel(int32_t Type, int32_t Image, int32_t Encoder, bool Missing,
                                 const TTranslate& Tr) {
    // One fixed LED entry; Bit is the 1-based image bit, with 0 for the placeholder.
    struct TLed {
        const char* Name;
        const char* Label;
        int Bit;
    };
    // clang-format off
    static const TLed kTypes[3][11] = {
        {{"HSX", "Handwheel Sel.Axis X", 1}, {"HSY", "Handwheel Sel.Axis Y", 2}, {"HSZ", "Handwheel Sel.Axis Z", 3},
         {"HSA", "Handwheel Sel.Axis A", 4}, {"HSB", "Handwheel Sel.Axis B", 8}, {"HSC", "Handwheel Sel.Axis C", 11},
         {"HMO", "Handwheel Multiplier x1", 5}, {"HMT", "Handwheel Multiplier x10", 6},
         {"HMH", "Handwheel Multiplier x100", 7}, {"HPA", "Controller PHA - [ MPG 1 ]", 9},
         {"HPB", "Controller PHB - [ MPG 1 ]", 10}},
        {{"CSX", "Controller Sel.Axis X", 1}, {"CSY", "Controller Sel.Axis Y", 2}, {"CSZ", "Controller Sel.Axis Z", 3},
         {"CSA", "Controller Sel.Axis A", 4}, {"CSB", "Controller Sel.Axis B", 8}, {"CSC", "Controller Sel.Axis C", 11},
         {"ZERO", "Zero", 5}, {"JP", "Jog +", 6}, {"JM", "Jog -", 7}, {"CPA", "Controller PHA - [ MPG 1 ]", 9},
         {"CPB", "Controller PHB - [ MPG 1 ]", 10}},
        {{"JXP", "Jog X+", 1}, {"JXM", "Jog X-", 2}, {"JYP", "Jog Y+", 3}, {"JYM", "Jog Y-", 4}, {"JZP", "Jog Z+", 5},
         {"JZM", "Jog Z-", 6}, {"JAP", "Jog A+", 7}, {"JAM", "Jog A-", 8}, {"*", "*", 0},
         {"CPA", "Controller PHA - [ MPG 1 ]", 9}, {"CPB", "Controller PHB - [ MPG 1 ]", 10}},
    };
    // clang-format on
    TMonitorJogPanel p;
    // Types outside 1 to 3 put placeholders on all eleven LEDs and leave the pulse line hidden,
    // with an empty label and text.
    if (Type < 1 || Type > 3) {
        for (TMonitorJogLed& led : p.Leds)
            led = {QStringLiteral("*"), QStringLiteral("*"), 0, false};
        return p;
    }
    for (int i = 0; i < 11; ++i) {
        // Type 1 uses the handwheel row, type 2 the controller row and type 3 the jog row.
        const TLed& t = kTypes[Type - 1][i];
        TMonitorJogLed& led = p.Leds[size_t(i)];
        led.Name = Tr(t.Name);
        led.Label = Tr(t.Label);
        led.Bit = t.Bit;
        // Bit b tests bit b-1 of Image; for example, Bit 11 tests mask 0x400. Missing or a zero
        // Bit keeps the LED off.
        led.On = !Missing && t.Bit > 0 && ((uint32_t(Image) >> (t.Bit - 1)) & 1u);
    }
    p.PulseLabel = Tr("Controller Pulses");
    p.PulseVisible = true;
    // Encoder 42 reads "42  ". When Missing is set the text reads "***  ", but the pulse line
    // stays visible.
    p.PulseText = Missing ? MonitorMissingText() : MonitorPanelText(QString::number(Encoder));
    return p;
}

QString MonitorPanelText(const QString& Value) {
    return Value + QStringLiteral("  ");
}

QString MonitorMissingText() {
    return QStringLiteral("***  ");
}

// Code 0 reads "disabled" for both kinds. Any other code reads "enabled" for analog. A digital
// code other than low or high returns an empty string.
QString MonitorForcedHtml(int Code, bool Analog, const TTranslate& Tr) {
    const QString red = QStringLiteral("<P align=\"center\"><FONT color=\"#FF0000\"><B>");
    if (Code == 0)
        return QStringLiteral("<P align=\"center\"><i>") + Tr("disabled") + QStringLiteral("</i>");
    if (Analog)
        return red + Tr("enabled") + QStringLiteral("</B></FONT>");
    if (Code == cmfd_Low)
        return red + Tr("LOW") + QStringLiteral("</B></FONT>");
    if (Code == cmfd_High)
        return red + Tr("HIGH") + QStringLiteral("</B></FONT>");
    return QString();
}

// The value is held in tenths; 125 gives "12.50".
QString MonitorTenthsText(double Value) {
    return QString::number(Value / 10.0, 'f', 2);
}

// Forcing overrides the state: low is always dark, high is always lit, and only cmfd_None follows
// State. For example, State 1 with Forced 1 is dark with a red border.
TMonitorLedLook MonitorLedLook(int State, int Forced) {
    TMonitorLedLook look;
    look.RedBorder = Forced == cmfd_Low || Forced == cmfd_High;
    look.Lit = Forced == cmfd_High || (Forced != cmfd_Low && State != 0);
    return look;
}

// The text is compared with the translated words, so the drop-down must offer text from the same
// Tr.
int MonitorDigitalForcingValue(const QString& Text, const TTranslate& Tr) {
    if (Text == Tr("LOW"))
        return cmfd_Low;
    if (Text == Tr("HIGH"))
        return cmfd_High;
    return cmfd_None;
}

int MonitorAnalogForcingValue(const QString& Text, const TTranslate& Tr) {
    return Text == Tr("enabled") ? 1 : 0;
}

std::optional<double> MonitorAnalogForcedValue(const QString& Text) {
    const QString t = Text.trimmed();
    // Empty text, or text holding any comma, is refused before parsing.
    if (t.isEmpty() || t.contains(QLatin1Char(',')))
        return std::nullopt;
    bool ok = false;
    const double percent = t.toDouble(&ok); // C locale: "." only
    // Text that fails to parse, or whose result is not finite, is refused.
    if (!ok || !std::isfinite(percent))
        return std::nullopt;
    // Percent becomes tenths: "12.5" gives 125 and "100" gives 1000, the top. "100.1" gives 1001
    // and is refused, as is any negative value.
    const double tenths = percent * 10.0;
    if (tenths < 0.0 || tenths > 1000.0)
        return std::nullopt;
    return tenths;
}

// The number is not padded; 3 gives UserInput3.
QString MonitorUserInputName(int Number) {
    return QStringLiteral("UserInput%1").arg(Number);
}
QString MonitorUserOutputName(int Number) {
    return QStringLiteral("UserOutput%1").arg(Number);
}
QString MonitorAnalogInputName(int Number) {
    return QStringLiteral("AnalogInput%1").arg(Number);
}
