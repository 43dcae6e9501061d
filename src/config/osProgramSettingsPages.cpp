/*
 * Holds the program settings editor's page table: the tree of pages, and one row per control
 * giving its page, tab, group, caption, unit, list items and custom text. The row list is built
 * once, during static initialization, by AllControls from the fixed tables and numbered loops. The
 * lookup functions then search it by control name. Label names are derived from the control name
 * with a trailing "Edit" dropped. The editor colour items and the preview sample used by the GCode
 * View page are kept here as well.
 */
#include "osProgramSettingsPages.h"

#include <list>
#include <string>

// The vector's order is the order of the tree's nodes. The function-local static is built on the
// first call and lives until program end, so the returned reference stays valid.
const std::vector<TProgramSettingsPageInfo>& ProgramSettingsPageTree() {
    // Panels 11 (camera) and 13 (custom values) have no node.
    static const std::vector<TProgramSettingsPageInfo> tree = {
        {pspGeneral, "GeneralPanel", "General"},
        {pspControls, "ControlsPanel", "Controls"},
        {pspCompiler, "CompilerPanel", "Compiler"},
        {pspLanguage, "LanguagePanel", "Language"},
        {pspConnection, "ConnectionPanel", "Connection"},
        {pspServiceServers, "ServiceServersPanel", "Service Servers"},
        {pspDROView, "DROViewPanel", "DRO View"},
        {pspGCodeView, "GCodeViewPanel", "GCode View"},
        {pspTopToolbar, "TopToolbarPanel", "Top Toolbar"},
        {pspLeftToolbar, "LeftToolbarPanel", "Left Toolbar"},
        {pspOverridesView, "OverridesViewPanel", "Overrides View"},
        {pspAccessLevels, "AccessLevelsPanel", "Access Levels"},
        {pspCustomAlarms, "CustomAlarmsPanel", "Custom Alarms"},
        {pspCustomDescriptions, "CustomDescriptionsPanel", "Custom Descriptions"},
    };
    return tree;
}

