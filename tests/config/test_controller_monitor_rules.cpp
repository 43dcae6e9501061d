// The board monitor's rules without widgets: subscriptions, the functions of inputs and
// outputs, the order code and its features, the jog controller, the grid texts and the
// forcing values.

#include "osControllerMonitorRules.h"

#include <gtest/gtest.h>

#include <map>

namespace {

QString Tr(const char* Text) {
    return QString::fromLatin1(Text);
}
// Marks every translated text.
QString Marked(const char* Text) {
    return QStringLiteral("~") + QString::fromLatin1(Text);
}

// The sections are compared by the symbols they subscribe to. Going from section 1 to section 5
// drops the digital-input pair and adds the four analog and MPG arrays. Going from 3 to 5 adds
// four and removes nothing.
TEST(MonitorRules, SubscriptionChanges) {
    const auto digitalIn = MonitorSectionSymbols(1), analog = MonitorSectionSymbols(3),
               overrides = MonitorSectionSymbols(5);
    TMonitorSubscriptionChange c = MonitorSubscriptionChange(digitalIn, overrides);
    EXPECT_EQ(c.Remove,
              (QStringList{"I_O.DigitalInputsState[1, 128]", "I_O.DigitalInputsForcedState[1, 128]"}));
    EXPECT_EQ(c.Add, (QStringList{"I_O.AnalogInputsValue[1, 16]", "I_O.AnalogInputsForced[1, 16]",
                                  "I_O.AnalogInputsForcedValue[1, 16]", "I_O.MPGInputsValue[1, 16]"}));
    c = MonitorSubscriptionChange(analog, overrides);
    EXPECT_TRUE(c.Remove.isEmpty());
    EXPECT_EQ(c.Add.size(), 4);
    // Section 0 has no symbols, so a change from 0 to 0 is empty, and leaving section 5 for 0
    // removes all four of its symbols without adding any.
    EXPECT_EQ(MonitorSectionSymbols(0), 0);
    c = MonitorSubscriptionChange(0, MonitorSectionSymbols(0));
    EXPECT_TRUE(c.Remove.isEmpty() && c.Add.isEmpty());
    c = MonitorSubscriptionChange(overrides, 0);
    EXPECT_EQ(c.Remove.size(), 4);
    EXPECT_TRUE(c.Add.isEmpty());
}

// The map stands in for the machine settings. A name that is not in the map reads as nullopt. The
// "no logic parameter" case shows what that gives: the entry keeps its name with an empty logic,
// "Start=".
struct Settings {
    std::map<QString, int32_t> values;
    TMonitorSettingReader Reader() const {
        // The lambda captures this, so the Settings object must outlive every call of the reader.
        // In the loop below, s lives through the whole iteration that uses it.
        return [this](const QString& Name) -> std::optional<int32_t> {
            auto it = values.find(Name);
            return it == values.end() ? std::nullopt : std::optional<int32_t>(it->second);
        };
    }
};

TEST(MonitorRules, InputFunctionsFirstMatchWins) {
    struct Case {
        const char* what;
        std::map<QString, int32_t> values;
        int32_t cpu;
        int input;
        QString entry;
    };
    // Each case gives the settings, the board letter passed as the cpu, a 1-based input number,
    // and the expected "name=logic" entry, where an empty entry means no function claimed the
    // input. For example, Limit and Start both on input 5 with LimitInputLogic 1 give "Limit=N/C":
    // Limit is checked first, 1 reads as N/C and 0 as N/O. Homing claims input 13 for X (R board,
    // home mode 2), 14 for Y (mode 3) and 8 for C on a U board (mode 6). Axis type 0 or home modes
    // 0, 1, 4 and 5 fall through to Stop, and board N gets nothing.
    const Case cases[] = {
        {"Limit before Start",
         {{"LimitInputNum", 5}, {"StartInputNum", 5}, {"LimitInputLogic", 1}},
         'R',
         5,
         "Limit=N/C"},
        {"no logic parameter", {{"StartInputNum", 6}}, 'R', 6, "Start="},
        {"N/O", {{"PauseInputNum", 7}, {"PauseInputLogic", 0}}, 'R', 7, "Pause=N/O"},
        {"homing X on R over anything else",
         {{"XAxisType", 1},
          {"XHomeMode", 2},
          {"HomeXIsLim", 0},
          {"HomeXInputLogic", 0},
          {"LimitInputNum", 13}},
         'R',
         13,
         "Homing: HMX with Limit OFF=N/O"},
        {"homing with limit",
         {{"YAxisType", 1}, {"YHomeMode", 3}, {"HomeYIsLim", 1}, {"HomeYInputLogic", 1}},
         'R',
         14,
         "Homing: HMY with Limit ON=N/C"},
        {"U board: C on input 8",
         {{"CAxisType", 2}, {"CHomeMode", 6}, {"HomeCInputLogic", 0}},
         'U',
         8,
         "Homing: HMC with Limit OFF=N/O"},
        {"disabled axis falls through",
         {{"XAxisType", 0}, {"XHomeMode", 2}, {"StopInputNum", 13}},
         'R',
         13,
         "Stop="},
        {"home mode 0", {{"XAxisType", 1}, {"XHomeMode", 0}, {"StopInputNum", 13}}, 'R', 13, "Stop="},
        {"home mode 1", {{"XAxisType", 1}, {"XHomeMode", 1}, {"StopInputNum", 13}}, 'R', 13, "Stop="},
        {"home mode 4", {{"XAxisType", 1}, {"XHomeMode", 4}, {"StopInputNum", 13}}, 'R', 13, "Stop="},
        {"home mode 5", {{"XAxisType", 1}, {"XHomeMode", 5}, {"StopInputNum", 13}}, 'R', 13, "Stop="},
        {"other board: no fixed homing", {{"XAxisType", 1}, {"XHomeMode", 2}}, 'N', 13, ""},
        {"index input", {{"VHomingIndexInputNum", 20}}, 'R', 20, "Homing: Index Input V="},
        {"macro", {{"Macro03InputNum", 21}}, 'R', 21, "Macro 3="},
        {"plasma without the torch", {{"PTorchArcOkInputNum", 30}}, 'R', 30, ""},
        {"plasma with the torch",
         {{"PTorchEnabled", 1}, {"PTorchArcOkInputNum", 30}},
         'R',
         30,
         "Plasma Torch Arc Ok="},
        {"torch up needs height control 1", {{"PTorchEnabled", 1}, {"PTorchUpInputNum", 31}}, 'R', 31, ""},
        {"torch up",
         {{"PTorchEnabled", 1}, {"PTorchHeightControlMode", 1}, {"PTorchUpInputNum", 31}},
         'R',
         31,
         "Plasma Torch Up="},
        {"custom warning", {{"CustomWrn08InputNum", 128}}, 'R', 128, "Custom Warning 08="},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Settings s{k.values};
        // The empty braces give no AUX outputs, and Tr leaves every text in English, so entries
        // compare directly with the literals.
        const TMonitorFeatures f = MonitorFeatures(s.Reader(), k.cpu, {}, Tr);
        // Both lists have a fixed length: 128 digital entries and 16 analog ones. The analog list
        // stays all empty because no case sets an analog function.
        ASSERT_EQ(f.DigitalInputs.size(), 128);
        // Inputs are numbered from 1 in the settings and from 0 in the list.
        EXPECT_EQ(f.DigitalInputs[k.input - 1], k.entry);
        EXPECT_EQ(f.AnalogInputs, QStringList(16, QString()));
    }
    // An entry splits at '=': the feature name comes before it and the logic after it.
    EXPECT_EQ(MonitorFeatureName("Limit=N/C"), "Limit");
    EXPECT_EQ(MonitorFeatureLogic("Limit=N/C"), "N/C");
}

TEST(MonitorRules, OutputFunctionsAndAuxOutputs) {
    Settings s{
        {{"M3OutNum", 4}, {"SpindleCoolingPumpOutNum", 4}, {"Gantry2DigitalOutNum", 9}, {"M8OutNum", 10}}};
    // M3 and the spindle cooling pump both name output 4, and the cooling pump entry wins. The
    // fifth argument lists AUX outputs by position from 1. Its 0 entries leave output 1 empty, and
    // entries three and four both name output 7.
    const TMonitorFeatures f = MonitorFeatures(s.Reader(), 'R', {0, 0, 7, 7, -1}, Tr);
    EXPECT_EQ(f.DigitalOutputs[3], "Spindle Cooling Pump");
    EXPECT_EQ(f.DigitalOutputs[8], "Homing: Digital Output Gantry 2");
    EXPECT_EQ(f.DigitalOutputs[9], "M8 (Flood ON)");
    EXPECT_EQ(f.DigitalOutputs[6], "AUX3"); // the first AUX naming output 7
    EXPECT_EQ(f.DigitalOutputs[0], "");
}

TEST(MonitorRules, OrderCodeAndFeatures) {
    // Each hex digit of the first word is shown, separated by " / ", followed by the top two hex
    // digits of the second word. So 0x3E12A5F0 gives 3 through 0, and 0xC7FFFFFF adds C and 7.
    EXPECT_EQ(MonitorOrderCodeText(0x3E12A5F0u, 0xC7FFFFFFu), "3 / E / 1 / 2 / A / 5 / F / 0 / C / 7");
    struct Case {
        const char* what;
        uint32_t f;
        int32_t cpu;
        std::vector<QString> contains;
    };
    // Each case lists fragments the HTML must contain. The "~" shows which texts went through the
    // translator. On the R board, the leading digit 4 of the code appears as "4 ~Axes". Codes
    // without a known meaning show "~Unknown", also under I/O Expansion and Functions Group B.
    const Case cases[] = {
        {"R board",
         0x43111100u,
         'R',
         {"4 ~Axes", "~STEP/DIR at 500 kHz for Axis", "I/O Expansion:", "~Base Expansion", "~OPC", "~RTCP",
          "~Laser Acquisition"}},
        {"U board",
         0x6E100700u,
         'U',
         {"EtherCAT</FONT>", ">CN21-CN22-CN24<", "~No Communication",
          "~Laser Acquisition + <BR><IND x=\"12\">~Internal THC"}},
        {"N board, unknown codes",
         0x0F530300u,
         'N',
         {"~Unknown", "I/O Expansion:<BR><IND x=\"12\"><FONT color=\"#0080FF\">~Unknown"}},
        {"another board",
         0x00000200u,
         'X',
         {"~Functions Group B:<BR><IND x=\"12\"><FONT color=\"#0080FF\">~Unknown"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Marked is passed as the translator, so every translated text in the HTML carries the
        // tilde.
        const QString html = MonitorFeaturesHtml(k.f, k.cpu, Marked);
        for (const QString& part : k.contains)
            EXPECT_TRUE(html.contains(part)) << part.toStdString() << "\n" << html.toStdString();
        // The I/O line keeps its untranslated caption.
        EXPECT_TRUE(html.contains(QStringLiteral("<B> · I/O Expansion:")));
        // The features HTML uses <IND x=...> indent tags, and MonitorHtmlForRichText must leave
        // none of them in its output.
        EXPECT_FALSE(MonitorHtmlForRichText(html).contains(QStringLiteral("<IND")));
    }
}

TEST(MonitorRules, JogControllerByType) {
    // Type 0 hides the pulse counter and shows every LED as "*" and off, even with all eleven mask
    // bits (0x7FF) set.
    TMonitorJogPanel p = MonitorJogPanel(0, 0x7FF, 5, false, Tr);
    EXPECT_FALSE(p.PulseVisible);
    for (const TMonitorJogLed& led : p.Leds) {
        EXPECT_EQ(led.Label, "*");
        EXPECT_FALSE(led.On);
    }
    // Bit 8 (from 1) lights the fifth LED of a handwheel, the eighth of jog buttons.
    p = MonitorJogPanel(1, 1 << 7, -12, false, Tr);
    EXPECT_EQ(p.Leds[4].Name, "HSB");
    EXPECT_TRUE(p.Leds[4].On);
    EXPECT_FALSE(p.Leds[7].On);
    // The pulse count is written as text followed by two spaces, the same padding MonitorPanelText
    // adds.
    EXPECT_EQ(p.PulseText, "-12  ");
    EXPECT_EQ(p.PulseLabel, "Controller Pulses");
    // On type 2, mask bit 4 (counted from 0) lights the seventh LED, named ZERO.
    p = MonitorJogPanel(2, 1 << 4, 0, false, Tr);
    EXPECT_EQ(p.Leds[6].Name, "ZERO");
    EXPECT_TRUE(p.Leds[6].On);
    // On type 3, bit 7 lights "Jog A-" at index 7, but bit 8 leaves the unused "*" LED at index 8
    // dark and lights index 9 instead.
    p = MonitorJogPanel(3, (1 << 7) | (1 << 8), 0, false, Tr);
    EXPECT_EQ(p.Leds[7].Label, "Jog A-");
    EXPECT_TRUE(p.Leds[7].On);
    EXPECT_EQ(p.Leds[8].Name, "*");
    EXPECT_FALSE(p.Leds[8].On);
    EXPECT_TRUE(p.Leds[9].On); // bit 9: PHA
    // Missing: the labels follow the type, the LEDs are off.
    p = MonitorJogPanel(3, 0x7FF, 0, true, Tr);
    EXPECT_EQ(p.Leds[0].Name, "JXP");
    EXPECT_FALSE(p.Leds[0].On);
    EXPECT_EQ(p.PulseText, "***  ");
}

TEST(MonitorRules, GridTextsAndForcingValues) {
    // A forced value of 0 shows an italic "disabled". For digital cells, 1 shows a red LOW and 2 a
    // red HIGH. With the second argument true (the analog form), 1 shows "enabled".
    EXPECT_EQ(MonitorForcedHtml(0, false, Tr), "<P align=\"center\"><i>disabled</i>");
    EXPECT_EQ(MonitorForcedHtml(2, false, Tr),
              "<P align=\"center\"><FONT color=\"#FF0000\"><B>HIGH</B></FONT>");
    EXPECT_EQ(MonitorForcedHtml(1, false, Tr),
              "<P align=\"center\"><FONT color=\"#FF0000\"><B>LOW</B></FONT>");
    EXPECT_EQ(MonitorForcedHtml(1, true, Tr),
              "<P align=\"center\"><FONT color=\"#FF0000\"><B>enabled</B></FONT>");
    // The value is held in tenths and shown with two decimals: 555 becomes 55.50 and 3 becomes
    // 0.30.
    EXPECT_EQ(MonitorTenthsText(555.0), "55.50");
    EXPECT_EQ(MonitorTenthsText(3.0), "0.30");
    // Parsing a forcing value compares the text with the translated words. With Marked, only
    // "~HIGH" maps to 2, and any text that matches nothing gives 0.
    EXPECT_EQ(MonitorDigitalForcingValue("HIGH", Tr), 2);
    EXPECT_EQ(MonitorDigitalForcingValue("LOW", Tr), 1);
    EXPECT_EQ(MonitorDigitalForcingValue("disabled", Tr), 0);
    EXPECT_EQ(MonitorDigitalForcingValue("~HIGH", Marked), 2);
    EXPECT_EQ(MonitorDigitalForcingValue("HIGH", Marked), 0); // the translated word counts
    EXPECT_EQ(MonitorAnalogForcingValue("enabled", Tr), 1);
    EXPECT_EQ(MonitorAnalogForcingValue("disabled", Tr), 0);
    // The typed number is in whole units and comes back in tenths (55.5 becomes 555). Only 0 to
    // 100 is accepted. Values above that, negatives, a comma decimal, NAN, inf, letters and the
    // empty text all give nullopt.
    const std::pair<const char*, std::optional<double>> values[] = {
        {"55.5", 555.0},       {"0", 0.0},
        {"100", 1000.0},       {"150", std::nullopt},
        {"abc", std::nullopt}, {"5,5", std::nullopt},
        {"NAN", std::nullopt}, {"-1", std::nullopt},
        {"", std::nullopt},    {"inf", std::nullopt},
    };
    for (const auto& [text, value] : values)
        EXPECT_EQ(MonitorAnalogForcedValue(QLatin1String(text)), value) << text;
    struct Led {
        int state, forced;
        bool lit, red;
    };
    // A forcing overrides the state. Forced 2 lights an LED whose state is 0, forced 1 darkens one
    // whose state is 1, and any nonzero forcing draws the red border.
    for (const Led& l :
         {Led{0, 0, false, false}, Led{1, 0, true, false}, Led{0, 2, true, true}, Led{1, 1, false, true}})
        EXPECT_EQ(
            std::pair(MonitorLedLook(l.state, l.forced).Lit, MonitorLedLook(l.state, l.forced).RedBorder),
            std::pair(l.lit, l.red));
    EXPECT_EQ(MonitorPanelText("12"), "12  ");
    EXPECT_EQ(MonitorMissingText(), "***  ");
    // The number is appended to the prefix as it stands, without padding.
    EXPECT_EQ(MonitorUserInputName(4), "UserInput4");
    EXPECT_EQ(MonitorUserOutputName(5), "UserOutput5");
    EXPECT_EQ(MonitorAnalogInputName(16), "AnalogInput16");
}

} // namespace
