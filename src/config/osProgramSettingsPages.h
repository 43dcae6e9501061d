#pragma once
// Where each control of the program settings editor stands: its page, tab and group,
// its caption, its unit label and, for lists, the items with the values they store.
// The builder makes the widgets from this table and the rules read the lists from
// it; which setting a control edits and how comes from the settings' descriptors.

#include <QString>

#include <cstdint>
#include <vector>

// Panel numbers of the editor's pages; a tree node carries its page's number.
enum TProgramSettingsPanel : int {
    pspGeneral = 0,
    pspControls = 1,
    pspCompiler = 2,
    pspLanguage = 3,
    pspConnection = 4,
    pspServiceServers = 5,
    pspDROView = 6,
    pspGCodeView = 7,
    pspTopToolbar = 8,
    pspLeftToolbar = 9,
    pspOverridesView = 10,
    pspCameraView = 11,
    pspAccessLevels = 12,
    pspCustomValues = 13,
    pspCustomAlarms = 14,
    pspCustomDescriptions = 15,
};

struct TProgramSettingsPageInfo {
    int Panel;
    const char* PanelName; // object name of the page's panel
    const char* Caption;   // tree caption, translated when shown
};
// The pages the tree lists, in its order.
const std::vector<TProgramSettingsPageInfo>& ProgramSettingsPageTree();

// psu_Pixels: a track bar's reading ("3.0 px"), set by the rules.
enum TProgramSettingsUnit : uint8_t {
    psu_None,
    psu_Length,
    psu_Speed,
    psu_Degree,
    psu_Points,
    psu_Percent,
    psu_Pixels
};

struct TProgramSettingsListItem {
    const char* Text;
    int32_t Value;
};

struct TProgramSettingsControlInfo {
    const char* Control;
    int Panel;
    const char* Tab;     // tab of the page; null on a page without tabs
    const char* Group;   // group box caption; null outside groups
    const char* Caption; // check box text, or the text of the control's label
    TProgramSettingsUnit Unit = psu_None;
    std::vector<TProgramSettingsListItem> Items = {};
    const char* Button = nullptr;      // a "..." folder button beside the edit
    const char* ButtonTitle = nullptr; // its folder chooser's title
    // The custom text the edit holds instead of a setting (in the language in use).
    const char* CustomText = nullptr;
    // 0: the text is stored trimmed; otherwise as typed, cut to this many characters.
    int CustomTextLimit = 0;
    // A file chooser instead: the filter's name (translated) and its suffix ("png").
    const char* FileFilter = nullptr;
    const char* FileSuffix = nullptr;
    // Items after this many are shown as written (-1: all are translated).
    int TranslatedItems = -1;
    // A text after the edit (the DRO formula's closing bracket).
    const char* After = nullptr;
};

// The eight read-out values of the DRO View page, each with the same seven controls
// "<Value>VisibleEdit" ... "<Value>CustomUnitsEdit".
struct TDROValueInfo {
    const char* Value;
    const char* Group;
    const char* Tab;
};
const std::vector<TDROValueInfo>& DROValues();

// The items of the editor colour list "EditComboBox": caption (never translated) and
// the colour setting it edits through the swatch "EditorDefineColorEdit".
struct TEditorColorItem {
    const char* Caption;
    const char* Setting;
};
const std::vector<TEditorColorItem>& EditorColorItems();

// The sample program of the editor preview (lines separated by CR LF).
QString GCodeViewPreviewSample();

// The longest custom alarm or warning text.
constexpr int CustomAlarmTextLimit = 255;

// Every control of the built pages, in page order.
const std::vector<TProgramSettingsControlInfo>& ProgramSettingsControls();
const TProgramSettingsControlInfo* FindProgramSettingsControl(const QString& control);

// The label beside a control: its name with "Edit" replaced by "Label".
QString ProgramSettingsLabelName(const QString& control);
// The unit label after a number: its name with "Edit" replaced by "UnitLabel".
QString ProgramSettingsUnitLabelName(const QString& control);
// The text after an edit: its name with "Edit" replaced by "AfterLabel".
QString ProgramSettingsAfterLabelName(const QString& control);

// The item of a list that stores Value; -1 when none does.
int ProgramSettingsItemIndex(const TProgramSettingsControlInfo& info, int32_t value);
