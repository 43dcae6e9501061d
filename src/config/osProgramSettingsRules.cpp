/*
 * Turns the program settings into a display state for each control of the editor and stores each
 * edit back. ProgramSettingsDisplay walks the control table and looks up each control's
 * descriptor. It fills the state from the descriptor's entry kind, then adds the enable,
 * visibility and unit-label rules. Each Commit function validates one control's edited text, item,
 * check, colour or position and writes it through the descriptor, answering psc_Unchanged,
 * psc_Stored or psc_Refused. Custom texts are kept in the messages manager under the language in
 * use, not in the settings.
 */
#include "osProgramSettingsRules.h"

#include "osDialogUtils.h"
#include "osMessagesManager.h"
#include "osNetDiscovery.h"
#include "osProgramSettings.h"
#include "osProgramSettingsPages.h"
#include "osProgramSettingsTable.h"
#include "osThemeManager.h"
#include "osTranslate.h"
#include "osUnitsUtils.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Gives the units data type that formatting and validation need for a units number; every other
// entry maps to udtpDummy.
TUnitsDataType DataType(TProgramSettingEntry entry) {
    switch (entry) {
    case pse_Length:
        return udtpSpace;
    case pse_Angle:
        return udtpAngle;
    case pse_Speed:
        return udtpSpeed;
    default:
        return udtpDummy;
    }
}

// These three entries are doubles read and written through Field.Double, scaled by DisplayFactor
// and shown in the units mode.
bool IsUnitsNumber(TProgramSettingEntry entry) {
    return entry == pse_Length || entry == pse_Angle || entry == pse_Speed;
}

// Length and speed labels follow the units mode; a track bar's label is built by TrackBarText, so
// pixels get an empty label here.
QString UnitLabel(TProgramSettingsUnit unit, TUnitsMode mode) {
    switch (unit) {
    case psu_Length:
        return GetUnitLabelByMode(mode, QStringLiteral("mm"));
    case psu_Speed:
        return GetUnitLabelByMode(mode, QStringLiteral("mm/min"));
    case psu_Degree:
        return QStringLiteral("°");
    case psu_Points:
        return QStringLiteral("pt");
    case psu_Percent:
        return QStringLiteral("%");
    case psu_Pixels:
    case psu_None:
        break;
    }
    return {};
}

// The API server fields that, besides the access rights, need the server itself switched on.
bool IsAPIServerField(const QString& control) {
    return control == QLatin1String("APIServerListenPortEdit") ||
           control == QLatin1String("APIServerCmdCommandsGroupEnabledEdit") ||
           control == QLatin1String("APIServerSetCommandsGroupEnabledEdit");
}

// Used both when a plain number is shown and when it is accepted, so the shown text and the
// validated value keep the same precision.
constexpr int kPlainNumberDecimals = 12;

// A name with no descriptor reads as false, so a missing partner setting disables its dependants.
bool BooleanField(const TProgramSettings& s, const QString& field) {
    const TProgramSettingDescriptor* d = FindProgramSettingDescriptor(field);
    return d && GetDescriptorInteger(*d, s) != 0;
}

// A DRO value's controls: "Customized" needs "Visible", the formula and texts need both.
bool DROControlEnabled(const QString& control, const TProgramSettings& s, bool& enabled) {
    // Answers true only when the control starts with a DRO value's name and ends with one of its
    // known suffixes, and writes enabled only then. An unknown suffix moves on to the next value,
    // so one value whose name begins another's does not end the search. Example:
    // "<Value>FactorEdit" is enabled only while both "<Value>Visible" and "<Value>Customized" read
    // true.
    for (const TDROValueInfo& v : DROValues()) {
        const QString value = QLatin1String(v.Value);
        if (!control.startsWith(value))
            continue;
        const QString suffix = control.mid(value.size());
        if (suffix == QLatin1String("VisibleEdit"))
            enabled = true;
        else if (suffix == QLatin1String("CustomizedEdit"))
            enabled = BooleanField(s, value + QLatin1String("Visible"));
        else if (suffix == QLatin1String("FactorEdit") || suffix == QLatin1String("OffsetEdit") ||
                 suffix == QLatin1String("DecimalsEdit") ||
                 suffix == QLatin1String("CustomDescriptionEdit") ||
                 suffix == QLatin1String("CustomUnitsEdit"))
            enabled = BooleanField(s, value + QLatin1String("Visible")) &&
                      BooleanField(s, value + QLatin1String("Customized"));
        else
            continue;
        return true;
    }
    return false;
}

