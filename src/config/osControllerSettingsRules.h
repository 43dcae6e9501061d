#pragma once
// The board settings editor's refresh rules, without widgets: for one section, what
// every control shows (enabled, visible, text, selection, colour), which tabs exist and
// which is active, the derived figures of each axis, and the corrections a machine
// layout forces into the edited set. The editor applies the answer to its widgets.

#include "osUnitsTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class TControllerSettings;

struct TBoardSettingsRulesContext {
    // The program was started with "/dt".
    bool DT = false;
    // The page of AxesPageControl shown now; -1: none.
    int ActiveAxesTab = 0;
    // The spindle picture's tag: analog mode + 10 of the picture loaded last; 0: none.
    int SpindlePictureTag = 0;
};

enum class TBoardColorRole : uint8_t { WindowText, Red, ToggleBase, ToggleButton };

// What one control shows; an unset field leaves the control as it is.
struct TBoardControlDisplay {
    std::optional<bool> Enabled;
    std::optional<bool> Visible;
    std::optional<bool> Checked;
    std::optional<QString> Text;
    std::optional<int> ItemIndex; // -1: no selection
    std::optional<TBoardColorRole> Color;
    // Axis type lists: the offered types, in value order.
    std::optional<std::vector<int>> AxisTypes;
};

struct TBoardTabDisplay {
    QString TabWidget;
    int Index = 0;
    bool Visible = true;
};

struct TBoardSettingsSectionDisplay {
    int Section = -1;
    // Values the rules wrote into the set: "Key: old -> new".
    QStringList Corrections;
    QHash<QString, TBoardControlDisplay> Controls;
    std::vector<TBoardTabDisplay> Tabs;
    // The page of AxesPageControl to show; -1: leave it.
    int ActiveAxesTab = -1;
    // Rows of the parameter grids ("RTCPGrid", "PLCGrid", "AdvancedGrid").
    QHash<QString, int> GridRows;
    // The spindle picture: reloaded only when the tag changes.
    bool SpindlePictureChanged = false;
    QString SpindlePicture; // icon name; empty: cleared
    int SpindlePictureTag = 0;
};

// Corrects the set for the section, then answers what its controls show. A section
// number outside 0 to 16 answers nothing.
TBoardSettingsSectionDisplay RefreshSectionRules(int Section, TControllerSettings& Settings,
                                                 const TBoardSettingsRulesContext& Context);

// The derived figures of one axis from its raw stored integers.
struct TBoardAxisFigures {
    bool MinMovementValid = false; // false: MinMovement keeps what it shows
    QString MinMovement;
    bool Valid = false; // false: the other three read "Error"
    QString MaxAccelerationTime;
    bool MaxAccelerationTimeRed = false;
    QString HomingDecelerationSpace;
    QString MaxStepFrequency;
    bool MaxStepFrequencyRed = false;
};
TBoardAxisFigures ComputeBoardAxisFigures(int32_t Pulse, int32_t Measure, int32_t MaxVelocity,
                                          int32_t Acceleration, int32_t HomeVelocity,
                                          int32_t HomingDeceleration);
// Upper speed / max speed as "%.2f  "; "0.00  " when the division fails.
QString BoardGearRatioText(int32_t UpperSpeed, int32_t MaxSpeed);

// ---- the editor's commits, by control name ----

// An edit's text in the editor's units: the parameter its name binds to, or an element of
// the scan laser's linearisation. A refused entry shows its dialog and stores nothing.
// True when the set took the value.
bool CommitBoardSetting(const QString& Control, const QString& Text, TUnitsMode Mode,
                        TControllerSettings& Settings);
// A list's chosen item. Lists named "..._IDX" store the value their item carries
// (ItemValue); the others the item's index.
bool CommitBoardSettingItem(const QString& Control, int ItemIndex, int ItemValue,
                            TControllerSettings& Settings);
// A check box or a toggle: 1 or 0 into the parameter of its name.
bool CommitBoardSettingFlag(const QString& Control, bool On, TControllerSettings& Settings);
