// The program settings editor's rules without widgets: entry, display, enabling and
// the field registry.

#include "osMessagesManager.h"
#include "osProgramSettings.h"
#include "osProgramSettingsPages.h"
#include "osProgramSettingsRules.h"
#include "osProgramSettingsTable.h"
#include "osTranslate.h"

#include "ZcDialogSeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

const QString kOutOfBounds = QStringLiteral("Entered value out of bounds");
const QString kInvalid = QStringLiteral("Invalid data format");

// Reads a double setting through the descriptor's pointer to member. The field name must be
// registered, or the lookup returns no descriptor and the dereference fails.
double DoubleOf(const TProgramSettings& s, const char* field) {
    return s.*(FindProgramSettingDescriptor(QLatin1String(field))->Field.Double);
}

// One typed entry and its expected outcome. Field is null for settings that are not doubles; those
// are compared through GetDescriptorInteger. Stored values are in the file's units: JogInch types
// 0.2 in and stores 0.2 × 25.4 = 5.08 mm. RestartSpeedMetric types 600 mm/min and stores 600 / 60
// = 10 mm/s. RestartSpeedInch types 10 in/min and stores 10 × 25.4 / 60 = 254/60.
struct TEntryCase {
    const char* Name;
    TUnitsMode Mode;
    const char* Control;
    const char* Text;
    const char* Field;
    double Stored;           // when Refusal is null
    const char* Refusal;     // dialog title, null when stored
    const char* RangeDetail; // the range the dialog names, null: not checked
};

class EntryTest : public ::testing::TestWithParam<TEntryCase> {};

