/*
 * Reads and writes theme files, which carry the G-code view, colour, editor and analysis settings
 * of the program settings, through a table of attributes that each map to a settings field by
 * section and key. A load checks the root name and version, reads every attribute the file's
 * version knows into a clone of the settings and assigns the clone only after all reads finish, so
 * a throw midway leaves the settings as they were. Attributes that are newer than the file, or
 * whose element is absent, keep the current value. A save always writes version 11, with every
 * attribute under its newest key, into four elements under "gcode_viewer".
 */
#include "osThemeManager.h"

#include "osIPersistable.h"
#include "osProgramSettings.h"
#include "osProgramSettingsTable.h"
#include "osSettingsLog.h"
#include "osXMLMemento.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace {

// The version written; LoadFromMemento refuses any file whose version is higher.
constexpr int kThemeVersion = 11;

struct TThemeAttribute {
    TProgramSettingsSection Section;
    // Must match the Key of a descriptor in the same section, or FieldOf throws.
    const char* Key; // the key of version 11, also the key of the settings field
    int FirstVersion;
    // Used for files up to OldKeyUntil; for example "editor_mcode_color" is read as
    // "editor_mocde_color" from files of versions 4 to 9 and under its own key from versions 10
    // and 11.
    const char* OldKey; // the key up to OldKeyUntil
    int OldKeyUntil;
    // Zero means the value is read as stored; with 100, a count of 250 in a version 8 file reads
    // as 2.5, while versions 9 to 11 are read as stored whatever the divisor.
    int ScaledDivisor; // versions 1 to 8 store an integer count of 1/divisor
};

// One-letter aliases of the four sections keep each table entry on one line.
constexpr TProgramSettingsSection G = pss_GCodeViewGeneral;
constexpr TProgramSettingsSection C = pss_GCodeViewColors;
constexpr TProgramSettingsSection E = pss_GCodeViewEditor;
constexpr TProgramSettingsSection A = pss_GCodeViewAnalysisAndSimulation;