// The Top Toolbar: an "Enabled" check, the homing type, a macro's texts and an external
// program's texts follow their "Visible" partner; the name of the partner, or empty.
QString ToolbarVisiblePartner(const QString& control) {
    // Static, so each pattern is compiled once and reused on every call.
    static const QRegularExpression enabled(QStringLiteral("^(\\w+)EnabledEdit$"));
    static const QRegularExpression macro(QStringLiteral("^(Macro\\d)(FileName|Hint)Edit$"));
    static const QRegularExpression program(
        QStringLiteral("^(ExternalProgram\\d)(FileName|Hint|Parameters)Edit$"));
    if (control == QLatin1String("HomingButtonTypeEdit"))
        return QStringLiteral("HomingButtonVisible");
    // A pattern's captured stem gives the partner only if that "Visible" setting exists in the Top
    // Toolbar section. Otherwise the next pattern is tried, and in the end the answer is empty.
    // Example: "ExternalProgram2ParametersEdit" captures "ExternalProgram2" and follows
    // "ExternalProgram2Visible".
    for (const QRegularExpression* re : {&enabled, &macro, &program}) {
        const QRegularExpressionMatch m = re->match(control);
        if (!m.hasMatch())
            continue;
        const QString partner = m.captured(1) + QLatin1String("Visible");
        const TProgramSettingDescriptor* d = FindProgramSettingDescriptor(partner);
        if (d && d->Section == pss_TopToolbar)
            return partner;
    }
    return {};
}

// The enable rules: which controls depend on another setting.
bool ControlEnabled(const QString& control, const TProgramSettings& s, TAccessLevelsState accessLevels) {
    // The DRO rules are checked first; the initial true is never returned, because enabled is only
    // returned after DROControlEnabled has set it.
    if (bool enabled = true; DROControlEnabled(control, s, enabled))
        return enabled;
    if (const QString partner = ToolbarVisiblePartner(control); !partner.isEmpty())
        return BooleanField(s, partner);
    // TLS stays disabled whatever the settings say.
    if (control == QLatin1String("APIServerTLSEnabledEdit"))
        return false;
    // The access rights gate the whole API server group. The enable check itself needs only those
    // rights, while the three fields also need APIServerEnabled.
    if (control == QLatin1String("APIServerEnabledEdit") || IsAPIServerField(control)) {
        if (!APIServerSettingsEditable(s.AccessLevelManager.get(), accessLevels))
            return false;
        return !IsAPIServerField(control) || s.APIServerEnabled;
    }
    if (control == QLatin1String("PointsForBlockEdit"))
        return s.SetPointsForBlock;
    if (control == QLatin1String("DefaultGCodeFilesFolderEdit"))
        return s.EnableDefaultGCodeFilesFolder;
    if (control == QLatin1String("CheckChangedFileActionEdit"))
        return s.EnableCheckChangedFile;
    if (control == QLatin1String("CutterCompensationGougingThresholdEdit"))
        return s.CutterCompensationOption == ccopNormal;
    if (control == QLatin1String("UserMacroPathEdit"))
        return s.UserMacroPathMode == umpm_UserDefined;
    return true;
}

// The colour modes show either the spectrum bar or the two gradient swatches.
bool ControlVisible(const QString& control, const TProgramSettings& s) {
    // The swatches show only in gradient mode; ProgramSettingsDisplay gives the matching spectrum
    // frames the opposite rule.
    if (control.startsWith(QLatin1String("RVGradientColor")))
        return s.RVColorMode == rvcmGradient;
    if (control.startsWith(QLatin1String("RZGradientColor")))
        return s.RZColorMode == rzcmGradient;
    return true;
}

// "3.0 px" for the path line (tenths of a pixel), "8 px" for the tool tip.
QString TrackBarText(const QString& control, int32_t value) {
    // Example: a stored 30 reads "3.0 px"; every other track bar reads its value as whole pixels.
    if (control == QLatin1String("PathLineSizeEdit"))
        return QString::asprintf("%1.1f px", value / 10.0);
    return QString::asprintf("%d px", value);
}

} // namespace