// Each case arms the dialog seam only when a refusal is expected, so any unexpected dialog shows
// up in Asked(). A refusal must raise exactly one dialog and leave the field as it was; a store
// must raise none.
TEST_P(EntryTest, StoresOrRefusesWithItsDialog) {
    const TEntryCase& c = GetParam();
    TProgramSettings s;
    s.UnitsMode = c.Mode;
    zctest::TDialogSeam seam;
    if (c.Refusal)
        seam.Expect(0, QString::fromUtf8(c.Refusal));
    // The "before" snapshot of a double is only taken when the case names its field. The integer
    // snapshot is always taken through the control's descriptor.
    const double before = c.Field ? DoubleOf(s, c.Field) : 0;
    const int32_t integerBefore =
        GetDescriptorInteger(*FindProgramSettingByControl(QLatin1String(c.Control)), s);
    const TProgramSettingCommit r =
        CommitProgramSetting(QLatin1String(c.Control), QString::fromUtf8(c.Text), QString(), s);
    const TProgramSettingDescriptor& d = *FindProgramSettingByControl(QLatin1String(c.Control));
    if (c.Refusal) {
        EXPECT_EQ(r, psc_Refused);
        ASSERT_EQ(seam.Asked().size(), 1u);
        if (c.RangeDetail) {
            EXPECT_EQ(seam.Asked().front().Details, QString::fromUtf8(c.RangeDetail));
        }
        // The descriptor's Kind decides which snapshot the refused value is compared against.
        if (d.Kind == pskDouble) {
            EXPECT_EQ(DoubleOf(s, d.FieldName), before);
        } else {
            EXPECT_EQ(GetDescriptorInteger(d, s), integerBefore);
        }
        return;
    }
    EXPECT_EQ(r, psc_Stored);
    EXPECT_TRUE(seam.Asked().empty());
    if (d.Kind == pskDouble) {
        // A tolerance is needed because conversions such as 254/60 or 1/3 are not exact in binary.
        // Integer settings compare exactly: 2147483647 is the largest int32 and is stored, while
        // one more is refused.
        EXPECT_NEAR(DoubleOf(s, d.FieldName), c.Stored, 1e-9);
    } else {
        EXPECT_EQ(GetDescriptorInteger(d, s), int32_t(c.Stored));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, EntryTest, ::testing::Values(
    TEntryCase{"JogZero", unmdMM, "JogPulseDistanceEdit", "0", "JogPulseDistance", 0, nullptr, nullptr},
    TEntryCase{"JogBelow", unmdMM, "JogPulseDistanceEdit", "-0.002", "JogPulseDistance", 0, "Entered value out of bounds", "Valid data range is from -0.001 to 10."},
    TEntryCase{"JogInch", unmdINCH, "JogPulseDistanceEdit", "0.2", "JogPulseDistance", 5.08, nullptr, nullptr},
    TEntryCase{"JogInchTooFar", unmdINCH, "JogPulseDistanceEdit", "1", "JogPulseDistance", 0, "Entered value out of bounds", "Valid data range is from 0 to 0.3937."},
    TEntryCase{"LengthNan", unmdMM, "RestartMaxDistanceEdit", "nan", "RestartMaxDistance", 0, "Invalid data format", nullptr},
    TEntryCase{"ArcNan", unmdMM, "ArcRadiusToleranceEdit", "NAN", "ArcRadiusTolerance", 0, "Invalid data format", nullptr},
    TEntryCase{"RestartSpeedMetric", unmdMM, "RestartFirstMovementSpeedEdit", "600", "RestartFirstMovementSpeed", 10, nullptr, nullptr},
    TEntryCase{"RestartSpeedInch", unmdINCH, "RestartFirstMovementSpeedEdit", "10", "RestartFirstMovementSpeed", 254.0 / 60, nullptr, nullptr},
    TEntryCase{"RestartSpeedZero", unmdMM, "RestartFirstMovementSpeedEdit", "0", "RestartFirstMovementSpeed", 0, "Entered value out of bounds", "Valid data range is from 1 to 999999."},
    TEntryCase{"GougingExpression", unmdMM, "CutterCompensationGougingThresholdEdit", "10+1", nullptr, 0, "Entered value out of bounds", nullptr},
    TEntryCase{"GougingTop", unmdMM, "CutterCompensationGougingThresholdEdit", "10", nullptr, 10, nullptr, nullptr},
    TEntryCase{"LoopLargest", unmdMM, "InfiniteLoopThresholdEdit", "2147483647", nullptr, 2147483647.0, nullptr, nullptr},
    TEntryCase{"LoopBeyond", unmdMM, "InfiniteLoopThresholdEdit", "2147483648", nullptr, 0, "Entered value out of bounds", nullptr},
    TEntryCase{"LoopWords", unmdMM, "InfiniteLoopThresholdEdit", "many", nullptr, 0, "Invalid data format", nullptr},
    TEntryCase{"AngleMetric", unmdMM, "MAPDAxisAEdit", "2*45", "MAPDAxisA", 90, nullptr, nullptr},
    TEntryCase{"AngleInch", unmdINCH, "MAPDAxisAEdit", "2*45", "MAPDAxisA", 90, nullptr, nullptr},
    TEntryCase{"MapdInch", unmdINCH, "MAPDAxisXEdit", "-1", "MAPDAxisX", -25.4, nullptr, nullptr},
    TEntryCase{"DROFactorZero", unmdMM, "ProgrammedFeedFactorEdit", "0", "ProgrammedFeedFactor", 0, nullptr, nullptr},
    TEntryCase{"DROFactorThird", unmdINCH, "TargetSpeedFactorEdit", "1/3", "TargetSpeedFactor", 1.0 / 3, nullptr, nullptr},
    TEntryCase{"DROOffsetNan", unmdMM, "SpindleLoadOffsetEdit", "nan", "SpindleLoadOffset", 0, "Invalid data format", nullptr},
    TEntryCase{"DROOffsetBeyond", unmdMM, "SpindleLoadOffsetEdit", "100000", "SpindleLoadOffset", 0, "Entered value out of bounds", nullptr},
    TEntryCase{"DRODecimalsTop", unmdMM, "ActualSpeedDecimalsEdit", "4", nullptr, 4, nullptr, nullptr},
    TEntryCase{"DRODecimalsFive", unmdMM, "ActualSpeedDecimalsEdit", "5", nullptr, 0, "Entered value out of bounds", "Valid data range is from 0 to 4."},
    TEntryCase{"APIPortTop", unmdMM, "APIServerListenPortEdit", "65535", nullptr, 65535, nullptr, nullptr},
    TEntryCase{"APIPortZero", unmdMM, "APIServerListenPortEdit", "0", nullptr, 0, nullptr, nullptr},
    TEntryCase{"APIPortBeyond", unmdMM, "APIServerListenPortEdit", "65536", nullptr, 0, "Entered value out of bounds", "Valid data range is from 0 to 65535."}),
    [](const ::testing::TestParamInfo<TEntryCase>& info) { return std::string(info.param.Name); });
// clang-format on

TEST(ProgramSettingsEntry, ATextIsStoredTrimmed) {
    // Folder texts lose blanks at both ends before they are stored.
    TProgramSettings s;
    EXPECT_EQ(CommitProgramSetting("DefaultGCodeFilesFolderEdit", "  /srv/ngc  ", "", s), psc_Stored);
    EXPECT_EQ(s.DefaultGCodeFilesFolder, "/srv/ngc");
}

// Leaving a field untouched must not round the value that the field shows.
TEST(ProgramSettingsEntry, UnchangedShownTextKeepsExactValues) {
    // ProgramSettingsDisplay rounds 0.1 mm to "0.0039" in. Committing that text would store 0.0039
    // × 25.4 = 0.09906 mm and lose the exact 0.1. Because the typed text, trimmed, equals the
    // shown text, the commit reports psc_Unchanged and stores nothing.
    TProgramSettings s;
    s.UnitsMode = unmdINCH;
    s.JogPulseDistance = 0.1;
    s.RestartMaxDistance = 1.23456;
    const TProgramSettingsDisplay shown = ProgramSettingsDisplay(s, TMessagesManager());
    EXPECT_EQ(shown["JogPulseDistanceEdit"].Text, "0.0039");
    for (const char* control : {"JogPulseDistanceEdit", "RestartMaxDistanceEdit"}) {
        const QString text = shown[control].Text;
        // The leading blank checks that the comparison with the shown text is made after trimming.
        EXPECT_EQ(CommitProgramSetting(control, QStringLiteral(" ") + text, text, s), psc_Unchanged)
            << control;
    }
    EXPECT_EQ(s.JogPulseDistance, 0.1);
    EXPECT_EQ(s.RestartMaxDistance, 1.23456);
}

// Display uses mm by default and shows speeds per minute from a value stored per second: 100 × 60
// = 6000. Doubles show at least one decimal ("10.0"), while integers show none. In inch mode, 10
// mm shows as 10 / 25.4 = 0.3937, and angles stay in degrees.
TEST(ProgramSettingsDisplay, NumbersInTheEditedUnits) {
    TProgramSettings s;
    s.RestartFirstMovementSpeed = 100;
    s.JogPulseDistance = 10;
    s.MAPDAxisA = 12;
    s.InfiniteLoopThreshold = 5000;
    TProgramSettingsDisplay d = ProgramSettingsDisplay(s, TMessagesManager());
    EXPECT_EQ(d["RestartFirstMovementSpeedEdit"].Text, "6000");
    EXPECT_EQ(d["RestartFirstMovementSpeedEdit"].UnitLabel, "mm/min");
    EXPECT_EQ(d["JogPulseDistanceEdit"].Text, "10.0");
    EXPECT_EQ(d["JogPulseDistanceEdit"].UnitLabel, "mm");
    EXPECT_EQ(d["MAPDAxisAEdit"].Text, "12.0");
    EXPECT_EQ(d["MAPDAxisAEdit"].UnitLabel, "°");
    EXPECT_EQ(d["InfiniteLoopThresholdEdit"].Text, "5000");
    s.UnitsMode = unmdINCH;
    d = ProgramSettingsDisplay(s, TMessagesManager());
    EXPECT_EQ(d["JogPulseDistanceEdit"].Text, "0.3937");
    EXPECT_EQ(d["JogPulseDistanceEdit"].UnitLabel, "in");
    EXPECT_EQ(d["RestartFirstMovementSpeedEdit"].UnitLabel, "in/min");
    EXPECT_EQ(d["MAPDAxisAEdit"].Text, "12.0");
}

// ItemIndex indexes the control's Items list, not the stored number; here, stored value 2 lands on
// the item captioned "Handled by the PLC".
TEST(ProgramSettingsDisplay, ListsMapItemsToStoredValues) {
    TProgramSettings s;
    s.RestartDefaultMovementMode = 2;
    const TProgramSettingsDisplay d = ProgramSettingsDisplay(s, TMessagesManager());
    const TProgramSettingsControlInfo& restart =
        *FindProgramSettingsControl("RestartDefaultMovementModeEdit");
    ASSERT_GE(d["RestartDefaultMovementModeEdit"].ItemIndex, 0);
    EXPECT_STREQ(restart.Items[size_t(d["RestartDefaultMovementModeEdit"].ItemIndex)].Text,
                 "Handled by the PLC");

    // The same caption stores opposite numbers in the two motion lists.
    for (auto [control, expected] :
         {std::pair{"ModalMacroMotionTypeEdit", 0}, {"RestartDefaultMovementModeEdit", 1}}) {
        const TProgramSettingsControlInfo& info = *FindProgramSettingsControl(control);
        int index = -1;
        for (size_t i = 0; i < info.Items.size(); ++i)
            if (QLatin1String(info.Items[i].Text) == QLatin1String("In Fast - G0"))
                index = int(i);
        ASSERT_GE(index, 0);
        // Both fields start at 7, a value neither list maps to, so psc_Stored and the expected
        // value prove the item was written.
        s.ModalMacroMotionType = s.RestartDefaultMovementMode = 7;
        EXPECT_EQ(CommitProgramSettingItem(control, index, s), psc_Stored);
        EXPECT_EQ(GetDescriptorInteger(*FindProgramSettingByControl(control), s), expected) << control;
    }
}

// A stored number that matches no item shows as index -1. Committing -1 back is psc_Unchanged, so
// the unknown value 9 survives an untouched page.
TEST(ProgramSettingsDisplay, AStoredValueWithoutItemShowsNoneAndStays) {
    TProgramSettings s;
    SetDescriptorInteger(*FindProgramSettingDescriptor("CheckChangedFileAction"), s, 9);
    const TProgramSettingsDisplay d = ProgramSettingsDisplay(s, TMessagesManager());
    EXPECT_EQ(d["CheckChangedFileActionEdit"].ItemIndex, -1);
    EXPECT_EQ(CommitProgramSettingItem("CheckChangedFileActionEdit", -1, s), psc_Unchanged);
    EXPECT_EQ(int(s.CheckChangedFileAction), 9);
}

struct TEnableCase {
    const char* Control;
    // Sets the rule's switching setting so that "on" should enable the control and "off" should
    // grey it.
    std::function<void(TProgramSettings&, bool)> Set; // puts the setting on or off
};

// For each rule, Enabled and WindowColor both follow the switch in each of the two states.
TEST(ProgramSettingsDisplay, EnableRulesGreyTheirControls) {
    // clang-format off
    const TEnableCase cases[] = {
        {"DefaultGCodeFilesFolderEdit", [](TProgramSettings& s, bool on) { s.EnableDefaultGCodeFilesFolder = on; }},
        {"CheckChangedFileActionEdit", [](TProgramSettings& s, bool on) { s.EnableCheckChangedFile = on; }},
        {"CutterCompensationGougingThresholdEdit", [](TProgramSettings& s, bool on) { s.CutterCompensationOption = on ? ccopNormal : ccopEasyLeadIn; }},
        {"UserMacroPathEdit", [](TProgramSettings& s, bool on) { s.UserMacroPathMode = on ? umpm_UserDefined : umpm_PartProgram; }},
    };
    // clang-format on
    for (const TEnableCase& c : cases) {
        for (bool on : {false, true}) {
            TProgramSettings s;
            c.Set(s, on);
            const TProgramSettingControlState state =
                ProgramSettingsDisplay(s, TMessagesManager())[c.Control];
            EXPECT_EQ(state.Enabled, on) << c.Control;
            EXPECT_EQ(state.WindowColor, on) << c.Control;
        }
    }
    // Other states beyond the on/off pair also grey their controls: the NIST compensation option
    // and the disabled macro path mode.
    TProgramSettings s;
    s.CutterCompensationOption = ccopNIST;
    EXPECT_FALSE(
        ProgramSettingsDisplay(s, TMessagesManager())["CutterCompensationGougingThresholdEdit"].Enabled);
    s.UserMacroPathMode = umpm_Disabled;
    EXPECT_FALSE(ProgramSettingsDisplay(s, TMessagesManager())["UserMacroPathEdit"].Enabled);
}

// Each control name appears once. A control with a custom text maps to no descriptor, and its
// custom-text name is unique. Every other control maps to a descriptor whose control name leads
// back to it, and is a list entry exactly when it has items. Finally, every editable descriptor
// must have a control.
TEST(ProgramSettingsRegistry, OneDescriptorPerControlAndBack) {
    std::set<QString> controls;
    std::set<QString> customTexts;
    for (const TProgramSettingsControlInfo& info : ProgramSettingsControls()) {
        const QString control = QLatin1String(info.Control);
        EXPECT_TRUE(controls.insert(control).second) << control.toStdString();
        const TProgramSettingDescriptor* d = FindProgramSettingByControl(control);
        if (info.CustomText) {
            // A custom text, never also a setting, each name once.
            EXPECT_EQ(d, nullptr) << control.toStdString();
            EXPECT_TRUE(customTexts.insert(QLatin1String(info.CustomText)).second) << info.CustomText;
            continue;
        }
        ASSERT_NE(d, nullptr) << control.toStdString();
        EXPECT_EQ(ProgramSettingControlName(*d), control);
        EXPECT_EQ(d->Editing.Entry == pse_List, !info.Items.empty()) << control.toStdString();
    }
    for (const TProgramSettingDescriptor& d : ProgramSettingDescriptors())
        if (d.Editing.Entry != pse_None) {
            EXPECT_TRUE(controls.count(ProgramSettingControlName(d))) << d.FieldName;
        }
}

// The keys and defaults of the three pages as the settings file documents them.
TEST(ProgramSettingsRegistry, KeysAndDefaultsOfThePages) {
    // Default is a double so that one column holds enum values, flags and numbers; it is compared
    // against DefaultDouble or DefaultInteger according to the descriptor's Kind. Keys are
    // compared letter for letter as the settings file spells them.
    struct TKeyCase {
        const char* Field;
        const char* Key;
        double Default;
    };
    // clang-format off
    const TKeyCase cases[] = {
        {"UnitsMode", "units_mode", unmdMM},
        {"AutoUpdateCheck", "auto_update_check", 0},
        {"EnableAutoConnection", "enable_auto_connection", 0},
        {"EnableOverwriteCNCBoardSettingsAtConnection", "enable_overwrite_cnc_board_settings_at_connnection", 0},
        {"EnableDefaultGCodeFilesFolder", "enable_default_gcode_files_folder", 0},
        {"EnableCheckChangedFile", "enable_check_changed_file", 0},
        {"CheckChangedFileAction", "check_changed_file_action", ccfaAskWhenReady},
        {"PageAtControlSoftwareOpening", "page_at_control_software_opening", pcso_Home},
        {"StartButtonVisible", "start_button_visible", 1},
        {"StopButtonVisible", "stop_button_visible", 1},
        {"PauseButtonVisible", "pause_button_visible", 0},
        {"ContinueButtonVisible", "continue_button_visible", 1},
        {"ResumeButtonVisible", "resume_button_visible", 1},
        {"EnableJogWithKeyboard", "enable_jog_with_keyboard", 0},
        {"JogSpaceStopMode", "jog_space_stop_mode", 0},
        {"AutoDisableJogSpaceMode", "auto_disable_jog_space_mode", 0},
        {"JogPulseDistance", "jog_pulse_distance", 0.1},
        {"EnableDynamicOffsetX", "enable_dynamic_offset_x", 1},
        {"DynamicOffsetsStep", "dynamic_offsets_step", 0.01},
        {"CutterCompensationOption", "cutter_compensation_option", ccopNormal},
        {"CutterCompensationGougingThreshold", "cutter_compensation_gouging_threshold", 0},
        {"ArcRadiusTolerance", "arc_radius_tollerance", 0.005},
        {"InfiniteLoopThreshold", "infinite_loop_threshold", 0},
        {"ModalMacroMotionType", "modal_macro_motion_type", 0},
        {"BlockDelete", "block_delete", 0},
        {"G43Persistent", "g43_persistent", 1},
        {"G52Independent", "g52_independent", 1},
        {"G92Persistent", "g92_persistent", 0},
        {"OriginOffsetPersistent", "origin_offset_persistent", 1},
        {"EnableUserMCodesArguments", "enable_user_m_codes_arguments", 1},
        {"EnableSimulatorDataCreation", "enable_simulator_data_creation", 1},
        {"UserMacroPathMode", "user_macro_path_mode", umpm_Disabled},
        {"MAPDAxisC", "mapd_axis_c", 0},
        {"RestartDefaultMovementMode", "restart_default_movement_mode", 0},
        // mm/s in the file; the editor reads it as 6000 mm/min.
        {"RestartFirstMovementSpeed", "restart_first_movement_speed", 100},
        {"RestartMaxDistance", "restart_max_distance", 1},
        {"RestartForceToolMeasurement", "restart_force_tool_measurement", 0},
        {"APIServerEnabled", "api_server_enabled", 0},
        {"APIServerListenPort", "api_server_listen_port", 8000},
        {"APIServerCmdCommandsGroupEnabled", "api_server_cmd_commands_group_enabled", 0},
        {"APIServerSetCommandsGroupEnabled", "api_server_set_commands_group_enabled", 0},
        {"APIServerTLSEnabled", "api_server_tls_enabled", 0},
        {"ProgrammedFeedVisible", "programmed_feed_visible", 1},
        {"TargetFeedVisible", "target_feed_visible", 0},
        {"ProgrammedFeedFactor", "programmed_feed_factor", 1},
        {"ProgrammedFeedOffset", "programmed_feed_offeset", 0},
        {"SpindleTorqueDecimals", "spindle_torque_decimals", 0},
        {"HomingButtonType", "homing_button_type", hbmtFull},
        {"Aux4Visible", "aux_4_visible", 1},
        {"Aux5Visible", "aux_5_visible", 0},
        {"Macro1Visible", "macro_1_visible", 1},
        {"Macro2Visible", "macro_2_visible", 0},
        {"AskBeforeExecuteMacro", "ask_before_execute_macro", 1},
        {"ExternalProgram8Parameters", "external_program_8_parameters", 0},
        {"TorchVisible", "torch_visible", 0},
        {"OpenFileVisible", "open_file_visible", 0},
        {"ShowJogControlsVisible", "show_jog_controls_visible", 1},
        {"XForwardOverrideVisible", "x_forward_override_visible", 0},
        {"PlasmaVoltageOverrideVisible", "plasma_voltage_override_visible", 0},
    };
    // clang-format on
    for (const TKeyCase& c : cases) {
        const TProgramSettingDescriptor* d = FindProgramSettingDescriptor(QLatin1String(c.Field));
        ASSERT_NE(d, nullptr) << c.Field;
        EXPECT_STREQ(d->Key, c.Key);
        EXPECT_NE(d->Editing.Entry, pse_None) << c.Field;
        // Integer defaults widen to double exactly here, so EXPECT_EQ needs no tolerance.
        const double value = d->Kind == pskDouble ? d->DefaultDouble : double(d->DefaultInteger);
        EXPECT_EQ(value, c.Default) << c.Field;
    }
}

// "1/3" differs from the shown "1.0", so it is parsed and stored, then shown with twelve decimals.
// Untouched defaults show as "0.0" for the offset and "0" for the decimals. The factor has no unit
// label in either units mode.
TEST(ProgramSettingsDRO, AThirdReadsTwelveDecimalsAndDefaultsTrim) {
    TProgramSettings s;
    EXPECT_EQ(CommitProgramSetting("ProgrammedFeedFactorEdit", "1/3", "1.0", s), psc_Stored);
    const TProgramSettingsDisplay d = ProgramSettingsDisplay(s, TMessagesManager());
    EXPECT_EQ(d["ProgrammedFeedFactorEdit"].Text, "0.333333333333");
    EXPECT_EQ(d["ProgrammedFeedOffsetEdit"].Text, "0.0");
    EXPECT_EQ(d["ProgrammedFeedDecimalsEdit"].Text, "0");
    EXPECT_TRUE(d["ProgrammedFeedFactorEdit"].UnitLabel.isEmpty());
}

// For every DRO value, the Visible check is always enabled. Customized is enabled only while
// Visible is on. The formula fields are enabled only when both are on.
TEST(ProgramSettingsDRO, VisibleAndCustomizedRuleTheGroup) {
    struct TCase {
        bool Visible, Customized;
        bool CustomizedEnabled, FormulaEnabled;
    };
    const TCase cases[] = {
        {false, false, false, false},
        {false, true, false, false},
        {true, false, true, false},
        {true, true, true, true},
    };
    for (const TDROValueInfo& v : DROValues())
        for (const TCase& c : cases) {
            TProgramSettings s;
            const QString value = QLatin1String(v.Value);
            // Both commits must report psc_Stored whatever the value's default is; any other
            // result stops the case.
            ASSERT_EQ(CommitProgramSettingCheck(value + "VisibleEdit", c.Visible, s), psc_Stored);
            ASSERT_EQ(CommitProgramSettingCheck(value + "CustomizedEdit", c.Customized, s), psc_Stored);
            const TProgramSettingsDisplay d = ProgramSettingsDisplay(s, TMessagesManager());
            const std::string where =
                value.toStdString() + (c.Visible ? " visible" : "") + (c.Customized ? " customized" : "");
            EXPECT_TRUE(d[value + "VisibleEdit"].Enabled) << where;
            EXPECT_EQ(d[value + "CustomizedEdit"].Enabled, c.CustomizedEnabled) << where;
            // Greyed, "Customized" keeps its state.
            EXPECT_EQ(d[value + "CustomizedEdit"].Checked, c.Customized) << where;
            for (const char* suffix :
                 {"FactorEdit", "OffsetEdit", "DecimalsEdit", "CustomDescriptionEdit", "CustomUnitsEdit"})
                EXPECT_EQ(d[value + suffix].Enabled, c.FormulaEnabled) << where << " " << suffix;
        }
}

// Custom texts are kept per language in the messages manager under DRO_<value>_Description or
// _Units, trimmed. A text equal to the previous one after trimming is psc_Unchanged. After
// switching to "en", the Italian description no longer shows, and a unit stored in "en" leaves
// "it" empty.
TEST(ProgramSettingsDRO, TextsAreTheLanguageInUse) {
    TProgramSettings s;
    TMessagesManager messages;
    const QString before = GetTranslationLanguage();
    SetTranslationLanguage(QStringLiteral("it"));
    EXPECT_EQ(
        CommitProgramSettingCustomText("ProgrammedFeedCustomDescriptionEdit", "  Avanzamento ", "", messages),
        psc_Stored);
    EXPECT_EQ(messages.GetValue("it", "DRO_ProgrammedFeed_Description"), "Avanzamento");
    EXPECT_EQ(ProgramSettingsDisplay(s, messages)["ProgrammedFeedCustomDescriptionEdit"].Text, "Avanzamento");
    EXPECT_EQ(CommitProgramSettingCustomText("ProgrammedFeedCustomDescriptionEdit", "Avanzamento ",
                                             "Avanzamento", messages),
              psc_Unchanged);
    SetTranslationLanguage(QStringLiteral("en"));
    EXPECT_TRUE(ProgramSettingsDisplay(s, messages)["ProgrammedFeedCustomDescriptionEdit"].Text.isEmpty());
    EXPECT_EQ(CommitProgramSettingCustomText("SpindleTorqueCustomUnitsEdit", "Nm", "", messages), psc_Stored);
    EXPECT_EQ(messages.GetValue("en", "DRO_SpindleTorque_Units"), "Nm");
    EXPECT_TRUE(messages.GetValue("it", "DRO_SpindleTorque_Units").isEmpty());
    // Restores the language read at the start, so later tests see it unchanged.
    SetTranslationLanguage(before);
}

// Aux5Enabled and HomingButtonType start away from their defaults, so that greying a dependent can
// be seen not to reset it. Turning the partner off greys the dependent and clears its window
// color; turning it back on enables it.
TEST(ProgramSettingsToolbars, VisiblePartnersEnableAndKeep) {
    struct TCase {
        const char* Visible;   // the partner check
        const char* Dependent; // enabled only while it is on
    };
    const TCase cases[] = {
        {"Aux5VisibleEdit", "Aux5EnabledEdit"},
        {"SpindleCWVisibleEdit", "SpindleCWEnabledEdit"},
        {"SafeMachineVisibleEdit", "SafeMachineEnabledEdit"},
        {"HomingButtonVisibleEdit", "HomingButtonTypeEdit"},
        {"Macro3VisibleEdit", "Macro3FileNameEdit"},
        {"Macro8VisibleEdit", "Macro8HintEdit"},
        {"ExternalProgram1VisibleEdit", "ExternalProgram1FileNameEdit"},
        {"ExternalProgram6VisibleEdit", "ExternalProgram6ParametersEdit"},
        {"ExternalProgram8VisibleEdit", "ExternalProgram8HintEdit"},
    };
    for (const TCase& c : cases) {
        TProgramSettings s;
        s.Aux5Enabled = true;
        s.HomingButtonType = hbmtSingle;
        ASSERT_EQ(CommitProgramSettingCheck(c.Visible, false, s), psc_Stored) << c.Visible;
        TProgramSettingsDisplay d = ProgramSettingsDisplay(s, TMessagesManager());
        EXPECT_FALSE(d[c.Dependent].Enabled) << c.Dependent;
        EXPECT_FALSE(d[c.Dependent].WindowColor) << c.Dependent;
        ASSERT_EQ(CommitProgramSettingCheck(c.Visible, true, s), psc_Stored);
        d = ProgramSettingsDisplay(s, TMessagesManager());
        EXPECT_TRUE(d[c.Dependent].Enabled) << c.Dependent;
    }
    // Greyed, the dependents keep what they hold.
    TProgramSettings s;
    s.Aux5Visible = false;
    s.Aux5Enabled = true;
    s.HomingButtonVisible = false;
    s.HomingButtonType = hbmtSingle;
    s.Macro2Visible = false;
    s.Macro2FileName = QStringLiteral("probe.ngc");
    const TProgramSettingsDisplay d = ProgramSettingsDisplay(s, TMessagesManager());
    EXPECT_TRUE(d["Aux5EnabledEdit"].Checked);
    // hbmtSingle is item 0 of the homing list, and item 1 stores hbmtFull.
    EXPECT_EQ(d["HomingButtonTypeEdit"].ItemIndex, 0);
    EXPECT_EQ(d["Macro2FileNameEdit"].Text, "probe.ngc");
    // Checks without a partner stay enabled; so does the API server's own switch.
    EXPECT_TRUE(d["OpenFileVisibleEdit"].Enabled);
    EXPECT_TRUE(d["AskBeforeExecuteMacroEdit"].Enabled);
    EXPECT_TRUE(d["PlasmaVoltageOverrideVisibleEdit"].Enabled);
    EXPECT_TRUE(d["APIServerEnabledEdit"].Enabled);
    // Texts are stored trimmed.
    EXPECT_EQ(CommitProgramSetting("ExternalProgram4ParametersEdit", "  -x 1 ", "", s), psc_Stored);
    EXPECT_EQ(s.ExternalProgram4Parameters, "-x 1");
    EXPECT_EQ(CommitProgramSettingItem("HomingButtonTypeEdit", 1, s), psc_Stored);
    EXPECT_EQ(s.HomingButtonType, hbmtFull);
}

// Alarm texts keep their blanks and are cut to 255 UTF-16 units. A surrogate pair is never split.
// With 254 'b's, the pair would take units 255 and 256, so it is dropped whole. With 253 'b's, it
// ends exactly at 255 and is kept.
TEST(ProgramSettingsCustomAlarms, TextsAsTypedCutToTheLimit) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x94\xA5"); // one character, two UTF-16 units
    struct TCase {
        const char* Name;
        QString Typed;
        QString Stored;
    };
    const TCase cases[] = {
        {"Long", QString(300, QLatin1Char('a')), QString(255, QLatin1Char('a'))},
        {"LeadingBlanks", QStringLiteral("  Door open "), QStringLiteral("  Door open ")},
        {"PairAcrossTheLimit", QString(254, QLatin1Char('b')) + pair + QStringLiteral("c"),
         QString(254, QLatin1Char('b'))},
        {"PairBeforeTheLimit", QString(253, QLatin1Char('b')) + pair + QStringLiteral("c"),
         QString(253, QLatin1Char('b')) + pair},
    };
    const QString before = GetTranslationLanguage();
    SetTranslationLanguage(QStringLiteral("en"));
    for (const TCase& c : cases) {
        // A fresh messages manager per case, so no text is left over from the case before.
        TMessagesManager messages;
        EXPECT_EQ(CommitProgramSettingCustomText("CustomAlr01FromInputMessageEdit", c.Typed, "", messages),
                  psc_Stored)
            << c.Name;
        EXPECT_EQ(messages.GetValue("en", "CustomInputAlarm01"), c.Stored) << c.Name;
        EXPECT_EQ(
            ProgramSettingsDisplay(TProgramSettings(), messages)["CustomAlr01FromInputMessageEdit"].Text,
            c.Stored)
            << c.Name;
    }
    // The 32 names, each on its own edit.
    std::set<QString> names;
    // Counts the distinct custom-text names on the custom alarms panel; there must be 32,
    // including the Modbus warning whose edit is looked up below.
    for (const TProgramSettingsControlInfo& info : ProgramSettingsControls())
        if (info.Panel == pspCustomAlarms && info.CustomText)
            names.insert(QLatin1String(info.CustomText));
    EXPECT_EQ(names.size(), 32u);
    EXPECT_TRUE(names.count("CustomModbusWarning08"));
    EXPECT_NE(FindProgramSettingsControl("CustomWrn08FromModbusMessageEdit"), nullptr);
    EXPECT_STREQ(FindProgramSettingsControl("CustomWrn08FromModbusMessageEdit")->CustomText,
                 "CustomModbusWarning08");
    SetTranslationLanguage(before);
}