// In the writing order of version 11.
const std::vector<TThemeAttribute> kAttributes = {
    {G, "grid_size", 1, nullptr, 0, 100},
    {G, "grid_z_position", 1, nullptr, 0, 1000},
    {G, "initial_view", 1, nullptr, 0, 0},
    {G, "scene_anti_aliasing", 1, nullptr, 0, 0},
    {G, "scene_nuance_mode", 1, nullptr, 0, 0},
    {G, "scan_points_color_mode", 1, nullptr, 0, 0},
    {G, "scan_mesh_color_mode", 1, nullptr, 0, 0},
    {G, "hide_tool", 1, nullptr, 0, 0},
    {G, "path_line_size", 1, nullptr, 0, 0},
    {G, "tool_tip_size", 1, nullptr, 0, 0},
    {G, "toolpath_preview_resolution", 2, nullptr, 0, 1000},
    {G, "set_points_for_block", 2, nullptr, 0, 0},
    {G, "points_for_block", 2, nullptr, 0, 0},
    {C, "toolxx0", 1, nullptr, 0, 0},
    {C, "toolxx1", 1, nullptr, 0, 0},
    {C, "toolxx2", 1, nullptr, 0, 0},
    {C, "toolxx3", 1, nullptr, 0, 0},
    {C, "toolxx4", 1, nullptr, 0, 0},
    {C, "toolxx5", 1, nullptr, 0, 0},
    {C, "toolxx6", 1, nullptr, 0, 0},
    {C, "toolxx7", 1, nullptr, 0, 0},
    {C, "toolxx8", 1, nullptr, 0, 0},
    {C, "toolxx9", 1, nullptr, 0, 0},
    {C, "model", 8, nullptr, 0, 0},
    {C, "background_file_name", 10, nullptr, 0, 0},
    {C, "background", 1, nullptr, 0, 0},
    {C, "rapid_move", 1, nullptr, 0, 0},
    {C, "grid", 1, nullptr, 0, 0},
    {C, "tool", 1, nullptr, 0, 0},
    {C, "tool_tip", 1, nullptr, 0, 0},
    {C, "scan_area_block_color", 11, nullptr, 0, 0},
    {C, "scan_points", 1, nullptr, 0, 0},
    {C, "scan_mesh", 1, nullptr, 0, 0},
    {C, "axis_text", 1, nullptr, 0, 0},
    {C, "tcp_axes_reference", 10, nullptr, 0, 0},
    {C, "user_message_text", 7, nullptr, 0, 0},
    {C, "float_panels_border", 6, nullptr, 0, 0},
    {E, "editor_font_name", 4, nullptr, 0, 0},
    {E, "editor_font_size", 4, nullptr, 0, 0},
    {E, "editor_tab_size", 5, nullptr, 0, 0},
    {E, "editor_background_in_edit_color", 4, "editor_background_color", 4, 0},
    {E, "editor_background_in_run_color", 5, nullptr, 0, 0},
    {E, "editor_block_delete_color", 4, nullptr, 0, 0},
    {E, "editor_comment_color", 4, nullptr, 0, 0},
    {E, "editor_identifier_color", 4, nullptr, 0, 0},
    {E, "editor_keyword_color", 4, nullptr, 0, 0},
    {E, "editor_gcode_color", 4, nullptr, 0, 0},
    {E, "editor_mcode_color", 4, "editor_mocde_color", 9, 0},
    {E, "editor_nop_color", 4, nullptr, 0, 0},
    {E, "editor_number_color", 4, nullptr, 0, 0},
    {E, "editor_string_color", 4, nullptr, 0, 0},
    {E, "editor_symbol_color", 4, nullptr, 0, 0},
    {E, "editor_variable_color", 4, nullptr, 0, 0},
    {E, "editor_active_line_run_color", 4, nullptr, 0, 0},
    {E, "editor_active_line_edit_color", 4, nullptr, 0, 0},
    {E, "editor_active_line_icon_color", 10, nullptr, 0, 0},
    {E, "editor_start_resume_point_icon_color", 10, nullptr, 0, 0},
    {A, "rf_threshold", 4, "rf_feed_threshold", 6, 0},
    {A, "rf_threshold_color_lower", 4, "rf_feed_threshold_color_lower", 6, 0},
    {A, "rf_threshold_color_equal", 4, "rf_feed_threshold_color_equal", 6, 0},
    {A, "rf_threshold_color_upper", 4, "rf_feed_threshold_color_upper", 6, 0},
    {A, "rv_color_mode", 3, "velocity_color_mode", 6, 0},
    {A, "rv_wavelength_min", 3, "velocity_wavelength_min", 6, 0},
    {A, "rv_wavelength_max", 3, "velocity_wavelength_max", 6, 0},
    {A, "rv_gradient_color_min", 3, "velocity_gradient_color_min", 6, 0},
    {A, "rv_gradient_color_max", 3, "velocity_gradient_color_max", 6, 0},
    {A, "rz_color_mode", 7, nullptr, 0, 0},
    {A, "rz_wavelength_min", 7, nullptr, 0, 0},
    {A, "rz_wavelength_max", 7, nullptr, 0, 0},
    {A, "rz_gradient_color_min", 7, nullptr, 0, 0},
    {A, "rz_gradient_color_max", 7, nullptr, 0, 0},
};

// The sections that have their own element under "gcode_viewer"; every attribute in the table
// belongs to one of them.
const TProgramSettingsSection kElements[] = {G, C, E, A};

// Searches the whole descriptor table on every call, once per attribute per load or save; a table
// entry without a field throws logic_error, which LoadFromMemento and SaveToMemento catch and
// report as a failure.
const TProgramSettingDescriptor& FieldOf(const TThemeAttribute& a) {
    for (const TProgramSettingDescriptor& d : ProgramSettingDescriptors())
        if (d.Section == a.Section && qstrcmp(d.Key, a.Key) == 0)
            return d;
    throw std::logic_error("theme attribute without a settings field");
}

// The old key is chosen for files up to OldKeyUntil: "rv_color_mode" is read as
// "velocity_color_mode" from a version 6 file and under its own key from version 7; scaling
// applies only to versions 1 to 8.
void ReadAttribute(const IMemento& element, const TThemeAttribute& a, int version, TProgramSettings& s) {
    const QString key = QString::fromLatin1(a.OldKey && version <= a.OldKeyUntil ? a.OldKey : a.Key);
    ReadSettingField(element, FieldOf(a), key, version <= 8 ? a.ScaledDivisor : 0, s);
}