namespace {

// Group and tab captions shared by many rows. The leading and trailing spaces are part of the
// caption text as written.
const char* const kButtonsGroup = "  CNC Board Control Buttons  ";
const char* const kJogGroup = "  Jog Controls Panel Settings  ";
const char* const kOffsetsGroup = "  Dynamic Offsets Panel Settings  ";
// kTabGeneral is used as the first tab name by several pages: Compiler, Top Toolbar, Overrides
// View and GCode View.
const char* const kTabGeneral = "General";
const char* const kTabMacro = "Macro";
const char* const kTabCoordinates = "Coordinates";
const char* const kTabRestart = "Start From This Line";
const char* const kTabAPIServer = "API Server";

// Fast comes first with value 0 and feed second with value 1. The restart movement list below puts
// G1 first, with its own values.
const std::vector<TProgramSettingsListItem> kFastFeed = {{"In Fast - G0", 0}, {"In Feed - G1", 1}};

// clang-format off
const std::vector<TProgramSettingsControlInfo> kFixedControls = {
    {"UnitsModeEdit", pspGeneral, nullptr, nullptr, "Units Mode", psu_None,
     {{"Metric (mm)", 0}, {"Imperial (in)", 1}}},
    {"AutoUpdateCheckEdit", pspGeneral, nullptr, nullptr, "Enable Automatic Update Check"},
    {"EnableAutoConnectionEdit", pspGeneral, nullptr, nullptr, "Enable Automatic Connection with the CNC Board"},
    {"EnableOverwriteCNCBoardSettingsAtConnectionEdit", pspGeneral, nullptr, nullptr,
     "Enable Overwrite of CNC Board Settings at Connection"},
    {"EnableDefaultGCodeFilesFolderEdit", pspGeneral, nullptr, nullptr,
     "Enable the Opening of the Default Folder on Request of the \"Open File...\" Dialog "},
    {"DefaultGCodeFilesFolderEdit", pspGeneral, nullptr, nullptr, "Default Folder", psu_None, {},
     "DefaultGCodeFilesFolderButton", "Select Default Folder"},
    {"EnableCheckChangedFileEdit", pspGeneral, nullptr, nullptr,
     "Enable Checking if the Loaded G-Code File Content is Modified by Another Program"},
    {"CheckChangedFileActionEdit", pspGeneral, nullptr, nullptr, "Action", psu_None,
     {{"Ask user what to do if system is ready", 0},
      {"Ask user what to do when the system will be ready", 1},
      {"Load automatically newer file content if system is ready", 2},
      {"Load automatically newer file content when the system will be ready", 3}}},
    {"PageAtControlSoftwareOpeningEdit", pspGeneral, nullptr, nullptr, "Page at Control Software Opening", psu_None,
     {{"The HOME page will be shown", 0},
      {"The project WORK page will be shown", 1},
      {"The project WORK 3D page will be shown", 2},
      {"The project WORK PLASMA page will be shown", 3},
      {"The project SIMULATOR page will be shown", 4},
      {"The project EDIT page will be shown", 5}}},

    {"StartButtonVisibleEdit",    pspControls, nullptr, kButtonsGroup, "Start Visible"},
    {"StopButtonVisibleEdit",     pspControls, nullptr, kButtonsGroup, "Stop Visible"},
    {"PauseButtonVisibleEdit",    pspControls, nullptr, kButtonsGroup, "Pause Visible"},
    {"ContinueButtonVisibleEdit", pspControls, nullptr, kButtonsGroup, "Continue Visible"},
    {"ResumeButtonVisibleEdit",   pspControls, nullptr, kButtonsGroup, "Resume Visible"},
    {"EnableJogWithKeyboardEdit", pspControls, nullptr, kJogGroup, "Enable Jog With Keyboard"},
    {"JogSpaceStopModeEdit",      pspControls, nullptr, kJogGroup, "Jog Space Stop Mode", psu_None,
     {{"Jog Spaced Motion does not Stop on Button Release", 0},
      {"Jog Spaced Motion Stops when the Button is Released", 1}}},
    {"AutoDisableJogSpaceModeEdit", pspControls, nullptr, kJogGroup, "Auto Disable Jog Space Mode"},
    {"JogPulseDistanceEdit",      pspControls, nullptr, kJogGroup, "Fixed Distance with CTRL + Fast Click", psu_Length},
    {"EnableDynamicOffsetXEdit",  pspControls, nullptr, kOffsetsGroup, "Enable Dynamic Offset X"},
    {"EnableDynamicOffsetYEdit",  pspControls, nullptr, kOffsetsGroup, "Enable Dynamic Offset Y"},
    {"EnableDynamicOffsetZEdit",  pspControls, nullptr, kOffsetsGroup, "Enable Dynamic Offset Z"},
    {"DynamicOffsetsStepEdit",    pspControls, nullptr, kOffsetsGroup, "Dynamic Offsets Step", psu_Length},

    {"CutterCompensationOptionEdit", pspCompiler, kTabGeneral, nullptr, "Cutter Compensation Option", psu_None,
     {{"NIST", 0}, {"Easy Lead-In", 1}, {"Normal", 2}}},
    {"CutterCompensationGougingThresholdEdit", pspCompiler, kTabGeneral, nullptr, "Gouging Threshold"},
    {"ArcRadiusToleranceEdit",       pspCompiler, kTabGeneral, nullptr, "Arc Radius Tolerance", psu_Length},
    {"InfiniteLoopThresholdEdit",    pspCompiler, kTabGeneral, nullptr, "Infinite Loop Threshold"},
    {"ModalMacroMotionTypeEdit",     pspCompiler, kTabGeneral, nullptr, "Modal Macro Motion Mode", psu_None, kFastFeed},
    {"BlockDeleteEdit",              pspCompiler, kTabGeneral, nullptr, "Block Delete"},
    {"G43PersistentEdit",            pspCompiler, kTabGeneral, nullptr, "G43 Persistent"},
    {"G52IndependentEdit",           pspCompiler, kTabGeneral, nullptr, "G52 Independent"},
    {"G92PersistentEdit",            pspCompiler, kTabGeneral, nullptr, "G92 Persistent"},
    {"OriginOffsetPersistentEdit",   pspCompiler, kTabGeneral, nullptr, "Origin Offset Persistent"},
    {"EnableUserMCodesArgumentsEdit", pspCompiler, kTabGeneral, nullptr, "Enable User M Codes Arguments"},
    {"EnableSimulatorDataCreationEdit", pspCompiler, kTabGeneral, nullptr, "Enable the Creation of Simulator Data"},
    {"UserMacroPathModeEdit",        pspCompiler, kTabMacro, nullptr, "User Macro Path Mode", psu_None,
     {{"Disabled", 0}, {"GCode File Path", 1}, {"User Defined Path", 2}}},
    {"UserMacroPathEdit",            pspCompiler, kTabMacro, nullptr, "User Macro Path", psu_None, {},
     "UserMacroPathButton", "Select User Macro Path"},
    {"MAPDAxisXEdit", pspCompiler, kTabCoordinates, nullptr, "X", psu_Length},
    {"MAPDAxisYEdit", pspCompiler, kTabCoordinates, nullptr, "Y", psu_Length},
    {"MAPDAxisZEdit", pspCompiler, kTabCoordinates, nullptr, "Z", psu_Length},
    {"MAPDAxisAEdit", pspCompiler, kTabCoordinates, nullptr, "A", psu_Degree},
    {"MAPDAxisBEdit", pspCompiler, kTabCoordinates, nullptr, "B", psu_Degree},
    {"MAPDAxisCEdit", pspCompiler, kTabCoordinates, nullptr, "C", psu_Degree},
    {"RestartDefaultMovementModeEdit", pspCompiler, kTabRestart, nullptr, "Default Movement Mode", psu_None,
     {{"In Feed - G1", 0}, {"In Fast - G0", 1}, {"Handled by the PLC", 2}}},
    {"RestartFirstMovementSpeedEdit", pspCompiler, kTabRestart, nullptr, "First Movement Speed", psu_Speed},
    {"RestartMaxDistanceEdit",        pspCompiler, kTabRestart, nullptr, "Max Distance", psu_Length},
    {"RestartForceToolMeasurementEdit", pspCompiler, kTabRestart, nullptr, "Force Tool Measurement"},

    {"ResourceIPEdit", pspConnection, nullptr, nullptr, "IP"},

    {"APIServerEnabledEdit",      pspServiceServers, kTabAPIServer, nullptr, "Enable API Server"},
    {"APIServerListenPortEdit",   pspServiceServers, kTabAPIServer, nullptr, "Listen Port"},
    {"APIServerCmdCommandsGroupEnabledEdit", pspServiceServers, kTabAPIServer, nullptr,
     "Enable \"Cmd\" Commands Group"},
    {"APIServerSetCommandsGroupEnabledEdit", pspServiceServers, kTabAPIServer, nullptr,
     "Enable \"Set\" Commands Group"},
    {"APIServerTLSEnabledEdit",   pspServiceServers, kTabAPIServer, nullptr, "Enable TLS (Transport Layer Security)"},

    {"HomingButtonVisibleEdit",   pspTopToolbar, kTabGeneral, nullptr, "Homing Visible"},
    {"HomingButtonTypeEdit",      pspTopToolbar, kTabGeneral, nullptr, "Homing Type", psu_None,
     {{"Homing of all Axes", 0}, {"Single or All Axis Homing", 1}}},
    {"SpindleCWVisibleEdit",      pspTopToolbar, kTabGeneral, nullptr, "Spindle CW Visible"},
    {"SpindleCWEnabledEdit",      pspTopToolbar, kTabGeneral, nullptr, "Spindle CW Enabled"},
    {"SpindleCCWVisibleEdit",     pspTopToolbar, kTabGeneral, nullptr, "Spindle CCW Visible"},
    {"SpindleCCWEnabledEdit",     pspTopToolbar, kTabGeneral, nullptr, "Spindle CCW Enabled"},
    {"MistVisibleEdit",           pspTopToolbar, kTabGeneral, nullptr, "Mist Visible"},
    {"MistEnabledEdit",           pspTopToolbar, kTabGeneral, nullptr, "Mist Enabled"},
    {"FloodVisibleEdit",          pspTopToolbar, kTabGeneral, nullptr, "Flood Visible"},
    {"FloodEnabledEdit",          pspTopToolbar, kTabGeneral, nullptr, "Flood Enabled"},
    {"TorchVisibleEdit",          pspTopToolbar, kTabGeneral, nullptr, "Torch Visible"},
    {"TorchEnabledEdit",          pspTopToolbar, kTabGeneral, nullptr, "Torch Enabled"},
    {"THCDisableVisibleEdit",     pspTopToolbar, kTabGeneral, nullptr, "THC Disabled Visible"},
    {"THCDisableEnabledEdit",     pspTopToolbar, kTabGeneral, nullptr, "THC Disable Enabled"},
    {"JogModeVisibleEdit",        pspTopToolbar, kTabGeneral, nullptr, "Jog Mode Visible"},
    {"JogModeEnabledEdit",        pspTopToolbar, kTabGeneral, nullptr, "JogMode Enabled"},
    {"AccessLevelVisibleEdit",    pspTopToolbar, kTabGeneral, nullptr, "Access Level Visible"},
    {"AccessLevelEnabledEdit",    pspTopToolbar, kTabGeneral, nullptr, "Access Level Enabled"},
    {"SafeMachineVisibleEdit",    pspTopToolbar, kTabGeneral, nullptr, "Safe/Machine Visible"},
    {"SafeMachineEnabledEdit",    pspTopToolbar, kTabGeneral, nullptr, "Safe/Machine Enabled"},
    {"WorkCoordinatesVisibleEdit", pspTopToolbar, kTabGeneral, nullptr, "Work Coordinates Visible"},
    {"ParametersLibraryVisibleEdit", pspTopToolbar, kTabGeneral, nullptr, "Parameters Library Visible"},
    {"ToolsLibraryVisibleEdit",   pspTopToolbar, kTabGeneral, nullptr, "Tools Library Visible"},
    {"FeedListVisibleEdit",       pspTopToolbar, kTabGeneral, nullptr, "Feed List Visible"},
    {"ProbeStateVisibleEdit",     pspTopToolbar, kTabGeneral, nullptr, "Probe State Visible"},
    {"OpenFileVisibleEdit",       pspTopToolbar, kTabGeneral, nullptr, "Open File Visible"},
    {"ATCManagementVisibleEdit",  pspTopToolbar, "Functions", nullptr, "ATC Management Visible"},
    {"ProbeScannerVisibleEdit",   pspTopToolbar, "Functions", nullptr, "3D Probe Scanner Visible"},
    {"MacrosManagementVisibleEdit", pspTopToolbar, "Functions", nullptr, "Macros Management Visible"},
};

// In a Qt tab caption the doubled ampersand shows as a single ampersand instead of marking a
// mnemonic.
const char* const kTabColors = "Colors";
const char* const kTabEditor = "Editor";
const char* const kTabAnalysis = "Analysis && Simulation";
const char* const kPreviewGroup = "Tool Path Preview Settings";
const char* const kFontGroup = " Font Settings  ";
const char* const kRFGroup = " RF Settings  ";
const char* const kRVGroup = " RV Settings  ";
const char* const kRZGroup = " RZ Settings  ";

// Shared by the scan points list and the scan mesh list.
const std::vector<TProgramSettingsListItem> kScanColorModes = {{"Fixed Color", 0}, {"Full Spectrum", 1}};

// clang-format off
const std::vector<TProgramSettingsControlInfo> kGCodeViewControls = {
    {"GridSizeEdit",        pspGCodeView, kTabGeneral, nullptr, "Grid Size", psu_Length},
    {"GridZPositionEdit",   pspGCodeView, kTabGeneral, nullptr, "Grid Z Position", psu_Length},
    {"InitialViewEdit",     pspGCodeView, kTabGeneral, nullptr, "Initial View", psu_None,
     {{"Front", 0}, {"Back", 1}, {"Top", 2}, {"Bottom", 3}, {"Left", 4}, {"Right", 5},
      {"ISO 1", 6}, {"ISO 2", 7}, {"ISO 3", 8}, {"ISO 4", 9}, {"ISO 5", 10}, {"ISO 6", 11},
      {"ISO 7", 12}, {"ISO 8", 13}}},
    {"SceneAntiAliasingEdit", pspGCodeView, kTabGeneral, nullptr, "Scene AntiAliasing", psu_None,
     {{"Default", 0}, {"None", 1}, {"(MSAA): 2x", 2}, {"(MSAA): 2xHQ", 3}, {"(MSAA): 4x", 4},
      {"(MSAA): 4xHQ", 5}, {"(MSAA): 6x", 6}, {"(MSAA): 8x", 7}, {"(MSAA): 16x", 8},
      {"(CSAA): 8x", 9}, {"(CSAA): 8xHQ", 10}, {"(CSAA): 16x", 11}, {"(CSAA): 16xQH", 12}},
     nullptr, nullptr, nullptr, 0, nullptr, nullptr, 2},
    {"SceneNuanceModeEdit", pspGCodeView, kTabGeneral, nullptr, "Scene Nuance Mode", psu_None,
     {{"None", 0}, {"Fog", 1}}},
    {"ScanPointsColorModeEdit", pspGCodeView, kTabGeneral, nullptr, "Scan Points Colors", psu_None, kScanColorModes},
    {"ScanMeshColorModeEdit", pspGCodeView, kTabGeneral, nullptr, "Scan Mesh Colors", psu_None, kScanColorModes},
    {"HideToolEdit",        pspGCodeView, kTabGeneral, nullptr, "Hide Tool"},
    {"PathLineSizeEdit",    pspGCodeView, kTabGeneral, nullptr, "Path Line Size", psu_Pixels},
    {"ToolTipSizeEdit",     pspGCodeView, kTabGeneral, nullptr, "Tool Tip Size", psu_Pixels},
    {"ToolPathPreviewResolutionEdit", pspGCodeView, kTabGeneral, kPreviewGroup, "Resolution", psu_Length},
    {"SetPointsForBlockEdit", pspGCodeView, kTabGeneral, kPreviewGroup, "Set Number of Points per Block"},
    {"PointsForBlockEdit",  pspGCodeView, kTabGeneral, kPreviewGroup, "Points per Block", psu_Points},

    {"Toolxx0ColorEdit", pspGCodeView, kTabColors, nullptr, "Tool xx0"},
    {"Toolxx1ColorEdit", pspGCodeView, kTabColors, nullptr, "Tool xx1"},
    {"Toolxx2ColorEdit", pspGCodeView, kTabColors, nullptr, "Tool xx2"},
    {"Toolxx3ColorEdit", pspGCodeView, kTabColors, nullptr, "Tool xx3"},
    {"Toolxx4ColorEdit", pspGCodeView, kTabColors, nullptr, "Tool xx4"},
    {"Toolxx5ColorEdit", pspGCodeView, kTabColors, nullptr, "Tool xx5"},
    {"Toolxx6ColorEdit", pspGCodeView, kTabColors, nullptr, "Tool xx6"},
    {"Toolxx7ColorEdit", pspGCodeView, kTabColors, nullptr, "Tool xx7"},
    {"Toolxx8ColorEdit", pspGCodeView, kTabColors, nullptr, "Tool xx8"},
    {"Toolxx9ColorEdit", pspGCodeView, kTabColors, nullptr, "Tool xx9"},
    {"BackgroundColorEdit",  pspGCodeView, kTabColors, nullptr, "Background"},
    {"RapidMoveColorEdit",   pspGCodeView, kTabColors, nullptr, "Rapid Move"},
    {"GridColorEdit",        pspGCodeView, kTabColors, nullptr, "Grid"},
    {"ToolColorEdit",        pspGCodeView, kTabColors, nullptr, "Tool"},
    {"ToolTipColorEdit",     pspGCodeView, kTabColors, nullptr, "Tool Tip"},
    {"ScanPointsColorEdit",  pspGCodeView, kTabColors, nullptr, "Scan Points"},
    {"ScanMeshColorEdit",    pspGCodeView, kTabColors, nullptr, "Scan Mesh"},
    {"AxisTextColorEdit",    pspGCodeView, kTabColors, nullptr, "Axis Text"},
    {"FloatPanelsBorderColorEdit", pspGCodeView, kTabColors, nullptr, "Float Panels Border"},
    {"UserMessageTextColorEdit", pspGCodeView, kTabColors, nullptr, "User Message Text"},
    {"ModelColorEdit",       pspGCodeView, kTabColors, nullptr, "Model"},
    {"TCPAxesReferenceColorEdit", pspGCodeView, kTabColors, nullptr, "TCP Axes Reference"},
    {"ScanAreaBlockColorEdit", pspGCodeView, kTabColors, nullptr, "Scan Area Block"},
    {"BackgroundFileNameEdit", pspGCodeView, kTabColors, nullptr, "Background Image", psu_None, {},
     "BackgroundFileNameButton", "Background Image", nullptr, 0, "Background Image", "png"},

    // The item's text is stored; font names are never translated.
    {"EditorFontNameEdit",  pspGCodeView, kTabEditor, kFontGroup, "Name", psu_None,
     {{"Cascadia Mono", 0}, {"Consolas", 1}, {"Courier New", 2}, {"Hack Regular", 3}, {"Inconsolata", 4},
      {"KlarText Mono", 5}},
     nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0},
    {"EditorFontSizeEdit",  pspGCodeView, kTabEditor, kFontGroup, "Size"},
    {"EditorTabSizeEdit",   pspGCodeView, kTabEditor, kFontGroup, "Tab Size"},

    {"RFThresholdEdit",       pspGCodeView, kTabAnalysis, kRFGroup, "Threshold on the Feed", psu_Percent},
    {"RFThresholdColorLower", pspGCodeView, kTabAnalysis, kRFGroup, "Lower Threshold"},
    {"RFThresholdColorEqual", pspGCodeView, kTabAnalysis, kRFGroup, "Equal"},
    {"RFThresholdColorUpper", pspGCodeView, kTabAnalysis, kRFGroup, "Upper Threshold"},
    {"RVColorMode",           pspGCodeView, kTabAnalysis, kRVGroup, "Velocity Color Mode", psu_None,
     {{"Spectral", 0}, {"Gradient", 1}}},
    {"RVGradientColorMin",    pspGCodeView, kTabAnalysis, kRVGroup, "Min"},
    {"RVGradientColorMax",    pspGCodeView, kTabAnalysis, kRVGroup, "Max"},
    {"RZColorMode",           pspGCodeView, kTabAnalysis, kRZGroup, "Feed Z Level Color Mode", psu_None,
     {{"Spectral", 0}, {"Gradient", 1}}},
    {"RZGradientColorMin",    pspGCodeView, kTabAnalysis, kRZGroup, "Min"},
    {"RZGradientColorMax",    pspGCodeView, kTabAnalysis, kRZGroup, "Max"},
};
// clang-format on

// The Top Toolbar's tabs built by loops, after its fixed rows.
const char* const kTabAux = "AUX";
// The Top Toolbar's macro buttons tab. It uses the same text as kTabMacro on the Compiler page but
// is a separate constant.
const char* const kTabMacroButtons = "Macro";
const char* const kTabPrograms1 = "External Programs [ 1/2 ]";
const char* const kTabPrograms2 = "External Programs [ 2/2 ]";

// Appended after the Top Toolbar's looped rows and before the GCode View table.
const std::vector<TProgramSettingsControlInfo> kLaterControls = {
    {"ShowJogControlsVisibleEdit", pspLeftToolbar, "General Buttons", nullptr, "Show Jog Controls Visible"},
    {"ShowMDICommandsVisibleEdit", pspLeftToolbar, "General Buttons", nullptr, "Show MDI Commands Visible"},
    {"JogOverrideVisibleEdit", pspOverridesView, kTabGeneral, nullptr, "Jog Override Visible"},
    {"SpindleOverrideVisibleEdit", pspOverridesView, kTabGeneral, nullptr, "Spindle Override Visible"},
    {"FastOverrideVisibleEdit", pspOverridesView, kTabGeneral, nullptr, "Fast Override Visible"},
    {"FeedOverrideVisibleEdit", pspOverridesView, kTabGeneral, nullptr, "Feed Override Visible"},
    {"XForwardOverrideVisibleEdit", pspOverridesView, kTabGeneral, nullptr, "Feed Custom 1 Override Visible"},
    {"XBackwardOverrideVisibleEdit", pspOverridesView, kTabGeneral, nullptr,
     "Feed Custom 2 Override Visible"},
    {"PlasmaPowerOverrideVisibleEdit", pspOverridesView, kTabGeneral, nullptr,
     "Plasma Power Override Visible"},
    {"PlasmaVoltageOverrideVisibleEdit", pspOverridesView, kTabGeneral, nullptr,
     "Plasma Voltage Override Visible"},
};
// clang-format on

// Names built at start live as long as the program.
const char* Kept(const std::string& text) {
    // A std::list never moves its elements when it grows, so each returned c_str() pointer stays
    // valid as long as the pool lives. Equal texts are stored again rather than shared.
    static std::list<std::string> pool;
    return pool.emplace_back(text).c_str();
}

// The eight DRO groups by one loop, after the fixed controls.
std::vector<TProgramSettingsControlInfo> AllControls() {
    // The resulting order is: the fixed controls, the Top Toolbar AUX, macro and external program
    // rows, kLaterControls, the GCode View table, the DRO rows, and last the custom alarms.
    std::vector<TProgramSettingsControlInfo> controls = kFixedControls;
    // arg replaces %1 with n, so "Aux%1VisibleEdit" with 3 gives "Aux3VisibleEdit". The result is
    // kept in the pool so that the row can hold a plain pointer to it.
    auto numbered = [](const char* pattern, int n) {
        return Kept(QString::fromLatin1(pattern).arg(n).toStdString());
    };
    // Eight AUX pairs, one visible row and one enabled row each, all on the AUX tab with no group.
    for (int n = 1; n <= 8; ++n) {
        controls.push_back(
            {numbered("Aux%1VisibleEdit", n), pspTopToolbar, kTabAux, nullptr, numbered("Aux%1 Visible", n)});
        controls.push_back(
            {numbered("Aux%1EnabledEdit", n), pspTopToolbar, kTabAux, nullptr, numbered("Aux%1 Enabled", n)});
    }
    for (int n = 1; n <= 8; ++n) {
        // Each macro button gets its own group, "  Macro n  ", holding its visible, name and hint
        // rows.
        const char* group = numbered("  Macro %1  ", n);
        controls.push_back({numbered("Macro%1VisibleEdit", n), pspTopToolbar, kTabMacroButtons, group,
                            numbered("Macro %1 Visible", n)});
        controls.push_back(
            {numbered("Macro%1FileNameEdit", n), pspTopToolbar, kTabMacroButtons, group, "Name"});
        controls.push_back({numbered("Macro%1HintEdit", n), pspTopToolbar, kTabMacroButtons, group, "Hint"});
    }
    // Added after the eight macro groups, so it is the last row of the Macro tab and sits outside
    // any group.
    controls.push_back({"AskBeforeExecuteMacroEdit", pspTopToolbar, kTabMacroButtons, nullptr,
                        "Ask Confirm Before To Execute Pressed Button Macro"});
    for (int n = 1; n <= 8; ++n) {
        // Programs 1 to 4 go on the first tab and programs 5 to 8 on the second. Each program has
        // its own group of four rows.
        const char* tab = n <= 4 ? kTabPrograms1 : kTabPrograms2;
        const char* group = numbered("  Program %1  ", n);
        controls.push_back({numbered("ExternalProgram%1VisibleEdit", n), pspTopToolbar, tab, group,
                            numbered("Program %1 Visible", n)});
        controls.push_back(
            {numbered("ExternalProgram%1FileNameEdit", n), pspTopToolbar, tab, group, "File Name"});
        controls.push_back({numbered("ExternalProgram%1HintEdit", n), pspTopToolbar, tab, group, "Hint"});
        controls.push_back(
            {numbered("ExternalProgram%1ParametersEdit", n), pspTopToolbar, tab, group, "Parameters"});
    }
    controls.insert(controls.end(), kLaterControls.begin(), kLaterControls.end());
    controls.insert(controls.end(), kGCodeViewControls.begin(), kGCodeViewControls.end());
    // Each DRO value adds seven rows to its tab and group. For "ProgrammedFeed" the control names
    // run from "ProgrammedFeedVisibleEdit" to "ProgrammedFeedCustomUnitsEdit".
    for (const TDROValueInfo& v : DROValues()) {
        const std::string value = v.Value;
        auto add = [&](const char* suffix, const char* caption, const char* customText = nullptr) {
            TProgramSettingsControlInfo info{Kept(value + suffix), pspDROView, v.Tab, v.Group, caption};
            info.CustomText = customText;
            controls.push_back(info);
        };
        add("VisibleEdit", "Visible");
        add("CustomizedEdit", "Customized");
        // The factor and offset rows read together as "[ CNC Value * factor + offset ]".
        add("FactorEdit", "[ CNC Value * ");
        add("OffsetEdit", "+");
        // back() is the offset row just added, so the closing bracket becomes that row's After
        // text.
        controls.back().After = " ]";
        add("DecimalsEdit", "Decimals");
        // The description and units rows carry custom text names built from the value, for example
        // "DRO_ProgrammedFeed_Description" and "DRO_ProgrammedFeed_Units".
        add("CustomDescriptionEdit", "Description", Kept("DRO_" + value + "_Description"));
        add("CustomUnitsEdit", "Units", Kept("DRO_" + value + "_Units"));
    }
    // The custom alarms and warnings: four tabs of eight texts.
    const struct {
        const char* Tab;
        const char* Kind;    // of the control name
        const char* Source;  // of the control name
        const char* Text;    // of the custom text name
        const char* Caption; // followed by the number
    } alarmTabs[] = {
        {"Alarms [ From Inputs ]", "Alr", "Input", "CustomInputAlarm", "Custom Alarm %1"},
        {"Warnings [ From Inputs ]", "Wrn", "Input", "CustomInputWarning", "Custom Warning %1"},
        {"Alarms [ From Modbus ]", "Alr", "Modbus", "CustomModbusAlarm", "Custom Alarm %1"},
        {"Warnings [ From Modbus ]", "Wrn", "Modbus", "CustomModbusWarning", "Custom Warning %1"},
    };
    for (const auto& tab : alarmTabs)
        for (int n = 1; n <= 8; ++n) {
            // n stays below 10, so each number gets a leading zero: 1 gives "01" and 8 gives "08".
            const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
            // For the first tab with n = 1, the control is "CustomAlr01FromInputMessageEdit", the
            // caption is "Custom Alarm 01" and the custom text is "CustomInputAlarm01".
            TProgramSettingsControlInfo info{
                Kept("Custom" + std::string(tab.Kind) + number + "From" + tab.Source + "MessageEdit"),
                pspCustomAlarms, tab.Tab, nullptr,
                Kept(QString::fromLatin1(tab.Caption).arg(QString::fromStdString(number)).toStdString())};
            info.CustomText = Kept(tab.Text + number);
            // All 32 alarm and warning rows share the same text limit.
            info.CustomTextLimit = CustomAlarmTextLimit;
            controls.push_back(info);
        }
    return controls;
}

// AllControls reads the tables defined above it in this file, and these are initialized first
// because dynamic initialization within one file follows definition order. DROValues keeps its
// table in a function-local static, so the table is ready whenever it is called.
const std::vector<TProgramSettingsControlInfo> kControls = AllControls();

// Only a trailing "Edit" is dropped. "UnitsModeEdit" gives "UnitsModeLabel", while "RVColorMode"
// keeps its whole name and gives "RVColorModeLabel".
QString Renamed(const QString& control, const QString& suffix) {
    QString name = control;
    if (name.endsWith(QLatin1String("Edit")))
        name.chop(4);
    return name + suffix;
}

} // namespace