// Rebuilds the text an edit shows for its setting. An unknown control, or an entry without text
// (check, list, colour, track bar), gives an empty string. CommitProgramSetting compares the edit
// against this text to tell whether anything changed. It also divides by the same DisplayFactor
// that is applied here.
QString ProgramSettingShownText(const QString& Control, const TProgramSettings& Settings) {
    const TProgramSettingDescriptor* d = FindProgramSettingByControl(Control);
    if (!d)
        return {};
    const TProgramSettingEditing& e = d->Editing;
    if (IsUnitsNumber(e.Entry)) {
        const double shown = Settings.*(d->Field.Double) * e.DisplayFactor;
        // A speed reads without a point when it is whole.
        const int trimMode = e.Entry == pse_Speed ? 3 : 1;
        return FormatUnitsValueByMode(Settings.UnitsMode, DataType(e.Entry), trimMode, -1, shown);
    }
    if (e.Entry == pse_WholeL || e.Entry == pse_WholeB)
        return QString::number(GetDescriptorInteger(*d, Settings));
    if (e.Entry == pse_Number)
        return FormatFloatTrimmed(kPlainNumberDecimals, 1, Settings.*(d->Field.Double));
    if (e.Entry == pse_Text || e.Entry == pse_Address)
        return Settings.*(d->Field.String);
    return {};
}

TProgramSettingsDisplay ProgramSettingsDisplay(const TProgramSettings& Settings,
                                               const TMessagesManager& Messages,
                                               TAccessLevelsState AccessLevels) {
    TProgramSettingsDisplay display;
    for (const TProgramSettingsControlInfo& info : ProgramSettingsControls()) {
        const QString control = QLatin1String(info.Control);
        const TProgramSettingDescriptor* d = FindProgramSettingByControl(control);
        // Controls with neither a descriptor nor a custom text get no state, so the display holds
        // only entries it can fill.
        if (!d && !info.CustomText)
            continue;
        TProgramSettingControlState state;
        // Custom-text controls take their text from the messages manager and get only the enable
        // rule; they have no visibility rule and no unit label.
        if (info.CustomText) {
            state.Text = ProgramSettingCustomText(info, Messages);
            state.Enabled = ControlEnabled(control, Settings, AccessLevels);
            state.WindowColor = state.Enabled;
            display.insert(control, state);
            continue;
        }
        switch (d->Editing.Entry) {
        case pse_Check:
            state.Checked = GetDescriptorInteger(*d, Settings) != 0;
            break;
        case pse_List:
            if (d->Kind == pskString) {
                // The item's text is stored; another text shows no item and stays.
                const QString& stored = Settings.*(d->Field.String);
                // Every item is compared, so with two equal texts the later index wins. With no
                // match, ItemIndex keeps the state's default.
                for (size_t i = 0; i < info.Items.size(); ++i)
                    if (stored == QLatin1String(info.Items[i].Text))
                        state.ItemIndex = int(i);
            } else {
                state.ItemIndex = ProgramSettingsItemIndex(info, GetDescriptorInteger(*d, Settings));
            }
            break;
        case pse_Color:
            state.Color = GetDescriptorInteger(*d, Settings);
            break;
        case pse_TrackBar:
            state.Position = GetDescriptorInteger(*d, Settings);
            break;
        default:
            state.Text = ProgramSettingShownText(control, Settings);
            break;
        }
        // Enable, visibility and unit label are applied after the switch, so every entry kind gets
        // them.
        state.Enabled = ControlEnabled(control, Settings, AccessLevels);
        state.WindowColor = state.Enabled;
        state.Visible = ControlVisible(control, Settings);
        state.UnitLabel = d->Editing.Entry == pse_TrackBar ? TrackBarText(control, state.Position)
                                                           : UnitLabel(info.Unit, Settings.UnitsMode);
        // Flags a missing file only for text entries that have a file chooser; an empty path is
        // never flagged.
        if (d->Editing.Entry == pse_Text && info.FileFilter)
            state.Missing = !state.Text.isEmpty() && !QFileInfo::exists(state.Text);
        display.insert(control, state);
    }
    // The spectrum frames have no descriptor, so they are added after the loop. One state is
    // reused, and only Visible differs between the two inserts.
    TProgramSettingControlState bar;
    bar.Visible = Settings.RVColorMode == rvcmSpectral;
    display.insert(QStringLiteral("RVSpectraFrame"), bar);
    bar.Visible = Settings.RZColorMode == rzcmSpectral;
    display.insert(QStringLiteral("RZSpectraFrame"), bar);
    return display;
}