// Writing never scales and always uses the version-11 key, so a saved theme always reloads through
// the plain path.
void WriteAttribute(IMemento& element, const TThemeAttribute& a, const TProgramSettings& s) {
    WriteSettingField(element, FieldOf(a), QString::fromLatin1(a.Key), s);
}

} // namespace

// A null root from LoadMementoFromFile gives false without calling LoadFromMemento.
bool TThemeManager::LoadFromFile(const QString& fileName) {
    IMementoPtr root = LoadMementoFromFile(fileName);
    return root && LoadFromMemento(root);
}

bool TThemeManager::LoadFromMemento(const IMementoPtr& memento) {
    try {
        // A manager built without settings, or a root with any other name, is refused before
        // anything is read.
        if (!memento || !FSettings || memento->GetName() != QLatin1String("theme_manager"))
            return false;
        int32_t version = 0;
        // A missing or malformed version, or one outside 1 to 11, is refused; version 0 is never a
        // theme.
        if (!memento->GetInteger(QStringLiteral("version"), version) || version < 1 ||
            version > kThemeVersion)
            return false;
        // The reads go into the clone so that the live settings change only through the single
        // Assign below.
        std::unique_ptr<TProgramSettings> clone = FSettings->Clone();
        // On a load this adds an empty "gcode_viewer" to the loaded tree when the file has none,
        // so each section lookup below then runs in an empty element.
        IMementoPtr viewer = memento->CreateChildIfMissing(QStringLiteral("gcode_viewer"));
        if (!viewer)
            return false;
        // Indexed by section value so each attribute finds its element directly; only the four
        // entries of kElements are filled, the rest stay null.
        std::array<IMementoPtr, pss_Root + 1> elements;
        for (TProgramSettingsSection section : kElements)
            elements[section] =
                viewer->GetChild(QString::fromLatin1(ProgramSettingsSectionInfo(section).Name));
        // A version 7 file, for example, skips "model" (version 8), "background_file_name"
        // (version 10) and "scan_area_block_color" (version 11), which keep the values they had.
        for (const TThemeAttribute& a : kAttributes)
            if (a.FirstVersion <= version && elements[a.Section])
                ReadAttribute(*elements[a.Section], a, version, *clone);
        // Reached only when every attribute read returned without throwing.
        FSettings->Assign(*clone);
        return true;
    } catch (...) {
        // Any exception, including the logic_error of FieldOf, is logged and turns into false with
        // the settings unchanged.
        qCWarning(lcSettings).noquote() << "TThemeManager::LoadFromMemento:" << CurrentExceptionText();
        return false;
    }
}

bool TThemeManager::SaveToFile(const QString& fileName) {
    // A fresh root, so the file holds only what SaveToMemento writes into it.
    IMementoPtr root = CreateMemento(QStringLiteral("theme_manager"));
    if (!root || !SaveToMemento(root))
        return false;
    return SaveMementoToFile(root, fileName);
}

bool TThemeManager::SaveToMemento(const IMementoPtr& memento) {
    try {
        if (!memento || !FSettings)
            return false;
        // Always the current version, whatever version the memento carried before.
        memento->PutInteger(QStringLiteral("version"), kThemeVersion);
        IMementoPtr viewer = memento->CreateChildIfMissing(QStringLiteral("gcode_viewer"));
        if (!viewer)
            return false;
        std::array<IMementoPtr, pss_Root + 1> elements;
        // All four elements are made before any attribute is written; if one cannot be made, false
        // is returned and what was already added stays in the memento.
        for (TProgramSettingsSection section : kElements) {
            elements[section] =
                viewer->CreateChildIfMissing(QString::fromLatin1(ProgramSettingsSectionInfo(section).Name));
            if (!elements[section])
                return false;
        }
        // Every attribute is written regardless of FirstVersion, in table order, into the element
        // of its section.
        for (const TThemeAttribute& a : kAttributes)
            WriteAttribute(*elements[a.Section], a, *FSettings);
        return true;
    } catch (...) {
        qCWarning(lcSettings).noquote() << "TThemeManager::SaveToMemento:" << CurrentExceptionText();
        return false;
    }
}