// The file's writer keeps the API server in its own element, whatever the page says.
TEST(ProgramSettingsRegistry, TheAPIServerAndTheAddressHaveTheirElements) {
    // Each API server field belongs to the "api_server" section, while the address setting belongs
    // to "connection" under key "ip" and is edited as an address.
    for (const char* field : {"APIServerEnabled", "APIServerListenPort", "APIServerCmdCommandsGroupEnabled",
                              "APIServerSetCommandsGroupEnabled", "APIServerTLSEnabled"}) {
        const TProgramSettingDescriptor* d = FindProgramSettingDescriptor(QLatin1String(field));
        ASSERT_NE(d, nullptr) << field;
        EXPECT_STREQ(ProgramSettingsSectionInfo(d->Section).Name, "api_server") << field;
    }
    const TProgramSettingDescriptor* ip = FindProgramSettingDescriptor(QStringLiteral("ResourceIP"));
    ASSERT_NE(ip, nullptr);
    EXPECT_STREQ(ProgramSettingsSectionInfo(ip->Section).Name, "connection");
    EXPECT_STREQ(ip->Key, "ip");
    EXPECT_STREQ(ip->DefaultString, "192.168.0.253");
    EXPECT_EQ(ip->Editing.Entry, pse_Address);
}

// A control name no descriptor knows is ignored with psc_Unchanged, for both checks and texts,
// rather than raising an error.
TEST(ProgramSettingsEntry, ChecksAndUnknownControls) {
    TProgramSettings s;
    EXPECT_EQ(CommitProgramSettingCheck("BlockDeleteEdit", true, s), psc_Stored);
    EXPECT_TRUE(s.BlockDelete);
    EXPECT_EQ(CommitProgramSettingCheck("NoSuchEdit", true, s), psc_Unchanged);
    EXPECT_EQ(CommitProgramSetting("NoSuchEdit", "1", "", s), psc_Unchanged);
}

} // namespace