// Both texts are trimmed before they are compared, so an edit that differs only in surrounding
// spaces is left unchanged. A failed check answers psc_Refused and leaves the settings as they
// were.
TProgramSettingCommit CommitProgramSetting(const QString& Control, const QString& Text,
                                           const QString& ShownText, TProgramSettings& Settings) {
    const TProgramSettingDescriptor* d = FindProgramSettingByControl(Control);
    if (!d)
        return psc_Unchanged;
    const QString text = Text.trimmed();
    if (text == ShownText.trimmed())
        return psc_Unchanged;
    const TProgramSettingEditing& e = d->Editing;
    if (IsUnitsNumber(e.Entry)) {
        // Every range here is finite; a NaN would switch the compiler's checks off.
        if (text.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0) {
            ShowEntryFormatDialog(Text);
            return psc_Refused;
        }
        // The validated value is in display terms. Dividing by DisplayFactor restores the stored
        // units: with a factor of 60, an entered 120 is stored as 2.
        double shown = 0;
        if (!ValidateUnitsEntryByMode(Settings.UnitsMode, text, DataType(e.Entry), shown, e.Min, e.Max))
            return psc_Refused;
        Settings.*(d->Field.Double) = shown / e.DisplayFactor;
        return psc_Stored;
    }
    if (e.Entry == pse_Number) {
        // A NaN factor or offset would reach the read-outs' integer conversion.
        if (text.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0) {
            ShowEntryFormatDialog(Text);
            return psc_Refused;
        }
        double value = 0;
        if (!ValidateUnitsEntry(text, udtpDummy, value, e.Min, e.Max, kPlainNumberDecimals))
            return psc_Refused;
        Settings.*(d->Field.Double) = value;
        return psc_Stored;
    }
    // A NaN Max passes an empty maximum to the validator. The minimum is passed as whole-number
    // text.
    if (e.Entry == pse_WholeL || e.Entry == pse_WholeB) {
        const QString letter = e.Entry == pse_WholeL ? QStringLiteral("L") : QStringLiteral("B");
        const QString maxText = std::isnan(e.Max) ? QString() : QString::number(qint64(e.Max));
        int64_t value = 0;
        if (!ValidateFixedUnitsEntryByMode(Settings.UnitsMode, text, letter, QString::number(qint64(e.Min)),
                                           maxText, 0, udtpDummy, value))
            return psc_Refused;
        // The 64-bit result is narrowed to int32_t, and SetDescriptorInteger can still refuse it.
        return SetDescriptorInteger(*d, Settings, static_cast<int32_t>(value)) ? psc_Stored : psc_Refused;
    }
    // Text is stored trimmed and unchecked.
    if (e.Entry == pse_Text) {
        Settings.*(d->Field.String) = text;
        return psc_Stored;
    }
    if (e.Entry == pse_Address) {
        // The address must parse and contain an IP. The stored text is the URI rebuilt by TNetURI,
        // not the text as typed.
        TNetURI uri;
        if (!uri.InitFromString(text) || !uri.HasIP) {
            ShowEntryFormatDialog(text);
            return psc_Refused;
        }
        Settings.*(d->Field.String) = uri.URI; // rebuilt: "010.0.0.1" reads "10.0.0.1"
        return psc_Stored;
    }
    // Checks, lists, colours and track bars are stored through their own Commit functions.
    return psc_Unchanged;
}

// A string list stores the item's text, and any other list stores the item's Value. The current
// value is not compared, so choosing the same item again still answers psc_Stored. A negative or
// too large index changes nothing.
TProgramSettingCommit CommitProgramSettingItem(const QString& Control, int ItemIndex,
                                               TProgramSettings& Settings) {
    const TProgramSettingDescriptor* d = FindProgramSettingByControl(Control);
    const TProgramSettingsControlInfo* info = FindProgramSettingsControl(Control);
    if (!d || !info || d->Editing.Entry != pse_List || ItemIndex < 0 || ItemIndex >= int(info->Items.size()))
        return psc_Unchanged;
    if (d->Kind == pskString) {
        Settings.*(d->Field.String) = QLatin1String(info->Items[size_t(ItemIndex)].Text);
        return psc_Stored;
    }
    return SetDescriptorInteger(*d, Settings, info->Items[size_t(ItemIndex)].Value) ? psc_Stored
                                                                                    : psc_Refused;
}

TProgramSettingCommit CommitProgramSettingCheck(const QString& Control, bool Checked,
                                                TProgramSettings& Settings) {
    const TProgramSettingDescriptor* d = FindProgramSettingByControl(Control);
    if (!d || d->Editing.Entry != pse_Check)
        return psc_Unchanged;
    // The result of SetDescriptorInteger is ignored, so this always answers psc_Stored once the
    // descriptor matches.
    SetDescriptorInteger(*d, Settings, Checked ? 1 : 0);
    return psc_Stored;
}

// Keeps the same rule as CommitProgramSettingCustomText: texts with a limit are kept as typed, the
// others are trimmed.
QString ProgramSettingCustomText(const TProgramSettingsControlInfo& Info, const TMessagesManager& Messages) {
    if (!Info.CustomText)
        return {};
    const QString text = Messages.GetValue(GetTranslationLanguage(), QLatin1String(Info.CustomText));
    return Info.CustomTextLimit > 0 ? text : text.trimmed();
}

