// Display text and checked entry of one parameter row.

#include "osControllerSettings.h"

#include "osNumberFormat.h"
#include "osUnitsUtils.h"

#include <limits>

namespace {

int DecimalsOf(const TControllerSettingsInfo& info) {
    int32_t decimals = 0;
    if (!info.DP.isEmpty() && !ParseInt32(QString(info.DP), decimals))
        decimals = 0;
    return decimals;
}

} // namespace

QString TControllerSettings::GetValueAsText(int Index, TUnitsMode UnitsMode) const {
    const TControllerSettingsInfo* info = GetInfo(Index);
    if (!info)
        return QString();
    return FormatFixedUnitsValueByMode(UnitsMode, DecimalsOf(*info), info->Units, int64_t(info->Value));
}

bool TControllerSettings::SetValueAsText(int Index, TUnitsMode UnitsMode, const QString& Text) {
    const TControllerSettingsInfo* info = GetInfo(Index);
    if (!info)
        return false;
    int64_t raw = 0;
    if (!ValidateFixedUnitsEntryByMode(UnitsMode, Text, QString(QChar::fromLatin1(info->Size)),
                                       QString(info->Min), QString(info->Max), DecimalsOf(*info), info->Units,
                                       raw))
        return false;
    // The check keeps the value inside the row's bounds or its type letter's limits;
    // a bound text wider than 32 bits must still not wrap around.
    if (raw < std::numeric_limits<int32_t>::min() || raw > std::numeric_limits<int32_t>::max())
        return false;
    SetValue(Index, int32_t(raw));
    return true;
}

QString TControllerSettings::GetValueAsTextByName(QStringView Name, TUnitsMode UnitsMode) const {
    return GetValueAsText(GetIndex(Name), UnitsMode);
}

bool TControllerSettings::SetValueAsTextByName(QStringView Name, TUnitsMode UnitsMode, const QString& Text) {
    return SetValueAsText(GetIndex(Name), UnitsMode, Text);
}
