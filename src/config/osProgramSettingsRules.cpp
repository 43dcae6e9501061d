#include "osProgramSettingsRules.h"

#include "osDialogUtils.h"
#include "osProgramSettings.h"
#include "osProgramSettingsPages.h"
#include "osProgramSettingsTable.h"
#include "osUnitsUtils.h"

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

// The enable rules: which controls depend on another setting.
bool ControlEnabled(const QString& control, const TProgramSettings& s) {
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
    if (e.Entry == pse_Text)
        return Settings.*(d->Field.String);
    return {};
}

TProgramSettingsDisplay ProgramSettingsDisplay(const TProgramSettings& Settings,
                                               const TMessagesManager& Messages) {
    Q_UNUSED(Messages);
    TProgramSettingsDisplay display;
    for (const TProgramSettingsControlInfo& info : ProgramSettingsControls()) {
        const QString control = QLatin1String(info.Control);
        const TProgramSettingDescriptor* d = FindProgramSettingByControl(control);
        if (!d)
            continue;
        TProgramSettingControlState state;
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
        state.Enabled = ControlEnabled(control, Settings);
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