QString CutCustomText(const QString& Text, int Limit) {
    // When Text is longer, Limit must be at least 1. Example: with a limit of 255 and a high
    // surrogate at index 254, the text is cut to 254 characters, so the pair is dropped whole.
    if (Text.size() <= Limit)
        return Text;
    // Never half of a surrogate pair.
    const int cut = Text.at(Limit - 1).isHighSurrogate() ? Limit - 1 : Limit;
    return Text.left(cut);
}

TProgramSettingCommit CommitProgramSettingCustomText(const QString& Control, const QString& Text,
                                                     const QString& ShownText, TMessagesManager& Messages) {
    const TProgramSettingsControlInfo* info = FindProgramSettingsControl(Control);
    if (!info || !info->CustomText)
        return psc_Unchanged;
    // The edit is cut or trimmed the same way as the shown text before they are compared. A text
    // whose first Limit characters match what is stored counts as unchanged.
    const bool asTyped = info->CustomTextLimit > 0;
    const QString text = asTyped ? CutCustomText(Text, info->CustomTextLimit) : Text.trimmed();
    if (text == (asTyped ? ShownText : ShownText.trimmed()))
        return psc_Unchanged;
    // Written under the language in use, so each language keeps its own custom text.
    Messages.SetValue(GetTranslationLanguage(), QLatin1String(info->CustomText), text);
    return psc_Stored;
}

TProgramSettingCommit CommitProgramSettingColor(const QString& Control, int32_t Color,
                                                TProgramSettings& Settings) {
    const TProgramSettingDescriptor* d = FindProgramSettingByControl(Control);
    if (!d || d->Editing.Entry != pse_Color)
        return psc_Unchanged;
    // Stored without comparing it to the current colour.
    SetDescriptorInteger(*d, Settings, Color);
    return psc_Stored;
}

TProgramSettingCommit CommitProgramSettingPosition(const QString& Control, int Position,
                                                   TProgramSettings& Settings) {
    const TProgramSettingDescriptor* d = FindProgramSettingByControl(Control);
    if (!d || d->Editing.Entry != pse_TrackBar)
        return psc_Unchanged;
    // The position is clamped into the descriptor's range before it is compared. Example: with Min
    // 1 and Max 20, a position of 25 stores 20, or answers psc_Unchanged if 20 is already stored.
    const int32_t value = std::clamp(Position, int(d->Editing.Min), int(d->Editing.Max));
    if (GetDescriptorInteger(*d, Settings) == value)
        return psc_Unchanged;
    SetDescriptorInteger(*d, Settings, value);
    return psc_Stored;
}

namespace {
// Answers null for an index outside the colour list or for a setting name with no descriptor.
const TProgramSettingDescriptor* EditorItemDescriptor(int Item) {
    const std::vector<TEditorColorItem>& items = EditorColorItems();
    if (Item < 0 || Item >= int(items.size()))
        return nullptr;
    return FindProgramSettingDescriptor(QLatin1String(items[size_t(Item)].Setting));
}
} // namespace

// Reads 0 when the item has no descriptor.
int32_t EditorItemColor(const TProgramSettings& Settings, int Item) {
    const TProgramSettingDescriptor* d = EditorItemDescriptor(Item);
    return d ? GetDescriptorInteger(*d, Settings) : 0;
}

TProgramSettingCommit CommitEditorItemColor(int Item, int32_t Color, TProgramSettings& Settings) {
    const TProgramSettingDescriptor* d = EditorItemDescriptor(Item);
    if (!d)
        return psc_Unchanged;
    SetDescriptorInteger(*d, Settings, Color);
    return psc_Stored;
}

// The theme manager works on these settings; a failed load only answers false, without the message
// that a failed save shows.
bool LoadGCodeViewTheme(TProgramSettings& Settings, const QString& FileName) {
    TThemeManager theme(&Settings);
    return theme.LoadFromFile(FileName);
}

bool SaveGCodeViewTheme(TProgramSettings& Settings, const QString& FileName) {
    TThemeManager theme(&Settings);
    // On failure an error message naming the file is shown before false is returned.
    if (theme.SaveToFile(FileName))
        return true;
    ShowCustomMessage(ZTr("Theme Save"), ZTr("Press OK button to continue"),
                      FormatS(ZTr("The file ' %s ' could not be saved."), {FileName}), QString(), {},
                      tiError);
    return false;
}