// This order sets the order of the DRO rows in the controls list. Values on the same tab share one
// tab pointer.
const std::vector<TDROValueInfo>& DROValues() {
    static const char* const feed = "Feed";
    static const char* const spindle1 = "Spindle [1/2]";
    static const char* const spindle2 = "Spindle [2/2]";
    static const std::vector<TDROValueInfo> values = {
        {"ProgrammedFeed", "  Programmed Feed  ", feed},
        {"TargetFeed", "  Target Feed  ", feed},
        {"ReferenceFeed", "  Reference Feed  ", feed},
        {"ProgrammedSpeed", "  Programmed Speed  ", spindle1},
        {"TargetSpeed", "  Target Speed  ", spindle1},
        {"ActualSpeed", "  Actual Speed  ", spindle1},
        {"SpindleLoad", "  Spindle Load  ", spindle2},
        {"SpindleTorque", "  Spindle Torque  ", spindle2},
    };
    return values;
}

// The list is built once and never changes, so pointers into it stay valid for the program's life.
const std::vector<TProgramSettingsControlInfo>& ProgramSettingsControls() {
    return kControls;
}

// A linear, case-sensitive search on the exact name. The first matching row wins, and the result
// is null when no row has that name.
const TProgramSettingsControlInfo* FindProgramSettingsControl(const QString& control) {
    for (const TProgramSettingsControlInfo& info : kControls)
        if (control == QLatin1String(info.Control))
            return &info;
    return nullptr;
}

