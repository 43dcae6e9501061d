#pragma once
// The one description of every program setting: where it lives in the file, its
// key, its field, its default, the file version that introduced it, the older key it
// had and how version 1 scaled it. The defaults, the version-10 writer and the
// readers of versions 1 to 10 all walk this table.

#include <cstdint>
#include <QString>
#include <vector>

class IMemento;
class TProgramSettings;

enum TProgramSettingsSection : uint8_t {
    pss_General,
    pss_Controls,
    pss_Compiler,
    pss_APIServer,
    pss_Connection,
    pss_DROView,
    pss_GCodeView,
    pss_GCodeViewGeneral,
    pss_GCodeViewColors,
    pss_GCodeViewEditor,
    pss_GCodeViewAnalysisAndSimulation,
    pss_TopToolbar,
    pss_LeftToolbar,
    pss_OverridesView,
    pss_CameraView,
    pss_CameraViewIP,
    pss_CustomValues,
    pss_Root // the "program_settings" element itself
};

struct TProgramSettingsSectionInfo {
    TProgramSettingsSection Section;
    const char* Name;               // versions 8 to 10
    const char* NameBeforeVersion8; // versions 1 to 7; null when the same
    TProgramSettingsSection Parent;
};

// Sections in writing order ("access_levels" and the camera views are written apart).
const std::vector<TProgramSettingsSectionInfo>& ProgramSettingsSections();
const TProgramSettingsSectionInfo& ProgramSettingsSectionInfo(TProgramSettingsSection section);

enum TProgramSettingKind : uint8_t {
    pskBoolean,
    pskInteger,
    pskEnumeration, // one byte holding the ordinal, written as a decimal integer
    pskColor,       // written as the signed decimal of the 32-bit value
    pskDouble,
    pskString,
    pskPassword // a string stored protected
};

struct TProgramSettingField {
    bool TProgramSettings::*Boolean = nullptr;
    int32_t TProgramSettings::*Integer = nullptr; // integers and colours
    double TProgramSettings::*Double = nullptr;
    QString TProgramSettings::*String = nullptr;
    int32_t (*GetEnum)(const TProgramSettings&) = nullptr;
    bool (*SetEnum)(TProgramSettings&, int32_t) = nullptr; // false: value not stored
};

// How the program settings editor edits a setting; pse_None: no control edits it.
enum TProgramSettingEntry : uint8_t {
    pse_None,
    pse_Check,
    pse_List,
    pse_Length,
    pse_Angle,
    pse_Speed,
    pse_WholeL, // 32-bit whole number
    pse_WholeB, // byte
    pse_Number, // plain number, no units
    pse_Text,
    pse_Address, // "a.b.c.d" with an optional ":port"
    pse_Color,
    pse_TrackBar
};

// The editor's side of a setting, kept apart from the file's so that the file table
// stays one line a setting.
struct TProgramSettingEditing {
    TProgramSettingEntry Entry = pse_None;
    // Bounds, both included, in the units the editor shows (millimetres for lengths,
    // mm/min for speeds with a factor); a NaN maximum of a whole number is the type's
    // largest value.
    double Min = 0;
    double Max = 0;
    // Shown value = stored value x DisplayFactor.
    double DisplayFactor = 1;
    // The control's name where it is not the field's name followed by "Edit".
    const char* ControlName = nullptr;
};

struct TProgramSettingDescriptor {
    TProgramSettingsSection Section;
    const char* Key; // key of versions 9 and 10
    const char* FieldName;
    TProgramSettingKind Kind;
    TProgramSettingField Field;
    int64_t DefaultInteger; // booleans, integers, enumerations, colours
    double DefaultDouble;
    const char* DefaultString;
    int FirstVersion;
    const char* OldKey; // key up to OldKeyUntilVersion; null when it never changed
    int OldKeyUntilVersion;
    int Version1Divisor; // version 1 stores the value as an integer count of 1/divisor

    TProgramSettingEditing Editing = {};

    const char* KeyForVersion(int version) const {
        return OldKey && version <= OldKeyUntilVersion ? OldKey : Key;
    }
};

const std::vector<TProgramSettingDescriptor>& ProgramSettingDescriptors();
// The descriptor of a field by its name; null when there is none.
const TProgramSettingDescriptor* FindProgramSettingDescriptor(const QString& fieldName);
// The name of the editor's control of a setting (empty when no control edits it).
QString ProgramSettingControlName(const TProgramSettingDescriptor& d);
// The descriptor of the setting that a control edits; null for other names.
const TProgramSettingDescriptor* FindProgramSettingByControl(const QString& controlName);

// Integer view of booleans, integers and enumerations (lists edit them by number).
int32_t GetDescriptorInteger(const TProgramSettingDescriptor& d, const TProgramSettings& s);
// False when the value cannot be held (an enumeration outside its members).
bool SetDescriptorInteger(const TProgramSettingDescriptor& d, TProgramSettings& s, int32_t value);

// Typed read and write of one field under the given key (the settings file and the
// theme files). A read leaves the field unchanged when the attribute is missing or
// malformed; scaledDivisor > 0 reads a double stored as a count of 1/scaledDivisor.
void ReadSettingField(const IMemento& element, const TProgramSettingDescriptor& d, const QString& key,
                      int scaledDivisor, TProgramSettings& s);
void WriteSettingField(IMemento& element, const TProgramSettingDescriptor& d, const QString& key,
                       const TProgramSettings& s);

// Field access by descriptor (used by the readers, the writer and tests).
void SetDescriptorDefault(const TProgramSettingDescriptor& d, TProgramSettings& s);
