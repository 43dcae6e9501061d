#include "osProgramSettingsRules.h"

#include "osDialogUtils.h"
#include "osMessagesManager.h"
#include "osNetDiscovery.h"
#include "osProgramSettings.h"
#include "osProgramSettingsPages.h"
#include "osProgramSettingsTable.h"
#include "osTranslate.h"
#include "osUnitsUtils.h"

#include <QRegularExpression>

#include <cmath>

namespace {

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

bool IsUnitsNumber(TProgramSettingEntry entry) {
    return entry == pse_Length || entry == pse_Angle || entry == pse_Speed;
}

QString UnitLabel(TProgramSettingsUnit unit, TUnitsMode mode) {
    switch (unit) {
    case psu_Length:
        return GetUnitLabelByMode(mode, QStringLiteral("mm"));
    case psu_Speed:
        return GetUnitLabelByMode(mode, QStringLiteral("mm/min"));
    case psu_Degree:
        return QStringLiteral("°");
    case psu_None:
        break;
    }
    return {};
}

bool IsAPIServerField(const QString& control) {
    return control == QLatin1String("APIServerListenPortEdit") ||
           control == QLatin1String("APIServerCmdCommandsGroupEnabledEdit") ||
           control == QLatin1String("APIServerSetCommandsGroupEnabledEdit");
}

constexpr int kPlainNumberDecimals = 12;

bool BooleanField(const TProgramSettings& s, const QString& field) {
    const TProgramSettingDescriptor* d = FindProgramSettingDescriptor(field);
    return d && GetDescriptorInteger(*d, s) != 0;
}

// A DRO value's controls: "Customized" needs "Visible", the formula and texts need both.
bool DROControlEnabled(const QString& control, const TProgramSettings& s, bool& enabled) {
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
    static const QRegularExpression enabled(QStringLiteral("^(\\w+)EnabledEdit$"));
    static const QRegularExpression macro(QStringLiteral("^(Macro\\d)(FileName|Hint)Edit$"));
    static const QRegularExpression program(
        QStringLiteral("^(ExternalProgram\\d)(FileName|Hint|Parameters)Edit$"));
    if (control == QLatin1String("HomingButtonTypeEdit"))
        return QStringLiteral("HomingButtonVisible");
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
    if (bool enabled = true; DROControlEnabled(control, s, enabled))
        return enabled;
    if (const QString partner = ToolbarVisiblePartner(control); !partner.isEmpty())
        return BooleanField(s, partner);
    if (control == QLatin1String("APIServerTLSEnabledEdit"))
        return false;
    if (control == QLatin1String("APIServerEnabledEdit") || IsAPIServerField(control)) {
        if (!APIServerSettingsEditable(s.AccessLevelManager.get(), accessLevels))
            return false;
        return !IsAPIServerField(control) || s.APIServerEnabled;
    }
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

} // namespace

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
        if (!d && !info.CustomText)
            continue;
        TProgramSettingControlState state;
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
            state.ItemIndex = ProgramSettingsItemIndex(info, GetDescriptorInteger(*d, Settings));
            break;
        default:
            state.Text = ProgramSettingShownText(control, Settings);
            break;
        }
        state.Enabled = ControlEnabled(control, Settings, AccessLevels);
        state.WindowColor = state.Enabled;
        state.UnitLabel = UnitLabel(info.Unit, Settings.UnitsMode);
        display.insert(control, state);
    }
    return display;
}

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
    if (e.Entry == pse_WholeL || e.Entry == pse_WholeB) {
        const QString letter = e.Entry == pse_WholeL ? QStringLiteral("L") : QStringLiteral("B");
        const QString maxText = std::isnan(e.Max) ? QString() : QString::number(qint64(e.Max));
        int64_t value = 0;
        if (!ValidateFixedUnitsEntryByMode(Settings.UnitsMode, text, letter, QString::number(qint64(e.Min)),
                                           maxText, 0, udtpDummy, value))
            return psc_Refused;
        return SetDescriptorInteger(*d, Settings, static_cast<int32_t>(value)) ? psc_Stored : psc_Refused;
    }
    if (e.Entry == pse_Text) {
        Settings.*(d->Field.String) = text;
        return psc_Stored;
    }
    if (e.Entry == pse_Address) {
        TNetURI uri;
        if (!uri.InitFromString(text) || !uri.HasIP) {
            ShowEntryFormatDialog(text);
            return psc_Refused;
        }
        Settings.*(d->Field.String) = uri.URI; // rebuilt: "010.0.0.1" reads "10.0.0.1"
        return psc_Stored;
    }
    return psc_Unchanged;
}

TProgramSettingCommit CommitProgramSettingItem(const QString& Control, int ItemIndex,
                                               TProgramSettings& Settings) {
    const TProgramSettingDescriptor* d = FindProgramSettingByControl(Control);
    const TProgramSettingsControlInfo* info = FindProgramSettingsControl(Control);
    if (!d || !info || d->Editing.Entry != pse_List || ItemIndex < 0 || ItemIndex >= int(info->Items.size()))
        return psc_Unchanged;
    return SetDescriptorInteger(*d, Settings, info->Items[size_t(ItemIndex)].Value) ? psc_Stored
                                                                                    : psc_Refused;
}

TProgramSettingCommit CommitProgramSettingCheck(const QString& Control, bool Checked,
                                                TProgramSettings& Settings) {
    const TProgramSettingDescriptor* d = FindProgramSettingByControl(Control);
    if (!d || d->Editing.Entry != pse_Check)
        return psc_Unchanged;
    SetDescriptorInteger(*d, Settings, Checked ? 1 : 0);
    return psc_Stored;
}

QString ProgramSettingCustomText(const TProgramSettingsControlInfo& Info, const TMessagesManager& Messages) {
    if (!Info.CustomText)
        return {};
    const QString text = Messages.GetValue(GetTranslationLanguage(), QLatin1String(Info.CustomText));
    return Info.CustomTextLimit > 0 ? text : text.trimmed();
}

QString CutCustomText(const QString& Text, int Limit) {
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
    const bool asTyped = info->CustomTextLimit > 0;
    const QString text = asTyped ? CutCustomText(Text, info->CustomTextLimit) : Text.trimmed();
    if (text == (asTyped ? ShownText : ShownText.trimmed()))
        return psc_Unchanged;
    Messages.SetValue(GetTranslationLanguage(), QLatin1String(info->CustomText), text);
    return psc_Stored;
}