QString ProgramSettingsLabelName(const QString& control) {
    return Renamed(control, QStringLiteral("Label"));
}

QString ProgramSettingsUnitLabelName(const QString& control) {
    return Renamed(control, QStringLiteral("UnitLabel"));
}

QString ProgramSettingsAfterLabelName(const QString& control) {
    return Renamed(control, QStringLiteral("AfterLabel"));
}

// The lookup goes by the stored value, not by position. It returns the index of the first item
// holding the value, or -1 when no item does, including for a row that has no items at all.
int ProgramSettingsItemIndex(const TProgramSettingsControlInfo& info, int32_t value) {
    for (size_t i = 0; i < info.Items.size(); ++i)
        if (info.Items[i].Value == value)
            return static_cast<int>(i);
    return -1;
}

// The editor colour list is filled in this order, and its row index is what EditorItemColor and
// CommitEditorItemColor are given. Reordering these entries would therefore change which setting
// each list row edits.
const std::vector<TEditorColorItem>& EditorColorItems() {
    static const std::vector<TEditorColorItem> items = {
        {"Background In Edit", "EditorBackgroundInEditColor"},
        {"Background In Run", "EditorBackgroundInRunColor"},
        {"Active Line in Edit", "EditorActiveLineEditColor"},
        {"Active Line in Run", "EditorActiveLineRunColor"},
        {"Block Delete", "EditorBlockDeleteColor"},
        {"Comment", "EditorCommentColor"},
        {"Identifier", "EditorIdentifierColor"},
        {"Reserved Word", "EditorKeywordColor"},
        {"G Code", "EditorGCodeColor"},
        {"M Code", "EditorMCodeColor"},
        {"N O P", "EditorNOPColor"},
        {"Number", "EditorNumberColor"},
        {"String", "EditorStringColor"},
        {"Symbol", "EditorSymbolColor"},
        {"# Variable", "EditorVariableColor"},
        {"Active Line Icon", "EditorActiveLineIconColor"},
        {"Start/Resume Point Icon", "EditorStartResumePointIconColor"},
    };
    return items;
}

// The lines end in CR LF. The sample holds comments in parentheses and after semicolons, a
// block-delete line starting with "/", a quoted string, and a subprogram with a WHILE loop over a
// # variable. This lets the editor colours show on the preview.
QString GCodeViewPreviewSample() {
    return QStringLiteral(
        "G17 G21 G40 G49 G54 G80 G90 F1000\r\nG64 P0.2 Q0\r\nM109 P\"start sin path\" Q4\r\n"
        "n1 G00 X0 Y0 Z0  ( start point )\r\n/ n2 S500 M03    ; optional\r\nG65 P1000\r\n"
        "M02\r\n\r\no1000 ; sin path\r\n    #1=0\r\n    WHILE [#1 LT 150] DO01\r\n"
        "        #1=[#1+0.1]\r\n        G01 X#1 Y[SIN[#1*360/50]*50]\r\n    END01\r\nM99");
}
