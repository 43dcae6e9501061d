#pragma once
// What the board settings editor shows, as plain data: its 17 sections with their tabs,
// every control it builds (by object name) with its kind, place and captions, and the
// fixed item lists of its lists. The widget builder and the refresh rules both read it,
// so a name exists in one place only. No widgets here.

#include "osUnitsTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

constexpr int BoardSettingsSectionCount = 17;
// Items of the input and output number lists: "None" and 1 to 128.
constexpr int BoardIONumberItemCount = 129;

enum TBoardControlKind : uint8_t {
    bckEdit,            // edit box bound to Name's key
    bckList,            // drop-down list bound to Name's key; ListId says its items
    bckCheck,           // check box
    bckToggle,          // N/O - N/C switch
    bckInputGroup,      // Name is a prefix P: P + "InputNum" and P + "InputLogic"
    bckAlarmInputGroup, // an input group with P + "InputMode"
    bckOutputGroup,     // Name is a prefix P: P + "OutNum"
    bckArrayElement,    // edit box of one element of a parameter array (no label)
    bckTableCell,       // a value control of the rotary settings table (no label)
    bckReadOut,         // a label showing a derived figure
    bckCaption,         // a label of its own name (shared and column captions, hints)
    bckPicture,         // the spindle analog mode picture
    bckGridPlace,       // where a parameter grid goes
    bckMacroPlace,      // where the tool-change macro editor goes
};

// The lists of the list controls. Fixed lists are numbered from 0 (BoardFixedLists).
enum : int {
    blstNone = -1,
    blstIONumbers = -2, // "None", "1" .. "128"
    blstAxisTypes = -3, // filled by the refresh rules
};

struct TBoardFixedList {
    const char* Id;
    std::vector<const char*> Items; // English, in value order
};
// Every fixed list; a control's ListId indexes it.
const std::vector<TBoardFixedList>& BoardFixedLists();

struct TBoardControlDescriptor {
    QString Name; // object name of the value control, or the prefix of a group
    TBoardControlKind Kind = bckEdit;
    int ListId = blstNone; // lists; of an alarm input group: its mode list
    int Section = 0;
    int Tab = -1;  // page of the section's tab widget; -1 outside the tabs
    int Group = 0; // consecutive rows of one tab with the same Group share a box
    QString GroupCaption;
    QString Label; // English; translated when shown
    TUnitsDataType Units = udtpDummy;
    QString UnitCaption; // English; empty: from Units
};

struct TBoardSectionInfo {
    const char* Caption;   // English
    const char* Panel;     // object name of the section panel
    const char* TabWidget; // object name of its tab widget; empty: no tabs
    std::vector<const char*> Tabs;
    // Tabs whose captions are set as " word " at every retranslation.
    bool CodedTabCaptions = false;
};
const std::vector<TBoardSectionInfo>& BoardSections();

// All controls, section by section, in their order on screen.
const std::vector<TBoardControlDescriptor>& BoardControlDescriptors();

// One value control (a control that stores into the set), expanded from the groups.
enum TBoardValueKind : uint8_t { bvkEdit, bvkList, bvkCheck, bvkToggle };
struct TBoardValueControl {
    QString Name;
    TBoardValueKind Kind = bvkEdit;
    int ListId = blstNone;
    int Section = 0;
    bool ArrayElement = false;
};
const std::vector<TBoardValueControl>& BoardValueControls();
// Null for a name that is no value control.
const TBoardValueControl* FindBoardValueControl(const QString& Name);
// Every object name the builder makes for the descriptors (value controls, companions,
// captions, read-outs, grid places), plus panels, tab widgets and pages.
const QStringList& BoardControlObjectNames();

// Items of a list control (English); empty for the axis types.
QStringList BoardListItems(int ListId);
int BoardListItemCount(int ListId);
// The unit caption of a unit kind in millimetre mode: "mm", "deg", "mm/min" or empty.
QString BoardUnitCaption(TUnitsDataType Units);
// "MaxVelocity" gives "Max Velocity".
QString BoardCaptionFromKey(const QString& Key);
// The object name of page Index of a tab widget.
QString BoardTabPageName(const char* TabWidget, int Index);

// The axis type texts, value 0 to 6.
const std::vector<const char*>& BoardAxisTypeNames();
